// Buttons and timers on the menus and titles of a test disc: the button group the display mode
// chooses, the selection end that activates a button, and the navigation timer at the end of a cell.
#include <gtest/gtest.h>

#include "DVD/commands/CommandGroup.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "Shared/MessageSink.h"
#include "navplayer/NavPlayer.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/navplayer/NavPlayerTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

class DiscInput : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus not built";
    ASSERT_TRUE(CVobData::CreateStockMaterial());
    CMessageSink sink;
    ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    player.SetRandom(&random);
  }
  // The player run from First Play until the state stands at a cell of the VMG menu (waiting when
  // asked to be).
  const CNavPlayerState& AtMenu(bool waiting) {
    player.Start(dvd, CPlayerSettings());
    for (int i = 0; i < 100; ++i) {
      const CNavPlayerState& state = *player.GetCurrentState();
      if (state.GetCurrentBlock() && state.location.m_fieldId == LOC_CELL && state.waitingForInput == waiting) break;
      player.Run();
    }
    return *player.GetCurrentState();
  }

  CDvd dvd;
  CNavRandom random{1};
  CNavPlayer player;
};

// The menu's buttons have a normal group only: register 14 chooses the group, a wide display falls
// back to the first group with a note.
TEST_F(DiscInput, DisplayModeChoosesTheButtonGroup) {
  const CNavPlayerState& waiting = AtMenu(true);
  ASSERT_TRUE(waiting.waitingForInput);
  struct Case {
    std::uint16_t sprm14;
    bool noted;
  } cases[] = {{0, false}, {0x400, false}, {0xC00, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprm14);
    CNavPlayerState state(waiting);
    state.registers.sprm[SPRM_VIDEO_CONFIG] = c.sprm14;
    EXPECT_TRUE(state.OnButtonInput(0, 0, true));
    EXPECT_EQ(navtest::HasNote(state, "Can't find buttons group for current display mode (Wide)"), c.noted);
    EXPECT_EQ(state.notes[c.noted ? 1 : 0], "Button 1 activated");
  }
}

// A button whose command tests a condition (taken: "if (g0 == <its value>) LinkTopPGC") is a user
// selection and a branch at once: it starts a run, so the menu played again from its top, through the
// same pre-commands, waits again without a loop back to the first time round; and the history's
// searches find it as either.
TEST_F(DiscInput, AButtonThatTestsAConditionStartsARun) {
  const CNavPlayerState& waiting = AtMenu(true);
  ASSERT_TRUE(waiting.waitingForInput);
  const CPgc* menu = waiting.GetCurrentPgc();
  CButtonSet& set = *waiting.GetCurrentCell()->GetButtonSets()[0];
  set.GetButton(0)->GetGroup(0).command = CCommandBytes::MakeConditional(NAV_KIND_LINK, 0, COMPARE_EQUAL,
                                                                         waiting.registers.gprm[0], INSTR_LINK_TOP_PGC);
  ASSERT_TRUE(player.ButtonInput(0, 0, true));
  const std::int32_t pressed = player.GetCurrentIndex();
  EXPECT_TRUE(player.GetCurrentState()->HasStepMark(STEP_USER_SELECTION));
  EXPECT_TRUE(player.GetCurrentState()->HasStepMark(STEP_BRANCH));
  for (int i = 0; i < 100 && !player.GetCurrentState()->waitingForInput && !player.IsLoopFound(); ++i) player.Run();
  EXPECT_FALSE(player.IsLoopFound()) << player.NoteStopReason();
  EXPECT_TRUE(player.GetCurrentState()->waitingForInput);
  EXPECT_EQ(player.GetCurrentState()->GetCurrentPgc(), menu);
  ASSERT_GT(player.GetCurrentIndex(), pressed + 1);
  EXPECT_EQ(player.FindPreviousUserSelection(), pressed - 1);
  player.SetCurrentIndex(pressed - 2);
  EXPECT_EQ(player.FindNextBranch(), pressed - 1);
}

// A selection end with a forced activation fires at an endless still at once.
TEST_F(DiscInput, SelectionEndActivatesItsButton) {
  const CNavPlayerState& playing = AtMenu(false);
  CVobCell* cell = playing.GetCurrentCell();
  ASSERT_TRUE(cell && cell->GetButtonSets().GetCount() > 0);
  CButtonSet& set = *cell->GetButtonSets()[0];
  set.SetSelectEnd(4 * 90000);
  set.SetForcedAction(1);
  player.Run();
  const CNavPlayerState& state = *player.GetCurrentState();
  EXPECT_TRUE(navtest::HasNote(state, "Selection end time, force button 2")) << navtest::Joined(state.notes);
  EXPECT_TRUE(navtest::HasNote(state, "Button 2 activated"));
  EXPECT_FALSE(state.waitingForInput);
  EXPECT_EQ(state.GetCurrentPgc()->GetDomain(), DOMAIN_TT);
}

// A navigation timer shorter than the cell fires at the cell's end: counters drop by the timer's
// seconds, registers 9 and 10 clear, and the PGC register 10 named is entered.
TEST_F(DiscInput, NavigationTimerFiresAtTheEndOfTheCell) {
  const CNavPlayerState& waiting = AtMenu(true);
  CNavPlayerState state(waiting);
  ASSERT_TRUE(state.OnButtonInput(0, 0, true));  // title 1 of title set 1
  for (int i = 0; i < 50 && !(state.GetCurrentBlock() && state.location.m_fieldId == LOC_CELL); ++i) {
    state.Step();
    state.RunToStepPoint();
  }
  ASSERT_EQ(state.GetCurrentPgc()->GetDomain(), DOMAIN_TT);
  state.registers.sprm[SPRM_NAV_TIMER] = 1;
  state.registers.sprm[SPRM_NAV_TIMER_PGC] = 2;
  state.registers.gprm[14] = 10;
  state.registers.counterMode[14] = 1;
  state.notes.clear();
  state.Step();
  state.RunToStepPoint();
  EXPECT_EQ(state.notes.front(), "0 -> navigation_timer");
  EXPECT_TRUE(navtest::HasNote(state, "Navigation timer is triggered after 1 seconds"));
  EXPECT_EQ(state.registers.gprm[14], 9);
  EXPECT_EQ(state.registers.sprm[SPRM_NAV_TIMER_PGC], 0);
  EXPECT_TRUE(navtest::HasNote(state, "Start PGC 2 in VTS 1/PGCs"));
}

// Each remote key pressed where playback waits for input: the VMG title menu (no title set played
// yet, no resume point), the title set's root menu reached by the VMG menu's button 4, and an endless
// still on the third cell (program 2) of title 1; then the root menu again with post-commands that
// jump to the VMG title menu. A key that moves playback leaves the wait behind:
// the new state runs on at once, from a place the history can name. A key that would end playback
// leaves no trace, and the wait goes on.
TEST_F(DiscInput, RemoteKeysFromAWaitingStateMoveOn) {
  CPgc& title = *dvd.GetVts(0)->GetPgcs().GetPgc(0);
  enum Place { kVmgMenu, kRootMenu, kRootMenuWithPost, kTitleStill };
  CCommandGroup& rootPost = dvd.GetVts(0)->GetLanguageUnits().GetUnit(0)->FindMenu(MENU_ROOT)->GetPostCommands();
  const CCommandBytes back[] = {cmdtest::Jump(INSTR_JUMP_VMG_TITLE_MENU)};
  bool withPost = false;
  enum Key { kTitle, kMenu, kPrev, kNext };
  struct Case {
    const char* name;
    Place place;
    Key key;
    const char* note;  // a note of the new state; null: the key leaves no trace
  } cases[] = {
      {"title menu: Title resumes, with nothing saved", kVmgMenu, kTitle, nullptr},
      {"title menu: Menu before any title set", kVmgMenu, kMenu, nullptr},
      {"title menu: Prev without PrevPGC link", kVmgMenu, kPrev, nullptr},
      // Next at the last program runs the menu's post-commands, as the end of the PGC would; the
      // run that follows them ends playback before any cell, so the key is refused.
      {"title menu: Next, the menu's end stops playback", kVmgMenu, kNext, nullptr},
      {"root menu: Title", kRootMenu, kTitle, "Start PGC 1 in VMG/Menu en"},
      {"root menu: Menu resumes, with nothing saved", kRootMenu, kMenu, nullptr},
      {"root menu: Prev", kRootMenu, kPrev, nullptr},
      {"root menu: Next", kRootMenu, kNext, nullptr},
      // Set from here on: the title still's rows do not reach the root menu's end.
      {"root menu with post-commands: Next runs them", kRootMenuWithPost, kNext, "Post-commands"},
      {"title still: Title", kTitleStill, kTitle, "Start PGC 1 in VMG/Menu en"},
      {"title still: Menu", kTitleStill, kMenu, "Start PGC 1 in VTS 1/Menu en"},
      {"title still: Prev", kTitleStill, kPrev, "Start block 1 (program 1) playback"},
      {"title still: Next", kTitleStill, kNext, "Start block 4 (program 3) playback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    title.GetBlock(2)->SetStillTime(c.place == kTitleStill ? 255 : 0);
    if (c.place == kRootMenuWithPost && !withPost) {
      rootPost.InsertRun(0, back, 1);
      withPost = true;
    }
    AtMenu(true);
    if (c.place != kVmgMenu) {
      ASSERT_TRUE(player.ButtonInput(0, c.place == kTitleStill ? 0 : 3, true));
      for (int i = 0; i < 100 && !player.GetCurrentState()->waitingForInput; ++i) player.Run();
    }
    const CNavPlayerState& waiting = *player.GetCurrentState();
    ASSERT_TRUE(waiting.waitingForInput);
    ASSERT_EQ(waiting.GetCurrentPgc()->GetDomain(), c.place == kVmgMenu    ? DOMAIN_VMGM
                                                    : c.place == kTitleStill ? DOMAIN_TT
                                                                             : DOMAIN_VTSM);
    const std::int32_t count = player.GetStateCount();
    const bool moved = c.key == kTitle  ? player.RemoteTitleMenu()
                       : c.key == kMenu ? player.RemoteRootMenu()
                       : c.key == kPrev ? player.RemotePrev()
                                        : player.RemoteNext();
    const CNavPlayerState& state = *player.GetCurrentState();
    if (!c.note) {
      EXPECT_FALSE(moved);
      EXPECT_EQ(player.GetStateCount(), count);
      EXPECT_TRUE(state.waitingForInput);
      continue;
    }
    ASSERT_TRUE(moved);
    EXPECT_TRUE(navtest::HasNote(state, c.note)) << navtest::Joined(state.notes);
    EXPECT_FALSE(state.waitingForInput) << navtest::Joined(state.notes);
    EXPECT_TRUE(state.IsStepPoint());
    std::string text, label;
    state.GetLocationText(text, label);
    EXPECT_NE(text, "undefined (err)");
    player.Run();
    EXPECT_EQ(player.GetStateCount(), count + 2) << "the run goes on from the key's state";
  }
}

}  // namespace
