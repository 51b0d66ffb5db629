// Registers, the player profile and its record, the first state of a run, the register notes,
// equality for loop detection, breakpoints and the location text.
#include <gtest/gtest.h>

#include "Shared/DataStream.h"
#include "navplayer/PlayerRegisters.h"
#include "navplayer/PlayerSettings.h"
#include "tests/navplayer/NavPlayerTestSupport.h"
#include "tests/support/FieldRefForTests.h"

namespace {

using navtest::Disc;

// No First Play PGC exists here, so no command has run and the registers still hold what the
// default profile put there. A language is packed with its first letter in the high byte: 'e' is
// 101 and 'n' is 110, so register 0 holds 101 * 256 + 110 = 25966.
TEST(PlayerRegisters, DefaultProfileSeedsTheSystemRegisters) {
  Disc disc;
  auto state = disc.Start();
  struct Case {
    int n;
    std::uint16_t value;
  } cases[] = {{0, 'e' << 8 | 'n'}, {12, 840}, {13, 15}, {15, 0x5C00}, {16, 0xFFFF}, {17, 0},
               {18, 0xFFFF},         {19, 0},   {20, 255}, {14, 0},      {3, 1},         {8, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(state->registers.sprm[c.n], c.value);
  }
  // This mode is a member of the state beside the register file, so the loop over sprm cannot
  // cover it.
  EXPECT_EQ(state->sprm7Mode, 1);
}

// A register in counter mode changes as time passes, so two files with the same numbers can still
// drift apart and must not compare equal.
TEST(PlayerRegisters, ACounterModeFlagAloneMakesRegisterFilesDiffer) {
  CPlayerRegisters a, b;
  a.Reset();
  b.Reset();
  EXPECT_TRUE(a.Equals(b));
  b.counterMode[7] = 1;
  EXPECT_FALSE(a.Equals(b));
}

TEST(PlayerSettings, RecordRoundTripAndRefusals) {
  CPlayerSettings written;
  // These values differ from the defaults, so a Read that did nothing would fail the checks below.
  written.countryCode = 276;
  written.sprm7Mode = 0;
  written.audioLanguage[0] = 'd';
  CMemoryOutStream out;
  ASSERT_TRUE(written.Write(out));
  const std::string& bytes = out.GetBytes();
  ASSERT_EQ(bytes.size(), CPlayerSettings::kRecordSize);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes.substr(1, 2), "en");
  // 276 is 0x0114, so its low byte 0x14 (20) follows the version byte and the two language
  // letters; the high byte first would give 1 here.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[3]), 276 & 0xFF);  // little-endian

  CPlayerSettings read;
  CMemoryInStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(read.Read(in));
  EXPECT_EQ(read.countryCode, 276);
  EXPECT_EQ(read.sprm7Mode, 0);
  EXPECT_EQ(read.audioLanguage[0], 'd');
  EXPECT_EQ(read.regionMask, 0x00FF);

  // Version 2, and a record cut short: refused, the settings as they were.
  struct Case {
    const char* name;
    std::string bytes;
  } refused[] = {{"version 2", std::string(1, '\x02') + bytes.substr(1)}, {"short", bytes.substr(0, 12)}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    CPlayerSettings kept;
    // Level 3 is not the default 15, so a refusal that reset the settings would show. The country
    // code guards the other way: even the 12-byte record holds 276 at byte 3, so reading straight
    // into the members would replace 840 before the end is noticed.
    kept.parentalLevel = 3;
    CMemoryInStream bad(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(kept.Read(bad));
    EXPECT_EQ(kept.parentalLevel, 3);
    EXPECT_EQ(kept.countryCode, 840);
  }
}

TEST(NavPlayerState, FirstStateWithoutAndWithFirstPlay) {
  Disc disc;
  // This half has to come before the first call of FirstPlay(), which gives the disc its First
  // Play PGC.
  auto none = disc.Start();
  EXPECT_EQ(none->location.m_node, nullptr);
  // The count is exact, so a note added to or dropped from the loading of a disc changes it.
  ASSERT_EQ(none->notes.size(), 11u);
  EXPECT_EQ(none->notes.front(), "Load DVD");
  EXPECT_EQ(none->notes.back(), "No First Play PGC available");
  EXPECT_EQ(none->stepNumber, 1);

  disc.FirstPlay().GetPreCommands().Add(CCommandBytes::MakeSet(0, SET_ASSIGN, 5, true));
  auto first = disc.Start();
  // The state stops in front of the command; the assignment to register 0 is left for the next
  // Step.
  EXPECT_EQ(first->location, CFieldRef::Command(&disc.FirstPlay().GetPreCommands(), 0));
  EXPECT_EQ(first->notes.back(), "Pre-commands");
  EXPECT_TRUE(navtest::HasNote(*first, "Enter First Play PGC"));
}

TEST(NavPlayerState, RegisterNotes) {
  Disc disc;
  auto state = disc.Start();
  // The text in brackets is read from the raw value: 25701 is 100 * 256 + 101, the letters 'd' and
  // 'e', and 1024 is button 1 because the button number is stored times 1024.
  struct Case {
    int n;
    std::uint16_t value;
    const char* note;
  } cases[] = {
      {0, 0xFFFF, "65535 (\"\")-> preferred_menu_language"},
      {16, 'd' << 8 | 'e', "25701 (\"de\")-> preferred_audio_language"},
      {13, 15, "15 -> parental_level"},
      {8, 1024, "1024 (button 1) -> highlighted_button"},
      {12, 840, "840 (\"US\")-> parental_management_country_code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    state->SetSystemRegister(c.n, c.value);
    EXPECT_EQ(state->notes.back(), c.note);
  }
  state->SetGeneralRegister(4, 77);
  EXPECT_EQ(state->notes.back(), "77 -> R[4]");
}

TEST(NavPlayerState, EqualityIgnoresNotesStepAndMarks) {
  Disc disc;
  disc.FirstPlay().GetPreCommands().Add(CCommandBytes::MakeSet(0, SET_ASSIGN, 5, true));
  auto a = disc.Start();
  CNavPlayerState b(*a);
  b.notes.push_back("other");
  b.stepMark = STEP_BRANCH | STEP_USER_SELECTION;
  b.breakpointHit = true;
  // Copying a state moves its step number on by one. If that number took part in equality, a state
  // reached again later could not match its earlier self and no loop would be found.
  EXPECT_EQ(b.stepNumber, 2);
  EXPECT_TRUE(*a == b);
  // The played programs do count: the same place with a different list is not a repeat.
  b.playedPrograms.push_back(0);
  EXPECT_FALSE(*a == b);
}

// A breakpoint on a PGC marks the state whose run passed into it, though it stops at a command.
TEST(NavPlayerState, BreakpointOnAPgcPassedThrough) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(1);
  disc.AddTitle(0);
  pgc.GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  // The flag is added to those already set, so the PGC's other flags stay as they are.
  pgc.SetFlags(static_cast<std::uint8_t>(pgc.GetFlags() | NODE_FLAG_BREAKPOINT));
  disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  auto first = disc.Start();
  // The first state still stands at the jump command, before the PGC is entered.
  EXPECT_FALSE(first->breakpointHit);
  CNavPlayerState next(*first);
  // Step carries out the jump, and RunToStepPoint then passes through the PGC's entry to its first
  // pre-command. The entry is no stopping place, so the breakpoint has to be recorded on the way.
  next.Step();
  next.RunToStepPoint();
  EXPECT_EQ(next.location, CFieldRef::Command(&pgc.GetPreCommands(), 0));
  EXPECT_TRUE(next.breakpointHit);
}

TEST(NavPlayerState, LocationText) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(1);
  pgc.GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  auto state = disc.Start();
  // Both strings are reused by the later calls, so GetLocationText has to replace their contents,
  // not append.
  std::string text, label;
  state->GetLocationText(text, label);
  EXPECT_EQ(text, "undefined");
  EXPECT_EQ(label, "");
  state->location = CFieldRef::Command(&pgc.GetPreCommands(), 0);
  state->GetLocationText(text, label);
  EXPECT_EQ(label, "pre");
  // The expected text is built from the same bytes in the title domain, so this checks which
  // command is chosen, not how it is worded.
  EXPECT_EQ(text, CNavCommand(DOMAIN_TT, pgc.GetPreCommands().GetCommand(0)).GetText());
  state->location = CFieldRef::OfPgcBlock(pgc.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0);
  state->waitingForInput = true;
  state->GetLocationText(text, label);
  EXPECT_EQ(label, "block");
  EXPECT_EQ(text, "block 1 (waiting for user input)");
}

// Every place a state can stand at has a text of its own, also those a run only passes through; a
// state waits past the last pre-command of a PGC without programs, and nothing is read beyond the
// group there.
TEST(NavPlayerState, LocationTextOfEveryPlace) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(2);
  disc.AddTitle(0);
  pgc.GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  CTitle& title = *disc.Vts().GetTitles().GetTitle(0);
  CVmgTitles& vmgTitles = disc.Dvd().GetVmg().GetVmgTitles();
  auto state = disc.Start();
  // Indices count from 0 and texts from 1, so index 1 reads as program 2. The node's type matters
  // too: LOC_PROGRAM names a program on a PGC but a chapter on a title. Index 1 after one
  // pre-command, and index 0 in the empty post-commands, both lie just past the end.
  struct Case {
    const char* name;
    CFieldRef location;
    bool waiting;
    const char* text;
    const char* label;
  } cases[] = {
      {"past the last pre-command, waiting", CFieldRef::Command(&pgc.GetPreCommands(), 1), true,
       "end of pre-commands (waiting for user input)", "pre"},
      {"past the last post-command", CFieldRef::Command(&pgc.GetPostCommands(), 0), false, "end of post-commands",
       "post"},
      {"enter a PGC", CFieldRefForTests::Make(&pgc, LOC_ENTER, 0), false, "enter PGC", ""},
      {"a program", CFieldRefForTests::Make(&pgc, LOC_PROGRAM, 1), false, "program 2", ""},
      {"NextPGC link", CFieldRefForTests::Make(&pgc, LOC_NEXT_PGC, 0), false, "NextPGC link", ""},
      {"PrevPGC link", CFieldRefForTests::Make(&pgc, LOC_PREV_PGC, 0), false, "PrevPGC link", ""},
      {"GoUpPGC link", CFieldRefForTests::Make(&pgc, LOC_GO_UP_PGC, 0), false, "GoUpPGC link", ""},
      {"a title", CFieldRefForTests::Make(&title, LOC_ENTER, 0), false, "title 1", ""},
      {"a chapter", CFieldRefForTests::Make(&title, LOC_PROGRAM, 1), false, "title 1 chapter 2", ""},
      {"a VMG title", CFieldRefForTests::Make(&vmgTitles, LOC_VMG_TITLE, 0), false, "VMG title 1", ""},
      {"a kind no step knows", CFieldRefForTests::Make(&pgc, 9, 0), false, "undefined (err)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The location is set directly, since a run would not stop at many of these places.
    state->location = c.location;
    state->waitingForInput = c.waiting;
    // Fresh strings for each row keep a label left by the row before from passing the check.
    std::string text, label;
    state->GetLocationText(text, label);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(label, c.label);
  }
}

}  // namespace
