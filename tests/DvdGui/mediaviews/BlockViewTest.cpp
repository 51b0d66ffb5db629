// The block view on the multi-angle test disc: its tabs as a PGC and as a domain show a block, the
// position kept from tab to tab, and the angle indexes that name no cell.
#include "DvdGui/mediaviews/BlockView.h"

#include <gtest/gtest.h>

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DvdGui/mediaviews/CellView.h"
#include "controls/FolderTabBar.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

class BlockViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    dvd = mediatest::ImportDisc("multiangle");
    ASSERT_TRUE(dvd);
    ASSERT_TRUE(view.Create("IV", CCustomDrawCtrl::kVisible, QRect(0, 0, 900, 600), &host, 1159));
    CPgc* title = dvd->GetVts(0)->GetPgcs().GetPgc(0);
    ASSERT_NE(title, nullptr);
    for (std::uint32_t i = 0; i < title->GetBlockCount() && !twoAngles; ++i)
      if (title->GetBlock(i)->GetAngles().GetCount() == 2) twoAngles = title->GetBlock(i);
    ASSERT_NE(twoAngles, nullptr);
  }

  testsupport::SettingsSandbox settings;
  mediatest::CFakePort port;
  QWidget host;
  CBlockView view{false, &port};
  std::unique_ptr<CDvd> dvd;
  CPgcBlock* twoAngles = nullptr;
};

TEST_F(BlockViewTest, APgcBlockOfTwoAnglesShowsAngleTabs) {
  view.SetBlock(twoAngles->GetAngleBlock(), &twoAngles->GetAngles(), nullptr);
  ASSERT_EQ(view.GetTabCount(), 2);
  EXPECT_EQ(view.GetTabText(0), "angle 1 (ilvu 1)");
  EXPECT_EQ(view.GetTabText(1), "angle 2 (ilvu 2)");
  EXPECT_TRUE(view.AreTabsShown());
  EXPECT_GT(view.GetCellView()->x(), 0);

  // A domain shows the same block by its interleaved units.
  view.SetBlock(twoAngles->GetAngleBlock(), nullptr, nullptr);
  ASSERT_EQ(view.GetTabCount(), 2);
  EXPECT_EQ(view.GetTabText(0), "ilvu 1");
  EXPECT_EQ(view.GetTabText(1), "ilvu 2");

  // A single-cell block has no tabs, and the picture takes the whole width.
  CAngleBlockList& blocks = dvd->GetVts(0)->GetTitleBlocks();
  for (std::uint32_t i = 0; i < blocks.GetBlockCount(); ++i)
    if (blocks.GetBlock(i)->GetCells().GetCount() == 1) {
      view.SetBlock(blocks.GetBlock(i), nullptr, nullptr);
      break;
    }
  EXPECT_FALSE(view.AreTabsShown());
  EXPECT_EQ(view.GetCellView()->x(), 0);
  EXPECT_EQ(view.GetCellView()->width(), view.width());
}

TEST_F(BlockViewTest, SwitchingTabsKeepsTheVobu) {
  CBlockViewState state;
  state.cell.vobu = 2;
  view.SetBlock(twoAngles->GetAngleBlock(), &twoAngles->GetAngles(), &state);
  mediatest::Drain();
  ASSERT_EQ(view.GetViewState().cell.vobu, 2);
  view.GetTabBar()->SelectTab(1);
  mediatest::Drain();
  EXPECT_EQ(view.GetCellView()->GetCell(), twoAngles->GetAngleBlock()->GetCell(1));
  EXPECT_EQ(view.GetViewState().angle, 1);
  EXPECT_EQ(view.GetViewState().cell.vobu, 2);
}

TEST_F(BlockViewTest, AngleIndexesPastTheCellsAreSkipped) {
  CDynArray<std::uint8_t> angles;
  for (std::uint8_t index : {std::uint8_t{1}, std::uint8_t{7}, std::uint8_t{255}, std::uint8_t{0}}) angles.Add(index);
  view.SetBlock(twoAngles->GetAngleBlock(), &angles, nullptr);
  ASSERT_EQ(view.GetTabCount(), 2);
  EXPECT_EQ(view.GetTabText(0), "angle 1 (ilvu 2)");
  EXPECT_EQ(view.GetTabText(1), "angle 2 (ilvu 1)");
  CBlockViewState state;
  state.angle = 9;  // past the tabs: the first
  view.SelectAngle(state);
  EXPECT_EQ(view.GetCellView()->GetCell(), twoAngles->GetAngleBlock()->GetCell(1));
}

}  // namespace
