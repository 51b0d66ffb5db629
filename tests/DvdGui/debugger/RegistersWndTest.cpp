// The register panes mark exactly what a step changed and show language codes and the highlighted
// button readably; the remote pane sends its nine codes and lays its keys out as a keypad.
#include "DvdGui/debugger/RegistersWnd.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

#include "DvdGui/debugger/RemoteButton.h"
#include "DvdGui/debugger/RemoteDlg.h"
#include "DvdGui/debugger/SystemRegistersWnd.h"
#include "controls/TreeListCtrl.h"
#include "navplayer/PlayerRegisters.h"

namespace {

// Checks the debugger's register panes and remote pane by feeding them known input and reading
// back marks, texts, geometry and notifications. The marking test passes whole register snapshots
// to Update, where each is compared with the one before, so the order of calls decides what counts
// as changed. For the remote pane a Receiver acts as owner: it records codes and pane ids and
// answers 7, which SendKey must hand back.
class Receiver : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override {
    codes.push_back(header->code);
    ids.push_back(id);
    return 7;
  }
  std::vector<std::int32_t> codes;
  std::vector<std::uintptr_t> ids;
};

std::vector<int> Marked(const CRegistersWnd& pane, int count) {
  std::vector<int> marked;
  for (int i = 0; i < count; ++i)
    if (pane.IsMarkedChanged(i)) marked.push_back(i);
  return marked;
}

}  // namespace

TEST(RegistersWndTest, TwoUpdatesMarkExactlyTheChangedValues) {
  CRegistersWnd general;
  CSystemRegistersWnd system;
  CPlayerRegisters registers;
  registers.gprm[2] = 7;
  registers.gprm[15] = 0xFFFF;
  registers.sprm[SPRM_HIGHLIGHTED_BUTTON] = 1024;
  general.Update(registers);
  system.Update(registers);
  EXPECT_EQ(Marked(general, 16), (std::vector<int>{2, 15})) << "the tables start with 0";
  EXPECT_EQ(general.GetValueText(15), " 65535 ") << "unsigned";
  EXPECT_EQ(Marked(system, 20), (std::vector<int>{8}));

  // General register 15 keeps 0xFFFF and system register 8 keeps 1024, so both lose their marks: a
  // mark compares with the previous update, not with the initial 0.
  registers.gprm[2] = 8;
  registers.gprm[3] = 1;
  registers.sprm[SPRM_AUDIO] = 1;
  general.Update(registers);
  system.Update(registers);
  EXPECT_EQ(Marked(general, 16), (std::vector<int>{2, 3}));
  EXPECT_EQ(Marked(system, 20), (std::vector<int>{1}));
  EXPECT_EQ(general.GetValueText(2), " 8 ");
  EXPECT_EQ(general.GetTallTable()->GetFirstItem()->GetTip(0), "");
  EXPECT_NE(system.GetTallTable()->GetFirstItem()->GetTip(0), "") << "system registers are named in tips";
}

TEST(RegistersWndTest, SystemValuesShowLanguageLettersAndTheButton) {
  struct Case {
    int index;
    std::uint16_t value;
    const char* text;
  };
  // The letters are the high and the low byte: 0x656E is 'e', then 'n'. Register 12 shows them for
  // 0x2020 but not for 840, which is 0x0348 and has an unprintable high byte. The button number
  // sits above the low ten bits: 3072 / 1024 is 3.
  const Case cases[] = {
      {16, 0x656E, " 25966 (\"en\")"},   {12, 0x2020, " 8224 (\"  \")"}, {12, 840, " 840 "},
      {8, 3072, " 3072 (button 3) "},    {8, 1024, " 1024 (button 1) "}, {1, 0x7F41, " 32577 "},
      {18, 0x4141, " 16705 (\"AA\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CPlayerRegisters registers;
    registers.sprm[c.index] = c.value;
    EXPECT_EQ(CSystemRegistersWnd::FormatValue(registers, c.index), c.text);
  }
}

TEST(RegistersWndTest, APaneWiderThanHighShowsTheWideTable) {
  CRegistersWnd pane;
  pane.resize(120, 120);
  // A child of a hidden pane is not visible either, so the pane must be shown before isVisible can
  // tell the tables apart.
  pane.show();
  EXPECT_TRUE(pane.GetTallTable()->isVisible()) << "a square pane is tall";
  EXPECT_FALSE(pane.GetWideTable()->isVisible());
  pane.resize(400, 80);
  EXPECT_TRUE(pane.GetWideTable()->isVisible());
  EXPECT_FALSE(pane.GetTallTable()->isVisible());
}

// A pane never asks for less than the wide table's label and value rows: slid out or docked low it
// shows the registers, not only its caption.
TEST(RegistersWndTest, APaneIsNeverSmallerThanTheWideTablesRows) {
  CRegistersWnd pane;
  const QSize smallest = pane.minimumSizeHint();
  CTreeListCtrl* wide = pane.GetWideTable();
  EXPECT_GE(smallest.height(), wide->GetTotalHeight() + 2 * wide->frameWidth());
  EXPECT_GE(smallest.height(), 2 * wide->GetItemHeight());
  pane.resize(600, smallest.height());
  pane.show();
  EXPECT_TRUE(wide->isVisible());
  EXPECT_GE(wide->viewport()->height(), 2 * wide->GetItemHeight());
}

TEST(RemoteDlgTest, KeysSendTheirCodesToTheOwner) {
  CRemoteDlg remote;
  EXPECT_EQ(remote.SendKey(REMOTE_TITLE), -1) << "nothing is sent before the frame sets the owner";
  Receiver owner;
  remote.SetOwner(&owner);
  // The loop relies on the codes from REMOTE_TITLE to REMOTE_SELECT being consecutive, with a key
  // for each.
  for (std::int32_t code = REMOTE_TITLE; code <= REMOTE_SELECT; ++code) remote.GetKey(code)->click();
  EXPECT_EQ(owner.codes, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(owner.ids.front(), CRemoteDlg::kPaneId);
  EXPECT_EQ(remote.SendKey(REMOTE_NEXT), 7) << "the owner's answer";
}

TEST(RemoteDlgTest, KeysFormAKeypadCentredInThePane) {
  CRemoteDlg remote;
  const int w = remote.GetKey(REMOTE_SELECT)->width();
  const int t = remote.GetKey(REMOTE_TITLE)->width();
  const int lw = remote.GetTitleLabel()->width();
  const int lh = remote.GetTitleLabel()->height();
  // The top row is as high as a full key or a small key with its label below, whichever is taller.
  const int h = std::max(w, t + lh);
  remote.show();
  for (const QSize size : {QSize(200, 200), QSize(300, 160), QSize(40, 40)}) {
    SCOPED_TRACE(size.width());
    remote.resize(size);
    const int left = (size.width() - 3 * w) / 2;
    // The keypad's height is h for the top row, w each for the middle and bottom rows, and the 10
    // pixels by which PREV and NEXT sit below DOWN. The division truncates toward zero, which
    // matters when a small pane makes the difference negative.
    const int top = (size.height() - 2 * w - h - 10) / 2;
    EXPECT_EQ(remote.GetKey(REMOTE_TITLE)->pos(), QPoint(left + (w - t) / 2, top));
    EXPECT_EQ(remote.GetTitleLabel()->pos(), QPoint(left + (w - lw) / 2, top + t));
    EXPECT_EQ(remote.GetKey(REMOTE_MENU)->pos(), QPoint(left + 2 * w + (w - t) / 2, top));
    // UP rests directly on the middle row, so any extra height in the top row stays above it.
    EXPECT_EQ(remote.GetKey(REMOTE_UP)->pos(), QPoint(left + w, top + h - w));
    EXPECT_EQ(remote.GetKey(REMOTE_LEFT)->pos(), QPoint(left, top + h));
    EXPECT_EQ(remote.GetKey(REMOTE_SELECT)->pos(), QPoint(left + w, top + h));
    EXPECT_EQ(remote.GetKey(REMOTE_RIGHT)->pos(), QPoint(left + 2 * w, top + h));
    EXPECT_EQ(remote.GetKey(REMOTE_DOWN)->pos(), QPoint(left + w, top + h + w));
    EXPECT_EQ(remote.GetKey(REMOTE_PREV)->pos(), QPoint(left, top + h + w + 10));
    EXPECT_EQ(remote.GetKey(REMOTE_NEXT)->pos(), QPoint(left + 2 * w, top + h + w + 10));
    EXPECT_EQ(remote.GetKey(REMOTE_SELECT)->size(), QSize(w, w)) << "keys keep their sizes";
  }
  // The loop ends on 40 by 40, so that size still applies here. With keys 14 wide, for example,
  // left would be (40 - 42) / 2 = -1.
  EXPECT_LT(remote.GetKey(REMOTE_LEFT)->x(), 0) << "a small pane places keys at negative offsets";
}
