// References held by stored commands: renumbering by kind, the rewrites of a merge and of the removal
// of parental management, and the judgement of a stored command in its domain.
#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/DVD/NavCommandTestSupport.h"

namespace {

using cmdtest::Jump;
using cmdtest::Link;
using cmdtest::Special;

// A navigation timer that jumps to the PGC when it runs out.
CCommandBytes NavTimer(std::uint16_t pgc) { return CCommandBytes::MakeSystemSet(SYSSET_NAV_TIMER, 30, pgc); }

std::string Text(const CCommandBytes& bytes) { return CNavCommand(DOMAIN_ANY, bytes).GetText(); }

}  // namespace

TEST(CommandReferences, ShiftByKindMovesOnlyTheReferencesInRange) {
  struct Case {
    const char* name;
    CCommandBytes command;
    std::uint8_t kind;
    std::uint16_t low;
    int delta;
    std::uint16_t high;
    CCommandBytes expected;  // equal to command when nothing changes
  };
  const Case cases[] = {
      // Removing PGCs 3 and 4: references to them empty, later ones move down, earlier ones stay.
      {"Link PGC 3 of removed 3-4", Link(INSTR_LINK_PGC, 3), REF_PGC, 3, -2, 5, Link(INSTR_LINK_PGC, 0)},
      {"Link PGC 4 of removed 3-4", Link(INSTR_LINK_PGC, 4), REF_PGC, 3, -2, 5, Link(INSTR_LINK_PGC, 0)},
      {"Link PGC 5 after removed 3-4", Link(INSTR_LINK_PGC, 5), REF_PGC, 3, -2, 5, Link(INSTR_LINK_PGC, 3)},
      {"Link PGC 2 before removed 3-4", Link(INSTR_LINK_PGC, 2), REF_PGC, 3, -2, 5, Link(INSTR_LINK_PGC, 2)},
      {"Link PGC above the high bound", Link(INSTR_LINK_PGC, 7), REF_PGC, 3, -2, 5, Link(INSTR_LINK_PGC, 7)},
      {"navigation timer PGC has no high bound", NavTimer(300), REF_PGC, 3, -2, 5, NavTimer(298)},
      {"navigation timer PGC removed", NavTimer(3), REF_PGC, 3, -1, 5, NavTimer(0)},
      // Removing title set 2 of 4: a menu jump into it names title set 255, which the checks report.
      {"Jump VTS Menu into the removed title set", Jump(INSTR_JUMP_VTS_MENU, 2, 3, 1), REF_TITLE_SET, 2,
       -1, 4, Jump(INSTR_JUMP_VTS_MENU, 255, 3, 1)},
      {"Jump VTS Menu of the same title set", Jump(INSTR_JUMP_VTS_MENU, 0, 3, 1), REF_TITLE_SET, 2, -1,
       4, Jump(INSTR_JUMP_VTS_MENU, 0, 3, 1)},
      {"Jump VTS Menu after the removed title set", Jump(INSTR_JUMP_VTS_MENU, 3, 3, 1), REF_TITLE_SET,
       2, -1, 4, Jump(INSTR_JUMP_VTS_MENU, 2, 3, 1)},
      // Lines: a line inserted before line 3 moves goto 3 to 4; Set Parental Level's line is its second.
      {"goto line after an inserted line", Special(INSTR_GOTO_LINE, 3), REF_LINE, 3, 1, 0xFFFF,
       Special(INSTR_GOTO_LINE, 4)},
      {"goto line before an inserted line", Special(INSTR_GOTO_LINE, 2), REF_LINE, 3, 1, 0xFFFF,
       Special(INSTR_GOTO_LINE, 2)},
      {"Set Parental Level line", Special(INSTR_SET_PARENTAL_LEVEL, 4, 6), REF_LINE, 3, -1, 0xFFFF,
       Special(INSTR_SET_PARENTAL_LEVEL, 4, 5)},
      // Cells: Link Cell and the resume cells of the calls.
      {"Link Cell", Link(INSTR_LINK_CELL, 4), REF_CELL, 2, 2, 0xFFFF, Link(INSTR_LINK_CELL, 6)},
      {"Call VTS Menu resume cell", Jump(INSTR_CALL_VTS_MENU, 3, 3), REF_CELL, 2, 1, 0xFFFF,
       Jump(INSTR_CALL_VTS_MENU, 3, 4)},
      {"Call VMG PGC resume cell, not its PGC", Jump(INSTR_CALL_VMG_PGC, 3, 3), REF_CELL, 2, 1, 0xFFFF,
       Jump(INSTR_CALL_VMG_PGC, 3, 4)},
      {"Call VMG PGC's PGC", Jump(INSTR_CALL_VMG_PGC, 3, 3), REF_VMG_PGC, 2, 1, 0xFFFF, Jump(INSTR_CALL_VMG_PGC, 4, 3)},
      {"Link Program", Link(INSTR_LINK_PROGRAM, 2), REF_PROGRAM, 2, -1, 0xFFFF, Link(INSTR_LINK_PROGRAM, 0)},
      {"Link Chapter", Link(INSTR_LINK_CHAPTER, 5), REF_CHAPTER, 3, -1, 0xFFFF, Link(INSTR_LINK_CHAPTER, 4)},
      // The chapters of one title: high names the title.
      {"chapter of the named title", Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 2, 3), REF_TITLE_CHAPTER, 2, 1, 2,
       Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 2, 4)},
      {"chapter of another title", Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 1, 3), REF_TITLE_CHAPTER, 2, 1, 2,
       Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 1, 3)},
      // Titles have no high bound (the high argument names the title set).
      {"Jump VTS Title", Jump(INSTR_JUMP_VTS_TITLE, 5), REF_VTS_TITLE, 2, -1, 1, Jump(INSTR_JUMP_VTS_TITLE, 4)},
      {"Jump VTS Title Chapter's title", Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 2, 7), REF_VTS_TITLE, 2, -1, 1,
       Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 0, 7)},
      {"Jump VMG Title", Jump(INSTR_JUMP_VMG_TITLE, 9), REF_VMG_TITLE, 1, 3, 0xFFFF, Jump(INSTR_JUMP_VMG_TITLE, 12)},
      // Another kind leaves the command alone.
      {"Link Cell under a PGC renumbering", Link(INSTR_LINK_CELL, 4), REF_PGC, 1, 1, 0xFFFF, Link(INSTR_LINK_CELL, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommandBytes bytes = c.command;
    EXPECT_EQ(bytes.ShiftReferences(c.kind, c.low, c.delta, c.high), !(c.expected == c.command));
    EXPECT_EQ(Text(bytes), Text(c.expected));
    EXPECT_TRUE(bytes == c.expected);
  }
}

TEST(CommandReferences, RemovingParentalManagementKeepsTheLineAndSetsLevelFifteen) {
  CCommandBytes setLevel = Special(INSTR_SET_PARENTAL_LEVEL, 4, 6);
  EXPECT_TRUE(setLevel.RemoveParentalManagement());
  EXPECT_TRUE(setLevel == Special(INSTR_GOTO_LINE, 6));

  // GPRM0 = SPRM13 (the parental level) becomes GPRM0 = 15.
  CCommandBytes bytes = cmdtest::CopySystemRegister(0, 13);
  EXPECT_TRUE(bytes.RemoveParentalManagement());
  CNavCommand after(DOMAIN_ANY, bytes);
  EXPECT_EQ(after.SetOp().m_immediate, 1);
  EXPECT_EQ(after.SetOp().m_right, 15);

  CCommandBytes link = Link(INSTR_LINK_PGC, 2);
  EXPECT_FALSE(link.RemoveParentalManagement());
}

TEST(CommandReferences, MergeRewritesTitleRegisterAndFirstPlayTargets) {
  // Mode 3: jumps and calls to First Play (1) or the VMG title menu (2) go to a VMG PGC.
  CCommandBytes jump = Jump(INSTR_JUMP_FIRST_PLAY, 0);
  EXPECT_TRUE(jump.RemapForMerge(3, 1, 7));
  EXPECT_TRUE(jump == Jump(INSTR_JUMP_VMG_PGC, 7));
  CCommandBytes call = Jump(INSTR_CALL_VMG_TITLE_MENU, 2);
  EXPECT_FALSE(call.RemapForMerge(3, 1, 7));  // a call of the title menu is not a First Play call
  EXPECT_TRUE(call.RemapForMerge(3, 2, 7));
  EXPECT_TRUE(call == Jump(INSTR_CALL_VMG_PGC, 7, 2));  // the resume cell is kept

  // Mode 2: "if (SPRM4 == 3)" reads general register 5 instead.
  CCommandBytes bytes =
      CCommandBytes::MakeConditional(NAV_KIND_LINK, SystemRegisterCode(SPRM_VMG_TITLE), COMPARE_EQUAL, 3, INSTR_LINK_PGC, 2);
  EXPECT_TRUE(bytes.RemapForMerge(2, 0, 5));
  EXPECT_EQ(CNavCommand(DOMAIN_ANY, bytes).Compare().m_left, 5);
  EXPECT_FALSE(bytes.RemapForMerge(2, 0, 5));
  EXPECT_FALSE(bytes.RemapForMerge(1, 0, 5));

  EXPECT_TRUE(bytes.CanRemapForMerge(2, 0, 15));
  EXPECT_FALSE(bytes.CanRemapForMerge(2, 0, 16));
  EXPECT_TRUE(bytes.CanRemapForMerge(3, 1, 200));
  EXPECT_FALSE(bytes.CanRemapForMerge(4, 0, 0));
}

TEST(CommandReferences, StoredCommandsAreJudgedAsPlayersExecuteThem) {
  // SetSTN audio 1 (immediate) and Break: the forms dvdauthor writes.
  const CNavCommand streams(DOMAIN_ANY, CCommandBytes::MakeSystemSet(SYSSET_STREAMS, 0x81));
  CNavCommand angle = streams;
  angle.SystemSet().m_c = 0x82;

  struct Case {
    const char* name;
    std::uint32_t domain;
    CCommandBytes command;
    const char* expected;
  };
  const Case cases[] = {
      {"streams set in First Play", DOMAIN_FP, streams.Encode(), ""},
      {"angle set in First Play", DOMAIN_FP, angle.Encode(), "Command is not allowed in this domain"},
      {"streams set in a title", DOMAIN_TT, streams.Encode(), ""},
      {"streams set in the VMG menu", DOMAIN_VMGM, streams.Encode(), "Command is not allowed in this domain"},
      {"Break as a cell command", DOMAIN_TT | DOMAIN_BUTTON, Special(INSTR_BREAK, 0), ""},
      {"Break as a pre command", DOMAIN_TT, Special(INSTR_BREAK, 0), ""},
      {"Link PGC in First Play", DOMAIN_FP, Link(INSTR_LINK_PGC, 1), "Command is not allowed in this domain"},
      {"Link PGC in a title", DOMAIN_TT, Link(INSTR_LINK_PGC, 1), ""},
      {"command type 7", DOMAIN_TT, CCommandBytes(0xE0, 0, 0, 0, 0, 0, 0, 0), "Bad command"},
      {"NOP", DOMAIN_FP, CCommandBytes(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckCommandInDomain(c.domain, c.command), c.expected);
  }
}

TEST(CommandReferences, LinkTopCellCarriesTheButton) {
  CCommandBytes bytes;
  bytes.MakeLinkTopCell(3);
  EXPECT_TRUE(SameCommandBytes(bytes, CCommandBytes(0x20, 0x01, 0, 0, 0, 0, 0x0C, 0x01)));
}
