// Playback flow: PGCs without programs, stills, cell commands, chapters through pre-commands, links,
// menus and resume, random and shuffle programs with an injected generator, the remote keys, and
// navigation that never reaches a step point.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "DVD/ifo/StreamAttributes.h"
#include "navplayer/NavPlayer.h"
#include "tests/navplayer/NavPlayerTestSupport.h"

namespace {

using navtest::Disc;
using navtest::NotesFrom;
using Notes = std::vector<std::string>;

// The state after entering the PGC at index n of the title set's list, run to its first step point.
std::unique_ptr<CNavPlayerState> EnterTitlePgc(Disc& disc, std::uint32_t n) {
  auto state = disc.Start();
  state->lastVts = 1;
  state->notes.clear();
  state->EnterPgc(disc.Vts().GetPgcs(), n);
  return state;
}

// One debugger step on the state itself.
void RunStep(CNavPlayerState& state) {
  state.notes.clear();
  state.Step();
  state.RunToStepPoint();
}

// The programs (from 0) whose first block started, as the state is run until it leaves the PGC.
std::vector<std::uint32_t> ProgramsPlayed(CNavPlayerState& state, const CPgc& pgc) {
  std::vector<std::uint32_t> played;
  for (int steps = 0; steps < 50 && state.GetCurrentPgc() == &pgc && state.location.m_node; ++steps) {
    if (CPgcBlock* block = state.GetCurrentBlock(); block && state.location.m_fieldId == LOC_CELL)
      played.push_back(static_cast<std::uint32_t>(pgc.GetProgramOfBlock(pgc.IndexOfChild(block))));
    RunStep(state);
  }
  return played;
}

TEST(PlaybackFlow, SequentialPgcWithoutProgramsEndsAtOnce) {
  Disc disc;
  disc.AddTitlePgc(0);
  auto state = EnterTitlePgc(disc, 0);
  EXPECT_EQ(NotesFrom(*state, "Pre-commands"),
            (Notes{"Pre-commands", "Exit pre-commands", "Start PGC playback (sequential)", "Done playing PGC programs",
                   "Post-commands", "Exit post-commands", "NextPGC link is not defined"}));
  EXPECT_EQ(state->location.m_node, nullptr);
}

TEST(PlaybackFlow, ShuffleWithMoreProgramsInItsModePlaysEachOnceThenEnds) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(3);
  pgc.SetPlaybackMode(MakePlaybackMode(PLAYBACK_SHUFFLE, 5));
  pgc.GetPostCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  auto state = EnterTitlePgc(disc, 0);
  std::vector<std::uint32_t> played = ProgramsPlayed(*state, pgc);
  std::sort(played.begin(), played.end());
  EXPECT_EQ(played, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(PlaybackFlow, StillsAndCellCommands) {
  Disc disc;
  CPgc& waits = disc.AddTitlePgc(2);
  waits.SetStillTime(kInfiniteStill);
  CPgc& commands = disc.AddTitlePgc(1);
  for (int i = 0; i < 3; ++i) commands.GetCellCommands().Add(CCommandBytes::MakeSet(2, SET_ASSIGN, i, true));
  commands.GetBlock(0)->SetStillTime(5);
  commands.GetBlock(0)->SetCommandNumber(2);

  // An endless PGC still waits after the last cell and keeps the location at the last block.
  auto state = EnterTitlePgc(disc, 0);
  RunStep(*state);
  RunStep(*state);
  EXPECT_TRUE(state->waitingForInput);
  EXPECT_EQ(state->location.m_node, waits.GetBlock(1));
  EXPECT_EQ(state->notes.back(), "PGC still time is infinity. User input is required to continue.");

  // A timed block still, then the block's cell command as a step point of its own.
  state = EnterTitlePgc(disc, 1);
  RunStep(*state);
  EXPECT_EQ(state->notes, (Notes{"Waiting 5 seconds block still time.", "Execute block command"}));
  EXPECT_EQ(state->location, CFieldRef::OfPgcBlock(commands.GetBlock(0), PGC_BLOCK_FIELD_CELL_COMMAND, 0));
  RunStep(*state);
  EXPECT_EQ(state->registers.gprm[2], 1);
}

TEST(PlaybackFlow, ChapterThroughPreCommandsCountsThePreviousProgramAsPlayed) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(5);
  pgc.GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  disc.Vts().GetTitles().AddTitle(CChapter{0, 0});
  disc.Vts().GetTitles().GetTitle(0)->AddChapter(CChapter{0, 3});
  pgc.SetCategory(kPgcEntryBit | 1);
  auto state = disc.Start();
  state->JumpChapter(disc.Vts().GetTitles(), 0, 1);
  EXPECT_EQ(state->location, CFieldRef::Command(&pgc.GetPreCommands(), 0));
  EXPECT_EQ(state->playedPrograms, std::vector<std::uint16_t>{2});
  RunStep(*state);
  EXPECT_EQ(state->location, CFieldRef::OfPgcBlock(pgc.GetBlock(3), PGC_BLOCK_FIELD_VOBU, 0));
  EXPECT_EQ(state->registers.sprm[SPRM_CHAPTER], 2);
}

TEST(PlaybackFlow, NextPgcWhoseTargetStopsInItsPreCommands) {
  Disc disc;
  CPgc& first = disc.AddTitlePgc(0);
  CPgc& second = disc.AddTitlePgc(0);
  first.SetLink(2, 2);
  second.GetPreCommands().Add(cmdtest::Jump(INSTR_EXIT));
  auto state = EnterTitlePgc(disc, 0);
  // The target is entered as every PGC is; the note of the link follows what the move led to.
  const Notes tail = NotesFrom(*state, "Exit post-commands");
  ASSERT_EQ(tail.size(), 7u) << navtest::Joined(tail);
  EXPECT_EQ(tail[1].rfind("Start PGC 2 in ", 0), 0u);
  EXPECT_EQ(Notes(tail.end() - 2, tail.end()), (Notes{"Pre-commands", "Go to NextPGC"}));
  RunStep(*state);
  EXPECT_EQ(state->notes, Notes{"Stop playback"});
  EXPECT_EQ(state->location.m_node, nullptr);
}

// A title of two PGCs linked both ways, as episodic discs are made, with a chapter at each program.
// Whichever way playback crosses into the other PGC (its NextPGC link after the last cell, the Next
// and Prev keys, a LinkNextPGC, LinkPrevPGC or LinkGoUpPGC command), the PGC is entered as every PGC
// is: its programs count as unplayed and the title, PGC and chapter registers are its own. Prev
// before the first program plays the previous PGC's last one.
TEST(PlaybackFlow, LinkedPgcsOfATitleAreEnteredAsEveryPgc) {
  Disc disc;
  CPgc& first = disc.AddTitlePgc(2);
  CPgc& second = disc.AddTitlePgc(2);
  first.SetLink(PGC_FIELD_NEXT, 2);
  second.SetLink(PGC_FIELD_PREVIOUS, 1);
  second.SetLink(PGC_FIELD_GO_UP, 1);
  disc.AddTitle(0);
  for (std::uint16_t p = 0; p < 2; ++p) disc.Vts().GetTitles().GetTitle(0)->AddChapter(CChapter{1, p});
  auto state = EnterTitlePgc(disc, 0);
  auto command = [&](std::uint8_t instruction) {
    state->notes.clear();
    // As a cell command: links of this kind stand in cell and button commands.
    state->ExecuteCommand(CNavCommand(state->GetCurrentPgc()->GetCellCommands().GetCommandDomain(), cmdtest::Link(instruction)));
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    const CPgc* pgc;
    int program;  // from 0; the chapter register is the chapter that starts there
    std::uint16_t chapter;
  };
  const Step steps[] = {
      {"Next within PGC 1", [&] { state->DoNext(true); }, &first, 1, 2},
      {"the NextPGC link after PGC 1's last cell", [&] { RunStep(*state); }, &second, 0, 3},
      {"Next within PGC 2", [&] { state->DoNext(true); }, &second, 1, 4},
      {"Prev within PGC 2", [&] { state->DoPrev(true); }, &second, 0, 3},
      {"Prev into PGC 1: its last program", [&] { state->DoPrev(true); }, &first, 1, 2},
      {"Next at PGC 1's last program", [&] { state->DoNext(true); }, &second, 0, 3},
      {"LinkPrevPGC", [&] { command(INSTR_LINK_PREV_PGC); }, &first, 0, 1},
      {"LinkNextPGC", [&] { command(INSTR_LINK_NEXT_PGC); }, &second, 0, 3},
      {"LinkGoUpPGC", [&] { command(INSTR_LINK_GO_UP_PGC); }, &first, 0, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    ASSERT_EQ(state->GetCurrentPgc(), step.pgc) << navtest::Joined(state->notes);
    ASSERT_NE(state->GetCurrentBlock(), nullptr);
    EXPECT_EQ(step.pgc->GetProgramOfBlock(step.pgc->IndexOfChild(state->GetCurrentBlock())), step.program);
    EXPECT_EQ(state->registers.sprm[SPRM_VMG_TITLE], 1);
    EXPECT_EQ(state->registers.sprm[SPRM_VTS_TITLE], 1);
    EXPECT_EQ(state->registers.sprm[SPRM_PGC], step.pgc == &first ? 1 : 2);
    EXPECT_EQ(state->registers.sprm[SPRM_CHAPTER], step.chapter);
  }
}

TEST(PlaybackFlow, FirstPlayFallingThroughEnds) {
  Disc disc;
  disc.FirstPlay().GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  auto state = disc.Start();
  RunStep(*state);
  EXPECT_EQ(state->notes, (Notes{"1 -> R[1]", "Exit pre-commands", " Don't know what to play next."}));
  EXPECT_EQ(state->location.m_node, nullptr);
}

TEST(PlaybackFlow, EndlessStillFiresTheNavigationTimerAtOnce) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(1);
  pgc.GetBlock(0)->SetStillTime(kInfiniteStill);
  CPgc& target = disc.AddTitlePgc(1);
  auto state = EnterTitlePgc(disc, 0);
  state->registers.sprm[SPRM_NAV_TIMER] = 30;
  state->registers.sprm[SPRM_NAV_TIMER_PGC] = 2;
  state->registers.gprm[3] = 100;
  state->registers.counterMode[3] = 1;
  RunStep(*state);
  EXPECT_TRUE(navtest::HasNote(*state, "Navigation timer is triggered after 30 seconds"));
  EXPECT_EQ(state->location, CFieldRef::OfPgcBlock(target.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0));
  EXPECT_EQ(state->registers.gprm[3], 70);
  EXPECT_EQ(state->registers.sprm[SPRM_NAV_TIMER], 0);
  EXPECT_FALSE(state->waitingForInput);
}

TEST(PlaybackFlow, MenusAndResume) {
  Disc disc;
  CPgc& title = disc.AddTitlePgc(2);
  disc.AddTitle(0);
  CPgc& titleMenu = disc.AddMenu(false, MENU_TITLE);
  CPgc& root = disc.AddMenu(true, MENU_ROOT);
  auto state = disc.Start();
  state->lastVts = 1;
  state->EnterPgc(disc.Vts().GetPgcs(), 0);
  RunStep(*state);  // the second cell plays
  ASSERT_EQ(state->location, CFieldRef::OfPgcBlock(title.GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0));

  // Title Menu saves where the title stands and enters the VMG's title menu.
  CNavPlayerState menu(*state);
  menu.DoTitleMenu();
  EXPECT_TRUE(navtest::HasNote(menu, "Save playback state (VTS=1, PGC=1, Cell=2)"));
  EXPECT_EQ(menu.location, CFieldRef::OfPgcBlock(titleMenu.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0));
  EXPECT_EQ(menu.stepMark, STEP_USER_SELECTION);

  // Root Menu enters the title set's root menu; pressed there, it resumes the title instead.
  CNavPlayerState inRoot(*state);
  inRoot.DoRootMenu();
  ASSERT_EQ(inRoot.location, CFieldRef::OfPgcBlock(root.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0));
  inRoot.DoRootMenu();
  EXPECT_TRUE(navtest::HasNote(inRoot, "resuming from saved location"));
  EXPECT_EQ(inRoot.location, CFieldRef::OfPgcBlock(title.GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0));

  // A resume point in a title set the disc no longer has counts as none.
  inRoot.resumeVts = 5;
  inRoot.Resume();
  EXPECT_EQ(inRoot.notes.back(), "No resume information yet saved");
  EXPECT_EQ(inRoot.location.m_node, nullptr);
}

// A jump to a menu starts it from its start, also the menu that plays, and keeps the resume point;
// only a call saves one, and the remote's menu keys save one only from a title. A jump to a title
// set's menu with a title moves the VMG title register with the title set's.
TEST(PlaybackFlow, MenuJumpsRestartTheMenuAndOnlyCallsSaveAResumePoint) {
  Disc disc;
  // VMG title 1 plays title 2 of the title set, VMG title 2 its title 1.
  disc.Dvd().GetVmg().GetVmgTitles().AddEntry(CVmgTitleEntry{0, 1});
  CPgc& title = disc.AddTitlePgc(2);
  disc.AddTitle(0);
  CPgc& titleMenu = disc.AddMenu(false, MENU_TITLE);
  CPgc& root = disc.AddMenu(true, MENU_ROOT);
  const CFieldRef inTitle = CFieldRef::OfPgcBlock(title.GetBlock(1), PGC_BLOCK_FIELD_VOBU, 0);
  const CFieldRef inTitleMenu = CFieldRef::OfPgcBlock(titleMenu.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0);
  const CFieldRef inRoot = CFieldRef::OfPgcBlock(root.GetBlock(0), PGC_BLOCK_FIELD_VOBU, 0);
  auto state = EnterTitlePgc(disc, 0);
  RunStep(*state);
  ASSERT_EQ(state->location, inTitle);
  ASSERT_EQ(state->registers.sprm[SPRM_VMG_TITLE], 2);
  auto execute = [&](std::uint8_t domain, const CCommandBytes& command) {
    state->notes.clear();
    state->ExecuteCommand(CNavCommand(static_cast<std::uint8_t>(domain | DOMAIN_BUTTON), command));
  };
  auto saved = [&] {
    return std::count_if(state->notes.begin(), state->notes.end(),
                         [](const std::string& n) { return n.rfind("Save playback state", 0) == 0; });
  };
  struct Step {
    const char* name;
    std::uint8_t domain;
    CCommandBytes command;
    CFieldRef where;
    long saves;
    bool resumes;
    std::uint16_t vtsTitle, vmgTitle;  // the title registers after the step
  } steps[] = {
      {"CallSS title menu from the title", DOMAIN_TT, cmdtest::Jump(INSTR_CALL_VMG_TITLE_MENU), inTitleMenu, 1, false, 1, 2},
      {"JumpSS title menu inside it", DOMAIN_VMGM, cmdtest::Jump(INSTR_JUMP_VMG_TITLE_MENU), inTitleMenu, 0, false, 1, 2},
      {"JumpSS VTSM root, title 2", DOMAIN_VMGM, cmdtest::Jump(INSTR_JUMP_VTS_MENU, 1, MENU_ROOT, 2), inRoot, 0, false, 2, 1},
      {"JumpSS VTSM root inside it", DOMAIN_VTSM, cmdtest::Jump(INSTR_JUMP_VTS_MENU, 0, MENU_ROOT, 0), inRoot, 0, false, 2, 1},
      {"Resume", DOMAIN_VTSM, cmdtest::Link(INSTR_RESUME), inTitle, 0, true, 1, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    execute(step.domain, step.command);
    EXPECT_EQ(state->location, step.where) << navtest::Joined(state->notes);
    EXPECT_EQ(saved(), step.saves) << navtest::Joined(state->notes);
    EXPECT_EQ(navtest::HasNote(*state, "resuming from saved location"), step.resumes);
    EXPECT_EQ(state->registers.sprm[SPRM_VTS_TITLE], step.vtsTitle);
    EXPECT_EQ(state->registers.sprm[SPRM_VMG_TITLE], step.vmgTitle);
  }

  // Title Menu from the title saves; Root Menu in the title menu does not, so pressed again in the
  // root menu it resumes the title's cell, not the title menu's.
  state->DoTitleMenu();
  EXPECT_EQ(saved(), 1);
  state->DoRootMenu();
  EXPECT_EQ(state->location, inRoot);
  EXPECT_EQ(saved(), 0);
  state->DoRootMenu();
  EXPECT_EQ(state->location, inTitle);
}

TEST(PlaybackFlow, PrevOnTheFirstProgramWithoutPrevPgcEnds) {
  Disc disc;
  disc.AddTitlePgc(2);
  auto state = EnterTitlePgc(disc, 0);
  state->DoPrev(true);
  EXPECT_EQ(state->notes, (Notes{"Input from remote: Prev", "PrevPGC link is not defined"}));
  EXPECT_EQ(state->location.m_node, nullptr);
}

// With an injected generator, random programs reach every program, and shuffle plays each program
// exactly once whatever the seed.
TEST(PlaybackFlow, RandomAndShuffleWithAnInjectedGenerator) {
  Disc disc;
  CPgc& random = disc.AddTitlePgc(5);
  random.SetPlaybackMode(MakePlaybackMode(PLAYBACK_RANDOM, 40));
  CPgc& shuffle = disc.AddTitlePgc(5);
  shuffle.SetPlaybackMode(MakePlaybackMode(PLAYBACK_SHUFFLE, 5));
  std::vector<std::uint32_t> played = ProgramsPlayed(*EnterTitlePgc(disc, 0), random);
  EXPECT_EQ(std::set<std::uint32_t>(played.begin(), played.end()), (std::set<std::uint32_t>{0, 1, 2, 3, 4}));
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    CNavRandom generator(seed);
    disc.services.random = &generator;
    played = ProgramsPlayed(*EnterTitlePgc(disc, 1), shuffle);
    std::sort(played.begin(), played.end());
    ASSERT_EQ(played, (std::vector<std::uint32_t>{0, 1, 2, 3, 4})) << "seed " << seed;
  }
}

// Navigation that never reaches a command or a cell ends with a loop note after a bounded number of
// moves (no deeper stack for each move); a loop through a cell repeats a stored state.
TEST(PlaybackFlow, LoopsEndWithLoopFound) {
  struct Case {
    const char* name;
    int pgcs;
    std::uint16_t links[2];  // NextPGC of each PGC
    bool cellLoop;           // one PGC whose cell command is LinkTopPGC
  } cases[] = {
      {"self-linked empty PGC", 1, {1, 0}, false},
      {"two-PGC cycle", 2, {2, 1}, false},
      {"LinkTopPGC changing no register", 1, {0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disc disc;
    for (int i = 0; i < c.pgcs; ++i) {
      CPgc& pgc = disc.AddTitlePgc(c.cellLoop ? 1 : 0);
      pgc.SetLink(2, c.links[i]);
      if (c.cellLoop) {
        pgc.GetCellCommands().Add(cmdtest::Link(INSTR_LINK_TOP_PGC));
        pgc.GetBlock(0)->SetCommandNumber(1);
      }
    }
    disc.AddTitle(0);
    disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
    CNavPlayer player;
    player.SetRandom(&disc.random);
    player.Start(disc.Dvd(), disc.settings);
    for (int i = 0; i < 20 && !player.IsLoopFound(); ++i) player.Run();
    EXPECT_TRUE(player.IsLoopFound());
  }
}

}  // namespace
