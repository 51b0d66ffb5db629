// The debugger's choice after each player step: the actions of the "BreakPoints" pane by location
// kind, new PGCs and domains, breakpoint hits, the stored choices with their ranges, and "&Clear All"
// on a locked disc.
#include "DvdGui/debugger/BreakPointsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include "DVD/check/BreakpointCollector.h"
#include "DVD/node/ProblemList.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/debugger/DebuggerTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

using dbgtest::DebugDisc;

// Call this before creating the pane that should see the values: each test stores first and then
// constructs.
void Store(int command, int cell, int domain, int pgc) {
  platform::WriteProfileInt("Settings", "DBG_BP_CMD", command);
  platform::WriteProfileInt("Settings", "DBG_BP_CELL", cell);
  platform::WriteProfileInt("Settings", "DBG_BP_DM", domain);
  platform::WriteProfileInt("Settings", "DBG_BP_PGC", pgc);
}

}  // namespace

// A missing state, a state without a location, a breakpoint hit, a still time and a PGC itself
// break whatever is stored. Otherwise a playing cell takes the cell choice and a command the
// command choice, unless a break on a new PGC or domain comes first. In the table that happens on
// the way from First Play to a title, but not from First Play to a VMG menu or from one title to
// another.
TEST(BreakPointsDlgTest, StepActionsFollowTheLocationAndTheBreakChoices) {
  testsupport::SettingsSandbox settings;
  DebugDisc d;
  CPgc& fp = *d.firstPlay;
  CPgc& title = *d.title;
  struct Case {
    const char* name;
    // The stored break choices for a new PGC and a new domain, not facts about the step.
    bool pgc, domain;
    CDvdNode* node;  // null: no state
    std::uint8_t kind;
    bool hit;
    CDvdNode* before;  // null: no previous state
    // The value 99 marks a previous state that exists but has no location, as opposed to no
    // previous state.
    std::uint8_t beforeKind;
    int expected;
  };
  // Two different actions, neither of them STEP_BREAK, so the result tells which choice was used.
  constexpr int kCommand = STEP_PAUSE_500MS, kCell = STEP_FASTFORWARD;
  const Case cases[] = {
      {"no state", false, false, nullptr, 0, false, nullptr, 0, STEP_BREAK},
      {"pre command", false, false, &title.GetPreCommands(), LOC_PRE, false, nullptr, 0, kCommand},
      {"breakpoint hit", false, false, &title.GetPreCommands(), LOC_PRE, true, nullptr, 0, STEP_BREAK},
      {"cell plays", false, false, title.GetBlock(0), LOC_CELL, false, nullptr, 0, kCell},
      {"still time", false, false, title.GetBlock(0), 2, false, nullptr, 0, STEP_BREAK},
      {"cell command", false, false, title.GetBlock(0), LOC_CELL_COMMAND, false, nullptr, 0, kCommand},
      {"a PGC itself", false, false, &title, LOC_ENTER, false, nullptr, 0, STEP_BREAK},
      {"new PGC without a previous state", true, true, &title.GetPreCommands(), LOC_PRE, false, nullptr, 0, kCommand},
      {"First Play to a title, PGC", true, false, &title.GetPreCommands(), LOC_PRE, false, &fp.GetPreCommands(),
       LOC_PRE, STEP_BREAK},
      {"First Play to a title, VM Domain", false, true, title.GetBlock(0), LOC_CELL, false, &fp.GetPostCommands(),
       LOC_POST, STEP_BREAK},
      {"First Play to a title, neither", false, false, title.GetBlock(0), LOC_CELL, false, &fp.GetPostCommands(),
       LOC_POST, kCell},
      {"same PGC, other group", true, true, &title.GetPostCommands(), LOC_POST, false, title.GetBlock(0), LOC_CELL,
       kCommand},
      {"First Play to a VMG menu, VM Domain", false, true, &d.menu->GetPreCommands(), LOC_PRE, false,
       &fp.GetPostCommands(), LOC_POST, kCommand},
      {"title to title, VM Domain", false, true, &d.other->GetPreCommands(), LOC_PRE, false,
       &title.GetPostCommands(), LOC_POST, kCommand},
      {"previous state without location", true, true, &title.GetPreCommands(), LOC_PRE, false, nullptr, 99, kCommand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Store takes the domain before the PGC, the reverse of their order in Case.
    Store(kCommand, kCell, c.domain, c.pgc);
    // A new pane for each case, since the choices have just been stored anew.
    CBreakPointsDlg pane;
    std::unique_ptr<CNavPlayerState> s = c.node ? d.At(c.node, c.kind, c.hit) : nullptr;
    std::unique_ptr<CNavPlayerState> p;
    if (c.before) p = d.At(c.before, c.beforeKind);
    // Replaces the null left by the line above with a state whose node is null.
    if (c.beforeKind == 99) p = d.At(nullptr, 0);
    EXPECT_EQ(pane.GetStepAction(s.get(), p.get()), c.expected);
  }
  auto noLocation = d.At(nullptr, 0);
  CBreakPointsDlg pane;
  EXPECT_EQ(pane.GetStepAction(noLocation.get(), nullptr), STEP_BREAK);
}

TEST(BreakPointsDlgTest, StoredChoicesOutsideTheirRangesReadAsDefaults) {
  testsupport::SettingsSandbox settings;
  // The 6, 4 and 7 are out of range and the 0 is valid: the pane falls back to "don't show", "play
  // for 10 sec" and a ticked domain box, and keeps the PGC choice off.
  Store(6, 4, 7, 0);
  CBreakPointsDlg pane;
  EXPECT_EQ(pane.GetCommandAction(), STEP_DONT_SHOW);
  EXPECT_EQ(pane.GetCellAction(), STEP_PLAY_10S);
  EXPECT_TRUE(pane.GetBreakOnNewDomain());
  EXPECT_FALSE(pane.GetBreakOnNewPgc());
  // Reading corrects the value in the pane alone; the profile still holds 6.
  EXPECT_EQ(platform::GetProfileInt("Settings", "DBG_BP_CMD", -1), 6) << "not written back";
  EXPECT_EQ(pane.GetCommandList()->currentText(), "don't show");
  EXPECT_EQ(pane.GetCellList()->currentText(), "play for 10 sec");
  EXPECT_EQ(pane.GetCellList()->itemText(0), "fastforward for 5 sec");
  EXPECT_TRUE(pane.GetDomainBox()->isChecked());

  // A change is written at once and read by the next pane.
  pane.GetCellList()->setCurrentIndex(pane.GetCellList()->findText("fastforward"));
  // In Qt, setCurrentIndex does not emit activated, which reports a user's choice, so the test
  // emits it itself. The findText above matches whole texts by default and so does not stop at
  // "fastforward for 5 sec".
  emit pane.GetCellList()->activated(pane.GetCellList()->currentIndex());
  // The box starts unticked because 0 was stored, so one click turns it on and stores 1.
  pane.GetPgcBox()->click();
  CBreakPointsDlg next;
  EXPECT_EQ(next.GetCellAction(), STEP_FASTFORWARD);
  EXPECT_TRUE(next.GetBreakOnNewPgc());
  EXPECT_EQ(platform::GetProfileInt("Settings", "DBG_BP_PGC", -1), 1);
}

TEST(BreakPointsDlgTest, ClearAllClearsEveryBreakpointOfALockedDisc) {
  testsupport::SettingsSandbox settings;
  DebugDisc d;
  CBreakPointsDlg pane;
  pane.GetClearAllButton()->click();  // empty list: nothing happens
  d.title->SetFlags(d.title->GetFlags() | NODE_FLAG_BREAKPOINT);
  // Command index 0 appears in the list as "pre cmd 1".
  d.firstPlay->GetPreCommands().SetBreakpoint(0, 1);
  // Locked after both marks are set, so that clearing them is what happens on the locked disc.
  d.disc.Dvd().SetEditable(false);
  pane.FillList(&d.disc.Dvd());
  ASSERT_EQ(pane.GetBreakpointList()->count(), 2);
  // The title was marked first but is listed second, so the order does not come from the order of
  // marking.
  EXPECT_EQ(pane.GetBreakpointList()->item(0)->text().toStdString(), "VMG/First Play/pre cmd 1") << "sorted by text";
  EXPECT_EQ(pane.GetBreakpointList()->item(1)->text().toStdString(), d.title->GetPath());

  pane.GetClearAllButton()->click();
  // Collects the breakpoints from the disc itself, because an empty list in the pane would not
  // prove that the marks are gone.
  CBreakpointCollector collector;
  CProblemList left;
  d.disc.Dvd().Accept(collector, &left);
  EXPECT_EQ(left.GetCount(), 0u);
  pane.FillList(&d.disc.Dvd());
  EXPECT_EQ(pane.GetBreakpointList()->count(), 0);
}
