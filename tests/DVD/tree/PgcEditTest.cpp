// PGC edits: blocks, programs, commands and PGCs inserted, deleted, moved and appended, with every
// reference that names them renumbered.
#include <gtest/gtest.h>

#include <vector>

#include "DVD/tree/CellRangeRegistry.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"

using cmdtest::Link;
using cmdtest::Param1;
using cmdtest::Special;

namespace {

class PgcEditTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }

  // A title PGC of single-angle blocks (one per entry of angles, giving its angle-entry count) over a
  // domain of as many blank blocks, with programs starting at the given blocks.
  CPgc& MakePgc(const std::vector<std::uint32_t>& angles, const std::vector<std::uint8_t>& programs, bool menu = false) {
    domain = pgctest::MakeBlankDomain(menu, static_cast<int>(angles.size()));
    CPgc& pgc = pgctest::AddPgc(*domain->pgcs);
    for (std::uint32_t b = 0; b < angles.size(); ++b) pgctest::AddBlock(pgc, domain->blocks.GetBlock(b), angles[b]);
    for (std::uint8_t start : programs) pgc.GetProgramMap().Add(start);
    return pgc;
  }
  static std::vector<std::uint8_t> Programs(const CPgc& pgc) {
    return std::vector<std::uint8_t>(pgc.GetProgramMap().begin(), pgc.GetProgramMap().end());
  }
  static std::vector<std::uint16_t> PreParams(const CPgc& pgc) {
    std::vector<std::uint16_t> out;
    for (std::uint32_t i = 0; i < pgc.GetPreCommands().GetCount(); ++i) out.push_back(Param1(pgc.GetPreCommands().GetCommand(i)));
    return out;
  }

  std::unique_ptr<pgctest::DomainOwner> domain;
};

}  // namespace

TEST_F(PgcEditTest, InsertedBlockJoinsTheProgramOfItsReferenceBlock) {
  struct Case {
    const char* name;
    std::uint32_t block;
    bool before;
    int position;
    std::vector<std::uint8_t> programs;
    std::vector<std::uint16_t> cells;  // Link Cell 1, 2, 3 and 4 afterwards
  };
  const Case cases[] = {
      {"before block 0", 0, true, 0, {0, 3}, {2, 3, 4, 5}},
      {"after the last block of program 1", 1, false, 2, {0, 3}, {1, 2, 4, 5}},
      {"before the first block of program 2", 2, true, 2, {0, 2}, {1, 2, 4, 5}},
      {"after the last block", 3, false, 4, {0, 2}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPgc& pgc = MakePgc({1, 1, 1, 1}, {0, 2});
    for (std::uint16_t cell = 1; cell <= 4; ++cell) pgc.GetPreCommands().Add(Link(INSTR_LINK_CELL, cell));
    CAngleBlock* reference = pgc.GetBlock(c.block)->GetAngleBlock();
    EXPECT_EQ(pgc.InsertBlock(c.block, c.before, nullptr, false), c.position);
    EXPECT_EQ(pgc.GetBlockCount(), 5u);
    EXPECT_EQ(Programs(pgc), c.programs);
    EXPECT_EQ(PreParams(pgc), c.cells);
    // The new material lies next to the reference block's in the domain, on the same side.
    const int at = domain->blocks.FindBlock(pgc.GetBlock(c.position)->GetAngleBlock());
    EXPECT_EQ(domain->blocks.FindBlock(reference), c.before ? at + 1 : at - 1);
  }
}

TEST_F(PgcEditTest, DeletedBlocksTakeTheirCellsCommandsAndEmptyProgramsWithThem) {
  // Blocks of 1, 3 and 1 angle entries and 1: cells 1 | 2 3 4 | 5 | 6; programs at blocks 0, 2 and 3.
  CPgc& pgc = MakePgc({1, 3, 1, 1}, {0, 2, 3});
  for (std::uint16_t cell : {1, 2, 4, 5, 6}) pgc.GetPreCommands().Add(Link(INSTR_LINK_CELL, cell));
  pgc.GetPreCommands().Add(Link(INSTR_LINK_PROGRAM, 3));
  pgc.GetCellCommands().Add(Special(INSTR_NOP));
  pgc.GetBlock(0)->SetCommandNumber(1);
  pgc.GetBlock(2)->SetCommandNumber(1);  // shared: the command stays when block 0 goes
  pgc.GetCellCommands().Add(Special(INSTR_GOTO_LINE, 1));
  pgc.GetBlock(3)->SetCommandNumber(2);  // its own: the command goes with block 3

  // The three-cell block: every cell it played goes.
  ASSERT_TRUE(pgc.DeleteBlock(1, false));
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{1, 0, 0, 2, 3, 3}));
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{0, 1, 2}));

  // The only block of program 3 takes the program and its own cell command.
  ASSERT_TRUE(pgc.DeleteBlock(2, false));
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(Param1(pgc.GetPreCommands().GetCommand(5)), 0) << "Link Program 3 names the removed program";
  EXPECT_EQ(pgc.GetCellCommands().GetCount(), 1u);

  // A cell command another block shares stays.
  ASSERT_TRUE(pgc.DeleteBlock(0, false));
  EXPECT_EQ(pgc.GetCellCommands().GetCount(), 1u);
  EXPECT_EQ(pgc.GetBlock(0)->GetCommandNumber(), 1);
  EXPECT_FALSE(pgc.DeleteBlock(5, false));
}

TEST_F(PgcEditTest, ProgramEditsRefuseWhatWouldBreakTheMap) {
  CPgc& pgc = MakePgc({1, 1, 1, 1}, {0, 1, 3});
  pgc.GetPreCommands().Add(Link(INSTR_LINK_PROGRAM, 3));
  EXPECT_FALSE(pgc.DeleteProgram(0, false));
  EXPECT_EQ(pgc.InsertProgram(1), -1) << "block 1 starts program 2 already";
  pgc.MoveProgramUp(1);  // one block after the previous start: nothing moves
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{0, 1, 3}));
  pgc.MoveProgramUp(2);
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{0, 1, 2}));
  pgc.MoveProgramDown(2);
  pgc.MoveProgramDown(2);  // the last block: no program becomes empty
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{0, 1, 3}));

  EXPECT_EQ(pgc.InsertProgram(2), 2);
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{4}));
  EXPECT_TRUE(pgc.DeleteProgram(0, true));
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{3}));
}

TEST_F(PgcEditTest, AppendedCopyShiftsItsCellsCommandsAndPrograms) {
  CPgc& pgc = MakePgc({1, 1, 1, 1, 1}, {0});
  // The PGC plays blocks 0 to 2 and has two cell commands; the copy plays blocks 3 and 4.
  CPgc& copy = pgctest::AddPgc(*domain->pgcs);
  for (std::uint32_t b = 3; b < 5; ++b) {
    pgctest::AddBlock(copy, pgc.GetBlock(b)->GetAngleBlock(), 1);
    copy.GetBlock(b - 3)->SetCommandNumber(1);
  }
  pgc.GetBlocks().RemoveAt(4);
  pgc.GetBlocks().RemoveAt(3);
  copy.GetProgramMap().Add(0);
  copy.GetCellCommands().Add(Link(INSTR_LINK_CELL, 2));
  pgc.GetCellCommands().Add(Special(INSTR_NOP));
  pgc.GetCellCommands().Add(Special(INSTR_NOP));
  ASSERT_TRUE(pgc.CanAppend(copy));

  EXPECT_EQ(pgc.Append(copy), 1u);
  ASSERT_EQ(pgc.GetCellCommands().GetCount(), 3u);
  EXPECT_EQ(Param1(pgc.GetCellCommands().GetCommand(2)), 5);
  EXPECT_EQ(pgc.GetBlock(3)->GetCommandNumber(), 3);
  EXPECT_EQ(pgc.GetBlock(4)->GetCommandNumber(), 3);
  EXPECT_EQ(Programs(pgc), (std::vector<std::uint8_t>{0, 3}));
}

TEST_F(PgcEditTest, InsertedCommandsKeepTheirOwnLines) {
  CPgc& pgc = MakePgc({1}, {0});
  CCommandGroup& pre = pgc.GetPreCommands();
  pre.Add(Special(INSTR_GOTO_LINE, 2));
  pre.Add(Special(INSTR_NOP));
  // A newly typed "goto line 1" stays; the goto that was there follows its line.
  pre.Insert(0, Special(INSTR_GOTO_LINE, 1));
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{1, 3, 0}));
  // A pasted run keeps its internal references.
  const CCommandBytes run[2] = {Special(INSTR_GOTO_LINE, 2), Special(INSTR_NOP)};
  pre.InsertRun(1, run, 2);
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{1, 2, 0, 5, 0}));
  pre.Delete(0);
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{1, 0, 4, 0}));

  // Cell commands: the blocks' numbers follow the lines.
  pgc.GetCellCommands().Add(Special(INSTR_NOP));
  pgc.GetBlock(0)->SetCommandNumber(1);
  pgc.GetCellCommands().Insert(0, Special(INSTR_NOP));
  EXPECT_EQ(pgc.GetBlock(0)->GetCommandNumber(), 2);
  pgc.GetCellCommands().Delete(1);
  EXPECT_EQ(pgc.GetBlock(0)->GetCommandNumber(), 0);
}

TEST_F(PgcEditTest, PostCommandsJoinThePreCommands) {
  CPgc& pgc = MakePgc({1}, {0});
  pgc.GetPreCommands().Add(Special(INSTR_BREAK));
  pgc.GetPostCommands().Add(Special(INSTR_GOTO_LINE, 2));
  pgc.GetPostCommands().Add(Link(INSTR_LINK_CELL, 1));
  pgc.AddPostToPreCommands(true);
  ASSERT_EQ(pgc.GetPreCommands().GetCount(), 3u);
  EXPECT_EQ(cmdtest::Instruction(pgc.GetPreCommands().GetCommand(0)), INSTR_GOTO_LINE);
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{2, 3, 1}));
  EXPECT_EQ(cmdtest::Instruction(pgc.GetPreCommands().GetCommand(2)), INSTR_LINK_CELL);
  EXPECT_EQ(pgc.GetPostCommands().GetCount(), 0u);
}

TEST_F(PgcEditTest, DeletedPgcLeavesLinksToItMarkedAndNoneValuesAlone) {
  struct Case {
    const char* name;
    bool menu;
    std::uint16_t next, previous, goUp;
    std::uint16_t expectedNext, expectedPrevious, expectedGoUp;
  };
  const Case cases[] = {
      {"title links", false, 3, 5, 2, kDeletedPgcLink, 4, 2},
      {"menu go-up none", true, 5, 0, kNoMenuGoUp, 4, 0, kNoMenuGoUp},
      {"links beyond the list", false, 9, kDeletedPgcLink, 7, 9, kDeletedPgcLink, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    domain = pgctest::MakeBlankDomain(c.menu, 1);
    for (int i = 0; i < 6; ++i) pgctest::AddPgc(*domain->pgcs);
    CPgc& first = *domain->pgcs->GetPgc(0);
    first.Fields().next = c.next;
    first.Fields().previous = c.previous;
    first.Fields().goUp = c.goUp;
    first.GetPreCommands().Add(Link(INSTR_LINK_PGC, 5));
    domain->pgcs->DeletePgc(2, true, false);
    EXPECT_EQ(domain->pgcs->GetCount(), 5u);
    EXPECT_EQ(first.Fields().next, c.expectedNext);
    EXPECT_EQ(first.Fields().previous, c.expectedPrevious);
    EXPECT_EQ(first.Fields().goUp, c.expectedGoUp);
    EXPECT_EQ(Param1(first.GetPreCommands().GetCommand(0)), 4);
  }
}

TEST_F(PgcEditTest, HiddenBlocksAreBypassedWithoutOverwritingCellCommands) {
  struct Case {
    const char* name;
    std::vector<bool> hidden;
    std::vector<std::uint8_t> ownCommands;  // per block: 1 gives it the cell command "NOP" first
    std::vector<std::uint8_t> commandNumbers;
    std::vector<std::uint16_t> cellLinks;  // the Link Cell targets of the added cell commands
    std::vector<std::uint16_t> preLinks;   // the Link Cell targets added to the pre commands
    bool warned;
  };
  const Case cases[] = {
      {"visible, hidden, hidden, visible", {false, true, true, false}, {}, {1, 1, 0, 0}, {4}, {}, false},
      // Block 0's own command stays; the first hidden block leads on instead.
      {"a visible block with its own command", {false, true, true, false}, {1, 0, 0, 0}, {1, 2, 0, 0}, {4}, {}, true},
      {"a hidden run at the start", {true, true, false}, {}, {0, 0, 0}, {}, {3}, false},
      {"one hidden block at the start", {true, false}, {}, {0, 0}, {}, {2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPgc& pgc = MakePgc(std::vector<std::uint32_t>(c.hidden.size(), 1), {0});
    // Visible blocks play material of their own: a copy of the blank cell that is no stock cell.
    for (std::size_t b = 0; b < c.hidden.size(); ++b)
      if (!c.hidden[b]) pgc.GetBlock(std::uint32_t(b))->GetCell(0)->SetStock(false);
    for (std::size_t b = 0; b < c.ownCommands.size(); ++b)
      if (c.ownCommands[b]) pgc.GetBlock(std::uint32_t(b))->SetCellCommand(Special(INSTR_NOP));
    CMessageSink sink;
    // Every case adds a command: the pass says it changed the PGC.
    EXPECT_TRUE(pgc.TransformCommands(1, 0, 0, &sink));
    std::vector<std::uint8_t> numbers;
    for (const CPgcBlock* block : pgc.GetBlocks().GetBlocks()) numbers.push_back(block->GetCommandNumber());
    EXPECT_EQ(numbers, c.commandNumbers);
    std::vector<std::uint16_t> cellLinks, preLinks;
    for (std::uint32_t i = 0; i < pgc.GetCellCommands().GetCount(); ++i)
      if (cmdtest::Instruction(pgc.GetCellCommands().GetCommand(i)) == INSTR_LINK_CELL)
        cellLinks.push_back(Param1(pgc.GetCellCommands().GetCommand(i)));
    EXPECT_EQ(cellLinks, c.cellLinks);
    EXPECT_EQ(PreParams(pgc), c.preLinks);
    EXPECT_EQ(sink.m_warning, c.warned);
  }
}

TEST_F(PgcEditTest, BypassRespectsTheCommandLimit) {
  CPgc& pgc = MakePgc({1, 1, 1}, {0});
  pgc.GetBlock(0)->GetCell(0)->SetStock(false);
  pgc.GetBlock(2)->GetCell(0)->SetStock(false);
  for (std::uint32_t i = 0; i < kMaxPgcCommands; ++i) pgc.GetPostCommands().Add(Special(INSTR_NOP));
  CMessageSink sink;
  EXPECT_FALSE(pgc.TransformCommands(1, 0, 0, &sink));
  EXPECT_EQ(pgc.GetCellCommands().GetCount(), 0u);
  EXPECT_EQ(pgc.GetBlock(0)->GetCommandNumber(), 0);
  EXPECT_TRUE(sink.m_warning);
}

TEST_F(PgcEditTest, MenuTypeMovesToTheNewPgc) {
  domain = pgctest::MakeBlankDomain(true, 1);
  CPgc& one = pgctest::AddPgc(*domain->pgcs);
  CPgc& two = pgctest::AddPgc(*domain->pgcs);
  one.Fields().category = 0x83;
  EXPECT_EQ(domain->pgcs->SetMenuType(&two, MENU_ROOT), &one);
  EXPECT_EQ(one.Fields().category, 0);
  EXPECT_EQ(two.Fields().category, 0x83);
}

TEST_F(PgcEditTest, AngleNoticesRenumberFromTheFirstRemovedCell) {
  // Blocks of 1, 3 and 1 angle entries: cells 1 | 2 3 4 | 5.
  CPgc& pgc = MakePgc({1, 3, 1}, {0});
  for (std::uint16_t cell : {1, 2, 3, 4, 5}) pgc.GetPreCommands().Add(Link(INSTR_LINK_CELL, cell));
  CAngleBlock* multi = pgc.GetBlock(1)->GetAngleBlock();
  // The button of the last block links to cell 5 and to cell 3 (a cell that goes).
  CMenuButton* toLast = pgctest::AddButton(pgc.GetBlock(2)->GetAngleBlock(), Link(INSTR_LINK_CELL, 5));
  CMenuButton* toGone = pgctest::AddButton(pgc.GetBlock(2)->GetAngleBlock(), Link(INSTR_LINK_CELL, 3));

  // Before the block keeps one angle, the PGC registers the cells that go and those that move.
  CCellRangeRegistry registry(REF_CELL);
  pgc.Notify(multi, NOTIFY_ANGLE_COUNT, reinterpret_cast<void*>(std::uintptr_t(1)), &registry);
  registry.AddPlayersOfBlocks();
  registry.SplitShared(nullptr, nullptr);
  registry.Finish();
  EXPECT_EQ(Param1(toLast->GetGroup(0).command), 3);
  EXPECT_EQ(Param1(toGone->GetGroup(0).command), 0);

  pgc.Notify(multi, NOTIFY_SINGLE_ANGLE, reinterpret_cast<void*>(std::uintptr_t(1)), nullptr);
  EXPECT_EQ(PreParams(pgc), (std::vector<std::uint16_t>{1, 2, 0, 0, 3}));
  EXPECT_EQ(pgc.GetBlock(1)->GetAngles().GetCount(), 1u);
  EXPECT_EQ(pgc.GetCellCount(), 3u);
}
