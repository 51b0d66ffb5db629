// The PGC view and the domain view in the node details pane on the test discs: their default pane
// arrangement, the block they show, the tracks the preview plays, and their view states.
#include "DvdGui/structure/PgcView.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DVD/node/ScopedChange.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/DockPaneFrame.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "DvdGui/structure/DomainView.h"
#include "DvdGui/structure/VideoAttributesView.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListItem.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/DetailsPaneTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// Shortcuts to the PGC view inside the details pane. Cell() returns the preview's state by value,
// so a copy taken before a call can be compared with the state after it.
class PgcViewTest : public structuretest::DetailsPaneTest {
protected:
  CPgc* TitlePgc(int i) const { return dvd->GetVts(0)->GetPgcs().GetPgc(i); }
  CPgcView& View() { return pane.GetPgcView(); }
  CCellViewState Cell() { return View().GetBlockView()->GetCellView()->GetViewState(); }

  // The tab groups of a frame, each as "A | B | C (current)" in tab order, with the side of the centre
  // it is on; groups on one side from left to right.
  static std::vector<std::string> TabGroups(CDockPaneFrame* frame) {
    // The key is the side and then the left edge, so sorting puts the sides in alphabetical order
    // (left, right, top) and the groups of one side from left to right, whatever order the frame
    // lists its tab bars in.
    std::vector<std::pair<std::pair<std::string, int>, std::string>> groups;
    const QRect centre = frame->centralWidget()->geometry();
    for (QTabBar* tabs : frame->findChildren<QTabBar*>()) {
      // Hidden tab bars, such as those of a view that is not shown, and bars with a single tab are
      // not counted as groups.
      if (!tabs->isVisible() || tabs->count() < 2) continue;
      std::string text;
      for (int i = 0; i < tabs->count(); ++i) text += (i ? " | " : "") + tabs->tabText(i).toStdString();
      // Mapped into the frame's coordinates, because a tab bar's own position is relative to its
      // parent and could not be compared with the centre's geometry.
      const QRect at(tabs->mapTo(frame, QPoint(0, 0)), tabs->size());
      // Above the centre is tested first, so a bar that is both above and to the left counts as
      // top. Whatever is neither above nor left is reported as right.
      const char* side = at.bottom() <= centre.top() ? "top" : at.right() <= centre.left() ? "left" : "right";
      groups.push_back({{side, at.left()}, text + " (" + tabs->tabText(tabs->currentIndex()).toStdString() + ")"});
    }
    std::sort(groups.begin(), groups.end());
    std::vector<std::string> texts;
    for (const auto& g : groups) texts.push_back(g.first.first + ": " + g.second);
    return texts;
  }
};

TEST_F(PgcViewTest, WithoutASavedLayoutThePanesStandInTheirTabGroups) {
  Open("pal_menus");
  const std::vector<CDockPaneFrame*> frames = pane.GetLayoutFrames();
  // Frame 1 holds the PGC view's panes and frame 0 those of the domain view. Each is read only
  // after its node is shown, since TabGroups passes over tab bars that are not visible.
  ASSERT_EQ(frames.size(), 2u);
  pane.ShowNode(TitlePgc(0), nullptr);
  EXPECT_EQ(TabGroups(frames[1]),
            (std::vector<std::string>{"left: Blocks | Buttons | Programs (Blocks)",
                                      "top: Pre Commands | Post Commands | Cell Commands (Pre Commands)",
                                      "top: Audio Tracks | SubPicture Tracks | Extras | CLUT (Audio Tracks)"}));
  pane.ShowNode(dvd->GetVts(0), nullptr);
  EXPECT_EQ(TabGroups(frames[0]), std::vector<std::string>{"right: Video | SubPicture Tracks | Audio Tracks (Video)"});
  // This pane stands alone, without a tab group, so TabGroups does not report it and it is looked
  // up by its title.
  QDockWidget* content = nullptr;
  for (QDockWidget* bar : frames[0]->findChildren<QDockWidget*>())
    if (bar->windowTitle() == "Domain Content") content = bar;
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->isVisible());
  // The pane has to end above the centre widget, the same test by which TabGroups calls a side
  // top.
  EXPECT_LE(content->geometry().bottom(), frames[0]->centralWidget()->geometry().top());
}

TEST_F(PgcViewTest, TheShownBlockFallsBackToTheFirst) {
  Open("ntsc_menus");
  CPgc* pgc = TitlePgc(0);
  ASSERT_GT(pgc->GetBlockCount(), 1u);
  pane.ShowNode(pgc, nullptr);
  View().ShowBlock(1, nullptr);
  EXPECT_EQ(View().GetViewState().blockIndex, 1);
  // Block 1 is on show at this point, so the fall back to block 0 is a visible change and not just
  // the starting state.
  View().ShowBlock(-1, nullptr);
  EXPECT_EQ(View().GetViewState().blockIndex, 0);
  EXPECT_EQ(View().GetBlockView()->GetCellView()->GetCell(), pgc->GetBlock(0)->GetAngleBlock()->GetCell(0));
  // A saved state whose block is past the end (the list was edited since) shows block 0.
  CPgcViewState saved = View().GetViewState();
  // Valid indexes run from 0 to the count less one; with two blocks this would ask for index 5.
  saved.blockIndex = static_cast<int>(pgc->GetBlockCount()) + 3;
  View().SetViewState(saved);
  EXPECT_EQ(View().GetViewState().blockIndex, 0);
  // A PGC without blocks: an empty block view at index 0.
  CPgc* empty = dvd->GetVts(0)->GetLanguageUnits().GetUnit(0)->GetPgc(1);
  ASSERT_EQ(empty->GetBlockCount(), 0u);
  CNodeViewState state;
  // Index 2 cannot exist in a PGC without blocks. The state is handed in together with the node,
  // and the view must read back index 0 with no cell instead of keeping the 2.
  state.pgc.blockIndex = 2;
  pane.ShowNode(empty, &state);
  EXPECT_EQ(View().GetViewState().blockIndex, 0);
  EXPECT_EQ(View().GetBlockView()->GetCellView()->GetCell(), nullptr);
}

TEST_F(PgcViewTest, TrackRowsChooseThePreviewedStreams) {
  struct Case {
    const char* name;
    int track;
    bool audio;
    std::uint8_t streamId;  // audio: the PES id; sub-picture: the stream number
    int expectedTrack;      // -1: nothing changes
  };
  // Names count tracks from 1, the track field from 0. An MPEG track's id is 0xC0 plus its stream
  // number, so stream 1 gives 0xC1, while AC-3 is carried in private stream 1 with id 0xBD. The 32
  // sub-picture entries are 0 to 31, which makes 32 the first one outside.
  const Case cases[] = {
      {"MPEG audio track 2", 1, true, 0xC1, 1},
      {"AC-3 track 1", 0, true, 0xBD, 0},
      {"audio past the domain's tracks", 2, true, 0, -1},
      {"negative audio track", -1, true, 0, -1},
      {"sub-picture track 2", 1, false, 1, 1},
      {"sub-picture past the 32 entries", 32, false, 0, -1},
      {"negative sub-picture track", -1, false, 0, -1},
  };
  Open("pal_menus");
  CPgc* pgc = TitlePgc(0);
  // Entry 1 is given stream 1, so the sub-picture case expects a number that differs from stream 0
  // and shows that the stream is read from the chosen track's entry. The change is made before the
  // node is shown.
  pgc->Fields().subpictures[1].streams[0] = 1;
  pane.ShowNode(pgc, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, because an accepted track stays chosen when the next case runs.
    const CCellViewState before = Cell();
    if (c.audio)
      View().PreviewAudioTrack(c.track);
    else
      View().PreviewSubpictureTrack(c.track);
    const CCellViewState after = Cell();
    if (c.expectedTrack < 0) {
      // The whole state is compared and not just the track, so a refused track may not leave a
      // changed stream behind either.
      EXPECT_TRUE(ViewStatesEqual(before, after));
    } else if (c.audio) {
      EXPECT_EQ(after.audioTrack, c.expectedTrack);
      EXPECT_EQ(after.audioStreamId, c.streamId);
    } else {
      EXPECT_EQ(after.subpictureTrack, c.expectedTrack);
      EXPECT_EQ(after.subpictureStream, c.streamId);
    }
  }
}

// A wide picture plays the stream the track names for the wide display mode.
TEST_F(PgcViewTest, SubpictureTracksFollowTheDisplayMode) {
  Open("pal_wide");
  CPgc* pgc = TitlePgc(0);
  pane.ShowNode(pgc, nullptr);
  // Precondition: display mode 1 is the wide one. In this mode the preview takes entry 1 of the
  // track's streams, where a 4:3 picture takes entry 0.
  ASSERT_EQ(View().GetBlockView()->GetCellView()->GetDisplayMode(), 1);
  View().PreviewSubpictureTrack(0);
  EXPECT_EQ(Cell().subpictureStream, pgc->Fields().subpictures[0].streams[1]);
  EXPECT_EQ(Cell().subpictureTrack, 0);
}

TEST_F(PgcViewTest, StatesDifferingOnlyInACommandListsFocusAreTheSame) {
  Open("pal_menus");
  pane.ShowNode(TitlePgc(0), nullptr);
  const CPgcViewState a = View().GetViewState();
  CPgcViewState b = a;
  // Negated, so the two states differ in focus whatever the first one holds.
  b.preCommands.focused = !a.preCommands.focused;
  b.cellCommands.focused = 1;
  EXPECT_TRUE(View().IsSameViewState(a, b));
  // The counter-check: a different block must still make the states unequal, so the comparison
  // does more than return true.
  b.blockIndex = a.blockIndex + 1;
  EXPECT_FALSE(View().IsSameViewState(a, b));
}

TEST_F(PgcViewTest, TheViewFontReachesEveryList) {
  Open("pal_menus");
  QFont font("DejaVu Sans", 15);
  pane.SetFont(&font);
  // The font is set once on the details pane and has to arrive at the lists of both its views: the
  // three command lists here and the domain view's video list after the loop.
  for (int group = 0; group < 3; ++group) {
    SCOPED_TRACE(group);
    EXPECT_EQ(View().GetCommandList(group)->GetList()->GetFont().pointSize(), 15);
  }
  EXPECT_EQ(pane.GetDomainView().GetVideoView()->GetList()->GetFont().pointSize(), 15);
}

// In a project window: an edit that hides the shown block makes a revision in which the PGC view
// comes back to the same place; "Open Destination" is undone and redone to the views it left.
TEST(PgcViewInProjectTest, EditsAndOpenDestinationComeBackToTheSamePlace) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  // The sandbox and the message box answers are declared before the application, so they outlive
  // it even when a failed assertion leaves the test early.
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  auto app = std::make_unique<CDvdGuiApp>();
  ASSERT_TRUE(app->InitInstance({"quillmoor"}));
  auto* doc = dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile(""));
  ASSERT_NE(doc, nullptr);
  CProgressWndSink progress;
  ASSERT_TRUE(doc->ImportFolder(testsupport::DiscDir("pal_menus").string(), progress));
  CDvdView* view = doc->GetDvdView();
  ASSERT_NE(view, nullptr);
  // Refreshes the view after the import, before a node of the imported disc is selected in the
  // tree.
  view->OnUpdate(nullptr, 0);
  CDvd& disc = testsupport::DiscOf(doc);
  CPgc* pgc = disc.GetVts(0)->GetPgcs().GetPgc(0);
  // Selecting the PGC in the tree is what makes the details pane show it, as the check of GetNode
  // below confirms.
  ASSERT_NE(view->GetTreeView().SelectNode(pgc), nullptr);
  CPgcView& pgcView = view->GetNodeView().GetPgcView();
  ASSERT_EQ(pgcView.GetNode(), pgc);
  CPgcViewState place = pgcView.GetViewState();
  // Rows other than the first are chosen, so that a list which merely falls back to its start does
  // not pass for a restored one.
  place.preCommands.item = 3;
  place.postCommands.item = 1;
  pgcView.SetViewState(place);
  // A row in each list pane (block 2 in Programs); the CLUT pane is too short for its 16 entries, so
  // entry 12 scrolls it.
  const std::pair<CTreeListCtrl*, int> rows[] = {
      {pgcView.GetProgramsView()->GetList(), 2}, {pgcView.GetClutView()->GetList(), 12},
      {pgcView.GetExtrasView()->GetList(), CPgcAttributesView::kRowFields[3]}, {pgcView.GetAudioView()->GetList(), 1},
      {pgcView.GetSubpictureView()->GetList(), 0}};
  // Rows are found by their item data and not by position. For Programs the data is a block index,
  // so selecting 2 there also moves the shown block and the strip to block 2, as the assertions
  // below require.
  for (const auto& [list, item] : rows) {
    CTreeListItem* row = list->FindItemByData(static_cast<std::uintptr_t>(item), nullptr);
    ASSERT_NE(row, nullptr) << item;
    list->SelectItem(row, 0, false, false);
  }
  // The snapshot that both the edit and the undo are measured against, taken once the selections
  // are in place.
  const CPgcViewState before = pgcView.GetViewState();
  ASSERT_EQ(before.blockIndex, 2);
  ASSERT_EQ(before.preCommands.item, 3);
  ASSERT_EQ(before.clut.item, 12);
  // The clut state keeps the scroll row apart from the selected entry 12; the two must differ for
  // the later check of the row to tell them apart.
  ASSERT_LT(before.clut.row, 12);
  ASSERT_EQ(pgcView.GetStrip()->GetFocus(), 2);

  const int revisions = doc->GetRevisionCount();
  {
    // The change lasts as long as this object, so the revision count is read only after the inner
    // scope has closed.
    CScopedChange change(pgc->GetDomainOwner(), "hide block");
    // A null angle block hides the block but leaves its place in the PGC, so index 2 is still
    // there to come back to.
    ASSERT_TRUE(pgc->GetBlock(2)->SetAngleBlock(nullptr, false, false));
  }
  EXPECT_EQ(doc->GetRevisionCount(), revisions + 1);
  // The PGC is looked up in the disc again, so the check does not depend on the pointer taken
  // before the edit.
  EXPECT_EQ(pgcView.GetNode(), disc.GetVts(0)->GetPgcs().GetPgc(0));
  EXPECT_TRUE(pgcView.IsSameViewState(pgcView.GetViewState(), before));
  // Checked separately from IsSameViewState, so a list that came back with the right entry but a
  // lost scroll position would be noticed.
  EXPECT_EQ(pgcView.GetViewState().clut.row, before.clut.row);
  EXPECT_EQ(pgcView.GetStrip()->GetFocus(), 2);
  EXPECT_EQ(pgcView.GetViewState().programs.selection.GetCount(), before.programs.selection.GetCount());

  // Leaves PGC 0 for PGC 1. Undo must bring back PGC 0 with the snapshot's state and not just the
  // node, and redo must lead to PGC 1 again.
  view->OpenDestination(CFieldRef(disc.GetVts(0)->GetPgcs().GetPgc(1)));
  EXPECT_EQ(pgcView.GetNode(), disc.GetVts(0)->GetPgcs().GetPgc(1));
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_UNDO_OPEN_DESTINATION));
  EXPECT_EQ(pgcView.GetNode(), disc.GetVts(0)->GetPgcs().GetPgc(0));
  EXPECT_TRUE(pgcView.IsSameViewState(pgcView.GetViewState(), before));
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_REDO_OPEN_DESTINATION));
  EXPECT_EQ(pgcView.GetNode(), disc.GetVts(0)->GetPgcs().GetPgc(1));
  // The application goes first and the deferred deletes run after it, so that objects queued for
  // deletion during the shutdown are also gone before the test ends.
  app.reset();
  testsupport::ProcessDeferredDeletes();
}

}  // namespace
