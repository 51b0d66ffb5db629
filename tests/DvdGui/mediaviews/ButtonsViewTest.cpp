// The buttons list on the menus of pal_menus: rows against the buttons the menus were authored with
// and libdvdread reads, the display-mode tabs, and moving buttons with Ctrl+U and Ctrl+D, also
// through an export.
#include "DvdGui/mediaviews/ButtonsView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <cstring>

#include <gtest/gtest.h>

#include "DVD/vob/ButtonSet.h"
#include "controls/FolderTabBar.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// Keeps each notice as a triple of code, button and value, in order of arrival, so a test can read
// the latest one with back().
class CNoticeLog : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    // The cast holds only while NMHDR is the leading part of CButtonsViewNotify and the sender is
    // a buttons view; attach this log to nothing else.
    const auto* notice = reinterpret_cast<const CButtonsViewNotify*>(header);
    notices.push_back({header->code, notice->button, notice->value});
    return 0;
  }
  std::vector<std::array<int, 3>> notices;
};

// Every test starts with the view filled from one menu button set. The set pointer is borrowed
// from the disc that dvd owns. The view is declared after host and log, so it is destroyed before
// both.
class ButtonsViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    dvd = mediatest::ImportDisc("pal_menus");
    ASSERT_TRUE(dvd);
    // The set count is tested first because the second test indexes element 0.
    CVobCell* menu = mediatest::FindCell(dvd->GetVmg().GetMenuBlocks(), [](const CVobCell& c) {
      return c.GetButtonSets().GetCount() > 0 && c.GetButtonSets()[0]->GetButtonCount() > 0;
    });
    ASSERT_NE(menu, nullptr);
    set = menu->GetButtonSets()[0];
    ASSERT_TRUE(view.Create("Buttons", 4865, &host, &log));
    view.resize(500, 400);
    view.SetButtonSet(set, nullptr);
  }
  // Walks the siblings from the first item, so row 2 takes two steps. A row past the end gives an
  // empty text, which fails the comparison instead of dereferencing null.
  std::string Cell(int row, int column) {
    CTreeListItem* item = view.GetList()->GetFirstItem();
    for (int i = 0; i < row && item; ++i) item = item->GetNextSibling();
    return item ? item->GetText(column) : "";
  }

  testsupport::SettingsSandbox settings;
  QWidget host;
  CNoticeLog log;
  CButtonsView view;
  std::unique_ptr<CDvd> dvd;
  CButtonSet* set = nullptr;
};

// The list pads its numbers with a space on both sides: 2 is shown as " 2 ".
std::string Number(int n) { return " " + std::to_string(n) + " "; }


// At first open (no widths saved) every column has three times its smallest width, wider where its
// caption or its texts need more; the list scrolls sideways to what the view cannot show.
TEST_F(ButtonsViewTest, ColumnsOpenAtThreeTimesTheirMinimum) {
  // The widths and the scroll range are read only after the pending show and layout events have
  // run.
  view.show();
  QApplication::processEvents();
  // Column 2 therefore opens at 150 or more, the others at 45 or more.
  const int minimum[8] = {15, 15, 50, 15, 15, 15, 15, 15};
  CTreeListCtrl* list = view.GetList();
  for (int c = 1; c < 8; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(list->GetColumnWidth(c), std::max(3 * minimum[c], list->GetWidthForAllRows(c)));
  }
  // Scroll range plus viewport width is the width that can be reached; it has to cover all the
  // columns together.
  EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), list->GetTotalColumnWidth());
  EXPECT_GE(view.GetList()->GetColumnWidth(0), 3 * minimum[0]);
}

TEST_F(ButtonsViewTest, RowsAgreeWithTheAuthoredButtons) {
  std::vector<testsupport::ButtonRow> authored;
  // The table also holds rows for other menus; only those of the first menu PGC belong to the set
  // in the view.
  for (const auto& row : testsupport::ReadButtonTable("pal_menus"))
    if (row.domain == "vmgm" && row.pgc == 1) authored.push_back(row);
  ASSERT_EQ(authored.size(), set->GetButtonCount());
  ASSERT_EQ(view.GetList()->GetItemCount(), static_cast<int>(authored.size()));
  for (std::size_t i = 0; i < authored.size(); ++i) {
    SCOPED_TRACE(i);
    const int r = static_cast<int>(i);
    EXPECT_EQ(Cell(r, 0), Number(authored[i].button));
    EXPECT_EQ(Cell(r, 4), Number(authored[i].left));
    EXPECT_EQ(Cell(r, 5), Number(authored[i].right));
    EXPECT_EQ(Cell(r, 6), Number(authored[i].up));
    EXPECT_EQ(Cell(r, 7), Number(authored[i].down));
    EXPECT_FALSE(Cell(r, 2).empty());
  }
  // The same buttons as libdvdread reads them from the menu's first NAV pack.
  const pci_t pci = mediatest::FirstMenuPci(testsupport::DiscDir("pal_menus") / "VIDEO_TS.VOB");
  // The counts must agree before the loop, which uses the packet's count to index the list rows.
  ASSERT_EQ(pci.hli.hl_gi.btn_ns, authored.size());
  for (int i = 0; i < pci.hli.hl_gi.btn_ns; ++i) {
    SCOPED_TRACE(i);
    const btni_t& b = pci.hli.btnit[i];
    EXPECT_EQ(Cell(i, 4), Number(b.left));
    EXPECT_EQ(Cell(i, 5), Number(b.right));
    EXPECT_EQ(Cell(i, 6), Number(b.up));
    EXPECT_EQ(Cell(i, 7), Number(b.down));
  }
  const int groups = set->GetButton(0)->GetGroupCount();
  // One group gives a single tab; with more there is one tab beyond the groups, so two groups give
  // three tabs.
  ASSERT_EQ(view.GetModeTabs()->GetTabCount(), groups + (groups > 1 ? 1 : 0));
  EXPECT_EQ(view.GetModeTabs()->GetTab(0)->GetText(), "Normal");
  // The highlight information.
  EXPECT_EQ(std::string(view.GetInfoList()->GetFirstItem()->GetText(0)), "Duration  ");
}

TEST_F(ButtonsViewTest, CtrlDAndCtrlUMoveTheSelectedButton) {
  // Both groups are copied, not referenced, since the move below changes what the set holds at
  // these positions.
  const CButtonGroup first = set->GetButton(0)->GetGroup(0);
  const CButtonGroup second = set->GetButton(1)->GetGroup(0);
  // Links in the tree count buttons from 0. After the swap a link to 0 must read 1 and a link to 1
  // must read 0, while a link to 5 stays 5.
  auto renumbered = [](std::int32_t link) { return link == 0 ? 1 : link == 1 ? 0 : link; };

  // Ctrl+U on the first button does nothing.
  view.SelectButton(0);
  QTest::keyClick(view.GetList(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(set->GetButton(0)->GetGroup(0), first);
  EXPECT_EQ(view.GetSelectedButton(), 0);

  QTest::keyClick(view.GetList(), Qt::Key_D, Qt::ControlModifier);
  // The selection follows the button to its new place.
  EXPECT_EQ(view.GetSelectedButton(), 1);
  const CButtonGroup& moved = set->GetButton(1)->GetGroup(0);
  EXPECT_EQ(moved.command, first.command);
  EXPECT_EQ(moved.x1, first.x1);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(moved.links[d], renumbered(first.links[d])) << d;
    EXPECT_EQ(set->GetButton(0)->GetGroup(0).links[d], renumbered(second.links[d])) << d;
  }
  // The number belongs to the row, not to the button that moved into it.
  EXPECT_EQ(Cell(1, 0), " 2 ");

  // Ctrl+D on the last button does nothing either.
  const int last = static_cast<int>(set->GetButtonCount()) - 1;
  view.SelectButton(last);
  const CButtonGroup lastBefore = set->GetButton(last)->GetGroup(0);
  QTest::keyClick(view.GetList(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(set->GetButton(last)->GetGroup(0), lastBefore);
}

TEST_F(ButtonsViewTest, SelectionAndRequestsReachTheOwner) {
  // Drops whatever was logged while the fixture filled the view, so the next notice must come from
  // this selection.
  log.notices.clear();
  // Items are found by their zero-based button index, the same number the notice carries.
  view.GetList()->SelectItem(view.GetList()->FindItemByData(2, nullptr), 0, false, false);
  ASSERT_FALSE(log.notices.empty());
  EXPECT_EQ(log.notices.back()[0], BVN_SELCHANGED);
  EXPECT_EQ(log.notices.back()[1], 2);
  QTest::keyClick(view.GetList(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(log.notices.back()[0], BVN_COMMAND);
  EXPECT_EQ(log.notices.back()[2], CButtonsView::kCopyCommand);
  // The edit request is triggered by releasing Shift+Space, so a release alone is sent.
  QTest::keyRelease(view.GetList(), Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(log.notices.back()[2], CButtonsView::kEditCommand);
  // A state with mode tab 4 selects the last tab.
  CButtonsViewState state;
  state.modeTab = 4;
  view.SetViewState(state);
  EXPECT_EQ(view.GetModeTab(), view.GetModeTabs()->GetTabCount() - 1);
}

TEST_F(ButtonsViewTest, AButtonMovedDownIsExportedWithEveryLinkRenumbered) {
  // Read from the source disc, which the move does not touch: it changes only the imported tree
  // until the export.
  const pci_t before = mediatest::FirstMenuPci(testsupport::DiscDir("pal_menus") / "VIDEO_TS.VOB");
  ASSERT_GE(before.hli.hl_gi.btn_ns, 2);
  view.SelectButton(0);
  QTest::keyClick(view.GetList(), Qt::Key_D, Qt::ControlModifier);
  testsupport::TempDir out;
  CMessageSink sink;
  ASSERT_TRUE(dvd->ExportFolder(sink, out.Path().string(), false, nullptr, true));
  const pci_t after = mediatest::FirstMenuPci(out.Path() / "VIDEO_TS.VOB");
  ASSERT_EQ(after.hli.hl_gi.btn_ns, before.hli.hl_gi.btn_ns);
  // Links in the packet count from 1, unlike those in the tree, so here 1 and 2 change places; 0
  // and numbers above 2 pass through.
  auto renumbered = [](unsigned n) { return n == 1 ? 2u : n == 2 ? 1u : n; };
  for (int i = 0; i < before.hli.hl_gi.btn_ns; ++i) {
    SCOPED_TRACE(i);
    // Pairs each exported button with its old place: 0 with 1, 1 with 0, and from 2 on with
    // itself.
    const btni_t& was = before.hli.btnit[i < 2 ? 1 - i : i];
    const btni_t& is = after.hli.btnit[i];
    // Position and command travel with the button unchanged; only the links are translated, so an
    // old link to 2 is expected as 1.
    EXPECT_EQ(is.x_start, was.x_start);
    EXPECT_EQ(is.y_start, was.y_start);
    EXPECT_EQ(is.up, renumbered(was.up));
    EXPECT_EQ(is.down, renumbered(was.down));
    EXPECT_EQ(is.left, renumbered(was.left));
    EXPECT_EQ(is.right, renumbered(was.right));
    EXPECT_EQ(std::memcmp(is.cmd.bytes, was.cmd.bytes, 8), 0);
  }
}

}  // namespace
