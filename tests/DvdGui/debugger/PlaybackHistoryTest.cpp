// The playback history of a synthetic 20-state run: row texts with domain and PGC shown on change,
// note rows, colours around the current state, the targets of the toolbar, clicks and the Up key
// after older states were dropped.
#include "DvdGui/debugger/PlaybackHistoryCtrl.h"

#include <QAction>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

#include "DvdGui/debugger/PlaybackHistoryDlg.h"
#include "navplayer/NavPlayer.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/debugger/DebuggerTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

class Receiver : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    indexes.push_back(reinterpret_cast<CHistoryNotify*>(header)->index);
    return 0;
  }
  std::vector<std::int32_t> indexes;
};

// 20 states after the first: three in First Play, three in the VMG menu, three in the title set
// menu, four in title 1, four in title 2, two ended; every third state has two notes. At most 16 are
// kept, so the first five are dropped.
struct SyntheticRun {
  SyntheticRun() {
    player.SetMaxStates(16);
    player.Start(d.disc.Dvd(), d.disc.settings);
    CDvdNode* places[] = {&d.firstPlay->GetPreCommands(), &d.menu->GetPreCommands(), &d.vtsMenu->GetPreCommands(),
                          d.title->GetBlock(0), d.other->GetBlock(0), nullptr};
    const int counts[] = {3, 3, 3, 4, 4, 3};
    int i = 0;
    for (int p = 0; p < 6; ++p)
      for (int k = 0; k < counts[p] && i < 20; ++k, ++i) {
        auto state = d.At(places[p], places[p] && places[p]->GetType() == NODE_PGC_BLOCK ? LOC_CELL : LOC_PRE);
        state->registers.gprm[0] = static_cast<std::uint16_t>(i + 1);
        if (i % 3 == 0) state->notes = {"first of " + std::to_string(i), "second of " + std::to_string(i)};
        player.PushState(std::move(state));
      }
  }
  dbgtest::DebugDisc d;
  CNavPlayer player;
};

std::vector<std::string> Column(CPlaybackHistoryCtrl& list, int column) {
  std::vector<std::string> texts;
  for (CTreeListItem* row = list.GetFirstItem(); row; row = row->GetNextSibling()) texts.push_back(row->GetText(column));
  return texts;
}

}  // namespace

TEST(PlaybackHistoryTest, RowsNameDomainAndPgcOnChangeWithNotesAbove) {
  testsupport::SettingsSandbox settings;
  platform::WriteProfileInt("Settings", "DBG_HS_CMD", 0);
  SyntheticRun run;
  ASSERT_EQ(run.player.GetStateCount(), 16);
  ASSERT_EQ(run.player.GetDroppedStates(), 5);
  CPlaybackHistoryDlg pane;
  CPlaybackHistoryCtrl& list = *pane.GetList();
  Receiver owner;
  list.Attach(&run.player, &owner);
  list.Rebuild();
  EXPECT_FALSE(list.GetShowNotes()) << "DBG_HS_CMD 0";
  // Stored states 5..20: VMG menu 4-5 (dropped up to state 4), VTS menu 6-8, title 1 9-12, title 2
  // 13-16, ended 17-19 (state i is pushed as number i + 1).
  const std::vector<std::string> domains = {"VMG", "", "VTSM 1", "", "", "VTS 1", "", "", "", "", "", "", "",
                                            "", "", ""};
  EXPECT_EQ(Column(list, 0), domains);
  const std::vector<std::string> pgcs = {"en/PGC 1", "", "en/PGC 1", "", "", "TT 1/PGC 1", "", "", "", "TT 2/PGC 2",
                                         "", "", "", "", "", ""};
  EXPECT_EQ(Column(list, 1), pgcs);
  EXPECT_EQ(Column(list, 3)[5], "block 1");
  EXPECT_EQ(Column(list, 3)[15], "undefined");
  EXPECT_EQ(list.GetFirstItem()->m_data, 5u) << "absolute numbers count the dropped states";

  pane.OnCommand(CPlaybackHistoryDlg::kShowNotes);
  EXPECT_TRUE(list.GetShowNotes());
  EXPECT_EQ(platform::GetProfileInt("Settings", "DBG_HS_CMD", -1), 1);
  const std::vector<std::string> states = Column(list, 3);
  // State number 7 (pushed as i = 6) has two notes above its row.
  CTreeListItem* row = list.GetFirstItem();
  while (row && row->m_data != 7) row = row->GetNextSibling();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::string(row->GetText(3)), "    first of 6");
  EXPECT_EQ(std::string(row->GetNextSibling()->GetText(3)), "    second of 6");
  EXPECT_EQ(row->GetNextSibling()->GetNextSibling()->m_data, 7u);
  EXPECT_EQ(std::string(row->GetText(0)), "") << "note rows leave the narrow columns empty";
}

TEST(PlaybackHistoryTest, CurrentRowColoursClicksAndKeysReachTheRightState) {
  testsupport::SettingsSandbox settings;
  SyntheticRun run;
  run.player.SetCurrentIndex(2);  // state number 7, which has notes
  CPlaybackHistoryDlg pane;
  CPlaybackHistoryCtrl& list = *pane.GetList();
  Receiver owner;
  list.Attach(&run.player, &owner);
  list.Rebuild();
  list.SelectState(2);
  for (CTreeListItem* row = list.GetFirstItem(); row; row = row->GetNextSibling()) {
    const std::uint64_t n = row->m_data;
    const bool stateRow = !row->GetNextSibling() || row->GetNextSibling()->m_data != n;
    SCOPED_TRACE(std::to_string(n) + (stateRow ? " state" : " note"));
    if (n == 7) {
      EXPECT_EQ(row->GetBkColor(3), stateRow ? CPlaybackHistoryCtrl::kCurrentBack : CPlaybackHistoryCtrl::kCurrentNoteBack);
      EXPECT_EQ(row->GetTextColor(3), CPlaybackHistoryCtrl::kCurrentText);
    } else if (n > 7 || !stateRow) {
      EXPECT_EQ(row->GetTextColor(3), CPlaybackHistoryCtrl::kGreyText);
    } else {
      EXPECT_EQ(row->GetTextColor(3), kNoColor);
    }
  }
  ASSERT_NE(list.GetSelectedItem(), nullptr);
  EXPECT_EQ(list.GetSelectedItem()->m_data, 7u) << "the state row, below its notes";
  EXPECT_TRUE(owner.indexes.empty()) << "selecting for the frame is not reported back";

  // A click on a note row goes to its state; the list asks, it does not select.
  CTreeListItem* note = list.GetFirstItem();
  while (note->m_data != 10) note = note->GetNextSibling();
  list.SelectItem(note, 3, false, false);
  EXPECT_EQ(owner.indexes, std::vector<std::int32_t>{5});
  EXPECT_EQ(list.GetSelectedItem()->m_data, 7u);

  // Up from the current state skips its notes to the previous state's row.
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  EXPECT_TRUE(list.ProcessKey(&up));
  EXPECT_EQ(owner.indexes.back(), 1);
}

TEST(PlaybackHistoryTest, ToolbarTargetsFollowTheCurrentIndex) {
  testsupport::SettingsSandbox settings;
  SyntheticRun run;
  CPlaybackHistoryDlg pane;
  Receiver owner;
  pane.GetList()->Attach(&run.player, &owner);
  struct Case {
    std::int32_t current;
    std::int32_t first, previous, next, last;
  };
  const Case cases[] = {{0, -1, -1, 1, 15}, {15, 0, 14, -1, -1}, {6, 0, 5, 7, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    run.player.SetCurrentIndex(c.current);
    pane.UpdateToolbar();
    EXPECT_EQ(pane.GetTarget(CPlaybackHistoryDlg::kFirstStep), c.first);
    EXPECT_EQ(pane.GetTarget(CPlaybackHistoryDlg::kPreviousStep), c.previous);
    EXPECT_EQ(pane.GetTarget(CPlaybackHistoryDlg::kNextStep), c.next);
    EXPECT_EQ(pane.GetTarget(CPlaybackHistoryDlg::kLastStep), c.last);
    EXPECT_EQ(pane.GetAction(CPlaybackHistoryDlg::kFirstStep)->isEnabled(), c.first >= 0);
    EXPECT_EQ(pane.GetAction(CPlaybackHistoryDlg::kLastStep)->isEnabled(), c.last >= 0);
  }
  owner.indexes.clear();
  pane.OnCommand(CPlaybackHistoryDlg::kLastStep);
  pane.OnCommand(CPlaybackHistoryDlg::kPreviousStep);
  EXPECT_EQ(owner.indexes, (std::vector<std::int32_t>{15, 5}));
  EXPECT_EQ(pane.GetTarget(CPlaybackHistoryDlg::kNextBranch), -1) << "no state of this run branched";
}
