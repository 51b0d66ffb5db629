// The player's history: trimming to maxStates, the loop that adds nothing, going back and running
// again, inputs on waiting states, keys that would end playback, and the branch searches.
#include <gtest/gtest.h>

#include "Shared/MessageSink.h"
#include "navplayer/NavPlayer.h"
#include "tests/navplayer/NavPlayerTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

using navtest::Disc;

// First Play with n commands that each set a different register value, so no state repeats.
void CountingFirstPlay(Disc& disc, int n) {
  for (int i = 0; i < n; ++i)
    disc.FirstPlay().GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, static_cast<std::uint16_t>(i + 1), true));
}

TEST(NavPlayer, HistoryKeepsTheLastMaxStates) {
  Disc disc;
  CountingFirstPlay(disc, 8);
  CNavPlayer player;
  player.SetMaxStates(3);
  player.Start(disc.Dvd(), disc.settings);
  player.Run();
  player.Run();
  ASSERT_EQ(player.GetStateCount(), 3);
  const CNavPlayerState* b = player.GetState(1);
  const CNavPlayerState* c = player.GetState(2);
  player.Run();
  EXPECT_EQ(player.GetStateCount(), 3);
  EXPECT_EQ(player.GetState(0), b);
  EXPECT_EQ(player.GetState(1), c);
  EXPECT_EQ(player.GetDroppedStates(), 1);
  EXPECT_EQ(player.GetCurrentIndex(), 2);
  EXPECT_EQ(player.GetCurrentState()->stepNumber, 4);
}

TEST(NavPlayer, GoingBackAndRunningAgainDropsTheLaterStates) {
  Disc disc;
  CountingFirstPlay(disc, 8);
  CNavPlayer player;
  player.Start(disc.Dvd(), disc.settings);
  for (int i = 0; i < 4; ++i) player.Run();
  ASSERT_EQ(player.GetStateCount(), 5);
  player.SetCurrentIndex(1);
  // An index outside the history is ignored.
  player.SetCurrentIndex(9);
  player.SetCurrentIndex(-1);
  EXPECT_EQ(player.GetCurrentIndex(), 1);
  player.Run();
  EXPECT_EQ(player.GetStateCount(), 3);
  EXPECT_EQ(player.GetCurrentIndex(), 2);
  EXPECT_FALSE(player.IsLoopFound());
}

TEST(NavPlayer, ARepeatedStateIsDroppedAndReportedAsALoop) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(1);
  pgc.GetCellCommands().Add(cmdtest::Link(INSTR_LINK_TOP_PGC));
  pgc.GetBlock(0)->SetCommandNumber(1);
  disc.AddTitle(0);
  disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  CNavPlayer player;
  player.Start(disc.Dvd(), disc.settings);
  int runs = 0;
  while (!player.IsLoopFound() && runs++ < 10) player.Run();
  ASSERT_TRUE(player.IsLoopFound());
  const std::int32_t index = player.GetCurrentIndex();
  const std::int32_t count = player.GetStateCount();
  player.Run();
  EXPECT_TRUE(player.IsLoopFound());
  EXPECT_EQ(player.GetCurrentIndex(), index);
  EXPECT_EQ(player.GetStateCount(), count);
  // The reason names the place the loop returns to (the cell, before its cell command), once.
  ASSERT_EQ(index, 2);
  const std::string reason =
      "Loop found: the next step returns to " + player.GetState(1)->location.GetText() + " (2 steps back)";
  EXPECT_EQ(player.NoteStopReason(), reason);
  EXPECT_EQ(player.NoteStopReason(), reason);
  EXPECT_EQ(std::count(player.GetCurrentState()->notes.begin(), player.GetCurrentState()->notes.end(), reason), 1);
}

TEST(NavPlayer, WaitingStatesAndKeysThatLeadNowhere) {
  Disc disc;
  CPgc& pgc = disc.AddTitlePgc(1);
  pgc.GetBlock(0)->SetStillTime(kInfiniteStill);
  disc.AddTitle(0);
  disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  CNavPlayer player;
  player.Start(disc.Dvd(), disc.settings);
  player.Run();  // the cell starts
  player.Run();  // the cell ends and waits
  ASSERT_TRUE(player.GetCurrentState()->waitingForInput);
  const std::int32_t count = player.GetStateCount();
  player.Run();
  EXPECT_EQ(player.GetStateCount(), count);
  EXPECT_FALSE(player.IsLoopFound());
  EXPECT_EQ(player.NoteStopReason(), "Waiting for user input: a button or a remote key goes on");
  EXPECT_EQ(player.GetCurrentState()->notes.back(), "Waiting for user input: a button or a remote key goes on");
  // No VMG title menu: the key would end playback, so it leaves no state.
  EXPECT_FALSE(player.RemoteTitleMenu());
  EXPECT_FALSE(player.RemotePrev());
  EXPECT_EQ(player.GetStateCount(), count);
  // A position report inside the cell only moves the shown state's position.
  EXPECT_FALSE(player.PositionInput(0));
  EXPECT_EQ(player.GetCurrentState()->location.m_index, 0u);
  // A state that can go on has no reason; one that has ended has.
  player.SetCurrentIndex(0);
  EXPECT_EQ(player.NoteStopReason(), "");
  player.GetCurrentState()->location = CFieldRef();
  EXPECT_EQ(player.NoteStopReason(), "Playback ended: nothing more to run");
}

// Two PGCs of a title, each one cell with an endless still, linked both ways; the second's
// post-commands go round for ever. Next at the second's still is refused and the still stays, as
// nothing would play after it. Prev there comes back to the first PGC's cell as it started before: a
// state equal to an earlier one, kept all the same, because a key the user pressed is no loop. The
// key starts a run of its own: the still that follows, met before the key, is played again and waits,
// and Next goes on from there as it did the first time.
TEST(NavPlayer, KeysMoveOnEvenToAnEarlierStateButNotIntoEndlessCommands) {
  Disc disc;
  CPgc& first = disc.AddTitlePgc(1);
  CPgc& second = disc.AddTitlePgc(1);
  for (CPgc* pgc : {&first, &second}) pgc->GetBlock(0)->SetStillTime(kInfiniteStill);
  first.SetLink(PGC_FIELD_NEXT, 2);
  second.SetLink(PGC_FIELD_PREVIOUS, 1);
  second.GetPostCommands().Add(cmdtest::Special(INSTR_GOTO_LINE, 1));
  disc.AddTitle(0);
  disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  CNavPlayer player;
  player.Start(disc.Dvd(), disc.settings);
  auto runToWait = [&player] {
    for (int i = 0; i < 10 && !player.GetCurrentState()->waitingForInput; ++i) player.Run();
    return player.GetCurrentState()->waitingForInput ? player.GetCurrentState()->GetCurrentPgc() : nullptr;
  };
  ASSERT_EQ(runToWait(), &first);
  const CNavPlayerState& started = *player.GetState(player.GetCurrentIndex() - 1);
  ASSERT_TRUE(started.GetCurrentBlock() && !started.waitingForInput);
  ASSERT_TRUE(player.RemoteNext());
  ASSERT_EQ(runToWait(), &second);

  const std::int32_t count = player.GetStateCount();
  EXPECT_FALSE(player.RemoteNext());
  EXPECT_EQ(player.GetStateCount(), count);
  EXPECT_TRUE(player.GetCurrentState()->waitingForInput);

  EXPECT_TRUE(player.RemotePrev());
  EXPECT_FALSE(player.IsLoopFound());
  EXPECT_EQ(player.GetStateCount(), count + 1);
  EXPECT_TRUE(*player.GetCurrentState() == started);
  EXPECT_EQ(runToWait(), &first);
  EXPECT_FALSE(player.IsLoopFound());
  EXPECT_EQ(player.GetStateCount(), count + 2);
  ASSERT_TRUE(player.RemoteNext());
  EXPECT_EQ(runToWait(), &second);
  EXPECT_FALSE(player.IsLoopFound());
}

// Go and Step find a loop within the run a key started: Next leads from an endless still into a PGC
// whose cell command plays it again from its top, a loop of the run itself. Back at the still, Next
// again starts a new run that meets the same loop after as many steps.
TEST(NavPlayer, ARunAfterAKeyFindsItsOwnLoop) {
  Disc disc;
  CPgc& first = disc.AddTitlePgc(1);
  CPgc& second = disc.AddTitlePgc(1);
  first.GetBlock(0)->SetStillTime(kInfiniteStill);
  first.SetLink(PGC_FIELD_NEXT, 2);
  second.GetCellCommands().Add(cmdtest::Link(INSTR_LINK_TOP_PGC));
  second.GetBlock(0)->SetCommandNumber(1);
  disc.AddTitle(0);
  disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  CNavPlayer player;
  player.Start(disc.Dvd(), disc.settings);
  for (int i = 0; i < 10 && !player.GetCurrentState()->waitingForInput; ++i) player.Run();
  ASSERT_TRUE(player.GetCurrentState()->waitingForInput);
  const std::int32_t still = player.GetCurrentIndex();
  ASSERT_TRUE(player.RemoteNext());
  const std::int32_t key = player.GetCurrentIndex();
  for (int i = 0; i < 10 && !player.IsLoopFound(); ++i) player.Run();
  ASSERT_TRUE(player.IsLoopFound());
  EXPECT_EQ(player.GetCurrentState()->GetCurrentPgc(), &second);
  EXPECT_GT(player.GetCurrentIndex(), key);
  EXPECT_EQ(player.NoteStopReason().rfind("Loop found: the next step returns to VTS 1/PGC 2/", 0), 0u);

  // Back at the still and Next again: the key's new run meets the same loop as the first.
  const std::int32_t steps = player.GetCurrentIndex() - key;
  player.SetCurrentIndex(still);
  ASSERT_TRUE(player.RemoteNext());
  for (int i = 0; i < 10 && !player.IsLoopFound(); ++i) player.Run();
  EXPECT_TRUE(player.IsLoopFound());
  EXPECT_EQ(player.GetCurrentIndex() - key, steps);
}

TEST(NavPlayer, BranchAndSelectionSearches) {
  Disc disc;
  CountingFirstPlay(disc, 8);
  CNavPlayer player;
  player.Start(disc.Dvd(), disc.settings);
  for (int i = 0; i < 6; ++i) player.Run();
  const std::uint8_t marks[] = {0, 1, 0, 2, 3, 1, 0};
  for (int i = 0; i < player.GetStateCount(); ++i) player.GetState(i)->stepMark = marks[i];
  player.SetCurrentIndex(0);
  // A marked state directly after the shown one is not a target; a state of both marks (a button
  // whose command tests a condition) is a target of either search.
  EXPECT_EQ(player.FindNextBranch(), 3);
  EXPECT_EQ(player.FindNextUserSelection(), 2);
  player.SetCurrentIndex(6);
  EXPECT_EQ(player.FindPreviousBranch(), 4);
  EXPECT_EQ(player.FindPreviousUserSelection(), 3);
  player.SetCurrentIndex(0);
  EXPECT_EQ(player.FindPreviousBranch(), -1);
  player.SetCurrentIndex(5);
  EXPECT_EQ(player.FindNextBranch(), -1);
}

// Selecting a button without auto action makes no state; the shown state's button changes instead.
// Activating it moves on. On the VMG menu of a test disc.
TEST(NavPlayer, ButtonSelectionAndActivation) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus not built";
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
  CNavPlayer player;
  CNavRandom random(1);
  player.SetRandom(&random);
  player.Start(dvd, CPlayerSettings());
  for (int i = 0; i < 100 && !player.GetCurrentState()->waitingForInput; ++i) player.Run();
  ASSERT_TRUE(player.GetCurrentState()->waitingForInput);
  const std::int32_t count = player.GetStateCount();
  EXPECT_FALSE(player.ButtonInput(0, 1, false));
  EXPECT_EQ(player.GetStateCount(), count);
  EXPECT_TRUE(player.GetCurrentState()->waitingForInput);
  EXPECT_EQ(player.GetCurrentState()->registers.sprm[SPRM_HIGHLIGHTED_BUTTON], 2048);
  EXPECT_TRUE(player.ButtonInput(0, 1, true));
  const CNavPlayerState& pressed = *player.GetCurrentState();
  EXPECT_EQ(pressed.stepMark & STEP_USER_SELECTION, STEP_USER_SELECTION);
  EXPECT_EQ(pressed.notes.front(), "Button 2 activated");
  EXPECT_FALSE(pressed.waitingForInput);
  EXPECT_EQ(pressed.GetCurrentPgc()->GetDomain(), DOMAIN_TT);
}

}  // namespace
