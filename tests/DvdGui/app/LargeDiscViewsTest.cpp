// The views of a disc of real size through the program: a title set of thousands of one-cell PGCs
// made in the test (material that does not decode). Every refresh of the disc tree, the domain,
// PGC and titles views and the block strips, and the disc tree's edits of all blocks and their
// undo, ask each PGC a bounded number of times, whatever the number of blocks; a decoder failure
// is logged once per cause, not once per block. Quitting while the window is busy with them ends
// cleanly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>

#include <functional>
#include <optional>
#include <string>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockUserIndex.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/DomainView.h"
#include "DvdGui/structure/PgcView.h"
#include "controls/TreeListCtrl.h"
#include "media/ImageBuffer.h"
#include "media/PlayerEvent.h"
#include "tests/DvdGui/app/DvdTreeTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/StripTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/GeneratedDisc.h"

namespace {

// Enough PGCs that one search of the domain per block (their number squared) is far above any
// bound linear in them.
constexpr std::uint32_t kPgcs = 2000;
// Notices a refresh may send each PGC of the domain: a few walks of the domain per pane (a walk
// per block shown would be kPgcs per PGC).
constexpr std::uint64_t kNoticesPerPgc = 32;

class LargeDiscViewsTest : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::GeneratedDiscShape shape;
    shape.cellsPerSet = kPgcs;
    shape.cellsPerPgc = 1;
    ASSERT_TRUE(testsupport::MakeGeneratedDisc(scratch.Path(), shape));
    Open();
  }
  // The program, with the disc imported and shown in its project window.
  void Open() {
    app.emplace();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    doc = testsupport::ImportScanned(*app, (scratch.Path() / "VIDEO_TS").string() + "/");
    ASSERT_NE(doc, nullptr);
    view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
    // Every node in the tree, PGCs and titles included.
    view->GetTreeView().SetMode(1);
  }
  void TearDown() override {
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  // The notices the PGCs received while the action ran.
  static std::uint64_t NoticesOf(const std::function<void()>& action) {
    const std::uint64_t before = PgcNoticeCount();
    action();
    return PgcNoticeCount() - before;
  }
  int LogLines(const QString& text) const {
    return static_cast<int>(app->GetMainWnd()->GetLogPane()->toPlainText().split('\n').filter(text).size());
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir scratch;
  std::optional<CDvdGuiApp> app;
  CDvdDoc* doc = nullptr;
  CDvdView* view = nullptr;
};

TEST_F(LargeDiscViewsTest, EachViewAsksEachPgcABoundedNumberOfTimes) {
  CDvd& disc = testsupport::DiscOf(doc);
  CVts& vts = *disc.GetVts(0);
  CPgcList& pgcs = vts.GetPgcs();
  ASSERT_EQ(pgcs.GetCount(), kPgcs);
  CDvdTreeView& tree = view->GetTreeView();
  CNodeDetailsView& details = view->GetNodeView();

  struct Case {
    const char* name;
    CDvdNode* node;
    CAngleBlockListExView* strip;  // the strip that shows the node's blocks, if any
    int blocks;
  };
  const Case cases[] = {
      {"Program Chains", &pgcs, details.GetDomainView().GetStrip(), static_cast<int>(kPgcs)},
      {"title set", &vts, details.GetDomainView().GetStrip(), static_cast<int>(kPgcs)},
      {"first PGC", pgcs.GetPgc(0), details.GetPgcView().GetStrip(), 1},
      {"last PGC", pgcs.GetPgc(kPgcs - 1), details.GetPgcView().GetStrip(), 1},
      {"Titles", &vts.GetTitles(), nullptr, 0},
      {"VMG", &disc.GetVmg(), details.GetDomainView().GetStrip(), -1},
      {"disc", &disc, nullptr, 0},
  };
  // Each twice: the second visit is the one of a user going back.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(round);
      const std::uint64_t notices = NoticesOf([&] {
        ASSERT_NE(tree.SelectNode(c.node), nullptr);
        QApplication::processEvents();
      });
      EXPECT_LE(notices, kNoticesPerPgc * kPgcs);
      if (c.strip && c.blocks >= 0) {
        EXPECT_EQ(c.strip->GetBlockCount(), c.blocks);
      }
    }
}

TEST_F(LargeDiscViewsTest, HidingEveryBlockAndUndoingAskEachPgcABoundedNumberOfTimes) {
  CDvdTreeView& tree = view->GetTreeView();
  CMainFrame* frame = app->GetMainWnd();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  // Ctrl+H on the title set hides its blocks; on "Program Chains" every PGC plays a hidden copy.
  // Undo shows another revision: the node is looked up in the disc shown each time.
  const std::function<CDvdNode*(CVts&)> nodes[] = {[](CVts& vts) -> CDvdNode* { return &vts; },
                                                   [](CVts& vts) -> CDvdNode* { return &vts.GetPgcs(); }};
  for (const auto& nodeOf : nodes) {
    CDvdNode* node = nodeOf(*testsupport::DiscOf(doc).GetVts(0));
    SCOPED_TRACE(node->GetPath());
    ASSERT_NE(tree.SelectNode(node), nullptr);
    tree.GetTreeCtrl()->setFocus();
    const int revision = doc->GetCurrentRevision();
    EXPECT_LE(NoticesOf([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier); }),
              kNoticesPerPgc * kPgcs);
    ASSERT_EQ(doc->GetCurrentRevision(), revision + 1);  // one undo step
    const CVts& hidden = *testsupport::DiscOf(doc).GetVts(0);
    EXPECT_TRUE(hidden.GetPgcs().HasHiddenBlocks());
    // Every PGC block plays a hidden block of its own, in the order of the PGCs; nothing else stays.
    EXPECT_EQ(hidden.GetTitleBlocks().GetBlockCount(), kPgcs);
    for (std::uint32_t p = 0; p < kPgcs; p += kPgcs / 7)
      EXPECT_EQ(hidden.GetPgcs().GetPgc(p)->GetBlock(0)->GetAngleBlock(), hidden.GetTitleBlocks().GetBlock(p)) << p;
    EXPECT_LE(NoticesOf([&] { ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_UNDO)); }), kNoticesPerPgc * kPgcs);
    EXPECT_FALSE(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().HasHiddenBlocks());
  }
}

// After an edit, its undo and its redo the pane of the selected node is set up once, with the
// state it showed: each set-up of the block view opens the preview of its cell, which asks every PGC
// of the domain for the cell's colours. What the panes show is what a fresh selection shows.
TEST_F(LargeDiscViewsTest, ARefreshAfterAnEditSetsThePaneUpOnce) {
  CDvdTreeView& tree = view->GetTreeView();
  CMainFrame* frame = app->GetMainWnd();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  CDomainView& domain = view->GetNodeView().GetDomainView();
  // What a selection of the title set shows: the first block in the block view, its first cell at
  // the start of the preview.
  struct Shown {
    std::string block, cell;
    int blocks = 0;
    int vobu = -1;
    bool operator==(const Shown&) const = default;
  };
  auto shown = [&] {
    Shown s;
    s.blocks = domain.GetStrip()->GetBlockCount();
    if (const CAngleBlock* block = domain.GetBlockView()->GetBlock()) s.block = block->GetPath();
    CCellView* cellView = domain.GetBlockView()->GetCellView();
    if (const CVobCell* cell = cellView->GetCell()) s.cell = cell->GetPath();
    s.vobu = cellView->GetViewState().vobu;
    return s;
  };
  ASSERT_NE(tree.SelectNode(testsupport::DiscOf(doc).GetVts(0)), nullptr);
  const Shown fresh = shown();
  ASSERT_EQ(fresh.blocks, static_cast<int>(kPgcs));
  ASSERT_FALSE(fresh.cell.empty());
  struct Case {
    const char* name;
    std::function<void()> act;
    bool hidden;
    std::uint64_t noticesPerPgc;  // the refresh's one, and the edit's own
  };
  const Case cases[] = {
      {"Ctrl+H",
       [&] {
         tree.GetTreeCtrl()->setFocus();
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
       },
       true, 2},
      {"Undo", [&] { ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_UNDO)); }, false, 1},
      {"Redo", [&] { ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_REDO)); }, true, 1},
      {"Undo again", [&] { ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_UNDO)); }, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The refresh asks each PGC once, for the PGC blocks that play the strip's blocks: the colours
    // of the cell previewed come from the same answer.
    EXPECT_LE(NoticesOf(c.act), c.noticesPerPgc * kPgcs);
    ASSERT_EQ(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().HasHiddenBlocks(), c.hidden);
    EXPECT_EQ(view->GetNodeView().GetNode(), testsupport::DiscOf(doc).GetVts(0));
    if (!c.hidden) {
      EXPECT_TRUE(shown() == fresh);
    }
  }
}

// The "Size" column of thousands of rows is worked out once control is back in the event loop, a
// slice at a time: the rows on screen get theirs in the first slice, every row in the end.
TEST_F(LargeDiscViewsTest, TheSizesOfTheRowsOnScreenComeFirst) {
  CDvdTreeView& tree = view->GetTreeView();
  CTreeListCtrl* ctrl = tree.GetTreeCtrl();
  CPgcList& pgcs = testsupport::DiscOf(doc).GetVts(0)->GetPgcs();
  ASSERT_NE(tree.SelectNode(pgcs.GetPgc(kPgcs - 100)), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.AreSizesPending(); }));
  const CDvdTreeViewState state = tree.GetViewState();
  tree.Fill(&testsupport::DiscOf(doc), &state);
  EXPECT_TRUE(tree.AreSizesPending());
  QApplication::processEvents();
  const int rows = ctrl->viewport()->height() / ctrl->GetItemHeight();
  ASSERT_GT(rows, 2);
  CTreeListItem* row = ctrl->GetVisibleItemAt(ctrl->GetScrollPosV());
  ASSERT_NE(row, nullptr);
  for (int n = 0; row && n < rows; ++n, row = ctrl->GetNextVisibleItem(row))
    EXPECT_STRNE(row->GetText(1), "") << n;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.AreSizesPending(); }));
  for (std::uint32_t p = 0; p < kPgcs; p += kPgcs / 7) {
    CTreeListItem* item = tree.SelectNode(pgcs.GetPgc(p));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetText(1), FormatMegabytes(pgcs.GetPgc(p)->GetExportSize())) << p;
  }
}

// The tree's work after a fill (the sizes, the checker's walk that colours the rows with problems)
// goes in slices between paints. An edit, its undo and its redo that come while the walk is under
// way drop it and begin again on the disc they leave: the tree then shows what a fresh one shows.
TEST_F(LargeDiscViewsTest, AnEditDuringTheTreesWorkLeavesWhatAFreshTreeShows) {
  CDvdTreeView& tree = view->GetTreeView();
  CMainFrame* frame = app->GetMainWnd();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  // Links to no PGC near both ends of the list, in every revision to come.
  CPgcList& pgcs = testsupport::DiscOf(doc).GetVts(0)->GetPgcs();
  for (std::uint32_t p : {3u, kPgcs - 3}) pgcs.GetPgc(p)->Fields().next = 9999;
  ASSERT_NE(tree.SelectNode(&pgcs), nullptr);
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"Ctrl+H",
       [&] {
         tree.GetTreeCtrl()->setFocus();
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
       }},
      {"Undo", [&] { ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_UNDO)); }},
      {"Redo", [&] { ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_REDO)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A step of the work per turn of the event loop, until the edit.
    tree.SetSliceTime(std::chrono::milliseconds(0));
    const CDvdTreeViewState state = tree.GetViewState();
    tree.Fill(&testsupport::DiscOf(doc), &state);
    QApplication::processEvents();
    ASSERT_TRUE(tree.AreProblemsPending());
    const int revision = doc->GetCurrentRevision();
    c.act();
    tree.SetSliceTime(std::chrono::milliseconds(20));
    ASSERT_NE(doc->GetCurrentRevision(), revision);
    ASSERT_TRUE(dvdtreetest::WaitForFillWork(tree));
    CDvd& shown = testsupport::DiscOf(doc);
    EXPECT_EQ(tree.GetDisc(), &shown);
    EXPECT_EQ(shown.GetVts(0)->GetPgcs().HasHiddenBlocks(), c.name != std::string("Undo"));

    QWidget host;
    CDvdTreeView fresh;
    ASSERT_TRUE(fresh.Create("DT", 0x50000000, tree.geometry(), &host, 106));
    fresh.SetMode(tree.GetMode());
    const CDvdTreeViewState now = tree.GetViewState();
    fresh.Fill(&shown, &now);
    ASSERT_TRUE(dvdtreetest::WaitForFillWork(fresh));
    EXPECT_EQ(dvdtreetest::RowsOf(tree), dvdtreetest::RowsOf(fresh));
    // The rows of the dangling links are coloured.
    for (std::uint32_t p : {3u, kPgcs - 3})
      EXPECT_EQ(fresh.SelectNode(shown.GetVts(0)->GetPgcs().GetPgc(p))->GetTextColor(0), CDvdTreeView::kProblemColor) << p;
  }
}

// A thumbnail that does not decode logs an error before the save, or while it runs: the project of
// the hidden blocks is saved all the same and opens again with them.
TEST_F(LargeDiscViewsTest, AProjectSavesAfterAThumbnailFailedToDecode) {
  CDvdTreeView& tree = view->GetTreeView();
  CMainFrame* frame = app->GetMainWnd();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  CAngleBlockListExView* strip = view->GetNodeView().GetDomainView().GetStrip();
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(tree.SelectNode(&testsupport::DiscOf(doc).GetVts(0)->GetPgcs()), nullptr);
  ASSERT_TRUE(mediatest::WaitForThumbnailsInView(*strip));
  ASSERT_EQ(LogLines("videoDecoder.Init failed"), 1);
  tree.GetTreeCtrl()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().HasHiddenBlocks());
  const std::string path = (scratch.Path() / "hidden.qvp").string();
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(LogLines("Can't write VTS"), 0);
  auto* reopened = dynamic_cast<CDvdDoc*>(app->OpenDocumentFile(path));
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(testsupport::DiscOf(reopened).GetVts(0)->GetPgcs().HasHiddenBlocks());
}

TEST_F(LargeDiscViewsTest, UndecodableMaterialIsLoggedOncePerCause) {
  CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
  CDvdTreeView& tree = view->GetTreeView();
  CAngleBlockListExView* strip = view->GetNodeView().GetDomainView().GetStrip();
  ASSERT_NE(strip, nullptr);
  // Every visit makes the thumbnails around the view; none of the blocks decodes.
  for (CDvdNode* node : {static_cast<CDvdNode*>(&vts.GetPgcs()), static_cast<CDvdNode*>(&vts),
                         static_cast<CDvdNode*>(&vts.GetPgcs())}) {
    ASSERT_NE(tree.SelectNode(node), nullptr);
    ASSERT_EQ(strip->GetBlockCount(), static_cast<int>(kPgcs));
    ASSERT_TRUE(mediatest::WaitForThumbnailsInView(*strip));
  }
  EXPECT_EQ(LogLines("videoDecoder.Init failed"), 1);
}

// File > Exit and SIGTERM while the window is busy: a picture of the shown cell waits to be drawn,
// the strip's worker makes the thumbnails of every block, and Ctrl+H hides every block of the title
// set (the edit frees what the views showed) before the request to quit is seen. The program asks
// to save, is told no, and closes its window with nothing read from a freed node (AddressSanitizer
// watches) and no worker left.
TEST_F(LargeDiscViewsTest, QuittingWhileBusyEndsCleanly) {
  struct Case {
    const char* name;
    std::function<void(CMainFrame&)> quit;  // asks to quit; seen once control is back in the event loop
  };
  const Case cases[] = {
      {"File > Exit",
       [](CMainFrame& frame) { QTimer::singleShot(0, &frame, [&frame] { frame.ExecuteCommand(ID_APP_EXIT); }); }},
      {"SIGTERM", [](CMainFrame&) { ASSERT_EQ(std::raise(SIGTERM), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!app) {
      ASSERT_NO_FATAL_FAILURE(Open());
    }
    CMainFrame* frame = app->GetMainWnd();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
    CDvdTreeView& tree = view->GetTreeView();
    ASSERT_NE(tree.SelectNode(vts.GetPgcs().GetPgc(0)), nullptr);
    CBlockView* blockView = view->GetNodeView().GetPgcView().GetBlockView();
    ASSERT_NE(blockView, nullptr);
    QPointer<CCellView> cellView = blockView->GetCellView();
    ASSERT_NE(cellView, nullptr);
    ASSERT_NE(cellView->GetCell(), nullptr);
    ASSERT_NE(tree.SelectNode(&vts), nullptr);
    // A frame the player delivered while the window was busy: drawn when control is back.
    CImageBuffer picture;
    picture.SetFormat(64, 48, kFormatYuv420, 0);
    CPlayerEvent event;
    event.code = kPlayerEventFrame;
    event.value = reinterpret_cast<std::intptr_t>(&picture);
    cellView->OnPlaybackEvent(&event);
    boxes.Push(MessageBoxAnswer::No);  // "Save changes?"
    c.quit(*frame);
    tree.GetTreeCtrl()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().HasHiddenBlocks());
    QPointer<CMainFrame> window = frame;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 60000));
    testsupport::ProcessDeferredDeletes();
    TearDown();
  }
}

}  // namespace
