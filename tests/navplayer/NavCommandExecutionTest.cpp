// The command interpreter: set operators, conditions, system sets, every instruction, and Set
// Parental Level with its question.
#include <gtest/gtest.h>

#include <set>

#include "DVD/ifo/ParentalTable.h"
#include "tests/navplayer/NavPlayerTestSupport.h"

namespace {

using navtest::Disc;

// A disc with one title of two PGCs (two programs each) and a state standing at the first PGC's first
// pre-command.
class Interpreter : public ::testing::Test {
protected:
  void SetUp() override {
    pgc = &disc.AddTitlePgc(2);
    disc.AddTitlePgc(2);
    disc.AddTitle(0);
    for (int i = 0; i < 3; ++i) pgc->GetPreCommands().Add(CCommandBytes::MakeSet(15, SET_ASSIGN, 0, true));
    for (int i = 0; i < 3; ++i) pgc->GetPostCommands().Add(CCommandBytes::MakeSet(15, SET_ASSIGN, 0, true));
    state = disc.Start();
    state->lastVts = 1;
    AtPre(0);
  }
  void AtPre(std::uint32_t line) {
    state->location = CFieldRef::Command(&pgc->GetPreCommands(), line);
    // Dropping the notes written so far lets a test look at the last note, or at the whole list,
    // and see just what its own command wrote.
    state->notes.clear();
  }
  bool Execute(const CCommandBytes& bytes, std::uint8_t domain = DOMAIN_TT) {
    // The bytes run directly instead of being fetched from the current location. The result tells
    // whether control was transferred; on false the location is not advanced here, that being the
    // work of Step.
    return state->ExecuteCommand(CNavCommand(domain, bytes));
  }

  // Declared before the state, so it is destroyed after it: pgc and the state's location refer to
  // objects the disc holds.
  Disc disc;
  CPgc* pgc = nullptr;
  std::unique_ptr<CNavPlayerState> state;
};

TEST_F(Interpreter, SetOperators) {
  struct Case {
    const char* name;
    std::uint8_t op;
    // Registers are 16 bits wide and wrap: 300 * 300 is 90000, less 65536 leaves 24464, and 1 - 3
    // becomes 65534. Dividing by 0, or taking the remainder by 0, yields 65535.
    std::uint16_t before, source, after;
  } cases[] = {
      {"=", 1, 9, 4, 4},           {"+= wraps", 3, 65535, 2, 1}, {"1 - 3", 4, 1, 3, 65534},
      {"*= wraps", 5, 300, 300, 24464}, {"/=", 6, 17, 5, 3},    {"/ 0", 6, 17, 0, 65535},
      {"%=", 7, 17, 5, 2},         {"% 0", 7, 17, 0, 65535},    {"&=", 9, 12, 10, 8},
      {"|=", 10, 12, 10, 14},      {"^=", 11, 12, 10, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state->registers.gprm[1] = c.before;
    // The counter flag is raised first so that the check after the command shows a set operator
    // clearing it, not merely leaving it at 0.
    state->registers.counterMode[1] = 1;
    EXPECT_FALSE(Execute(CCommandBytes::MakeSet(1, c.op, c.source, true)));
    EXPECT_EQ(state->registers.gprm[1], c.after);
    EXPECT_EQ(state->registers.counterMode[1], 0);
    EXPECT_EQ(state->notes.back(), std::to_string(c.after) + " -> R[1]");
  }
  // A register source, and a system register source.
  state->registers.gprm[2] = 7;
  // With the last argument false the source is a register number instead of a value, so this reads
  // the 7 from register 2 and does not store 2.
  Execute(CCommandBytes::MakeSet(1, SET_ASSIGN, 2, false));
  EXPECT_EQ(state->registers.gprm[1], 7);
  Execute(CCommandBytes::MakeSet(1, SET_ASSIGN, SystemRegisterCode(SPRM_COUNTRY), false));
  EXPECT_EQ(state->registers.gprm[1], 840);
}

TEST_F(Interpreter, SwapKeepsCounterFlagsWithTheirValues) {
  state->registers.gprm[3] = 7;
  state->registers.counterMode[3] = 1;
  state->registers.gprm[4] = 9;
  // Each flag has to travel with its value: the 7 that was counting in register 3 goes on counting
  // in register 4. Both writes share a single note.
  Execute(CCommandBytes::MakeSet(3, SET_SWAP, 4, false));
  EXPECT_EQ(state->registers.gprm[3], 9);
  EXPECT_EQ(state->registers.counterMode[3], 0);
  EXPECT_EQ(state->registers.gprm[4], 7);
  EXPECT_EQ(state->registers.counterMode[4], 1);
  EXPECT_EQ(state->notes, std::vector<std::string>{"9 -> R[3]; 7 -> R[4]"});
}

TEST_F(Interpreter, RandomDrawsEveryValueOfItsRange) {
  std::set<std::uint16_t> seen;
  // The range includes both ends, 1 to 3. The chance that 200 even draws miss one of three values
  // is about 3 * (2/3)^200, far too small to make the test fail by luck, while a 0 or a 4 would
  // show up as an extra member of the set.
  for (int i = 0; i < 200; ++i) {
    Execute(CCommandBytes::MakeSet(5, SET_RANDOM, 3, true));
    seen.insert(state->registers.gprm[5]);
  }
  EXPECT_EQ(seen, (std::set<std::uint16_t>{1, 2, 3}));
  for (int i = 0; i < 20; ++i) {
    // A range of 1 leaves a single possible result, which catches a draw that starts from 0.
    Execute(CCommandBytes::MakeSet(5, SET_RANDOM, 1, true));
    EXPECT_EQ(state->registers.gprm[5], 1);
  }
}

TEST_F(Interpreter, SetRegisterModeWritesSilentlyAndAnAssignmentEndsTheCounter) {
  // The arguments are the register, its value and the counter flag. The mode set writes no note,
  // in contrast to the plain set operators.
  Execute(CCommandBytes::MakeSystemSet(SYSSET_REGISTER_MODE, 6, 40, 1));
  EXPECT_EQ(state->registers.gprm[6], 40);
  EXPECT_EQ(state->registers.counterMode[6], 1);
  EXPECT_TRUE(state->notes.empty());
  Execute(CCommandBytes::MakeSet(6, SET_ASSIGN, 41, true));
  EXPECT_EQ(state->registers.counterMode[6], 0);
}

TEST_F(Interpreter, SystemSets) {
  struct Case {
    const char* name;
    CCommandBytes command;
    int reg;
    // A stream word carries 0x80 as its set bit and the rest is stored: 0x82 gives 2 and 0xC1
    // gives 0x41. In the register form that rest is a register number, so 0x82 fetches the 5 held
    // in register 2.
    std::uint16_t value;
  } cases[] = {
      {"audio", CCommandBytes::MakeSystemSet(SYSSET_STREAMS, 0x82, 0, 0), SPRM_AUDIO, 2},
      {"sub-picture", CCommandBytes::MakeSystemSet(SYSSET_STREAMS, 0, 0xC1, 0), SPRM_SUBPICTURE, 0x41},
      {"angle", CCommandBytes::MakeSystemSet(SYSSET_STREAMS, 0, 0, 0x83), SPRM_ANGLE, 3},
      {"audio from a register", CCommandBytes::MakeSystemSet(SYSSET_STREAMS, 0x82, 0, 0, false), SPRM_AUDIO, 5},
      {"timer", CCommandBytes::MakeSystemSet(SYSSET_NAV_TIMER, 30, 2), SPRM_NAV_TIMER, 30},
      {"timer PGC", CCommandBytes::MakeSystemSet(SYSSET_NAV_TIMER, 30, 2), SPRM_NAV_TIMER_PGC, 2},
      {"karaoke", CCommandBytes::MakeSystemSet(SYSSET_KARAOKE, 4), SPRM_KARAOKE_MODE, 4},
      {"button", CCommandBytes::MakeSystemSet(SYSSET_HIGHLIGHT, 3 * 1024), SPRM_HIGHLIGHTED_BUTTON, 3072},
  };
  state->registers.gprm[2] = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // None of the rows expects 0x7777, so a command that fails to write its register cannot pass
    // by finding the right value already there.
    state->registers.sprm[c.reg] = 0x7777;
    Execute(c.command);
    EXPECT_EQ(state->registers.sprm[c.reg], c.value);
  }
  // A stream word without its set bit leaves the register.
  state->registers.sprm[SPRM_AUDIO] = 9;
  Execute(CCommandBytes::MakeSystemSet(SYSSET_STREAMS, 0x02, 0, 0));
  EXPECT_EQ(state->registers.sprm[SPRM_AUDIO], 9);
}

TEST_F(Interpreter, FalseConditionGoesOnWithTheNextCommandAndMarksABranch) {
  // The link would be taken if register 0 equalled 5. It replaces the first pre-command because
  // Step, unlike Execute, runs what stands at the current location.
  pgc->GetPreCommands().SetCommand(
      0, CCommandBytes::MakeConditional(NAV_KIND_LINK, 0, COMPARE_EQUAL, 5, INSTR_LINK_PGC, 1));
  state->registers.gprm[0] = 4;
  state->Step();
  EXPECT_EQ(state->notes.front(), "(4 == 5) -> false");
  // On a false condition Step moves to the next command itself, so the link's target PGC 1 is not
  // entered, and the step is marked as a branch.
  EXPECT_EQ(state->location, CFieldRef::Command(&pgc->GetPreCommands(), 1));
  EXPECT_EQ(state->stepMark, STEP_BRANCH);
}

// Every instruction once: whether it transfers control, and the note or place it leads to.
TEST_F(Interpreter, Instructions) {
  CPgcList& pgcs = disc.Vts().GetPgcs();
  // This PGC has no pre-commands, so starting it leads straight to the first VOBU of its first
  // block. Starting pgc instead stops at its pre-command 0, which is why the rows expect different
  // kinds of places.
  CPgc& second = *pgcs.GetPgc(1);
  struct Case {
    const char* name;
    CCommandBytes command;
    bool atBlock;  // executed as the cell command of the first block, else as the first pre-command
    // Result and location are separate outcomes: Exit returns true with a null location,
    // LinkPrevCell at the first cell returns false with a null one, and NOP returns false and
    // stays where it is.
    bool result;
    CFieldRef where;  // expected location (null: ended, or see note)
    const char* note;  // a note that must be written, or null
  } cases[] = {
      {"LinkNoLink", cmdtest::Link(INSTR_LINK_NO_LINK, 2), true, false, CFieldRef::OfPgcBlock(pgc->GetBlock(0), PGC_BLOCK_FIELD_CELL_COMMAND, 0),
       "2048 (button 2) -> highlighted_button"},
      {"LinkTopCell", cmdtest::Link(INSTR_LINK_TOP_CELL), true, true, CFieldRef::OfPgcBlock(pgc->GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0),
       "Restart current block"},
      {"LinkNextCell", cmdtest::Link(INSTR_LINK_NEXT_CELL), true, true, CFieldRef::OfPgcBlock(pgc->GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0),
       "Start block 2 (program 2) playback"},
      {"LinkPrevCell at the first", cmdtest::Link(INSTR_LINK_PREV_CELL), true, false, CFieldRef(),
       "PrevPGC link is not defined"},
      {"LinkTopProgram", cmdtest::Link(INSTR_LINK_TOP_PROGRAM), true, true, CFieldRef::OfPgcBlock(pgc->GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0),
       "Start block 1 (program 1) playback"},
      {"LinkNextProgram", cmdtest::Link(INSTR_LINK_NEXT_PROGRAM), true, true, CFieldRef::OfPgcBlock(pgc->GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0),
       nullptr},
      {"LinkPrevProgram", cmdtest::Link(INSTR_LINK_PREV_PROGRAM), true, false, CFieldRef(), "PrevPGC link is not defined"},
      {"LinkTopPGC", cmdtest::Link(INSTR_LINK_TOP_PGC), true, true, CFieldRef::Command(&pgc->GetPreCommands(), 0),
       "Start PGC 1 in VTS 1/PGCs"},
      {"LinkNextPGC undefined", cmdtest::Link(INSTR_LINK_NEXT_PGC), true, true, CFieldRef(), "NextPGC link is not defined"},
      {"LinkTailPGC", cmdtest::Link(INSTR_LINK_TAIL_PGC), true, true, CFieldRef::Command(&pgc->GetPostCommands(), 0),
       "Post-commands"},
      {"Resume without a point", cmdtest::Link(INSTR_RESUME), true, true, CFieldRef(), "No resume information yet saved"},
      {"Link PGC", cmdtest::Link(INSTR_LINK_PGC, 2), false, true, CFieldRef::OfPgcBlock(second.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0),
       "Start PGC 2 in VTS 1/PGCs"},
      {"Link PGC 0", cmdtest::Link(INSTR_LINK_PGC, 0), false, true, CFieldRef(), "Invalid reference. Was item deleted?"},
      {"Link PGC beyond", cmdtest::Link(INSTR_LINK_PGC, 9), false, true, CFieldRef(), "Link to PGC 9 while only 2 available"},
      {"Link Chapter", cmdtest::Link(INSTR_LINK_CHAPTER, 2), false, true, CFieldRef::OfPgcBlock(pgc->GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0),
       "Start chapter 2 in current title"},
      {"Link Program", cmdtest::Link(INSTR_LINK_PROGRAM, 2), false, true, CFieldRef::OfPgcBlock(pgc->GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0), nullptr},
      {"Link Program beyond", cmdtest::Link(INSTR_LINK_PROGRAM, 3), false, true, CFieldRef(),
       "Link to PG 3 while only 2 available"},
      {"Link Cell", cmdtest::Link(INSTR_LINK_CELL, 2), false, true, CFieldRef::OfPgcBlock(pgc->GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0), nullptr},
      {"Link Cell beyond", cmdtest::Link(INSTR_LINK_CELL, 3), false, false, CFieldRef::Command(&pgc->GetPreCommands(), 0),
       "Current PGC is not defined. Ignore command."},
      {"Exit", cmdtest::Jump(INSTR_EXIT), false, true, CFieldRef(), "Stop playback"},
      {"Jump VTS Title", cmdtest::Jump(INSTR_JUMP_VTS_TITLE, 1), false, true, CFieldRef::Command(&pgc->GetPreCommands(), 0),
       "Start VTS title 1"},
      {"Jump VTS Title beyond", cmdtest::Jump(INSTR_JUMP_VTS_TITLE, 2), false, true, CFieldRef(),
       "VTS title 2 is requested while there are only 1 titles."},
      {"Jump VTS Title Chapter", cmdtest::Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 1, 2), false, true,
       CFieldRef::Command(&pgc->GetPreCommands(), 0), "Start chapter 2 in title 1"},
      {"Call VMG title menu without one", cmdtest::Jump(INSTR_CALL_VMG_TITLE_MENU, 1), true, true, CFieldRef(),
       "Menu is not found"},
      {"Call VTS Menu without one", cmdtest::Jump(INSTR_CALL_VTS_MENU, MENU_ROOT, 1), true, true, CFieldRef(),
       "Menu is not found"},
      {"Call VMG PGC without units", cmdtest::Jump(INSTR_CALL_VMG_PGC, 1, 1), true, true, CFieldRef(),
       "No Language Units defined"},
      {"Call FirstPlay without one", cmdtest::Jump(INSTR_CALL_FIRST_PLAY, 1), true, true, CFieldRef(),
       "No First Play PGC available"},
      {"NOP", cmdtest::Special(INSTR_NOP), false, false, CFieldRef::Command(&pgc->GetPreCommands(), 0), nullptr},
      {"goto line", cmdtest::Special(INSTR_GOTO_LINE, 3), false, true, CFieldRef::Command(&pgc->GetPreCommands(), 2), nullptr},
      {"goto line 0", cmdtest::Special(INSTR_GOTO_LINE, 0), false, true, CFieldRef(),
       "Invalid reference. Was item deleted?"},
      {"Break", cmdtest::Special(INSTR_BREAK), false, true, CFieldRef::OfPgcBlock(pgc->GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0), "Exit pre-commands"},
      {"Break as a cell command", cmdtest::Special(INSTR_BREAK), true, false, CFieldRef::OfPgcBlock(pgc->GetBlock(0), PGC_BLOCK_FIELD_CELL_COMMAND, 0),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One state serves all rows, so whatever a row may change is put back first. The registers
    // come from a freshly started state, because a row such as LinkNoLink alters the highlighted
    // button.
    state->registers = disc.Start()->registers;
    // Zeros stand for no saved resume point, which the Resume row depends on.
    state->resumeVts = state->resumePgc = state->resumeCell = 0;
    state->playedPrograms.clear();
    state->registers.sprm[SPRM_VTS_TITLE] = 1;
    // The rows count on being in title 1 and PGC 1: a chapter link looks up its target in the
    // current title.
    state->registers.sprm[SPRM_PGC] = 1;
    AtPre(0);
    if (c.atBlock) {
      // This overrides the place AtPre has just set, while the notes it cleared stay cleared.
      // Being at the cell command means the first block has been played, so its program, counted
      // from 0, is entered as played.
      state->location = CFieldRef::OfPgcBlock(pgc->GetBlock(0), PGC_BLOCK_FIELD_CELL_COMMAND, 0);
      state->playedPrograms = {0};
    }
    // Domains are bits that can be combined. The rows at a block run as title and button commands
    // at once, the others as title commands alone.
    const std::uint8_t domain = c.atBlock ? DOMAIN_TT | DOMAIN_BUTTON : DOMAIN_TT;
    EXPECT_EQ(Execute(c.command, domain), c.result);
    EXPECT_EQ(state->location, c.where);
    if (c.note) {
      EXPECT_TRUE(navtest::HasNote(*state, c.note)) << navtest::Joined(state->notes);
    }
  }
}

TEST_F(Interpreter, GotoLineInPostCommandsAndCommandsRefusedByDomain) {
  state->location = CFieldRef::Command(&pgc->GetPostCommands(), 0);
  EXPECT_TRUE(Execute(cmdtest::Special(INSTR_GOTO_LINE, 3)));
  EXPECT_EQ(state->location, CFieldRef::Command(&pgc->GetPostCommands(), 2));
  // Jump VMG Title may not stand in a title: refused, noted, skipped.
  AtPre(0);
  // Being refused counts as not transferring control, so playback would go on with the following
  // command.
  EXPECT_FALSE(Execute(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1)));
  EXPECT_EQ(state->notes.back(), "Command is not allowed here.");
}

// Set Parental Level asks once when the PGC's level is above the player's: No keeps register 13 and
// goes on with the next command; Yes sets it and goes to the line.
TEST(SetParentalLevel, AsksOnceAndObeysTheAnswer) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    Disc disc;
    disc.answer = yes;
    CPgc& menu = disc.AddMenu(false, MENU_TITLE);
    // The PGC's level is found by looking for its mask in the row of the player's country. 0x0100
    // stands at index 5 of the United States row, and index 5 is level 6.
    menu.SetParentalMask(0x0100);
    CParentalEntry* us = new CParentalEntry;
    us->m_country = ParentalCountryCode('U', 'S');
    us->m_masks[5] = 0x0100;  // level 6
    disc.Dvd().GetVmg().GetParentalTable().Add(us);
    menu.GetPreCommands().Add(CCommandBytes::MakeInstruction(NAV_KIND_SPECIAL, INSTR_SET_PARENTAL_LEVEL, 7, 2));
    menu.GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
    // The setting must be in place before Start, which carries it into the parental level
    // register. As 4 is below the PGC's 6, the question has to be asked.
    disc.settings.parentalLevel = 4;
    auto state = disc.Start();
    state->location = CFieldRef::Command(&menu.GetPreCommands(), 0);
    state->notes.clear();
    // Yes transfers control to the line and returns true; No returns false, which lets the next
    // command run.
    EXPECT_EQ(state->ExecuteCommand(CNavCommand(DOMAIN_VMGM, menu.GetPreCommands().GetCommand(0))), yes);
    // The question is put once whichever way it is answered.
    EXPECT_EQ(disc.questions.size(), 1u);
    EXPECT_EQ(state->registers.sprm[SPRM_PARENTAL_LEVEL], yes ? 7 : 4);
    EXPECT_TRUE(navtest::HasNote(*state, "PGC Parental Level for United States country code is 6"))
        << navtest::Joined(state->notes);
    EXPECT_EQ(state->notes.back(), yes ? "7 -> parental_level" : "Password is not confirmed");
    if (yes) {
      EXPECT_EQ(state->location, CFieldRef::Command(&menu.GetPreCommands(), 1));
    }
  }
}

TEST(SetParentalLevel, PlayerLevelAtLeastThePgcsOnlyGoesToTheLine) {
  Disc disc;
  CPgc& menu = disc.AddMenu(false, MENU_TITLE);
  menu.GetPreCommands().Add(CCommandBytes::MakeInstruction(NAV_KIND_SPECIAL, INSTR_SET_PARENTAL_LEVEL, 2, 1));
  disc.settings.parentalLevel = 8;
  auto state = disc.Start();
  state->location = CFieldRef::Command(&menu.GetPreCommands(), 0);
  EXPECT_TRUE(state->ExecuteCommand(CNavCommand(DOMAIN_VMGM, menu.GetPreCommands().GetCommand(0))));
  EXPECT_TRUE(disc.questions.empty());
  EXPECT_EQ(state->registers.sprm[SPRM_PARENTAL_LEVEL], 8);
  EXPECT_TRUE(navtest::HasNote(*state, "No Parental Management info for United States country code in current domain"));
}

}  // namespace

namespace {

// The jumps of First Play and the VMG menus, and the empty and unknown instruction rows.
TEST(InterpreterVmg, JumpsFromFirstPlayAndMenus) {
  Disc disc;
  // Neither the title PGC nor the menus get pre-commands, so a jump to one of them is expected at
  // the first VOBU of its first block.
  CPgc& title = disc.AddTitlePgc(1);
  disc.AddTitle(0);
  // The first argument chooses the place: false puts the menu into the VMG, true into the title
  // set. The jumps to the VMG title menu and to the VTS menu thus have different targets.
  CPgc& titleMenu = disc.AddMenu(false, MENU_TITLE);
  CPgc& root = disc.AddMenu(true, MENU_ROOT);
  CPgc& firstPlay = disc.FirstPlay();
  firstPlay.GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  struct Case {
    const char* name;
    CCommandBytes command;
    std::uint8_t domain;
    bool result;
    CFieldRef where;
    const char* note;
  } cases[] = {
      {"Jump VMG Title", cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1), DOMAIN_FP, true, CFieldRef::OfPgcBlock(title.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0),
       "Start VMG title 1"},
      {"Jump VMG Title beyond", cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 2), DOMAIN_FP, true, CFieldRef(),
       "VMG title 2 is requested while there are only 1 titles."},
      {"Jump FirstPlay", cmdtest::Jump(INSTR_JUMP_FIRST_PLAY), DOMAIN_VMGM, true,
       CFieldRef::Command(&firstPlay.GetPreCommands(), 0), "Enter First Play PGC"},
      {"Jump VMG title menu", cmdtest::Jump(INSTR_JUMP_VMG_TITLE_MENU), DOMAIN_FP, true,
       CFieldRef::OfPgcBlock(titleMenu.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0), "Start PGC 1 in VMG/Menu en"},
      {"Jump VTS Menu", cmdtest::Jump(INSTR_JUMP_VTS_MENU, 1, MENU_ROOT, 1), DOMAIN_FP, true,
       CFieldRef::OfPgcBlock(root.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0), "1 -> vts_title"},
      {"Jump VMG PGC", cmdtest::Jump(INSTR_JUMP_VMG_PGC, 1), DOMAIN_FP, true, CFieldRef::OfPgcBlock(titleMenu.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0),
       nullptr},
      {"Jump VMG PGC beyond", cmdtest::Jump(INSTR_JUMP_VMG_PGC, 4), DOMAIN_FP, true, CFieldRef(),
       "Link to PGC 4 while only 1 available"},
      {"goto line past the end", cmdtest::Special(INSTR_GOTO_LINE, 5), DOMAIN_FP, true, CFieldRef(),
       " Don't know what to play next."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a state of its own, so a jump that ended playback or changed registers has no
    // effect on the next row.
    auto state = disc.Start();
    state->notes.clear();
    EXPECT_EQ(state->ExecuteCommand(CNavCommand(c.domain, c.command)), c.result);
    EXPECT_EQ(state->location, c.where);
    if (c.note) {
      EXPECT_TRUE(navtest::HasNote(*state, c.note)) << navtest::Joined(state->notes);
    }
  }
  // The empty rows and an unknown instruction do nothing.
  for (std::uint8_t index : {std::uint8_t(4), std::uint8_t(8), std::uint8_t(14), std::uint8_t(15), std::uint8_t(INSTR_UNKNOWN)}) {
    SCOPED_TRACE(index);
    auto state = disc.Start();
    CNavInstruction instruction(DOMAIN_FP);
    // The row number is set directly and handed to ExecuteInstruction, so the test reaches rows
    // without having to encode a command for them.
    instruction.SetIndex(index);
    EXPECT_FALSE(state->ExecuteInstruction(instruction));
    // Doing nothing includes not moving: the location is still the first pre-command, where Start
    // put it, and false leaves the advance to the caller.
    EXPECT_EQ(state->location, CFieldRef::Command(&firstPlay.GetPreCommands(), 0));
  }
}

}  // namespace
