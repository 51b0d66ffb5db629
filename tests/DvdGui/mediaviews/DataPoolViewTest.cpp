// The data-pool picker, the block-select and the angle-select pop-ups on the test discs: the OK
// checks, loading pools from VOB and IFO files, and the angle to keep.
#include "DvdGui/mediaviews/DataPoolView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/mediaviews/AngleBlockSelectDlg.h"
#include "DvdGui/mediaviews/AngleBlockView.h"
#include "DvdGui/mediaviews/AngleSelectDlg.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "controls/FolderTabBar.h"
#include "controls/SplitterBar.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListItem.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// The picker with its window made but not shown modally.
class CPicker : public CDataPoolView {
public:
  // The window gets a fixed 600 by 300 frame here, so selections and checks work without DoModal;
  // a test that needs laid-out sizes calls show() itself.
  CPicker(std::uint8_t flags, mediatest::CFakePort* port) : CDataPoolView("Select block", flags, nullptr, port) {
    CreateEx(0, "Select block", 0, QRect(0, 0, 600, 300), nullptr, 0);
  }
  bool SelectPool(const CVobData* pool) { return SelectPoolRow(FindPoolRow(pool)); }
  bool SelectBlock(int index) { return GetBrowser()->GetList()->SelectIndex(index, true); }
  // Folds the result and the message of CheckSelection into one string: empty means the selection
  // is accepted, anything else is the refusal. The text is dropped on acceptance, so a test
  // compares one value.
  std::string Refusal() {
    std::string refusal;
    return CheckSelection(refusal) ? std::string() : refusal;
  }
  // A pool without a row gives an empty string, so a search in the result fails the test instead
  // of dereferencing null.
  std::string RowText(const CVobData* pool) const {
    CTreeListItem* row = FindPoolRow(pool);
    return row ? row->GetText(0) : std::string();
  }
};

// The pool is read from the first cell of the list's first block, so it stands for the whole list.
// An empty list gives null; a block is expected to have at least one cell.
CVobData* PoolOf(const CAngleBlockList& list) {
  const CAngleBlock* block = list.GetBlock(0);
  return block ? block->GetCell(0)->GetVobData() : nullptr;
}

class DataPoolViewTest : public ::testing::Test {
protected:
  // Pools can outlive the test that loaded them, so unused ones are dropped first;
  // WithoutPoolsNothingCanBeChosen counts on starting with no rows.
  void SetUp() override { CVobData::ReleaseUnused(); }
  // The discs go before ReleaseUnused is called, since the pools they refer to would otherwise
  // still be in use and stay for the next test.
  void TearDown() override {
    pal.reset();
    ntsc.reset();
    angles.reset();
    CVobData::ReleaseUnused();
  }
  // Fills the three disc members, which are null until then. A test that uses them calls this
  // first; one that wants an empty pool list leaves it out.
  void Import() {
    pal = mediatest::ImportDisc("pal_menus");
    ntsc = mediatest::ImportDisc("ntsc_menus");
    angles = mediatest::ImportDisc("multiangle");
    ASSERT_TRUE(pal && ntsc && angles);
  }

  // Holds the profile settings for the test: WriteProfileInt prepares values such as DPV_S, and
  // IniText() shows what a closing window has written.
  testsupport::SettingsSandbox settings;
  // Collects the texts of the message boxes raised during the test, so a refusal can be compared
  // afterwards, in order.
  testsupport::MessageBoxAnswers boxes;
  mediatest::CFakePort port;
  std::unique_ptr<CDvd> pal, ntsc, angles;
};

TEST_F(DataPoolViewTest, WithoutPoolsNothingCanBeChosen) {
  CPicker blocks(CDataPoolView::kPal | CDataPoolView::kNtsc, &port);
  EXPECT_EQ(blocks.GetPoolRowCount(), 0);
  EXPECT_EQ(blocks.Refusal(), "No block is selected!");
  // The same empty list is refused with another wording in pool mode, because the check then asks
  // for a pool and not for a block.
  CPicker pools(CDataPoolView::kPoolMode | CDataPoolView::kPal, &port);
  EXPECT_EQ(pools.Refusal(), "No pool is selected!");
  EXPECT_EQ(pools.GetChosenPool(), nullptr);
}

TEST_F(DataPoolViewTest, TheOkCheckAsksForTheStandardAndSingleAngles) {
  Import();
  CVobData* palTitles = PoolOf(pal->GetVts(0)->GetTitleBlocks());
  CVobData* ntscTitles = PoolOf(ntsc->GetVts(0)->GetTitleBlocks());
  CAngleBlockList& multi = angles->GetVts(0)->GetTitleBlocks();
  CVobData* angleTitles = PoolOf(multi);
  // Becomes the index of the first block with more than one angle; the loop ends as soon as it is
  // set. A value still at -1 means that the disc has no such block, and the assertion below stops
  // the test before the table uses it.
  int interleaved = -1;
  for (std::uint32_t i = 0; i < multi.GetBlockCount() && interleaved < 0; ++i)
    if (multi.GetBlock(i)->GetAngleCount() > 1) interleaved = static_cast<int>(i);
  ASSERT_GE(interleaved, 0);

  // One selection and its expected outcome. The refusal has the form that Refusal() returns, so an
  // empty string means accepted; block is an index into the chosen pool's list.
  struct Case {
    const char* name;
    std::uint8_t flags;
    CVobData* pool;
    int block;
    const char* refusal;
  };
  const std::uint8_t P = CDataPoolView::kPal, N = CDataPoolView::kNtsc, M = CDataPoolView::kPoolMode,
                     I = CDataPoolView::kInterleaved;
  // The two block cases on angleTitles differ only in kInterleaved, which turns the refusal into
  // acceptance. The last case sets that flag too and is still refused: in pool mode it does not
  // admit a pool that contains interleaved blocks.
  const Case cases[] = {
      {"PAL for PAL", P, palTitles, 0, ""},
      {"NTSC refused for PAL", P, ntscTitles, 0, "Select PAL block for replacement"},
      {"PAL refused for NTSC", N, palTitles, 0, "Select NTSC block for replacement"},
      {"either accepts NTSC", static_cast<std::uint8_t>(P | N), ntscTitles, 0, ""},
      {"neither", 0, palTitles, 0, "Select none block for replacement"},
      {"interleaved refused", static_cast<std::uint8_t>(P | N), angleTitles, interleaved,
       "Interleaved blocks can't be used for replacement!"},
      {"interleaved accepted with flag 8", static_cast<std::uint8_t>(P | N | I), angleTitles, interleaved, ""},
      {"a PAL pool", static_cast<std::uint8_t>(M | P), palTitles, 0, ""},
      {"an NTSC pool refused", static_cast<std::uint8_t>(M | P), ntscTitles, 0, "Select PAL pool for replacement"},
      {"a pool with interleaved blocks, flag 8 or not", static_cast<std::uint8_t>(M | P | N | I), angleTitles, 0,
       "Pool with interleaved blocks can't be used for replacement!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new picker for each case keeps the selection of the previous one from leaking in. The pool
    // is selected before the block, because the block index counts within the list that the pool
    // brings up.
    CPicker picker(c.flags, &port);
    ASSERT_TRUE(picker.SelectPool(c.pool));
    ASSERT_TRUE(picker.SelectBlock(c.block));
    EXPECT_EQ(picker.Refusal(), c.refusal);
    // The first character of the refusal decides: for "a PAL pool" it is the terminating zero, so
    // palTitles is expected; for "an NTSC pool refused" it is 'S', so the chosen pool must be
    // null.
    if (c.flags & CDataPoolView::kPoolMode) {
      EXPECT_EQ(picker.GetChosenPool(), *c.refusal ? nullptr : c.pool);
    }
  }
  EXPECT_EQ(CDataPoolView::FormatText(3), " PAL or NTSC");
}

// At first open the list is as wide as its folder rows need, "Format" beside them, where the screen
// holds them beside the whole preview (a checkout in a long folder may not: the list then gives way),
// and the browser keeps its minimum; a splitter the user placed stays where it was.
TEST_F(DataPoolViewTest, AtFirstOpenTheFolderRowsReadWhole) {
  Import();
  {
    // The inner scope destroys this picker before DPV_S is written, so the second one is built
    // with the stored value in place and nothing of the first remains.
    CPicker picker(CDataPoolView::kPal | CDataPoolView::kNtsc, &port);
    // Shown, the list's viewport has its real size.
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    CTreeListCtrl* list = picker.GetPoolList();
    // Read before the column is resized below, because this is the width the picker chose by
    // itself and the one to compare with the fitted width.
    const int shown = list->GetColumnWidth(0);
    list->SetColumnWidth(0, -3, 80);  // as wide as the widest row, folders included
    // The list width that shows the rows whole: fitted column, 30 for "Format", the frame on both
    // sides and the scroll bar. With a column of 200, a frame of 1 and a bar of 16 that is 200 +
    // 30 + 2 + 16 = 248.
    const int rows =
        list->GetColumnWidth(0) + 30 + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    // The exact width is checked only where everything fits. In a picker 600 wide, rows of 248 and
    // a preview of 340 need 592 and are checked; a preview of 350 would need 602, and the list may
    // then be narrower.
    if (rows + 4 + picker.GetBrowser()->GetWholeSize().width() <= picker.width()) {
      EXPECT_EQ(list->GetColumnWidth(0), shown);
      EXPECT_LE(shown + 30, list->viewport()->width());
    }
    // Holds in both cases, whether or not the list had to give way.
    EXPECT_GE(picker.GetBrowser()->width(), CDataPoolView::kMinimumSplit - 4);
  }
  platform::WriteProfileInt("Settings", "DPV_S", 200);
  CPicker placed(CDataPoolView::kPal | CDataPoolView::kNtsc, &port);
  EXPECT_EQ(placed.GetPoolList()->width(), 200);
}

// Each pop-up opens whole, by default and from a placement saved smaller: the play buttons of its
// preview and a scroll bar beside them lie inside the picture's view, and the view inside the pop-up.
// Among the picker's pools is one read from a folder whose path is wider than the screen: the list
// beside the preview gives way, not the preview.
TEST_F(DataPoolViewTest, EveryPopupOpensWithItsPreviewControlsWhole) {
  Import();
  testsupport::TempDir deep;
  // The width comes from one very long folder name; 200 characters stay below the 255 that common
  // file systems allow for a single name.
  const std::filesystem::path far = deep / std::string(200, 'f') / "VIDEO_TS";
  std::filesystem::create_directories(far);
  std::filesystem::copy(testsupport::DiscDir("pal_menus"), far);
  CMessageSink sink;
  // Stays alive through all the cases below, so that its pool is among the picker's rows at each
  // opening. It is destroyed at the end of the test, before TearDown releases the unused pools.
  CDvd farDisc;
  ASSERT_TRUE(farDisc.ImportFolder(sink, far.string(), nullptr));
  CDynArray<CAngleBlock*> multi;
  COwningArray<CDynArray<std::uint8_t>> lists;
  angles->GetVts(0)->CollectMultiAngleBlocks(multi, lists);
  CDynArray<CAngleBlock*> titles;
  pal->GetVts(0)->GetTitleBlocks().GetBlocks(titles);
  // The opening is kept as a function because it runs twice, once without a saved placement and
  // once with one. The prefix is the start of that pop-up's keys in the settings, as in "ABSD" +
  // "_W".
  struct Case {
    const char* name;
    const char* prefix;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"data-pool picker", "DPV",
       [&] {
         CPicker picker(CDataPoolView::kPal | CDataPoolView::kNtsc, &port);
         picker.show();
         // A failed ASSERT returns from this lambda alone, so the picker is destroyed and the loop
         // goes on to the remaining openings.
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
         mediatest::ExpectPreviewControlsWhole(picker, picker.GetBrowser()->GetBlockView()->GetCellView());
       }},
      {"block-select pop-up", "ABSD",
       [&] {
         CAngleBlockSelectDlg dialog(titles, nullptr, "Select block", &port);
         dialog.CreateEx(0, "Select block", 0, QRect(0, 0, 540, 400), nullptr, 0);
         dialog.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
         mediatest::ExpectPreviewControlsWhole(dialog, dialog.GetBrowser()->GetBlockView()->GetCellView());
       }},
      {"angle-select pop-up", "ASD",
       [&] {
         CAngleSelectDlg dialog(multi, lists, nullptr, &port);
         dialog.CreateEx(0, "Select angle", 0, QRect(0, 0, 540, 400), nullptr, 0);
         dialog.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
         mediatest::ExpectPreviewControlsWhole(dialog, dialog.GetCellView());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    const std::string prefix = c.prefix;
    // Stores a placement of 100 by 100, far too small for the preview, so the second opening
    // passes only if the pop-up enlarges what it reads back.
    for (const char* field : {"_X", "_Y", "_W", "_H"}) platform::WriteProfileInt("Settings", prefix + field, 100);
    c.open();
  }
}

// Closing the picker keeps its splitter only when the user moved it: an untouched one follows the
// rows at the next opening (a longer folder is then shown whole).
TEST_F(DataPoolViewTest, OnlyAMovedSplitterIsKept) {
  Import();
  // Both passes share one settings sandbox, so the untouched pass must come first: a DPV_S written
  // by the moved pass would still be there and make the other fail.
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "untouched");
    CDataPoolView picker("Select block", CDataPoolView::kPal | CDataPoolView::kNtsc, nullptr, &port);
    // DoModal blocks until the picker closes, so the user's actions run from a timer inside its
    // event loop. The function queues itself again every 10 ms until the loop runs and the window
    // is visible, and it acts once after that.
    std::function<void()> drive = [&] {
      if (!picker.IsInModalLoop() || !picker.isVisible()) {
        QTimer::singleShot(10, drive);
        return;
      }
      if (moved) {
        CSplitterBar* bar = nullptr;
        for (QWidget* child : picker.findChildren<QWidget*>())
          if (auto* splitter = dynamic_cast<CSplitterBar*>(child)) bar = splitter;
        if (!bar) {
          ADD_FAILURE() << "the picker has no splitter";
          picker.OnCancel();  // the modal loop ends either way
          return;
        }
        // Positions are relative to the bar: the drag starts at its centre and ends 40 pixels
        // further left, which counts as a move by the user.
        const QPoint grip(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QTest::mouseMove(bar, grip + QPoint(-40, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(-40, 0));
      }
      picker.OnCancel();
    };
    QTimer::singleShot(0, drive);
    picker.DoModal();
    // The placement is saved even on Cancel. Finding DPV_X proves that the picker wrote its
    // settings, so a missing DPV_S means the splitter was left out on purpose.
    EXPECT_NE(settings.IniText().find("DPV_X"), std::string::npos);
    EXPECT_EQ(settings.IniText().find("DPV_S") != std::string::npos, moved);
  }
}

TEST_F(DataPoolViewTest, PoolRowsNameTheirOriginAndAChildRowShowsTheSamePool) {
  Import();
  CPicker picker(CDataPoolView::kPoolMode | CDataPoolView::kPal, &port);
  CVobData* menus = PoolOf(pal->GetVts(0)->GetMenuBlocks());
  CVobData* vmg = PoolOf(pal->GetVmg().GetMenuBlocks());
  EXPECT_NE(picker.RowText(menus).find("(VTS 1 menu)"), std::string::npos) << picker.RowText(menus);
  EXPECT_NE(picker.RowText(PoolOf(pal->GetVts(0)->GetTitleBlocks())).find("(VTS 1 movie)"), std::string::npos);
  EXPECT_NE(picker.RowText(vmg).find("(VMG)"), std::string::npos);
  CTreeListItem* child = picker.FindPoolRow(menus)->GetFirstChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(std::string(child->GetText(0)), menus->GetFolder());
  // Pools of the same origin differ by their folder: every folder row is shown, and the list keeps
  // "Format" in view beside the names.
  CTreeListCtrl* list = picker.GetPoolList();
  // Walks the top-level rows by their siblings; the folder rows below them are covered by the
  // check that each parent is expanded.
  for (CTreeListItem* row = list->GetFirstItem(); row; row = row->GetNextSibling()) {
    EXPECT_TRUE(row->IsExpanded()) << row->GetText(0);
    const std::string format = row->GetText(1);
    EXPECT_TRUE(format == "PAL" || format == "NTSC") << row->GetText(0);
  }
  EXPECT_LE(list->GetColumnWidth(0) + 30, list->viewport()->width());
  // Selects the folder row instead of its parent. The browser must then show the blocks of the
  // same pool, and the check must pass although no block was picked, since pool mode asks for the
  // pool alone.
  picker.GetPoolList()->SelectItem(child, 0, false, false);
  EXPECT_EQ(picker.GetBrowser()->GetList()->GetBlockCount(), menus->GetSourceList().GetBlockCount());
  std::string refusal;
  EXPECT_TRUE(picker.CheckSelection(refusal)) << refusal;
  EXPECT_EQ(picker.GetChosenPool(), menus);
  EXPECT_EQ(picker.GetReplaceMode(), 1);
}

TEST_F(DataPoolViewTest, LoadingAddsPoolsOnceAndRefusesOddIfoNames) {
  testsupport::TempDir dir;
  // Works on a copy of the disc, because the test adds files to it and renames one.
  const std::filesystem::path videoTs = testsupport::CopyDisc("pal_menus", dir.Path() / "disc");
  CPicker picker(CDataPoolView::kPal | CDataPoolView::kNtsc, &port);
  // The later counts are relative to this: one more row for the loose VOB file, then two more for
  // the IFO file, which makes before + 3.
  const int before = picker.GetPoolRowCount();

  // A loose VOB file: one row, and none more the second time.
  const std::filesystem::path vob = dir.Path() / "loose.vob";
  std::filesystem::copy_file(videoTs / "VTS_01_1.VOB", vob);
  picker.LoadPool(vob.string());
  ASSERT_EQ(picker.GetPoolRowCount(), before + 1);
  CTreeListItem* added = picker.GetPoolList()->GetSelectedItem();
  ASSERT_NE(added, nullptr);
  EXPECT_NE(std::string(added->GetText(0)).find("(vob file)"), std::string::npos);
  picker.GetPoolList()->SelectItem(picker.GetPoolList()->GetFirstItem(), 0, false, false);
  picker.LoadPool(vob.string());
  EXPECT_EQ(picker.GetPoolRowCount(), before + 1);
  // Loading a file that already has a row selects that row again, even though the selection was
  // moved in between.
  EXPECT_EQ(picker.GetPoolList()->GetSelectedItem(), added);

  // Names of title sets must be VTS_nn_0.IFO with nn 01 to 99.
  for (const char* name : {"VTS_1_0.IFO", "VTS_00_0.IFO", "VTS_0A_0.IFO"}) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(videoTs / "VTS_01_0.IFO", dir.Path() / "disc" / name);
    picker.LoadPool((dir.Path() / "disc" / name).string());
    EXPECT_EQ(picker.GetPoolRowCount(), before + 1);
    // Must be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back(), "Unrecognized ifo file name format!");
  }

  // A title set's IFO file opens its menus and its titles as two pools, in any case of the name.
  std::filesystem::rename(videoTs / "VTS_01_0.IFO", videoTs / "vts_01_0.ifo");
  picker.LoadPool((videoTs / "vts_01_0.ifo").string());
  ASSERT_EQ(picker.GetPoolRowCount(), before + 3);
  // The row of the last pool loaded ends up selected. The titles are added after the menus, so the
  // menu pool is the sibling just before it.
  CTreeListItem* last = picker.GetPoolList()->GetSelectedItem();
  ASSERT_NE(last, nullptr);
  EXPECT_NE(std::string(last->GetText(0)).find("(VTS 1 movie)"), std::string::npos) << last->GetText(0);
  EXPECT_NE(std::string(last->GetPrevSibling()->GetText(0)).find("(VTS 1 menu)"), std::string::npos);
}

TEST_F(DataPoolViewTest, ARefusedOkKeepsThePopupOpenAndWritesNoPlacement) {
  Import();
  CVobData* ntscTitles = PoolOf(ntsc->GetVts(0)->GetTitleBlocks());
  CVobData* palTitles = PoolOf(pal->GetVts(0)->GetTitleBlocks());
  CDataPoolView picker("Select block", CDataPoolView::kPal, nullptr, &port);
  // Set after the refused OK and compared after DoModal, which proves that the scripted steps ran
  // and the pop-up did not close some other way.
  int step = 0;
  std::function<void()> drive = [&] {
    if (!picker.IsInModalLoop() || !picker.isVisible()) {
      QTimer::singleShot(10, drive);
      return;
    }
    picker.SelectPoolRow(picker.FindPoolRow(ntscTitles));
    picker.OnOK();  // refused: stays open
    step = 1;
    // An EXPECT lets the steps go on after a failure, so the second OK is still reached and can
    // end the modal loop.
    EXPECT_TRUE(picker.IsInModalLoop());
    EXPECT_EQ(settings.IniText().find("DPV_X"), std::string::npos);
    picker.SelectPoolRow(picker.FindPoolRow(palTitles));
    picker.GetBrowser()->GetList()->SelectIndex(1, true);
    picker.OnOK();
  };
  QTimer::singleShot(0, drive);
  EXPECT_EQ(picker.DoModal(), 1);
  EXPECT_EQ(step, 1);
  // Exactly one message is expected: the first OK raised it, and the accepted second one raised
  // none.
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Select PAL block for replacement"});
  EXPECT_EQ(picker.GetSelectedBlock(), palTitles->GetSourceList().GetBlock(1));
  EXPECT_EQ(picker.GetKeptState().list.selected, 1);
  EXPECT_NE(settings.IniText().find("DPV_X"), std::string::npos);
}

TEST_F(DataPoolViewTest, TheBlockSelectPopupOffersOnlySingleAngleBlocks) {
  Import();
  CAngleBlockList& multi = angles->GetVts(0)->GetTitleBlocks();
  CDynArray<CAngleBlock*> all;
  multi.GetBlocks(all);
  CAngleBlockSelectDlg dialog(all, nullptr, "Original Preview", &port);
  dialog.CreateEx(0, "Original Preview", 0, QRect(0, 0, 540, 400), nullptr, 0);
  for (CAngleBlock* block : dialog.GetOfferedBlocks()) EXPECT_LE(block->GetAngleCount(), 1u);
  // Strictly fewer, because the disc has multi-angle blocks that must have been dropped; the check
  // on angle counts alone would also pass for an empty offer.
  EXPECT_LT(dialog.GetOfferedBlocks().GetCount(), all.GetCount());
  // Passes without a selection made by the test, so the pop-up opens with an offered block already
  // selected.
  EXPECT_TRUE(dialog.CheckSelection());

  // With nothing but multi-angle blocks the filter leaves an empty offer, and the check must then
  // refuse.
  CDynArray<CAngleBlock*> onlyMulti;
  for (CAngleBlock* block : all)
    if (block->GetAngleCount() > 1) onlyMulti.Add(block);
  CAngleBlockSelectDlg empty(onlyMulti, nullptr, "Select block", &port);
  empty.CreateEx(0, "Select block", 0, QRect(0, 0, 540, 400), nullptr, 0);
  EXPECT_EQ(empty.GetOfferedBlocks().GetCount(), 0u);
  EXPECT_FALSE(empty.CheckSelection());
}

TEST_F(DataPoolViewTest, KeepThisOnTheSecondTabKeepsAngleTwo) {
  Import();
  CDynArray<CAngleBlock*> blocks;
  COwningArray<CDynArray<std::uint8_t>> lists;
  // The outer index of lists is the angle and the inner one the block: (*lists[1])[0] is the cell
  // number that angle 2 uses in blocks[0]. The steps below reach index 1 in both, hence the two
  // size checks.
  angles->GetVts(0)->CollectMultiAngleBlocks(blocks, lists);
  ASSERT_GE(blocks.GetCount(), 2u);
  ASSERT_GE(lists.GetCount(), 2u);
  CAngleSelectDlg dialog(blocks, lists, nullptr, &port);
  std::function<void()> drive = [&] {
    if (!dialog.IsInModalLoop() || !dialog.isVisible()) {
      QTimer::singleShot(10, drive);
      return;
    }
    ASSERT_EQ(dialog.GetTabs()->GetTabCount(), static_cast<int>(lists.GetCount()));
    EXPECT_EQ(dialog.GetTabs()->GetTab(1)->GetText(), "Angle 2");
    // The preview at VOBU 2 of the first block; the other angle shows at the same place.
    dialog.GetCellView()->SeekVobu(2);
    mediatest::Drain();
    // The position is read back and compared with itself after the tab change. It must be above 0,
    // or a view that jumped back to the start would pass unnoticed.
    const int vobu = dialog.GetCellView()->GetViewState().vobu;
    EXPECT_GT(vobu, 0);
    dialog.GetTabs()->SelectTab(1);
    mediatest::Drain();
    EXPECT_EQ(dialog.GetCellView()->GetCell(), blocks[0]->GetCell((*lists[1])[0]));
    EXPECT_EQ(dialog.GetCellView()->GetViewState().vobu, vobu);
    // Another block starts afresh.
    dialog.GetList()->SelectIndex(1, true);
    mediatest::Drain();
    EXPECT_EQ(dialog.GetCellView()->GetCell(), blocks[1]->GetCell((*lists[1])[1]));
    EXPECT_EQ(dialog.GetCellView()->GetViewState().vobu, 0);
    dialog.OnOK();
  };
  QTimer::singleShot(0, drive);
  EXPECT_EQ(dialog.DoModal(), 1);
  // The angle counts from zero like the tabs, so 1 is the tab labelled "Angle 2".
  EXPECT_EQ(dialog.GetSelectedAngle(), 1);
  EXPECT_NE(settings.IniText().find("ASD_W"), std::string::npos);
}

}  // namespace
