// The VMG titles view on a test disc: its rows and marks, the selection it remembers by title, the
// entry limit, deleting several rows, the row a right click chooses, and breakpoints while the
// debugger runs.
#include "DvdGui/structure/VmgTitlesView.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DVD/tree/TitleList.h"
#include "DVD/tree/VmgTitles.h"
#include "DvdGui/common/PopupMenus.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/TitlesViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

using titlestest::AnswerTwoLists;

// Control ids of the picker's two lists, as AnswerTwoLists takes them: one row is chosen in the
// first, any number in the second.
constexpr int kTitleSetList = 17032;
constexpr int kManyTitles = 17035;

// Joins the three columns by "|": name, title set, title. The view shows numbers from 1 while the
// entries count from 0, so the entry {1, 0} reads "2|1".
std::vector<std::string> Rows(const CVmgTitlesView& view) {
  std::vector<std::string> rows;
  for (CTreeListItem* row = view.GetListCtrl()->GetFirstItem(); row; row = row->GetNextSibling())
    rows.push_back(std::string(row->GetText(0)) + "|" + row->GetText(1) + "|" + row->GetText(2));
  return rows;
}

// Returns copies, so a list taken before an edit can be compared with the table after it.
std::vector<CVmgTitleEntry> Entries(const CVmgTitles& table) {
  std::vector<CVmgTitleEntry> entries;
  for (std::uint32_t i = 0; i < table.GetCount(); ++i) entries.push_back(table.GetEntry(i));
  return entries;
}

class VmgTitlesViewTest : public ::testing::Test {
public:
  // A skip or a failed assertion here keeps the test body from running, so the tests can use dvd
  // and table without checking them. The listener is set before the view gets its node, so notices
  // sees every later change.
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
    dvd = mediatest::ImportDisc("pal_menus");
    ASSERT_TRUE(dvd);
    dvd->SetChangeListener(&notices);
    table = &dvd->GetVmg().GetVmgTitles();
    host.resize(500, 400);
    host.show();
    ASSERT_TRUE(view.Create("", 0x10000000u, QRect(0, 0, 500, 400), &host, CVmgTitlesView::kControlId));
    view.SetNode(table, nullptr);
  }
  // The item data of a row is the index of its entry. The row is looked up anew at each call
  // because SetNode refills the list.
  CTreeListItem* Row(int index) const { return view.GetListCtrl()->FindItemByData(index, nullptr); }
  // The first row replaces the old selection and the others are added to it. The list must not be
  // empty, as rows[0] is read unchecked.
  void Select(std::vector<int> rows) {
    CTreeListCtrl* list = view.GetListCtrl();
    list->SelectItem(Row(rows[0]), 0, false, false);
    for (std::size_t i = 1; i < rows.size(); ++i) list->SelectItem(Row(rows[i]), 0, true, false);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view.GetListCtrl(), static_cast<Qt::Key>(key), modifiers);
  }

  // Declared first, so it is built before the view and destroyed after it: settings the view
  // touches at either end of its life fall inside the sandbox. The view likewise goes before its
  // host.
  testsupport::SettingsSandbox settings;
  QWidget host;
  CVmgTitlesView view;
  std::unique_ptr<CDvd> dvd;
  CVmgTitles* table = nullptr;
  titlestest::Notices notices;
};

TEST_F(VmgTitlesViewTest, RowsMarksAndTheRememberedTitle) {
  EXPECT_EQ(Rows(view), (std::vector<std::string>{"VMG title 1|1|1", "VMG title 2|1|2", "VMG title 3|2|1"}));
  // An entry naming a missing title set is red with the reason.
  table->AddEntry(CVmgTitleEntry{4, 0});
  // Repeats what entry 1 names, title 2 of title set 1. It becomes row 4, which is where the
  // selection of row 1 comes back further down.
  table->AddEntry(CVmgTitleEntry{0, 1});
  view.SetNode(table, nullptr);
  std::string message;
  // The view must show the same reason that ResolveTitle gives, so the expected tip is fetched
  // here and its wording is not fixed by the test.
  table->ResolveTitle(3, &message);
  ASSERT_FALSE(message.empty());
  // The colour has red in its lowest byte, so this is red 200 with no green or blue.
  EXPECT_EQ(Row(3)->GetTextColor(1), 0x0000C8u);
  EXPECT_EQ(Row(3)->GetTip(0), message);
  EXPECT_TRUE(Row(2)->IsTextColorDefault(0));

  // The selection is remembered by the title it names: of two entries naming it, the later one.
  Select({1});
  const CVmgTitlesViewState state = view.GetViewState();
  EXPECT_EQ(state.titleSet, 0);
  EXPECT_EQ(state.title, 1);
  view.SetNode(table, &state);
  EXPECT_EQ(view.GetListCtrl()->GetFirstSelectedItem(), Row(4));

  // No entries: "no titles", which adding titles replaces.
  table->Clear();
  view.SetNode(table, nullptr);
  EXPECT_EQ(Rows(view), std::vector<std::string>{"no titles||"});
  // The answer must be set up before the key, since the picker opens while the key is handled. Row
  // 1 of the title sets and row 0 of the titles give the entry {1, 0}, shown as "2|1".
  AnswerTwoLists(kTitleSetList, kManyTitles, 1, {0});
  notices.Clear();
  Key(Qt::Key_T);
  EXPECT_EQ(Rows(view), std::vector<std::string>{"VMG title 1|2|1"});
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin add VMG title", "end"}));

  // A title set or title deleted from under an entry is shown as a dash, not as the number 256.
  table->AddEntry(CVmgTitleEntry{kUndefinedVmgTitlePart, 0});
  table->AddEntry(CVmgTitleEntry{1, kUndefinedVmgTitlePart});
  view.SetNode(table, nullptr);
  EXPECT_EQ(Rows(view), (std::vector<std::string>{"VMG title 1|2|1", "VMG title 2|-|1", "VMG title 3|2|-"}));
}

TEST_F(VmgTitlesViewTest, AddingStopsAtNinetyNineWithOneWarning) {
  // The picker must have five titles to choose from. With 97 entries in the table two of the five
  // picks still fit, so the warning covers the other three.
  CTitleList& titles = dvd->GetVts(0)->GetTitles();
  while (titles.GetCount() < 5) titles.AddTitle(CChapter{0, 0});
  while (table->GetCount() < 97) table->AddEntry(CVmgTitleEntry{1, 0});
  view.SetNode(table, nullptr);
  titlestest::LogWarnings log;
  AnswerTwoLists(kTitleSetList, kManyTitles, 0, {0, 1, 2, 3, 4});
  Key(Qt::Key_T);
  ASSERT_EQ(table->GetCount(), 99u);
  // The picks are taken in list order until the table is full: titles 0 and 1 become entries 97
  // and 98, and the last one added is selected.
  EXPECT_EQ(table->GetEntry(97), (CVmgTitleEntry{0, 0}));
  EXPECT_EQ(table->GetEntry(98), (CVmgTitleEntry{0, 1}));
  EXPECT_EQ(log.warnings,
            std::vector<std::string>{"Only 99 VMG titles are allowed. Some selected titles were not added."});
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(view.GetListCtrl()->GetFirstSelectedItem(), Row(98));
  // Full: T opens no picker and changes nothing.
  notices.Clear();
  // No answer is set up for this key, so a picker that opened would find nobody to close it.
  Key(Qt::Key_T);
  EXPECT_TRUE(notices.texts.empty());
}

TEST_F(VmgTitlesViewTest, DeletingRowsTwoAndFourTogether) {
  table->AddEntry(CVmgTitleEntry{0, 0});
  table->AddEntry(CVmgTitleEntry{1, 0});
  view.SetNode(table, nullptr);
  // The five entries are {0,0}, {0,1}, {1,0}, {0,0}, {1,0}. Deleting index 1 moves the others
  // down, so a later delete at an unadjusted index 3 would hit the old entry 4 and leave {0,0} at
  // the end instead of {1,0}.
  const std::vector<CVmgTitleEntry> before = Entries(*table);
  Select({1, 3});
  notices.Clear();
  Key(Qt::Key_Delete);
  EXPECT_EQ(Entries(*table), (std::vector<CVmgTitleEntry>{before[0], before[2], before[4]}));
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin delete VMG title(s)", "end"}));
  // The old entry 4, which followed the last deleted row, now has index 2 and takes the selection.
  EXPECT_EQ(view.GetListCtrl()->GetFirstSelectedItem(), Row(2));
}

// A right click makes the clicked row the one the menu acts on; a refill forgets it.
TEST_F(VmgTitlesViewTest, TheMenuActsOnTheRightClickedRow) {
  Select({0});
  // Makes row 0 the current one first, so a menu that ignored the click would toggle the
  // breakpoint there and fail the check below.
  view.TakeSelectedAsCurrent();
  QRect rect;
  ASSERT_TRUE(view.GetListCtrl()->GetItemRect(Row(2), &rect));
  // The menu runs its own event loop inside the mouse click, so the choice has to be queued before
  // it. Return then triggers the active action as a user would.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      if (GetMenuCommandId(action) == CVmgTitlesView::ID_TOGGLE_BREAKPOINT) menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::mouseClick(view.GetListCtrl()->viewport(), Qt::RightButton, {}, rect.center());
  EXPECT_FALSE(table->HasBreakpointAt(0));
  EXPECT_TRUE(table->HasBreakpointAt(2));
  EXPECT_EQ(Row(2)->GetImage(0), 1);

  view.SetNode(table, nullptr);
  notices.Clear();
  // RunCommand is called without a menu, so no click names a row; the absence of notices shows
  // that nothing was toggled.
  view.RunCommand(CVmgTitlesView::ID_TOGGLE_BREAKPOINT);
  EXPECT_TRUE(notices.texts.empty());
}

// Breakpoints are the debugger's: F9 works while it runs and sends one notice without an undo step;
// the edits are not offered then.
TEST_F(VmgTitlesViewTest, BreakpointsWhileTheDebuggerRuns) {
  // Locking the disc against edits stands for the running debugger. A breakpoint then sends a
  // plain "changed", where an edit would send a "begin" and "end" pair.
  dvd->SetEditable(false);
  Select({1});
  notices.Clear();
  Key(Qt::Key_F9);
  EXPECT_TRUE(table->HasBreakpointAt(1));
  EXPECT_EQ(notices.texts, std::vector<std::string>{"changed"});
  EXPECT_EQ(Row(1)->GetImage(0), 1);
  // The menu is built for the current row, so the selection has to be taken over first.
  view.TakeSelectedAsCurrent();
  std::unique_ptr<QMenu> menu = view.BuildContextMenu();
  std::map<int, bool> enabled;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) enabled[GetMenuCommandId(action)] = action->isEnabled();
  // Comparing the whole map also fails when a command is added to the menu or dropped from it.
  // Separators were left out because they carry no command.
  EXPECT_EQ(enabled, (std::map<int, bool>{{CVmgTitlesView::ID_EDIT, false},
                                          {CVmgTitlesView::ID_ADD_TITLES, false},
                                          {CVmgTitlesView::ID_OPEN_DESTINATION, true},
                                          {CVmgTitlesView::ID_OPEN_DESTINATION_NEW_WINDOW, true},
                                          {CVmgTitlesView::ID_DELETE, false},
                                          {CVmgTitlesView::ID_SELECT_ALL, true},
                                          {CVmgTitlesView::ID_TOGGLE_BREAKPOINT, true},
                                          {CVmgTitlesView::ID_REMOVE_BREAKPOINTS, true}}));
  Key(Qt::Key_Delete);
  EXPECT_EQ(table->GetCount(), 3u);
  notices.Clear();
  Key(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(table->HasBreakpointAt(1));
  EXPECT_EQ(notices.texts, std::vector<std::string>{"changed"});
  notices.Clear();
  // With no breakpoint left the same keys change nothing and must send no notice.
  Key(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(notices.texts.empty());

  // Ctrl+Space opens the entry PGC of the title the entry names.
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(notices.texts, std::vector<std::string>{"open"});
  // Row 1 is still selected and names title 2 of title set 1, whose entry PGC has index 1.
  EXPECT_EQ(notices.destinations[0].m_node, dvd->GetVts(0)->GetPgcs().GetPgc(1));
}

}  // namespace
