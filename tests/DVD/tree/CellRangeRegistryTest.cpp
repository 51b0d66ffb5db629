// The cell-range registry: PGCs that share a menu block but renumber its button references differently
// get private duplicates, and every button reference moves once from its old number to its new one.
#include "DVD/tree/CellRangeRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobData.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"

namespace {

CCommandBytes LinkCell(std::uint16_t cell) { return cmdtest::Link(INSTR_LINK_CELL, cell); }

// The cell a button's Link Cell names.
std::uint16_t LinkedCell(const CMenuButton* button) {
  return CNavCommand(DOMAIN_ANY, button->GetGroup(0).command).Instruction().Param1();
}

// The button pgctest::AddButton gave the block (in the last button set of its first cell).
const CMenuButton* FirstButton(const CAngleBlock* block) {
  const auto& sets = block->GetCell(0)->GetButtonSets();
  return sets[sets.GetCount() - 1]->GetButtons()[0];
}

class CellRangeRegistryTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
};

}  // namespace

TEST_F(CellRangeRegistryTest, SharedMenuBlockIsSplitWherePlayersDisagree) {
  struct Range {
    int pgc;
    std::uint16_t first, last;
    std::int32_t shift;
  };
  struct Case {
    const char* name;
    int players;                // PGCs, each with one PGC block playing the menu block
    std::vector<Range> ranges;  // registered in this order
    std::uint16_t link;         // the button's Link Cell; 0: the block has no button
    int duplicates;
    std::uint16_t originalLink;
    std::uint16_t duplicateLink;
    std::vector<int> onDuplicate;  // the PGCs that play the duplicate
  };
  const Case cases[] = {
      {"different shifts meet at the link", 2, {{0, 3, 10, 1}, {1, 5, 12, 2}}, 6, 1, 7, 8, {1}},
      {"link outside both ranges", 2, {{0, 3, 10, 1}, {1, 5, 12, 2}}, 2, 0, 2, 0, {}},
      // The second PGC keeps cell 4 while the first moves it: they cannot share the button.
      {"link in one range only", 2, {{0, 3, 10, 1}, {1, 5, 12, 2}}, 4, 1, 5, 4, {1}},
      {"players that registered nothing keep their link", 3, {{0, 3, 10, 1}}, 6, 1, 7, 6, {1, 2}},
      {"same shift in overlapping ranges moves the link once", 2, {{0, 3, 10, 1}, {1, 5, 12, 1}}, 6, 0, 7, 0, {}},
      {"no buttons", 2, {{0, 3, 10, 1}, {1, 5, 12, 2}}, 0, 0, 0, 0, {}},
      {"no entries", 2, {}, 6, 0, 6, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto domain = pgctest::MakeBlankDomain(true, 2);
    CAngleBlock* menu = domain->blocks.GetBlock(0);
    if (c.link) pgctest::AddButton(menu, LinkCell(c.link));
    std::vector<CPgcBlock*> players;
    for (int p = 0; p < c.players; ++p) {
      CPgc& pgc = pgctest::AddPgc(*domain->pgcs);
      pgctest::AddBlock(pgc, domain->blocks.GetBlock(1), 1);
      players.push_back(pgctest::AddBlock(pgc, menu, 1));
    }
    CCellRangeRegistry registry(REF_CELL);
    for (const Range& r : c.ranges) registry.Add(players[r.pgc], r.first, r.last, r.shift);
    registry.AddPlayersOfBlocks();
    EXPECT_EQ(registry.HasOverlaps(nullptr), c.duplicates > 0);
    std::vector<CAngleBlock*> made;
    registry.SplitShared(nullptr, &made);
    registry.Finish();

    ASSERT_EQ(made.size(), std::size_t(c.duplicates));
    EXPECT_EQ(domain->blocks.GetBlockCount(), 2 + c.duplicates);
    if (c.link) {
      EXPECT_EQ(LinkedCell(FirstButton(menu)), c.originalLink);
    }
    if (c.duplicates) {
      // The duplicate lies right behind the block it copies.
      EXPECT_EQ(domain->blocks.GetBlock(1), made[0]);
      EXPECT_EQ(LinkedCell(FirstButton(made[0])), c.duplicateLink);
      for (int p = 0; p < c.players; ++p) {
        const bool onDuplicate = std::find(c.onDuplicate.begin(), c.onDuplicate.end(), p) != c.onDuplicate.end();
        EXPECT_EQ(players[p]->GetAngleBlock(), onDuplicate ? made[0] : menu) << "PGC " << p;
      }
    }
  }
}

TEST_F(CellRangeRegistryTest, TwoRemovalsOnOneBlockMoveEveryReferenceOnce) {
  // One PGC loses its cells 2 and 5: cells 3 and 4 move down by one, cells 6 and 7 by two.
  auto domain = pgctest::MakeBlankDomain(true, 1);
  CAngleBlock* menu = domain->blocks.GetBlock(0);
  const std::uint16_t links[] = {1, 2, 3, 4, 5, 6, 7};
  const std::uint16_t expected[] = {1, 0, 2, 3, 0, 4, 5};
  std::vector<CMenuButton*> buttons;
  for (std::uint16_t link : links) buttons.push_back(pgctest::AddButton(menu, LinkCell(link)));
  CPgc& pgc = pgctest::AddPgc(*domain->pgcs);
  CPgcBlock* player = pgctest::AddBlock(pgc, menu, 1);

  CCellRangeRegistry registry(REF_CELL);
  registry.Add(player, 2, 4, -1, 1);
  registry.Add(player, 5, 7, -2, 1);
  registry.AddPlayersOfBlocks();
  registry.SplitShared(nullptr, nullptr);
  registry.Finish();
  EXPECT_EQ(domain->blocks.GetBlockCount(), 1);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(links[i]);
    EXPECT_EQ(LinkedCell(buttons[i]), expected[i]);
  }
  EXPECT_TRUE(buttons[0]->GetParent()->IsModified());
}

TEST_F(CellRangeRegistryTest, ButtonCommandWalksOfBlocksAndLists) {
  auto domain = pgctest::MakeBlankDomain(true, 2);
  CAngleBlock* block = domain->blocks.GetBlock(1);
  CMenuButton* toFirstPlay = pgctest::AddButton(block, cmdtest::Jump(INSTR_JUMP_FIRST_PLAY));
  CMenuButton* toCell = pgctest::AddButton(block, LinkCell(4));

  // The test form changes nothing and says whether a button refers into the range.
  EXPECT_TRUE(domain->blocks.RenumberButtonReferences(REF_CELL, 3, 13, 4, false));
  EXPECT_FALSE(domain->blocks.RenumberButtonReferences(REF_CELL, 5, 13, 9, false));
  EXPECT_EQ(LinkedCell(toCell), 4);
  EXPECT_TRUE(domain->blocks.RenumberButtonReferences(REF_CELL, 3, 2, 9, true));
  EXPECT_EQ(LinkedCell(toCell), 6);

  EXPECT_TRUE(domain->blocks.CheckButtonCommands(3, 1, 7));
  EXPECT_TRUE(domain->blocks.TransformButtonCommands(3, 1, 7));
  CNavCommand after(DOMAIN_ANY, toFirstPlay->GetGroup(0).command);
  EXPECT_EQ(after.Instruction().GetIndex(), INSTR_JUMP_VMG_PGC);
  EXPECT_EQ(after.Instruction().Param1(), 7);
  EXPECT_FALSE(domain->blocks.TransformButtonCommands(3, 1, 7));

  // Mode 2 cannot run where a button reads the VMG title register.
  EXPECT_TRUE(domain->blocks.CheckButtonCommands(2, 5, 0));
  pgctest::AddButton(block, cmdtest::CopySystemRegister(0, 4));
  EXPECT_FALSE(domain->blocks.CheckButtonCommands(2, 5, 0));
  EXPECT_TRUE(domain->blocks.CheckButtonCommands(2, 0, 0));
}
