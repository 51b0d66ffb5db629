// The titles view of a title set on the test discs: its rows and marks, its menu, its keys and edits
// with their undo steps, the chapter limit, the entry PGCs it assigns, and what an export of its edits
// gives libdvdread and lsdvd.
#include "DvdGui/structure/VtsTitlesView.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/PopupMenus.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/TitlesViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

using titlestest::AnswerDialog;
using titlestest::AnswerTwoLists;
using titlestest::Control;

constexpr int kPgcList = 17034;
constexpr int kManyPrograms = 17039;
constexpr int kOneProgram = 17036;

std::vector<std::string> Rows(const CVtsTitlesView& view) {
  std::vector<std::string> rows;
  CTreeListCtrl* list = view.GetListCtrl();
  for (CTreeListItem* row = list->GetFirstItem(); row; row = list->GetNextItem(row))
    rows.push_back(std::string(row->GetParent() != list->GetRootItem() ? "  " : "") + row->GetText(0) + "|" +
                   row->GetText(1) + "|" + row->GetText(2));
  return rows;
}

// The enabled state of every entry of the menu, by id.
std::map<int, bool> Enabled(QMenu& menu) {
  std::map<int, bool> enabled;
  for (QAction* action : menu.actions())
    if (!action->isSeparator()) enabled[GetMenuCommandId(action)] = action->isEnabled();
  return enabled;
}

class VtsTitlesViewTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }

  void Open(const char* disc) {
    if (!testsupport::DiscPresent(disc)) GTEST_SKIP() << disc << " was not built";
    dvd = mediatest::ImportDisc(disc);
    ASSERT_TRUE(dvd);
    dvd->SetChangeListener(&notices);
    host.resize(500, 400);
    ASSERT_TRUE(view.Create("", 0x10000000u, QRect(0, 0, 500, 400), &host, CVtsTitlesView::kControlId));
    titles = &dvd->GetVts(0)->GetTitles();
    view.SetNode(titles, nullptr);
  }
  // Selects the row of a title (chapter -1) or chapter, as a click would.
  void Select(int title, int chapter = -1) {
    CTreeListCtrl* list = view.GetListCtrl();
    CTreeListItem* row = list->FindItemByData(title, nullptr);
    ASSERT_NE(row, nullptr);
    if (chapter >= 0) {
      list->Expand(row, 0);
      row = list->FindItemByData(chapter, row);
      ASSERT_NE(row, nullptr);
    }
    list->SelectItem(row, 0, false, false);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view.GetListCtrl(), static_cast<Qt::Key>(key), modifiers);
  }
  std::vector<CChapter> Chapters(int t) const {
    std::vector<CChapter> chapters;
    const CTitle* title = titles->GetTitle(t);
    for (std::uint32_t n = 0; n < title->GetChapterCount(); ++n) chapters.push_back(title->GetChapter(n));
    return chapters;
  }

  testsupport::SettingsSandbox settings;
  QWidget host;
  CVtsTitlesView view;
  std::unique_ptr<CDvd> dvd;
  CTitleList* titles = nullptr;
  titlestest::Notices notices;
};

TEST_F(VtsTitlesViewTest, RowsShowTitlesChaptersEntryPgcsAndVmgTitles) {
  Open("pal_menus");
  view.GetListCtrl()->ExpandAll(nullptr, 0);
  EXPECT_EQ(Rows(view), (std::vector<std::string>{
                            "Title 1   (vmg title 1)|<1>|", "  Chapter 1|1|1", "  Chapter 2|1|2", "  Chapter 3|1|3",
                            "Title 2   (vmg title 2)|<2>|", "  Chapter 1|2|1", "  Chapter 2|2|2"}));

  // A chapter whose PGC is gone is red with the reason, and so is its title; a title with no VMG title
  // has no suffix.
  dvd->GetVmg().GetVmgTitles().DeleteTitle(1);
  titles->GetTitle(1)->SetChapter(1, CChapter{7, 0});
  view.SetNode(titles, nullptr);
  view.GetListCtrl()->ExpandAll(nullptr, 0);
  CTreeListCtrl* list = view.GetListCtrl();
  CTreeListItem* title2 = list->FindItemByData(1, nullptr);
  CTreeListItem* bad = list->FindItemByData(1, title2);
  std::string message;
  titles->GetTitle(1)->ResolveChapter(1, &message);
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(std::string(title2->GetText(0)), "Title 2");
  EXPECT_EQ(bad->GetTextColor(2), 0x0000C8u);
  EXPECT_EQ(bad->GetTip(0), message);
  EXPECT_EQ(title2->GetTextColor(0), 0x0000C8u);
  EXPECT_EQ(title2->GetTip(1), message);
  EXPECT_TRUE(list->FindItemByData(0, title2)->IsTextColorDefault(0));
  EXPECT_TRUE(list->FindItemByData(0, nullptr)->IsTextColorDefault(0));

  // An empty title set: "no titles", and adding a title is the only edit offered.
  titles->RemoveAll();
  view.SetNode(titles, nullptr);
  EXPECT_EQ(Rows(view), std::vector<std::string>{"no titles||"});
  view.TakeSelectedAsCurrent();
  std::unique_ptr<QMenu> menu = view.BuildContextMenu();
  std::map<int, bool> enabled = Enabled(*menu);
  for (const auto& [id, on] : enabled) {
    SCOPED_TRACE(id);
    EXPECT_EQ(on, id == CVtsTitlesView::ID_ADD_TITLE || id == CVtsTitlesView::ID_EXPAND_ALL ||
                      id == CVtsTitlesView::ID_COLLAPSE_ALL);
  }
}

TEST_F(VtsTitlesViewTest, MenuFollowsTheRowAndTheDebuggerLock) {
  Open("pal_menus");
  struct Case {
    const char* name;
    int title, chapter;
    bool editable;
    std::vector<int> enabled;
  };
  using V = CVtsTitlesView;
  const Case cases[] = {
      {"title row", 0, -1, true,
       {V::ID_ADD_TITLE, V::ID_DELETE_TITLE, V::ID_DELETE_TITLE_WITH_PGCS, V::ID_ASSIGN_PGCS, V::ID_SET_ENTRY_PGC,
        V::ID_ADD_CHAPTERS, V::ID_INSERT_CHAPTERS, V::ID_DELETE_CHAPTER, V::ID_OPEN_DESTINATION,
        V::ID_OPEN_DESTINATION_NEW_WINDOW, V::ID_EXPAND_ALL, V::ID_COLLAPSE_ALL}},
      {"chapter row", 1, 1, true,
       {V::ID_ADD_TITLE, V::ID_DELETE_TITLE, V::ID_DELETE_TITLE_WITH_PGCS, V::ID_ASSIGN_PGCS, V::ID_SET_ENTRY_PGC,
        V::ID_ADD_CHAPTERS, V::ID_INSERT_CHAPTERS, V::ID_DELETE_CHAPTER, V::ID_EDIT_CHAPTER, V::ID_OPEN_DESTINATION,
        V::ID_OPEN_DESTINATION_NEW_WINDOW, V::ID_EXPAND_ALL, V::ID_COLLAPSE_ALL}},
      {"debugger open", 1, 1, false,
       {V::ID_OPEN_DESTINATION, V::ID_OPEN_DESTINATION_NEW_WINDOW, V::ID_EXPAND_ALL, V::ID_COLLAPSE_ALL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dvd->SetEditable(c.editable);
    Select(c.title, c.chapter);
    view.TakeSelectedAsCurrent();
    std::unique_ptr<QMenu> menu = view.BuildContextMenu();
    std::vector<int> enabled;
    for (const auto& [id, on] : Enabled(*menu))
      if (on) enabled.push_back(id);
    std::vector<int> expected = c.enabled;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(enabled, expected);
  }
  // One chapter left: "Delete chapter" is not offered.
  dvd->SetEditable(true);
  titles->GetTitle(1)->DeleteChapter(1);
  view.SetNode(titles, nullptr);
  Select(1, 0);
  view.TakeSelectedAsCurrent();
  EXPECT_FALSE(Enabled(*view.BuildContextMenu())[V::ID_DELETE_CHAPTER]);
}

// The Delete key asks what the menu asks: the only chapter of a title stays. An export of a deleted
// fourth chapter gives the title three.
TEST_F(VtsTitlesViewTest, DeleteKeyRemovesAChapterButNeverTheLast) {
  Open("pal_simple");
  CPgc* pgc = titles->GetPgcList()->GetPgc(0);
  const std::uint32_t program = pgc->AddProgram();
  titles->GetTitle(0)->AddChapter(CChapter{0, static_cast<std::uint16_t>(program)});
  testsupport::TempDir before;
  ASSERT_TRUE(titlestest::Export(*dvd, before.Path()));
  ASSERT_EQ(titlestest::ReadTitleFacts(before.Path(), 1).vmgChapters, std::vector<int>{4});

  view.SetNode(titles, nullptr);
  Select(0, 3);
  notices.Clear();
  Key(Qt::Key_Delete);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin delete chapter", "end"}));
  EXPECT_EQ(titles->GetTitle(0)->GetChapterCount(), 3u);
  EXPECT_EQ(view.GetViewState().level, 2);
  EXPECT_EQ(view.GetViewState().chapter, 2);  // the new last chapter
  testsupport::TempDir after;
  ASSERT_TRUE(titlestest::Export(*dvd, after.Path()));
  const titlestest::TitleFacts facts = titlestest::ReadTitleFacts(after.Path(), 1);
  EXPECT_EQ(facts.chapters, std::vector<int>{3});
  EXPECT_EQ(facts.vmgChapters, std::vector<int>{3});
  // lsdvd counts the PGC's programs, which a chapter delete keeps: it still reads the disc so.
  EXPECT_EQ(titlestest::LsdvdChapters(after.Path()), std::vector<int>{4});

  // Deleting a middle chapter keeps its place selected.
  Select(0, 1);
  Key(Qt::Key_Delete);
  EXPECT_EQ(view.GetViewState().chapter, 1);
  Key(Qt::Key_Delete);
  ASSERT_EQ(titles->GetTitle(0)->GetChapterCount(), 1u);
  notices.Clear();
  Select(0, 0);
  Key(Qt::Key_Delete);
  view.RunCommand(CVtsTitlesView::ID_DELETE_CHAPTER);
  EXPECT_TRUE(notices.texts.empty());
  EXPECT_EQ(titles->GetTitle(0)->GetChapterCount(), 1u);
}

TEST_F(VtsTitlesViewTest, InsertStopsAtTheChapterLimitWithOneWarning) {
  Open("pal_simple");
  CPgc* pgc = titles->GetPgcList()->GetPgc(0);
  pgc->AddProgram();
  pgc->AddProgram();
  ASSERT_EQ(pgc->GetProgramCount(), 5u);
  CTitle* title = titles->GetTitle(0);
  while (title->GetChapterCount() < 997) title->AddChapter(CChapter{0, 0});
  view.SetNode(titles, nullptr);
  Select(0, 9);
  titlestest::LogWarnings log;
  notices.Clear();
  AnswerTwoLists(kPgcList, kManyPrograms, 0, {0, 1, 2, 3, 4});
  Key(Qt::Key_Insert);
  EXPECT_EQ(title->GetChapterCount(), 999u);
  EXPECT_EQ(title->GetChapter(9), (CChapter{0, 0}));
  EXPECT_EQ(title->GetChapter(10), (CChapter{0, 1}));
  EXPECT_EQ(title->GetChapter(11), (CChapter{0, 0}));
  EXPECT_EQ(log.warnings,
            std::vector<std::string>{"Only 999 chapters are allowed. Some selected programs were not inserted."});
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin insert chapter", "end"}));

  // At the limit the keys do nothing: no dialog, no change.
  notices.Clear();
  Key(Qt::Key_Insert);
  Key(Qt::Key_C);
  EXPECT_TRUE(notices.texts.empty());
}

TEST_F(VtsTitlesViewTest, ChapterEditsThroughTheProgramPicker) {
  Open("pal_menus");
  // Space on chapter 2 of title 1 starts after chapter 1's program; the pick replaces the chapter.
  Select(0, 1);
  AnswerDialog([](QDialog& dialog) {
    auto* right = Control<QListWidget>(&dialog, kOneProgram);
    EXPECT_EQ(Control<QListWidget>(&dialog, kPgcList)->currentRow(), 0);
    EXPECT_EQ(right->currentRow(), 1);
    right->setCurrentRow(2);
    titlestest::ClickOk(dialog);
  });
  notices.Clear();
  Key(Qt::Key_Space);
  EXPECT_EQ(titles->GetTitle(0)->GetChapter(1), (CChapter{0, 2}));
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin edit chapter", "end"}));
  EXPECT_EQ(notices.nodes[0], titles->GetTitle(0));

  // C adds chapters after the last one and selects the last added; Cancel changes nothing.
  AnswerTwoLists(kPgcList, kManyPrograms, 1, {0, 1});
  Key(Qt::Key_C);
  EXPECT_EQ(Chapters(0).size(), 5u);
  EXPECT_EQ(Chapters(0)[4], (CChapter{1, 1}));
  EXPECT_EQ(view.GetViewState().chapter, 4);
  notices.Clear();
  AnswerDialog(titlestest::ClickCancel);
  Key(Qt::Key_C);
  EXPECT_TRUE(notices.texts.empty());

  // T adds a title of the picked programs and selects it.
  AnswerTwoLists(kPgcList, kManyPrograms, 1, {0, 1});
  notices.Clear();
  Key(Qt::Key_T);
  ASSERT_EQ(titles->GetCount(), 3u);
  EXPECT_EQ(Chapters(2), (std::vector<CChapter>{{1, 0}, {1, 1}}));
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin add title", "end"}));
  EXPECT_EQ(view.GetViewState().level, 1);
  EXPECT_EQ(view.GetViewState().title, 2);
}

TEST_F(VtsTitlesViewTest, TitleDeletesDestinationsAndViewStates) {
  Open("pal_menus");
  // Double click on a title row does nothing; with Ctrl it opens the title's entry PGC.
  CTreeListCtrl* list = view.GetListCtrl();
  CTreeListItem* title1 = list->FindItemByData(0, nullptr);
  NMTREELIST notice{{}, title1, 0, 0, 0};
  notice.hdr.code = TLN_DBLCLK;
  notices.Clear();
  view.OnNotify(CVtsTitlesView::kListId, &notice.hdr);
  EXPECT_TRUE(notices.texts.empty());
  Select(0);
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(notices.texts, std::vector<std::string>{"open"});
  EXPECT_EQ(notices.destinations[0].m_node, titles->GetPgcList()->GetPgc(0));
  // A chapter opens its program.
  notices.Clear();
  Select(1, 1);
  Key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(notices.texts, std::vector<std::string>{"open new"});
  EXPECT_EQ(notices.destinations[0], CFieldRef::OfPgc(titles->GetPgcList()->GetPgc(1), PGC_FIELD_PROGRAM, 1));

  // States: a chapter row with its scroll row and expanded titles comes back; level 1 does not
  // apply the scroll row; the same state is equal, another expansion is not.
  const CVtsTitlesViewState chapter = view.GetViewState();
  EXPECT_EQ(chapter.level, 2);
  EXPECT_EQ(chapter.title, 1);
  EXPECT_EQ(chapter.chapter, 1);
  view.SetNode(titles, &chapter);
  EXPECT_TRUE(view.IsSameViewState(view.GetViewState(), chapter));
  CVtsTitlesViewState other = chapter;
  other.expandedTitles.Add(0);
  EXPECT_FALSE(view.IsSameViewState(other, chapter));
  CVtsTitlesViewState titleState;
  titleState.level = 1;
  titleState.title = 1;
  titleState.row = 5;
  view.SetViewState(titleState);
  EXPECT_EQ(view.GetViewState().level, 1);
  EXPECT_EQ(list->GetScrollPosV(), 0);
  // Location of a chapter from "Open Destination".
  view.SelectLocation(titles->GetTitle(0)->MakeChapterRef(2));
  EXPECT_EQ(view.GetViewState().title, 0);
  EXPECT_EQ(view.GetViewState().chapter, 2);

  // Deleting the last title is a disc-wide change at the title's place and selects the title before.
  notices.Clear();
  Select(1);
  view.TakeSelectedAsCurrent();
  const std::string place = titles->GetTitle(1)->GetPath();
  view.RunCommand(CVtsTitlesView::ID_DELETE_TITLE);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin delete VTS title", "end"}));
  EXPECT_EQ(notices.nodes[0], dvd.get());
  EXPECT_EQ(titles->GetCount(), 1u);
  EXPECT_EQ(view.GetViewState().level, 1);
  EXPECT_EQ(view.GetViewState().title, 0);
}

// "Assign PGCs" of a PGC that was another title's entry: the entry mark does not travel with it, and
// the title it left gets its remaining PGC as entry. "Set Entry PGC" changes the PGC list only.
TEST_F(VtsTitlesViewTest, EveryTitleKeepsExactlyOneEntryPgc) {
  Open("pal_menus");
  CPgcList* pgcs = titles->GetPgcList();
  pgcs->MoveFrom(*pgcs->GetPgc(1), nullptr);  // PGC 3: a copy of title 2's entry PGC
  ASSERT_EQ(pgcs->GetCount(), 3u);
  pgcs->GetPgc(1)->Fields().category = 2;     // PGC 2 plays title 2's chapters but is no entry
  view.SetNode(titles, nullptr);
  Select(0);
  AnswerDialog([](QDialog& dialog) {
    auto* list = Control<QListWidget>(&dialog, 17639);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "PGC 3 (title 2)");
    list->item(0)->setSelected(true);
    titlestest::ClickOk(dialog);
  });
  notices.Clear();
  Key(Qt::Key_A);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin Assign PGCs to title 1", "end"}));
  EXPECT_EQ(pgcs->GetPgc(2)->Fields().category, 1);
  EXPECT_EQ(pgcs->GetPgc(1)->Fields().category, 0x82);
  testsupport::TempDir out;
  ASSERT_TRUE(titlestest::Export(*dvd, out.Path()));
  EXPECT_EQ(titlestest::ReadTitleFacts(out.Path(), 1).entryPgcs, (std::vector<int>{1, 1}));

  // E on title 1 offers its PGCs with the entry marked; the change begins and ends on the PGC list.
  AnswerDialog([](QDialog& dialog) {
    auto* combo = Control<QComboBox>(&dialog, 17640);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText().toStdString(), " PGC 1 (entry)");
    combo->setCurrentIndex(1);
    titlestest::ClickOk(dialog);
  });
  notices.Clear();
  Key(Qt::Key_E);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin Set Entry PGC for title 1", "end"}));
  EXPECT_EQ(notices.nodes, (std::vector<CDvdNode*>{pgcs, pgcs}));
  EXPECT_EQ(pgcs->GetPgc(0)->Fields().category, 1);
  EXPECT_EQ(pgcs->GetPgc(2)->Fields().category, 0x81);
  EXPECT_EQ(Rows(view)[0], "Title 1   (vmg title 1)|1, <3>|");
}

// A first column the user never sized shows its labels whole, also in a large font; a sized one
// keeps its width.
TEST_F(VtsTitlesViewTest, AFirstColumnNeverSizedShowsItsLabelsWhole) {
  QFont font = host.font();
  font.setPointSize(18);
  host.setFont(font);
  Open("pal_menus");
  CTreeListCtrl* list = view.GetListCtrl();
  const int filled = list->GetColumnWidth(0);
  list->ExpandAll(list->GetFirstItem(), 0);
  list->SetColumnWidth(0, -2, 100);
  EXPECT_GT(list->GetColumnWidth(0), 150);
  EXPECT_GE(filled, list->GetColumnWidth(0));
  // Sized by the user, the column stays so through a refill.
  list->SetColumnWidth(0, 120, 100);
  platform::WriteProfileInt("Settings", "VTV_CW0", 120);
  view.SetNode(titles, nullptr);
  EXPECT_EQ(list->GetColumnWidth(0), 120);
}

// Column widths come from the settings (at least the column's minimum) and go back when resized.
TEST_F(VtsTitlesViewTest, ColumnWidthsAreKeptInTheSettings) {
  platform::WriteProfileInt("Settings", "VTV_CW1", 120);
  platform::WriteProfileInt("Settings", "VTV_CW2", 10);
  Open("pal_menus");
  CTreeListCtrl* list = view.GetListCtrl();
  EXPECT_EQ(list->GetColumnWidth(0), 150);
  EXPECT_EQ(list->GetColumnWidth(1), 120);
  EXPECT_EQ(list->GetColumnWidth(2), 40);
  list->SetColumnWidth(0, 230, 100);
  NMTREELIST notice{{}, nullptr, 0, 0, 0};
  notice.hdr.code = TLN_COLUMNRESIZED;
  view.OnNotify(CVtsTitlesView::kListId, &notice.hdr);
  EXPECT_EQ(platform::GetProfileInt("Settings", "VTV_CW0", 0), 230);
}

}  // namespace
