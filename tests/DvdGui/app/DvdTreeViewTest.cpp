#include "DvdGui/app/DvdTreeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include "DVD/check/DvdChecker.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/node/DvdChange.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "Shared/Callback.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/DvdTreeTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Records the disc's change notices by kind.
class CNoticeLog : public CCallback<CDvdChange*> {
public:
  std::int64_t Invoke(CDvdChange* change) override {
    kinds.push_back(change->kind);
    return 0;
  }
  std::vector<std::uint32_t> kinds;
};

// The pane's parent, recording the nodes it is told about.
class CPaneHost : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    if (header->code == CDvdTreeView::DTN_SELCHANGED) selected.push_back(reinterpret_cast<NMDVDTREE*>(header)->node);
    return 0;
  }
  std::vector<CDvdNode*> selected;
};


// Options as the tree reads them (1 sizes, 2 navigation errors highlighted), in services of the
// test's own.
class TreeOptions {
public:
  TreeOptions(std::uint32_t options, std::int32_t targetMb) {
    m_services->options.showTreeSizes = (options & 1) != 0;
    m_services->options.highlightNavErrors = (options & 2) != 0;
    m_services->options.targetSizeMb = targetMb;
  }

private:
  testsupport::OwnServices m_services;
};

class DvdTreeViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    CMessageSink sink;
    ASSERT_TRUE(disc.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    host.resize(400, 600);
    ASSERT_TRUE(tree.Create("DT", 0x50000000, QRect(0, 0, 400, 600), &host, 106));
    host.show();
  }
  CTreeListCtrl* Ctrl() { return tree.GetTreeCtrl(); }
  // Every item as "indent + text", depth first.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (CTreeListItem* item = Ctrl()->GetFirstItem(); item; item = Ctrl()->GetNextItem(item))
      rows.push_back(std::string(static_cast<std::size_t>(2 * (item->GetLevel() - 1)), ' ') + item->GetText(0));
    return rows;
  }
  CTreeListItem* ItemOf(const CDvdNode* node) {
    for (CTreeListItem* item = Ctrl()->GetFirstItem(); item; item = Ctrl()->GetNextItem(item))
      if (tree.NodeOfItem(item) == node) return item;
    return nullptr;
  }
  CPgc* FirstTitlePgc() { return disc.GetVts(0)->GetPgcs().GetPgc(0); }

  testsupport::SettingsSandbox settings;
  CDvd disc;
  CPaneHost host;
  CDvdTreeView tree;
};

// Every row's text is what its parent node calls it; easy mode keeps the disc, the VMG, the title
// sets and the menu language units.
TEST_F(DvdTreeViewTest, RowsAreNamedByTheirParentsInBothModes) {
  TreeOptions options(0, 4486);
  // A project view's first fill: the state of the still empty tree.
  const CDvdTreeViewState first = tree.GetViewState();
  EXPECT_EQ(first.row, -1);
  tree.Fill(&disc, &first);
  std::vector<std::string> expected;
  std::vector<std::string> easy;
  auto walk = [&](auto& self, const CDvdNode* node, int level) -> void {
    for (int i = 0; i < node->GetChildCount(); ++i) {
      const CDvdNode* child = node->GetChild(i);
      const std::string row = std::string(static_cast<std::size_t>(2 * level), ' ') + node->GetChildName(i);
      expected.push_back(row);
      const std::uint8_t type = child->GetType();
      if (type == NODE_VMG || type == NODE_VTS || type == NODE_LANGUAGE_UNIT) easy.push_back(row);
      self(self, child, level + 1);
    }
  };
  walk(walk, &disc, 1);
  expected.insert(expected.begin(), "DVD");
  easy.insert(easy.begin(), "DVD");
  EXPECT_EQ(Rows(), expected);
  // Every kind of node the disc shows is there (types 2 to 8, 17).
  std::vector<bool> seen(20);
  for (CTreeListItem* item = Ctrl()->GetFirstItem(); item; item = Ctrl()->GetNextItem(item))
    seen[tree.NodeOfItem(item)->GetType()] = true;
  for (int type : {1, 2, 3, 5, 6, 7, 8, 17}) EXPECT_TRUE(seen[static_cast<std::size_t>(type)]) << type;

  tree.SetMode(0);
  EXPECT_EQ(Rows(), easy);
  // The first fill selected the disc and showed its children; the mode change kept that.
  EXPECT_EQ(Ctrl()->GetCaretItem(), Ctrl()->GetFirstItem());
  EXPECT_TRUE(Ctrl()->GetFirstItem()->IsExpanded());
  ASSERT_FALSE(host.selected.empty());
  EXPECT_EQ(host.selected.back(), &disc);
}

TEST_F(DvdTreeViewTest, SizesAndTheTargetSizeMark) {
  TreeOptions options(1, 0);
  tree.Fill(&disc, nullptr);
  // The sizes are worked out once control is back in the event loop.
  EXPECT_TRUE(tree.AreSizesPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.AreSizesPending(); }));
  CTreeListItem* discItem = Ctrl()->GetFirstItem();
  EXPECT_EQ(discItem->GetText(1), FormatMegabytes(disc.GetExportSize()));
  EXPECT_EQ(ItemOf(&disc.GetVmg())->GetText(1), FormatMegabytes(disc.GetVmg().GetMenuExportSize()));
  const CVts* vts = disc.GetVts(0);
  EXPECT_EQ(ItemOf(vts)->GetText(1),
            FormatMegabytes(2 * vts->GetIfoSize() + vts->GetMenuExportSize() + vts->GetTitleExportSize()));
  EXPECT_EQ(ItemOf(FirstTitlePgc())->GetText(1), FormatMegabytes(FirstTitlePgc()->GetExportSize()));
  // A target of 0 Mb: the disc is larger by all its size.
  EXPECT_EQ(discItem->GetTextColor(1), CDvdTreeView::kOversizeColor);
  EXPECT_EQ(discItem->GetTip(0),
            "Disk is " + FormatMegabytes(disc.GetExportSize()) + " larger than specified target size.");
}

TEST_F(DvdTreeViewTest, ADiscAtTheTargetSizeIsNotMarkedOneByteMoreIs) {
  struct Case {
    const char* name;
    std::uint64_t size;
    bool marked;
  };
  constexpr std::uint64_t kTarget = 4486ull * 1048576;
  const Case cases[] = {
      {"exactly the target", kTarget, false},
      {"one byte more", kTarget + 1, true},
      {"one byte less", kTarget - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> tip = CDvdTreeView::OversizeTip(c.size, 4486);
    EXPECT_EQ(tip.has_value(), c.marked);
    if (c.marked) {
      EXPECT_EQ(*tip, "Disk is 0.00 Mb larger than specified target size.");
    }
  }
}

TEST_F(DvdTreeViewTest, ADanglingLinkShowsItsRowInRedWithTheCheckersText) {
  TreeOptions options(3, 4486);
  CPgc* pgc = FirstTitlePgc();
  pgc->Fields().next = 99;
  tree.Fill(&disc, nullptr);
  // The checker's walk runs once control is back in the event loop.
  ASSERT_TRUE(dvdtreetest::WaitForFillWork(tree));
  CTreeListItem* item = ItemOf(pgc);
  CDvdChecker checker;
  CProblemList problems;
  pgc->Accept(checker, &problems);
  ASSERT_FALSE(problems.IsEmpty());
  EXPECT_EQ(item->GetTextColor(0), CDvdTreeView::kProblemColor);
  EXPECT_EQ(item->GetTip(0), problems.Format(20));
  EXPECT_NE(item->GetTip(0).find("PGC"), std::string::npos);
  EXPECT_EQ(Ctrl()->GetFirstItem()->GetTextColor(0), kNoColor);  // the disc item is never examined
}

// Undo and redo show another copy of the disc, whose nodes keep their serials: the tree keeps its
// items when the shape is the same, and then shows exactly what a fresh fill of that copy shows.
TEST_F(DvdTreeViewTest, ATreeShowingAnotherCopyOfTheSameShapeEqualsAFreshFill) {
  TreeOptions options(3, 1);
  CPgc* dangling = FirstTitlePgc();
  dangling->Fields().next = 99;
  tree.Fill(&disc, nullptr);
  ASSERT_NE(tree.SelectNode(FirstTitlePgc()), nullptr);
  ASSERT_TRUE(dvdtreetest::WaitForFillWork(tree));
  const CDvdTreeViewState state = tree.GetViewState();
  ASSERT_EQ(ItemOf(dangling)->GetTextColor(0), CDvdTreeView::kProblemColor);
  const CTreeListItem* selectedBefore = Ctrl()->GetCaretItem();

  // The copy differs in what the rows show: the dangling link is mended and another PGC gets one,
  // a PGC has a breakpoint and another title number (its name), blocks are gone (the sizes).
  CDvd copy(disc);
  CVts& vts = *copy.GetVts(0);
  vts.GetPgcs().GetPgc(0)->Fields().next = 0;
  CPgc* last = vts.GetPgcs().GetPgc(vts.GetPgcs().GetCount() - 1);
  last->Fields().next = 98;
  last->SetFlags(static_cast<std::uint8_t>(last->GetFlags() | NODE_FLAG_BREAKPOINT));
  last->Fields().category = static_cast<std::uint8_t>((last->Fields().category & ~kTitleNumberMask) | 9);
  vts.HideAllTitleBlocks();
  tree.Fill(&copy, &state);
  ASSERT_TRUE(dvdtreetest::WaitForFillWork(tree));
  EXPECT_EQ(Ctrl()->GetCaretItem(), selectedBefore);  // the items were kept
  ASSERT_FALSE(host.selected.empty());
  EXPECT_EQ(host.selected.back(), vts.GetPgcs().GetPgc(0));  // the parent shows the copy's node

  CPaneHost freshHost;
  CDvdTreeView fresh;
  ASSERT_TRUE(fresh.Create("DT", 0x50000000, QRect(0, 0, 400, 600), &freshHost, 106));
  fresh.Fill(&copy, &state);
  ASSERT_TRUE(dvdtreetest::WaitForFillWork(fresh));
  EXPECT_EQ(dvdtreetest::RowsOf(tree), dvdtreetest::RowsOf(fresh));
  EXPECT_NE(ItemOf(vts.GetPgcs().GetPgc(0))->GetTextColor(0), CDvdTreeView::kProblemColor);
  tree.Fill(nullptr, nullptr);  // the copy goes first
}

TEST_F(DvdTreeViewTest, F9TogglesABreakpointWithoutAnUndoStep) {
  TreeOptions options(0, 4486);
  CNoticeLog log;
  disc.SetChangeListener(&log);
  tree.Fill(&disc, nullptr);
  // Without sizes a fresh tree shows no images.
  for (CTreeListItem* item = Ctrl()->GetFirstItem(); item; item = Ctrl()->GetNextItem(item))
    EXPECT_FALSE(item->GetState() & TLIS_SHOWIMAGE) << item->GetText(0);
  CPgc* pgc = FirstTitlePgc();
  ASSERT_NE(tree.SelectNode(pgc), nullptr);
  QTest::keyClick(Ctrl(), Qt::Key_F9);
  EXPECT_TRUE(pgc->HasBreakpoint());
  EXPECT_EQ(log.kinds, std::vector<std::uint32_t>{CHANGE_WITHOUT_UNDO});
  tree.UpdateNodeStates();
  const int expected = CDvdTreeView::ImageIndexOf(pgc);
  EXPECT_GE(expected, CDvdTreeView::kImageBreakpoint);
  EXPECT_EQ(ItemOf(pgc)->GetImage(0), expected);
  EXPECT_TRUE(ItemOf(pgc)->GetState() & TLIS_SHOWIMAGE);
  // F9 on a title set changes nothing; Ctrl+Shift+F9 clears every shown flag with one notice.
  tree.SelectNode(disc.GetVts(0));
  QTest::keyClick(Ctrl(), Qt::Key_F9);
  EXPECT_EQ(log.kinds.size(), 1u);
  QTest::keyClick(Ctrl(), Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(pgc->HasBreakpoint());
  EXPECT_EQ(log.kinds.size(), 2u);
  disc.SetChangeListener(nullptr);
}

TEST_F(DvdTreeViewTest, DeleteRunsOnlyInAdvancedModeAndCtrlCCopiesInBoth) {
  TreeOptions options(0, 4486);
  ASSERT_EQ(disc.GetVtsCount(), 2u);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ClearCopiedTitleSets();
    tree.SetMode(mode);
    tree.Fill(&disc, nullptr);
    tree.SelectNode(disc.GetVts(1));
    QTest::keyClick(Ctrl(), Qt::Key_Delete);
    EXPECT_EQ(disc.GetVtsCount(), mode == 1 ? 1u : 2u);
    tree.SelectNode(disc.GetVts(0));
    QTest::keyClick(Ctrl(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetCopiedTitleSetCount(), 1);
  }
  ClearCopiedTitleSets();
}

TEST_F(DvdTreeViewTest, PopupMenus) {
  TreeOptions options(0, 4486);
  auto texts = [](QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  };
  tree.Fill(&disc, nullptr);
  // The pane's own entries follow the node's behind a separator.
  auto tail = [&](QMenu* menu, std::size_t n) {
    std::vector<std::string> all = texts(menu);
    return std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
  };
  std::unique_ptr<QMenu> menu = tree.BuildPopupMenu(ItemOf(FirstTitlePgc()));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(tail(menu.get(), 3), (std::vector<std::string>{"-", "&Breakpoint On/Off\tF9", "&Remove Breakpoints\tCtrl+Shift+F9"}));
  menu = tree.BuildPopupMenu(ItemOf(disc.GetVts(0)));
  EXPECT_EQ(tail(menu.get(), 6), (std::vector<std::string>{"-", "&Breakpoint On/Off\tF9", "&Remove Breakpoints\tCtrl+Shift+F9",
                                                            "-", "&Expand all\tShift+E", "&Collapse all\tShift+C"}));
  EXPECT_FALSE(menu->actions()[menu->actions().size() - 5]->isEnabled());
  // The empty area: the disc item's expand and collapse only.
  menu = tree.BuildPopupMenu(nullptr);
  EXPECT_EQ(texts(menu.get()), (std::vector<std::string>{"&Expand all\tShift+E", "&Collapse all\tShift+C"}));
  EXPECT_EQ(tree.GetCommandItem(), Ctrl()->GetFirstItem());
  tree.Fill(nullptr, nullptr);
  EXPECT_EQ(tree.BuildPopupMenu(nullptr), nullptr);
}

TEST_F(DvdTreeViewTest, AStateRestoresSelectionAndExpansionAndFallsBackToTheNearestAncestor) {
  TreeOptions options(0, 4486);
  tree.Fill(&disc, nullptr);
  CPgc* pgc = FirstTitlePgc();
  tree.SelectNode(pgc);
  const CDvdTreeViewState state = tree.GetViewState();
  ASSERT_EQ(state.path.GetCount(), 4u);  // PGC, PGC list, title set, disc
  EXPECT_EQ(state.path[0], pgc->GetSerial());

  // Another revision: a copy of the disc keeps the serial numbers.
  CDvd copy(disc);
  tree.Fill(&copy, &state);
  EXPECT_EQ(tree.NodeOfItem(Ctrl()->GetCaretItem())->GetSerial(), pgc->GetSerial());
  EXPECT_EQ(host.selected.back(), tree.NodeOfItem(Ctrl()->GetCaretItem()));

  // The PGC is gone: its list is selected.
  CDvdTreeViewState gone = state;
  gone.path[0] = 0xFFFFFFFFFFFFull;
  tree.Fill(&copy, &gone);
  EXPECT_EQ(tree.NodeOfItem(Ctrl()->GetCaretItem()), &copy.GetVts(0)->GetPgcs());
  gone.path.RemoveAll();
  tree.Fill(&copy, &gone);
  EXPECT_EQ(tree.NodeOfItem(Ctrl()->GetCaretItem()), &copy);
  tree.Fill(nullptr, nullptr);
}

// A name column the user never sized shows every name whole, those below collapsed rows too
// ("PGC 10 (title 1" read as title 1x), also when the first fill showed the few rows of easy
// editing and the next one every PGC; a width the user set stays as it was.
TEST_F(DvdTreeViewTest, FillsFitTheNameColumnToEveryName) {
  TreeOptions options(1, 4486);
  struct Case {
    const char* name;
    int saved;  // -1: none
  };
  for (const Case& c : {Case{"never sized", -1}, Case{"sized by the user", 90}}) {
    SCOPED_TRACE(c.name);
    if (c.saved >= 0) platform::WriteProfileInt(CMainFrame::kSettingsSection, "DSV_CW0", c.saved);
    // A large font: the names are wider than the column's default.
    QWidget host;
    QFont font = host.font();
    font.setPointSize(18);
    host.setFont(font);
    host.resize(400, 600);
    CDvdTreeView fresh;
    ASSERT_TRUE(fresh.Create("DT", 0x50000000, QRect(0, 0, 400, 600), &host, 106));
    host.show();
    fresh.SetMode(0);
    fresh.Fill(&disc, nullptr);
    fresh.SetMode(1);
    CTreeListCtrl* ctrl = fresh.GetTreeCtrl();
    const int filled = ctrl->GetColumnWidth(0);
    if (c.saved >= 0) {
      EXPECT_EQ(filled, c.saved);
    } else {
      // Every row on view, as the control fits a column to what it shows.
      ctrl->ExpandAll(ctrl->GetFirstItem(), 0);
      ctrl->SetColumnWidth(0, -2, 80);
      EXPECT_GT(ctrl->GetColumnWidth(0), 180);
      EXPECT_GE(filled, ctrl->GetColumnWidth(0));
    }
    fresh.Fill(nullptr, nullptr);
  }
}

TEST_F(DvdTreeViewTest, ColumnWidthsAreStoredNotBelowTheirMinimum) {
  TreeOptions options(0, 4486);
  tree.Fill(&disc, nullptr);
  // Column 0 takes all the room: the last column, which fills what is left, keeps its minimum.
  Ctrl()->SetColumnWidth(0, 1000, 80);
  NMTREELIST notice{};
  notice.hdr.code = TLN_COLUMNRESIZED;
  for (int column : {0, 1}) {
    notice.column = column;
    tree.OnNotify(CDvdTreeView::kTreeId, &notice.hdr);
  }
  EXPECT_EQ(platform::GetProfileInt(CMainFrame::kSettingsSection, "DSV_CW0", 0), 1000);
  EXPECT_EQ(platform::GetProfileInt(CMainFrame::kSettingsSection, "DSV_CW1", 0), 60);
  tree.Fill(nullptr, nullptr);
}

}  // namespace
