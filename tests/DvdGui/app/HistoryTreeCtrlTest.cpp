/*
 * Checks that the history tree mirrors a project's undo revisions and the view's recorded places,
 * and that selecting a row moves the document or the view there. The fixture starts the
 * application anew for each test and reads the tree as a flat list of rows with text, colour and
 * selection. Tests change the document through edits, undo or debugging, compare that list, then
 * select rows by position and check the resulting revision or location.
 */
#include "DvdGui/app/HistoryTreeCtrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/framework/DocTemplate.h"
#include "controls/TreeListItem.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/app/ShellTestSupport.h"

namespace {

struct Row {
  std::string text;
  ColorRef color;
  bool selected;
  bool operator==(const Row&) const = default;
};

// Makes failed row comparisons readable; the stream returns to decimal after the colour so that
// later numbers are not printed in hex.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{\"" << row.text << "\", " << std::hex << row.color << std::dec << (row.selected ? ", selected}" : "}");
}

constexpr ColorRef kDefault = kNoColor;
constexpr ColorRef kGrey = CHistoryTreeCtrl::kUndoneColor;
constexpr ColorRef kLightGrey = CHistoryTreeCtrl::kLockedColor;

class HistoryTreeCtrlTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Written before InitInstance so that the setting is in place when the application starts. No
    // test here makes more than three edits, so ten keeps every revision and the row positions
    // stay predictable.
    platform::WriteProfileInt(kOptionsSection, "REV", 10);
    app = std::make_unique<CDvdGuiApp>();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    history = app->GetMainWnd()->GetHistoryTree();
    ASSERT_NE(history, nullptr);
  }
  void TearDown() override {
    // The history pointer is dead once the application is gone. Deferred deletes run afterwards,
    // while the settings and message box members still exist.
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  CDvdDoc* NewProject() { return dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile("")); }

  // Every row in display order; location rows are indented by two blanks.
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (CTreeListItem* item = history->GetFirstItem(); item; item = history->GetNextItem(item)) {
      // A label's own blanks add to the indent: "  pre-edit location" comes out with four.
      const std::string indent = item->GetParent() == history->GetRootItem() ? "" : "  ";
      rows.push_back({indent + item->GetText(0), item->GetTextColor(0), item->IsSelected()});
    }
    return rows;
  }
  // Counts from 0 over revision and location rows alike, and gives null past the end.
  CTreeListItem* RowAt(int n) const {
    CTreeListItem* item = history->GetFirstItem();
    while (item && n-- > 0) item = history->GetNextItem(item);
    return item;
  }
  // Selecting a revision takes effect once control is back in the event loop.
  void Click(int n) {
    history->SelectItem(RowAt(n), 0, false, false);
    QCoreApplication::processEvents();
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  std::unique_ptr<CDvdGuiApp> app;
  CHistoryTreeCtrl* history = nullptr;
};

}  // namespace

TEST_F(HistoryTreeCtrlTest, RevisionsAreListedOldestFirstAndSelectingOneUndoesOrRedoesToIt) {
  CDvdDoc* doc = NewProject();
  EXPECT_EQ(Rows(), (std::vector<Row>{{"created", kDefault, true}}));
  EXPECT_EQ(history->GetShownDocument(), doc);

  for (const char* name : {"one", "two", "three"}) testsupport::EditDisc(doc, name);
  doc->OnUndo();
  doc->OnUndo();
  const std::string place = " in " + doc->GetRevision(1).place;
  // With an empty place the expected texts below would prove nothing about it.
  ASSERT_NE(place, " in ");
  // The undone edit's place is where the revision shows.
  EXPECT_EQ(Rows(), (std::vector<Row>{{"created", kDefault, false},
                                      {"one" + place, kDefault, false},
                                      {"    pre-edit location", kDefault, true},
                                      {"two" + place, kGrey, false},
                                      {"three" + place, kGrey, false}}));

  // The location row under "one" takes position 2, so row 4 is revision 3.
  Click(4);
  EXPECT_EQ(doc->GetCurrentRevision(), 3);
  EXPECT_EQ(testsupport::DiscEdits(doc), 3u);
  EXPECT_EQ(Rows().back(), (Row{"three" + place, kDefault, true}));
  Click(0);
  EXPECT_EQ(testsupport::DiscEdits(doc), 0u);
}

TEST_F(HistoryTreeCtrlTest, LocationsOfTheCurrentRevisionAreItsChildren) {
  CDvdDoc* doc = NewProject();
  testsupport::EditDisc(doc, "edit");
  CDvdView* view = doc->GetDvdView();
  CViewLocationList& locations = view->GetLocationList(doc->GetCurrentRevision());
  locations.Add({{}, "open VMG"});
  locations.Add({{}, "open title 1"});
  // Entry 0 is the revision's starting place, so the added entries are 1 and 2, on rows 2 and 3.
  locations.current = 1;
  // The list was changed directly, so the tree is refreshed by hand before its rows are read.
  app->GetMainWnd()->RefreshHistory();
  const std::string edit = "edit in " + doc->GetRevision(1).place;
  EXPECT_EQ(Rows(), (std::vector<Row>{{"created", kDefault, false},
                                      {edit, kDefault, false},
                                      {"  open VMG", kDefault, true},
                                      {"  open title 1", kGrey, false}}));

  // The revision's own row is its starting place: every location after it turns grey.
  Click(1);
  EXPECT_EQ(locations.current, 0u);
  EXPECT_EQ(Rows()[2].color, kGrey);
  EXPECT_EQ(Rows()[3].color, kGrey);
  Click(3);
  EXPECT_EQ(locations.current, 2u);
  EXPECT_EQ(Rows()[2].color, kDefault);
  // Moving between locations leaves the revision alone.
  EXPECT_EQ(doc->GetCurrentRevision(), 1);
}

TEST_F(HistoryTreeCtrlTest, WhileDebuggingOnlyTheCurrentRevisionCanBeSelected) {
  testsupport::TestDbgFrames frames;
  CDvdDoc* doc = NewProject();
  for (const char* name : {"one", "two", "three"}) testsupport::EditDisc(doc, name);
  doc->OnUndo();
  CDvdView* view = doc->GetDvdView();
  // Gives the current revision a location, so that four rows below show locations being left out.
  view->GetLocationList(doc->GetCurrentRevision()).Add({{}, "open VMG"});

  doc->StartDebug(false);
  ASSERT_NE(doc->GetDebugFrame(), nullptr);
  // The debugger's window is active: revisions only, the others light grey.
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].color, kLightGrey);
  EXPECT_EQ(rows[1].color, kLightGrey);
  // The text is compared with itself; only colour and selection are tested.
  EXPECT_EQ(rows[2], (Row{rows[2].text, kDefault, true}));
  EXPECT_EQ(rows[3].color, kLightGrey);
  EXPECT_EQ(history->GetShownView(), nullptr);
  Click(0);
  Click(3);
  // Three edits less one undo is revision 2, and neither click moves it.
  EXPECT_EQ(doc->GetCurrentRevision(), 2);
  EXPECT_TRUE(RowAt(2)->IsSelected());
}
