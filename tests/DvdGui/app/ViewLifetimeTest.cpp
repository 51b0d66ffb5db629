// The nodes the views show, through the program: a cell shown with a picture still waiting to be
// drawn (a player's frame queued while the window was busy) when an edit, an undo, closing the
// project or quitting the program takes the cell away. Run under AddressSanitizer, a view that
// kept a pointer to a freed cell fails here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/DomainView.h"
#include "DvdGui/structure/PgcView.h"
#include "media/ImageBuffer.h"
#include "media/PlayerEvent.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// The preview's info text on (it reads the cell) for as long as the guard lives.
class PreviewInfoOn : public testsupport::OptionValue<bool> {
public:
  PreviewInfoOn() : OptionValue(&COptionValues::showPreviewInfo, true) {}
};

class ViewLifetimeTest : public ::testing::Test {
public:
  void Open() {
    app.emplace();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    doc = testsupport::ImportScanned(*app, testsupport::DiscDir("pal_menus").string() + "/");
    ASSERT_NE(doc, nullptr);
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
    view->GetTreeView().SetMode(1);
    CPgcView& pgcView = view->GetNodeView().GetPgcView();
    ASSERT_NE(view->GetTreeView().SelectNode(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0)), nullptr);
    ASSERT_NE(pgcView.GetBlockView(), nullptr);
    cellView = pgcView.GetBlockView()->GetCellView();
    strip = pgcView.GetStrip();
    ASSERT_NE(cellView, nullptr);
    ASSERT_NE(cellView->GetCell(), nullptr);
    QApplication::processEvents();
  }
  void TearDown() override {
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  // What the player's thread does when a frame arrives: the frame is kept and a repaint is posted,
  // drawn once control is back in the event loop.
  void QueueFrame() {
    CImageBuffer frame;
    frame.SetFormat(64, 48, kFormatYuv420, 0);
    CPlayerEvent event;
    event.code = kPlayerEventFrame;
    event.value = reinterpret_cast<std::intptr_t>(&frame);
    cellView->OnPlaybackEvent(&event);
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  PreviewInfoOn info;
  std::optional<CDvdGuiApp> app;
  CDvdDoc* doc = nullptr;
  QPointer<CCellView> cellView;
  QPointer<CAngleBlockListExView> strip;
};

TEST_F(ViewLifetimeTest, AQueuedPictureNeverReadsACellThatWent) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  struct Case {
    const char* name;
    std::function<void(ViewLifetimeTest&)> action;
  };
  const Case cases[] = {
      {"hide the shown block, then undo",
       [](ViewLifetimeTest& t) {
         CMainFrame* frame = t.app->GetMainWnd();
         frame->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
         t.strip->setFocus();
         ASSERT_EQ(QApplication::focusWidget(), t.strip.data());
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
         ASSERT_EQ(t.doc->GetRevisionCount(), 2);
         t.QueueFrame();
         ASSERT_TRUE(t.app->GetMainWnd()->ExecuteCommand(ID_EDIT_UNDO));
       }},
      {"close the project", [](ViewLifetimeTest& t) { ASSERT_TRUE(t.app->GetMainWnd()->ExecuteCommand(ID_FILE_CLOSE)); }},
      {"quit the program", [](ViewLifetimeTest& t) { ASSERT_TRUE(t.app->GetMainWnd()->ExecuteCommand(ID_APP_EXIT)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The preview's info text reads the cell (the program's options were applied at the start).
    app->GetServices().options.showPreviewInfo = true;
    QueueFrame();
    c.action(*this);
    // The queued picture is drawn (as the event loop does, before the closed windows go), then the
    // windows go.
    QApplication::processEvents();
    testsupport::ProcessDeferredDeletes();
    if (cellView) {
      cellView->DrawBackground();
      cellView->repaint();
    }
    TearDown();
  }
}

// An edit that frees what the views show, while something runs the event loop before the refresh
// after it (a box it asks, a progress window): the project's window is painted then. The PGC views,
// the domain view, the block views and the strips read no PGC or block that went; after the edit
// they show the disc as it is. The window's state is known all the while.
TEST_F(ViewLifetimeTest, AnEditThatFreesTheShownNodesLeavesNoViewReadingThem) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  struct Case {
    const char* name;
    bool wholeList;  // "Program Chains" shown, every PGC deleted; else the first PGC shown and deleted
  };
  for (const Case c : {Case{"delete the shown PGC", false}, Case{"delete every PGC of the list shown", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Open());
    CDvdView* view = doc->GetDvdView();
    CPgcList& pgcs = testsupport::DiscOf(doc).GetVts(0)->GetPgcs();
    if (c.wholeList) {
      ASSERT_NE(view->GetTreeView().SelectNode(&pgcs), nullptr);
      ASSERT_FALSE(view->GetNodeView().GetDomainView().GetBlocks().empty());
    }
    QApplication::processEvents();
    const int revisions = doc->GetRevisionCount();
    const CProjectViewState before = view->GetViewState();
    {
      CScopedChange change(pgcs.GetDomainOwner(), "delete pgc", pgcs.GetPath());
      if (c.wholeList)
        pgcs.DeleteAll(true, true);
      else
        pgcs.DeletePgc(0, true, true);
      for (QWidget* widget : app->GetMainWnd()->findChildren<QWidget*>())
        if (widget->isVisible()) widget->repaint();
      // What a second change of the same edit records first: the window's state, still the one
      // shown, though the disc tree's nodes went.
      const CProjectViewState during = view->GetViewState();
      auto values = [](const CDynArray<std::uint64_t>& a) { return std::vector<std::uint64_t>(a.begin(), a.end()); };
      EXPECT_EQ(values(during.tree.path), values(before.tree.path));
      EXPECT_EQ(values(during.tree.expanded), values(before.tree.expanded));
      EXPECT_EQ(during.tree.row, before.tree.row);
      view->UpdateNodeStates();
    }
    EXPECT_EQ(doc->GetRevisionCount(), revisions + 1);
    QApplication::processEvents();
    if (c.wholeList) {
      EXPECT_TRUE(view->GetNodeView().GetDomainView().GetBlocks().empty());
    }
    TearDown();
  }
}

}  // namespace
