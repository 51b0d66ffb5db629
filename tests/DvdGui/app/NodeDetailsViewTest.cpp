/*
 * Checks a details pane that swaps its content to suit the node it is given. One imported disc
 * supplies nodes of every kind used, and ShowNode() picks the view: a shared domain view, a PGC
 * view, one of two title lists or a start pane. View states travel through the pane as one
 * structure, but only the part of the shown view is filled or applied. The last test looks at the
 * two dock frames that arrange the panes inside the detail views.
 */
#include "DvdGui/app/NodeDetailsView.h"

#include <gtest/gtest.h>

#include <QTabBar>

#include <algorithm>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/framework/DockPaneFrame.h"
#include "Shared/MessageSink.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class NodeDetailsViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    CMessageSink sink;
    ASSERT_TRUE(disc.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    host.resize(700, 500);
    ASSERT_TRUE(pane.Create("IV", 0x50000000, QRect(0, 0, 700, 500), &host, 32345));
    // The host has to be on show, because a Qt child counts as visible only when all its parents
    // are.
    host.show();
  }
  // Makes the pane let go of the disc's nodes before anything is destroyed.
  void TearDown() override { pane.ShowNode(nullptr, nullptr); }

  testsupport::SettingsSandbox settings;
  CDvd disc;
  QWidget host;
  // Declared last so that it is destroyed first. It is a child of host but not allocated on the
  // heap, so host must not be the one to delete it, and disc has to outlive it.
  CNodeDetailsView pane;
};

TEST_F(NodeDetailsViewTest, EachNodeTypeShowsItsDetailView) {
  CVts* vts = disc.GetVts(0);
  CLanguageUnit* unit = vts->GetLanguageUnits().GetUnit(0);
  ASSERT_NE(unit, nullptr);
  CPgc* pgc = vts->GetPgcs().GetPgc(0);
  ASSERT_NE(vts->GetTitles().GetTitle(0), nullptr);
  struct Case {
    const char* name;
    CDvdNode* node;
    const char* view;  // object name of the shown child
    bool reorder;
  };
  const Case cases[] = {
      {"VMG", &disc.GetVmg(), "CFRMPRGR0", true},
      {"title set", vts, "CFRMPRGR0", true},
      {"menu language unit", unit, "CFRMPRGR0", true},
      {"PGC list", &vts->GetPgcs(), "CFRMPRGR0", false},
      {"PGC", pgc, "CFRMPRGR1", false},
      {"title list", &vts->GetTitles(), "VTS titles", false},
      {"VMG title table", &disc.GetVmg().GetVmgTitles(), "VMG titles", false},
      {"a title", vts->GetTitles().GetTitle(0), "Start pane", false},
      {"the disc", &disc, "Start pane", false},
      {"nothing", nullptr, "Start pane", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pane.ShowNode(c.node, nullptr);
    ASSERT_NE(pane.GetCurrentView(), nullptr);
    EXPECT_EQ(pane.GetCurrentView()->objectName().toStdString(), c.view);
    EXPECT_TRUE(pane.GetCurrentView()->isVisible());
    EXPECT_EQ(pane.GetCurrentView()->geometry(), pane.rect());
    int visible = 0;
    // Counts direct children only: switching must hide the previous view, so exactly one may be
    // visible.
    for (QObject* child : pane.children())
      if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible()) ++visible;
    EXPECT_EQ(visible, 1);
    if (std::string(c.view) == "CFRMPRGR0") {
      EXPECT_EQ(pane.GetDomainView().GetAllowReorder(), c.reorder);
      EXPECT_FALSE(pane.GetDomainView().GetBlocks().empty());
    } else {
      EXPECT_TRUE(pane.GetDomainView().GetBlocks().empty());  // let go before it was hidden
    }
    // The PGC view holds its node only while a PGC is shown; for every other case it must have
    // dropped it.
    EXPECT_EQ(pane.GetPgcView().GetNode(), c.node == pgc ? pgc : nullptr);
  }
}

TEST_F(NodeDetailsViewTest, StatesGoToTheShownViewOnly) {
  CPgc* pgc = disc.GetVts(0)->GetPgcs().GetPgc(0);
  CNodeViewState given;
  // Both parts are filled although only the PGC view will be shown, so the domain row 5 must get
  // lost on the way: reading the state back gives block 2 and row 0.
  given.pgc.blockIndex = 2;
  given.domain.video.row = 5;
  pane.ShowNode(pgc, &given);
  EXPECT_EQ(pane.GetPgcView().GetViewState().blockIndex, 2);
  const CNodeViewState taken = pane.GetViewState();
  EXPECT_EQ(taken.pgc.blockIndex, 2);
  EXPECT_EQ(taken.domain.video.row, 0);  // the parts of the hidden views stay empty

  // Applied while the domain view is shown: it gets the state's (empty) domain part.
  pane.ShowNode(disc.GetVts(0), nullptr);
  CDomainViewState scrolled;
  scrolled.video.row = 3;
  pane.GetDomainView().SetViewState(scrolled);
  // The domain view was scrolled to row 3, and the taken state has 0 there, so applying it moves
  // the view back. Its block index 2 has no shown view to go to and is dropped.
  pane.SetViewState(taken);
  EXPECT_EQ(pane.GetDomainView().GetViewState().video.row, 0);
  EXPECT_EQ(pane.GetViewState().pgc.blockIndex, 0);
  // With the start pane shown nothing is filled or applied.
  pane.ShowNode(nullptr, nullptr);
  pane.SetViewState(taken);
  EXPECT_TRUE(CNodeViewStatesEqual(pane.GetViewState(), CNodeViewState{}));
}

TEST_F(NodeDetailsViewTest, TheTwoDockFramesHoldTheDetailViewsPanes) {
  const std::vector<CDockPaneFrame*> frames = pane.GetLayoutFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]->GetProfile(), "CFRMPRGR0");
  EXPECT_EQ(frames[1]->GetProfile(), "CFRMPRGR1");
  EXPECT_EQ(frames[0]->GetPaneCount(), 4);
  EXPECT_EQ(frames[1]->GetPaneCount(), 10);
  EXPECT_EQ(frames[1]->GetPane(0).caption, "Pre Commands");
  EXPECT_EQ(frames[1]->GetPane(9).caption, "Programs");
  EXPECT_TRUE(pane.ResetLayout());

  // Without a saved layout the PGC view's three tab groups show their first panes.
  pane.ShowNode(disc.GetVts(0)->GetPgcs().GetPgc(0), nullptr);
  std::vector<std::string> selected;
  for (QTabBar* tabs : frames[1]->findChildren<QTabBar*>())
    if (tabs->isVisible() && tabs->count() > 1) selected.push_back(tabs->tabText(tabs->currentIndex()).toStdString());
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<std::string>{"Audio Tracks", "Blocks", "Pre Commands"}));
}

}  // namespace
