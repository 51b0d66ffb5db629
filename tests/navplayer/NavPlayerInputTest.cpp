// Buttons and timers on the menus and titles of a test disc: the button group the display mode
// chooses, the selection end that activates a button, and the navigation timer at the end of a cell.
#include <gtest/gtest.h>

#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "Shared/MessageSink.h"
#include "navplayer/NavPlayer.h"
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

}  // namespace
