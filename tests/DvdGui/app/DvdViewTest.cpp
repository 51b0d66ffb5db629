#include "DvdGui/app/DvdView.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::DiscOf;

// Project views on the disc of a test disc. The detail views still keep the state they are given,
// so a test moves "the user's place" by giving the PGC view another state.
class DvdViewTest : public ::testing::Test {
protected:
  void Start(int revisionsToKeep) {
    platform::WriteProfileInt(kOptionsSection, "REV", revisionsToKeep);
    app = std::make_unique<CDvdGuiApp>();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    doc = dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile(""));
    ASSERT_NE(doc, nullptr);
    CProgressWndSink progress;
    ASSERT_TRUE(doc->ImportFolder(testsupport::DiscDir("pal_menus").string(), progress));
    view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
  }
  void TearDown() override {
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  CDvd& Disc() { return DiscOf(doc); }
  CPgc* TitlePgc(int i) { return Disc().GetVts(0)->GetPgcs().GetPgc(static_cast<std::uint32_t>(i)); }
  // Shows the PGC with the block index standing for where the user is in it.
  void ShowPgc(int i, int block) {
    ASSERT_NE(view->GetTreeView().SelectNode(TitlePgc(i)), nullptr);
    CPgcViewState state;
    state.blockIndex = block;
    view->GetNodeView().GetPgcView().SetViewState(state);
  }
  std::uint64_t SelectedSerial(const CProjectViewState& state) { return state.tree.path.IsEmpty() ? 0 : state.tree.path[0]; }
  std::vector<std::string> Labels(const CViewLocationList& list) {
    std::vector<std::string> labels;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) labels.push_back(list.GetAt(i).label);
    return labels;
  }
  bool Enabled(std::uint32_t id) {
    CCmdUI ui(id);
    app->GetMainWnd()->UpdateCommand(ui);
    return ui.m_enabled;
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  std::unique_ptr<CDvdGuiApp> app;
  CDvdDoc* doc = nullptr;
  CDvdView* view = nullptr;
};

TEST_F(DvdViewTest, TheFirstFillSelectsTheDiscAndShowsItsChildren) {
  Start(10);
  CTreeListCtrl* tree = view->GetTreeView().GetTreeCtrl();
  EXPECT_EQ(tree->GetCaretItem(), tree->GetFirstItem());
  EXPECT_TRUE(tree->GetFirstItem()->IsExpanded());
  EXPECT_EQ(view->GetNodeView().GetCurrentView(), &view->GetNodeView().GetStartPane());
}

TEST_F(DvdViewTest, AnEditRecordsWhereTheUserWasAndUndoReturnsThere) {
  Start(10);
  ShowPgc(0, 3);
  const CProjectViewState before = view->GetViewState();
  testsupport::EditDisc(doc, "first");
  ASSERT_EQ(doc->GetCurrentRevision(), 1);
  const CViewLocationList& list0 = view->GetLocationList(0);
  EXPECT_EQ(Labels(list0), (std::vector<std::string>{"aa", "  pre-edit location"}));
  EXPECT_EQ(list0.current, 1u);
  EXPECT_TRUE(ProjectViewStatesEqual(list0.GetAt(1).state, before));
  const CViewLocationList& list1 = view->GetLocationList(1);
  EXPECT_EQ(Labels(list1), std::vector<std::string>{"aa"});
  EXPECT_TRUE(ProjectViewStatesEqual(list1.GetAt(0).state, before));
  // The refilled tree shows the same place: the PGC with its block.
  EXPECT_TRUE(ProjectViewStatesEqual(view->GetViewState(), before));

  // Somewhere else, then undo: back at the PGC and its block, in the older model.
  ShowPgc(1, 0);
  doc->OnUndo();
  EXPECT_TRUE(ProjectViewStatesEqual(view->GetViewState(), before));
  EXPECT_EQ(view->GetNodeView().GetPgcView().GetNode(), TitlePgc(0));

  // A new edit after the undo: the undone revision's list goes, the pre-edit entry is replaced.
  ShowPgc(1, 2);
  const CProjectViewState second = view->GetViewState();
  testsupport::EditDisc(doc, "second");
  EXPECT_EQ(view->GetLocationListCount(), 2u);
  EXPECT_EQ(Labels(view->GetLocationList(0)), (std::vector<std::string>{"aa", "  pre-edit location"}));
  EXPECT_TRUE(ProjectViewStatesEqual(view->GetLocationList(0).GetAt(1).state, second));
  EXPECT_TRUE(ProjectViewStatesEqual(view->GetLocationList(1).GetAt(0).state, second));
}

TEST_F(DvdViewTest, TrimmedRevisionsTakeTheirListsAlong) {
  Start(2);
  std::vector<std::uint64_t> placeOfEdit;
  for (int i = 0; i < 4; ++i) {
    ShowPgc(i % 2, i);
    placeOfEdit.push_back(SelectedSerial(view->GetViewState()));
    testsupport::EditDisc(doc, ("edit " + std::to_string(i + 1)).c_str());
  }
  ASSERT_EQ(doc->GetRevisionCount(), 3);
  EXPECT_EQ(view->GetLocationListCount(), 3u);
  // Revision k was made by edit k + 1 (0-based: revisions 1 and 2 by edits 3 and 4).
  for (int revision = 1; revision < 3; ++revision) {
    SCOPED_TRACE(revision);
    const CViewLocationList& list = view->GetLocationList(revision);
    EXPECT_EQ(doc->GetRevision(revision).description, "edit " + std::to_string(revision + 2));
    EXPECT_EQ(SelectedSerial(list.GetAt(0).state), placeOfEdit[static_cast<std::size_t>(revision + 1)]);
    EXPECT_EQ(list.GetAt(0).state.node.pgc.blockIndex, revision + 1);
  }
}

TEST_F(DvdViewTest, OpenDestinationAddsPlacesOnlyWhenTheViewChangedAndCanBeUndone) {
  Start(10);
  CPgc* pgc = TitlePgc(1);
  const CFieldRef destination(pgc);
  CViewLocationList& list = view->GetCurrentLocationList();
  EXPECT_FALSE(Enabled(ID_UNDO_OPEN_DESTINATION));

  view->OpenDestination(destination);
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"aa", "  pre-open location", "open " + destination.GetText()}));
  EXPECT_EQ(list.current, 2u);
  EXPECT_EQ(view->GetNodeView().GetPgcView().GetNode(), pgc);
  EXPECT_TRUE(Enabled(ID_UNDO_OPEN_DESTINATION));
  EXPECT_FALSE(Enabled(ID_REDO_OPEN_DESTINATION));

  // Already there: nothing new.
  view->OpenDestination(destination);
  EXPECT_EQ(list.GetCount(), 3u);
  // Moved within the PGC since: the place before is recorded, the destination adds nothing more.
  CPgcViewState moved;
  moved.blockIndex = 1;
  view->GetNodeView().GetPgcView().SetViewState(moved);
  view->OpenDestination(destination);
  EXPECT_EQ(list.GetCount(), 4u);
  EXPECT_EQ(list.GetAt(3).label, "  pre-open location");
  EXPECT_EQ(list.current, 2u);

  // Undo twice, then open elsewhere: the entries after the current one go first.
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_UNDO_OPEN_DESTINATION));
  EXPECT_EQ(list.current, 1u);
  EXPECT_NE(view->GetNodeView().GetPgcView().GetNode(), pgc);
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_UNDO_OPEN_DESTINATION));
  EXPECT_EQ(list.current, 0u);
  EXPECT_FALSE(Enabled(ID_UNDO_OPEN_DESTINATION));
  EXPECT_TRUE(Enabled(ID_REDO_OPEN_DESTINATION));
  const CFieldRef other(TitlePgc(0));
  view->OpenDestination(other);
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"aa", "  pre-open location", "open " + other.GetText()}));
  EXPECT_EQ(list.current, 2u);

  // A node outside the tree (a node of another disc) changes nothing.
  CDvd stranger;
  view->OpenDestination(CFieldRef(&stranger.GetVmg()));
  EXPECT_EQ(list.GetCount(), 3u);
}

TEST_F(DvdViewTest, InEasyModeTheNearestShownAncestorIsOpened) {
  Start(10);
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_EASY_EDITING));
  EXPECT_EQ(platform::GetProfileInt(CMainFrame::kSettingsSection, "MF_M", -1), 0);
  CVts* vts = Disc().GetVts(0);
  view->OpenDestination(CFieldRef(TitlePgc(0)));
  EXPECT_EQ(view->GetNodeView().GetNode(), vts);
  CLanguageUnit* unit = vts->GetLanguageUnits().GetUnit(0);
  ASSERT_NE(unit, nullptr);
  view->OpenDestination(CFieldRef(unit->GetPgc(0)));
  EXPECT_EQ(view->GetNodeView().GetNode(), unit);
}

TEST_F(DvdViewTest, AWindowOpenedAfterFiveEditsSurvivesAnEdit) {
  Start(10);
  for (int i = 0; i < 5; ++i) testsupport::EditDisc(doc, "edit");
  doc->OpenNewWindow();
  CDvdView* second = GetActiveDvdView(app->GetMainWnd());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, view);
  testsupport::EditDisc(doc, "sixth");
  EXPECT_EQ(second->GetLocationListCount(), 7u);
  EXPECT_EQ(second->GetLocationList(5).GetAt(second->GetLocationList(5).current).label, "  pre-edit location");
  doc->OnUndo();
  EXPECT_EQ(second->GetCurrentLocationIndex(), 1);
}

// A copied title set keeps its source's serial numbers. Edited and undone, the tree shows the copy
// again, at its place, not the source that comes first with the same serial.
TEST_F(DvdViewTest, UndoOfAnEditOnACopySelectsTheCopy) {
  Start(10);
  CDvdTreeView& tree = view->GetTreeView();
  tree.SetMode(1);
  auto popup = [&](const CDvdNode* node, std::uint32_t id) {
    CTreeListItem* item = tree.SelectNode(node);
    ASSERT_NE(item, nullptr);
    mediatest::Choose(static_cast<int>(id));
    tree.ShowContextMenu(item, 10, 10);
    mediatest::Drain();
  };
  const std::uint32_t sets = Disc().GetVtsCount();
  popup(Disc().GetVts(0), CDvdTreeView::ID_COPY_VTS);
  popup(&Disc(), CDvdTreeView::ID_ADD_COPIED_VTS);
  ASSERT_EQ(Disc().GetVtsCount(), sets + 1);
  ASSERT_EQ(Disc().GetVts(sets)->GetSerial(), Disc().GetVts(0)->GetSerial());

  popup(Disc().GetVts(sets), CDvdTreeView::ID_HIDE_ALL_BLOCKS);
  ASSERT_EQ(doc->GetRevision(doc->GetCurrentRevision()).description, "hide all blocks");
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), Disc().GetVts(sets));
  doc->OnUndo();
  // The revision before the edit: its own copy is selected and shown.
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), Disc().GetVts(sets));
  EXPECT_EQ(view->GetNodeView().GetNode(), Disc().GetVts(sets));
  doc->OnRedo();
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), Disc().GetVts(sets));

  // Selected by serial alone, a state still finds the node when its place has gone.
  CDvdTreeViewState state = tree.GetViewState();
  ASSERT_EQ(state.place.GetCount(), 1u);
  state.place[0] = 99;
  tree.SetViewState(state);
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), Disc().GetVts(0));
}

// Until the user moves the splitter the tree opens as wide as its columns, the names and the sizes
// whole (in a large font they need more than the splitter's default); a place the user chose stays.
TEST_F(DvdViewTest, TheTreeOpensAsWideAsItsColumnsUntilTheSplitterIsMoved) {
  // The application's font for this test only, also when it stops at a failure.
  struct LargeFont {
    QFont before = QApplication::font();
    LargeFont() {
      QFont large = before;
      large.setPointSize(16);
      QApplication::setFont(large);
    }
    ~LargeFont() { QApplication::setFont(before); }
  } font;
  struct Case {
    const char* name;
    int saved;  // -1: never moved
  };
  for (const Case& c : {Case{"never moved", -1}, Case{"moved by the user", 250}}) {
    SCOPED_TRACE(c.name);
    if (c.saved >= 0) platform::WriteProfileInt(CMainFrame::kSettingsSection, "DV_S", c.saved);
    Start(10);
    view->resize(2000, 400);
    const CTreeListCtrl* tree = view->GetTreeView().GetTreeCtrl();
    if (c.saved >= 0) {
      EXPECT_EQ(view->GetTreeView().width(), c.saved);
    } else {
      EXPECT_GT(tree->GetColumnWidth(0) + 100, CDvdView::kDefaultSplitter);
      EXPECT_EQ(view->GetTreeView().width(), view->GetTreeView().GetWidthForColumns());
      EXPECT_GE(view->GetTreeView().width(), tree->GetColumnWidth(0) + 100);
      // A narrower window: the tree takes no more than its share, never less than it had by default.
      view->resize(1100, 400);
      EXPECT_EQ(view->GetTreeView().width(),
                std::clamp(1100 * CDvdView::kTreeSharePercent / 100, CDvdView::kDefaultSplitter,
                           view->GetTreeView().GetWidthForColumns()));
      EXPECT_EQ(platform::GetProfileInt(CMainFrame::kSettingsSection, "DV_S", -1), -1);
    }
    TearDown();
  }
}

TEST_F(DvdViewTest, TheSplitterIsNeverStoredBelowItsMinimum) {
  Start(10);
  view->resize(800, 400);
  NMSPLITTER notice;
  notice.hdr.code = SPLN_MOVED;
  notice.position = 20;
  view->OnNotify(CDvdView::kSplitterId, &notice.hdr);
  EXPECT_EQ(platform::GetProfileInt(CMainFrame::kSettingsSection, "DV_S", 0), 93);
  EXPECT_EQ(view->GetTreeView().width(), 93);
  EXPECT_EQ(view->GetNodeView().geometry(), QRect(97, 0, 703, 400));
  EXPECT_EQ(view->GetSplitter().GetMinimum(), 93);
  EXPECT_EQ(view->GetSplitter().GetMaximum(), 560);
  notice.position = 300;
  view->OnNotify(CDvdView::kSplitterId, &notice.hdr);
  EXPECT_EQ(platform::GetProfileInt(CMainFrame::kSettingsSection, "DV_S", 0), 300);
  // Too narrow for both panes: the tree gets no room.
  view->setMinimumSize(0, 0);
  view->resize(80, 400);
  EXPECT_EQ(view->GetTreeView().width(), 0);
}

}  // namespace
