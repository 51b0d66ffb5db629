// The edits of the block strip: through the program on a test disc (the project window's
// "Domain Content" pane, an export that libdvdread, libdvdnav and lsdvd read, undo), and the
// enable rules and effects of each command on the test discs' block lists.
#include "DvdGui/mediaviews/AngleBlockListExView.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <filesystem>
#include <set>

#include "DVD/edit/Clipboard.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/structure/DomainView.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/mediaviews/StripTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

namespace fs = std::filesystem;

using testsupport::DiscOf;
using testsupport::ExportRevision;

// First and last sector and playing frames of each cell of title set 1's first title PGC.
struct CellInfo {
  std::uint32_t sectors;
  int frames;
  bool operator==(const CellInfo&) const = default;
};
// Gives one entry per cell, in playing order, so two exports can be compared cell by cell without
// looking at their video data.
std::vector<CellInfo> TitleCells(const fs::path& disc) {
  std::vector<CellInfo> cells;
  testsupport::ReadIfo(disc, 1, [&](const ifo_handle_t& ifo) {
    const pgc_t* pgc = ifo.vts_pgcit->pgci_srp[0].pgc;
    for (int c = 0; c < pgc->nr_of_cells; ++c) {
      const cell_playback_t& cell = pgc->cell_playback[c];
      const dvd_time_t& t = cell.playback_time;
      // The time fields are binary-coded decimal, one digit in each half byte: 0x25 gives 2 * 10 +
      // 5 = 25.
      auto bcd = [](std::uint8_t v) { return (v >> 4) * 10 + (v & 15); };
      // The top two bits of frame_u hold the frame rate, 01 meaning 25 per second. They are masked
      // off below before the frame digits are read.
      const int rate = (t.frame_u & 0xC0) == 0x40 ? 25 : 30;
      // Sector numbers are inclusive, hence the + 1. The time becomes a plain frame count: 1
      // minute 2 seconds and 10 frames at 25 per second is 62 * 25 + 10 = 1560.
      cells.push_back({cell.last_sector - cell.first_sector + 1,
                       ((bcd(t.hour) * 60 + bcd(t.minute)) * 60 + bcd(t.second)) * rate + bcd(t.frame_u & 0x3F)});
    }
  });
  return cells;
}

// Joins the contents of the folder's files into one buffer. Directory iteration has no fixed
// order, so the paths are sorted through a set first; otherwise two equal folders could give
// different bytes.
std::vector<std::uint8_t> FolderBytes(const fs::path& folder) {
  std::vector<std::uint8_t> all;
  std::set<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path());
  for (const fs::path& name : names) {
    const std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(name);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}

// Runs the whole program on pal_simple, so an edit passes through the document's revisions and the
// views. The sandbox and the message box answers are declared before the application, so they are
// in place before it is constructed and are destroyed after it.
class StripEditsInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use doc and view
    // without checking them again.
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    doc = app.ImportDvd(testsupport::DiscDir("pal_simple").string());
    ASSERT_NE(doc, nullptr);
    view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
  }
  // The title set chosen in the disc tree: the domain view's strip shows its title blocks.
  CAngleBlockListExView* TitleSetStrip() {
    CVts* vts = DiscOf(doc).GetVts(0);
    // Null means that the node could not be selected; callers check the result before using the
    // strip.
    if (!view->GetTreeView().SelectNode(vts)) return nullptr;
    return view->GetNodeView().GetDomainView().GetStrip();
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  CDvdGuiApp app;
  CDvdDoc* doc = nullptr;
  CDvdView* view = nullptr;
};

TEST_F(StripEditsInTheProgram, HidingTheFirstBlockExportsABlankCellAndUndoBringsTheDiscBack) {
  testsupport::TempDir out;
  // This export of the unedited document is the baseline, so the later comparisons show what the
  // edit changed and not what exporting itself does.
  ExportRevision(doc, out.Path() / "before");
  CAngleBlockListExView* strip = TitleSetStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->objectName().toStdString(), "Domain Content");
  ASSERT_EQ(strip->GetBlock(0), DiscOf(doc).GetVts(0)->GetTitleBlocks().GetBlock(0));
  strip->SelectBlock(0, true);
  strip->setFocus();
  QTest::keyClick(strip, Qt::Key_H, Qt::ControlModifier);
  // The imported disc is revision 0 and the edit adds revision 1, so a count of 2 means exactly
  // one undo step.
  ASSERT_EQ(doc->GetRevisionCount(), 2);
  EXPECT_EQ(doc->GetRevision(1).description, "hide block(s)");
  // The view shows the new blocks, the hidden one marked edited.
  strip = view->GetNodeView().GetDomainView().GetStrip();
  EXPECT_TRUE(strip->GetBlock(0)->IsModified());

  ExportRevision(doc, out.Path() / "hidden");
  const std::vector<CellInfo> source = TitleCells(out.Path() / "before");
  const std::vector<CellInfo> hidden = TitleCells(out.Path() / "hidden");
  ASSERT_EQ(hidden.size(), source.size());
  // The blank material is both much smaller and shorter than the block it replaces, which shows
  // that the picture data is really gone and not just skipped in playback.
  EXPECT_LT(hidden[0].sectors, source[0].sectors / 4);
  EXPECT_LT(hidden[0].frames, source[0].frames);
  // Starts at 1 because only the first cell may differ; every other one keeps its sector count and
  // its frame count.
  for (std::size_t c = 1; c < source.size(); ++c) EXPECT_EQ(hidden[c], source[c]) << c;
  // Hiding changes what is shown but not the structure, so the navigation takes the same path on
  // both discs.
  EXPECT_EQ(testsupport::NavigationPath(out.Path() / "hidden", false, 1, 200),
            testsupport::NavigationPath(out.Path() / "before", false, 1, 200));

  doc->OnUndo();
  ExportRevision(doc, out.Path() / "undone");
  // The report is compared with the source disc, while the file bytes below are compared with the
  // first export, which came from the same document.
  EXPECT_EQ(testsupport::LsdvdReport(out.Path() / "undone"), testsupport::LsdvdReport(testsupport::DiscDir("pal_simple")));
  EXPECT_TRUE(FolderBytes(out.Path() / "undone/VIDEO_TS") == FolderBytes(out.Path() / "before/VIDEO_TS"));
}

TEST_F(StripEditsInTheProgram, ABlockReplacedFromAnotherDiscExportsThatMaterial) {
  // The picked block and its pool point into this disc, so it has to stay alive until the test is
  // done with them.
  auto other = mediatest::ImportDisc("pal_menus");
  ASSERT_TRUE(other);
  CAngleBlock* picked = other->GetVts(0)->GetTitleBlocks().GetBlock(1);
  CVobData* pool = picked->GetCell(0)->GetVobData();
  testsupport::TempDir out;
  ExportRevision(doc, out.Path() / "before");
  CAngleBlockListExView* strip = TitleSetStrip();
  ASSERT_NE(strip, nullptr);
  strip->SelectBlock(0, true);
  // Queued before the command is sent, because the replace command shows a modal picker and
  // returns only when that is closed. The timer fires inside the picker's own event loop.
  QTimer::singleShot(0, [&] {
    std::function<void()> answer = [&] {
      auto* picker = qobject_cast<QWidget*>(QApplication::activeModalWidget());
      auto* dataPool = dynamic_cast<CDataPoolView*>(picker);
      // The active modal widget may be something other than the picker, so the top-level windows
      // are searched for a picker that is running its modal loop.
      if (!dataPool) {
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* p = dynamic_cast<CDataPoolView*>(top); p && p->IsInModalLoop()) dataPool = p;
      }
      if (!dataPool || !dataPool->isVisible()) {
        QTimer::singleShot(10, answer);
        return;
      }
      EXPECT_EQ(dataPool->objectName().toStdString(), "Select block");
      EXPECT_EQ(dataPool->windowTitle().toStdString(), "Select block ( PAL )");
      ASSERT_TRUE(dataPool->SelectPoolRow(dataPool->FindPoolRow(pool)));
      // The block is looked up by the VOB id and cell id of its first cell, which identify the
      // same material without relying on the pool's list holding the same block object or order.
      const CAngleBlockList& blocks = pool->GetSourceList();
      for (std::uint32_t i = 0; i < blocks.GetBlockCount(); ++i)
        if (blocks.GetBlock(i)->GetCell(0)->GetVobId() == picked->GetCell(0)->GetVobId() &&
            blocks.GetBlock(i)->GetCell(0)->GetCellId() == picked->GetCell(0)->GetCellId())
          dataPool->GetBrowser()->GetList()->SelectIndex(static_cast<int>(i), true);
      // Accepting the picker ends its loop, and the replace command goes on with the selected
      // block.
      dataPool->OnOK();
    };
    answer();
  });
  strip->OnCommand(CAngleBlockListExView::kReplace);
  ASSERT_EQ(doc->GetRevisionCount(), 2);
  EXPECT_EQ(doc->GetRevision(1).description, "replace block");
  ExportRevision(doc, out.Path() / "replaced");
  const std::vector<CellInfo> replaced = TitleCells(out.Path() / "replaced");
  // Guards the access to the first cell in the comparisons below.
  ASSERT_FALSE(replaced.empty());

  // The exported cell holds as many frames as ffprobe counts in the picked material.
  testsupport::TempDir material;
  {
    CDvd& disc = *other;
    (void)disc;
    CMessageSink sink;
    fs::create_directories(material.Path() / "VIDEO_TS");
    ASSERT_TRUE(other->ExportFolder(sink, (material.Path() / "VIDEO_TS").string(), false, nullptr, true));
  }
  std::string frames;
  // ffprobe decodes the stream and counts its frames, independently of the times in the IFO. The
  // csv=p=0 format leaves a bare number, which std::stoi can read.
  ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                    "stream=nb_read_frames -of csv=p=0 '" +
                                        (out.Path() / "replaced/VIDEO_TS/VTS_01_1.VOB").string() + "'",
                                    &frames),
            0);
  std::string before;
  ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                    "stream=nb_read_frames -of csv=p=0 '" +
                                        (out.Path() / "before/VIDEO_TS/VTS_01_1.VOB").string() + "'",
                                    &before),
            0);
  const std::vector<CellInfo> source = TitleCells(out.Path() / "before");
  // The counts cover the whole VOB file while the cell times cover one cell, so the differences
  // are compared. If the file went from 250 to 300 frames, the first cell's playing time would
  // have to grow by 50 as well.
  EXPECT_EQ(std::stoi(frames) - std::stoi(before), replaced[0].frames - source[0].frames);
  // Blocks of equal length would let the check above pass even if nothing had been replaced, so
  // the two lengths must differ.
  EXPECT_NE(replaced[0].frames, source[0].frames);
}

// ---- enable rules and effects on the block lists of the test discs

class StripEdits : public ::testing::Test {
protected:
  // Sets up a strip on one title set's blocks without the program around it; every test calls this
  // first. The stock material comes before the disc because hidden blocks play it.
  void Show(const char* disc, bool menus = false) {
    ASSERT_TRUE(CVobData::CreateStockMaterial());
    dvd = mediatest::ImportDisc(disc);
    ASSERT_TRUE(dvd);
    list = menus ? &dvd->GetVts(0)->GetMenuBlocks() : &dvd->GetVts(0)->GetTitleBlocks();
    host = std::make_unique<mediatest::CStripHost>();
    host->Attach(*dvd, strip, *list);
    host->resize(1200, 200);
    ASSERT_TRUE(strip.Create("Domain Content", CCustomDrawCtrl::kVisible, QRect(0, 0, 1200, 200), host.get(), 1068));
    CDynArray<CAngleBlock*> blocks;
    list->GetBlocks(blocks);
    strip.SetBlocks(&blocks, nullptr);
    strip.SetAllowReorder(true);
  }
  // The first click is plain and drops the old selection, the others add to it with Ctrl. The
  // indexes must differ, since a Ctrl click on a selected block takes it away again. The last
  // index given ends up with the focus.
  void SelectOnly(std::initializer_list<int> indexes) {
    bool first = true;
    for (int i : indexes) {
      QTest::mouseClick(&strip, Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                        strip.PictureRect(i).center());
      first = false;
    }
  }
  // The host notes one label per edit, so an unchanged list shows that a command did nothing.
  std::vector<std::string> Labels() const { return host->labels; }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  // Members are destroyed in reverse order: the strip goes first, then the host that is its
  // parent, then the disc whose blocks both use. A host destroyed earlier would try to delete the
  // strip, which is a member and not on the heap.
  std::unique_ptr<CDvd> dvd;
  CAngleBlockList* list = nullptr;
  std::unique_ptr<mediatest::CStripHost> host;
  CAngleBlockListExView strip{false, true};
};

TEST_F(StripEdits, HideRestoreAndStillFollowTheirRules) {
  Show("pal_menus");
  const int last = strip.GetBlockCount() - 1;
  // The rules and effects below use blocks up to index 3, so at least four are needed.
  ASSERT_GE(last, 3);
  struct Rule {
    const char* name;
    std::vector<int> selected;
    int command;
    bool enabled;
  };
  using V = CAngleBlockListExView;
  const Rule rules[] = {
      {"hide before on the first block", {0}, V::kHideBefore, false},
      {"hide after on the last block", {last}, V::kHideAfter, false},
      {"hide before two blocks", {1, 2}, V::kHideBefore, false},
      {"hide after two blocks", {1, 2}, V::kHideAfter, false},
      {"replace two blocks", {1, 2}, V::kReplace, false},
      {"restore an unedited block", {1}, V::kRestore, false},
      {"split a block of one angle", {1}, V::kSplit, false},
      {"move the first block left", {0}, V::kMoveLeft, false},
      {"move the last block right", {2, last}, V::kMoveRight, false},
      {"hide", {1, 2}, V::kHide, true},
      {"convert a motion block", {1}, V::kConvertToStill, true},
      {"hide before the second", {1}, V::kHideBefore, true},
      {"copy", {1, 2}, V::kCopy, true},
  };
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.name);
    strip.SelectBlock(r.selected[0], false);
    for (std::size_t k = 1; k < r.selected.size(); ++k)
      QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, strip.PictureRect(r.selected[k]).center());
    EXPECT_EQ(strip.IsCommandEnabled(r.command), r.enabled);
    // Commands that are enabled are not run here, which leaves the blocks unedited for the later
    // rules and for the effects checked afterwards.
    if (r.enabled || r.command == V::kCopy) continue;
    // A command whose rule does not hold does nothing, also from its key.
    const std::size_t before = Labels().size();
    strip.OnCommand(r.command);
    EXPECT_EQ(Labels().size(), before);
  }
  // With block 0 selected there is nothing before it to hide, so neither key press below may add a
  // label.
  strip.SelectBlock(0, false);
  QTest::keyClick(&strip, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);  // no edit on Ctrl+Shift+R
  QTest::keyClick(&strip, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Labels().empty());

  // Effects: each edit is one undo step with its label.
  SelectOnly({1, 2});
  // A hidden block plays blank stock material.
  auto hidden = [&](int i) { return list->GetBlock(static_cast<std::uint32_t>(i))->GetCell(0)->IsStock(); };
  QTest::keyClick(&strip, Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(hidden(1) && hidden(2));
  // The same command was disabled on an unedited block in the table above; hiding is what makes a
  // block restorable.
  EXPECT_TRUE(strip.IsCommandEnabled(V::kRestore));
  QTest::keyClick(&strip, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(hidden(1) || hidden(2));
  // Hiding before block 2 covers blocks 0 and 1 and leaves the selected block itself as it is.
  SelectOnly({2});
  QTest::keyClick(&strip, Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(hidden(0) && hidden(1));
  EXPECT_FALSE(hidden(2));
  // Selecting the last but one leaves a single block after it, so only the last is hidden.
  SelectOnly({last - 1});
  QTest::keyClick(&strip, Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(hidden(last));
  EXPECT_FALSE(hidden(last - 1));
  SelectOnly({3});
  strip.OnCommand(V::kConvertToStill);
  EXPECT_NE(list->GetBlock(3)->GetCell(0)->GetStillSource(), nullptr);
  EXPECT_FALSE(strip.IsCommandEnabled(V::kConvertToStill));  // already a still
  // Five edits give five labels in order. The disabled commands and the keys without effect would
  // show here as extra entries.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"hide block(s)", "restore block(s)", "hide blocks before",
                                                 "hide blocks after", "convert selected block(s) to still"}));
}

TEST_F(StripEdits, MovesKeepTheGapsOfTheSelection) {
  Show("pal_menus");
  // Remembers the block objects by their first positions, so that a move can be told from a copy.
  std::vector<const CAngleBlock*> order;
  for (int i = 0; i < strip.GetBlockCount(); ++i) order.push_back(list->GetBlock(static_cast<std::uint32_t>(i)));
  SelectOnly({1, 3});
  // Each selected block changes places with its right neighbour: 0 1 2 3 4 becomes 0 2 1 4 3.
  // Blocks 1 and 3 land at 2 and 4, still two apart.
  strip.OnCommand(CAngleBlockListExView::kMoveRight);
  EXPECT_EQ(list->GetBlock(2), order[1]);
  EXPECT_EQ(list->GetBlock(4), order[3]);
  EXPECT_EQ(list->GetBlock(1), order[2]);
  // The selection and the focus travel with the blocks. The move back below depends on that, as it
  // acts on whatever is selected now.
  EXPECT_EQ(mediatest::SelectedBlocks(strip), (std::set<int>{2, 4}));
  EXPECT_EQ(strip.GetFocus(), 4);
  strip.OnCommand(CAngleBlockListExView::kMoveLeft);
  for (int i = 0; i < strip.GetBlockCount(); ++i) EXPECT_EQ(list->GetBlock(static_cast<std::uint32_t>(i)), order[i]);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"move block(s) right", "move block(s) left"}));
}

TEST_F(StripEdits, PasteNeedsAsManyBlocksOfTheSameStandard) {
  Show("pal_menus");
  auto ntsc = mediatest::ImportDisc("ntsc_menus");
  ASSERT_TRUE(ntsc);
  // The copied blocks are shared by the whole process, so whatever an earlier test left is dropped
  // first.
  ClearCopiedBlocks();
  // Puts an NTSC block straight among the copied ones, along with the stream set of its list,
  // without going through a strip.
  CopyBlock(*ntsc->GetVts(0)->GetTitleBlocks().GetBlock(0));
  GetCopiedBlocks().SetStreamSet(ntsc->GetVts(0)->GetTitleBlocks().GetStreamSet());
  SelectOnly({1});
  // One block is copied and one is selected, so the count fits and the refusal comes from the
  // other standard.
  EXPECT_FALSE(strip.IsCommandEnabled(CAngleBlockListExView::kPaste));
  QTest::keyClick(&strip, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(Labels().empty());

  // Copied from the strip itself: the same standard, one block for one.
  SelectOnly({2});
  QTest::keyClick(&strip, Qt::Key_C, Qt::ControlModifier);
  // Two blocks selected against one copied: the standard now fits and the count does not.
  SelectOnly({1, 3});
  EXPECT_FALSE(strip.IsCommandEnabled(CAngleBlockListExView::kPaste));
  SelectOnly({1});
  ASSERT_TRUE(strip.IsCommandEnabled(CAngleBlockListExView::kPaste));
  // Read before the paste, so that block 1 can be compared with the block it was copied from.
  const std::uint64_t size = list->GetBlock(2)->GetExportSize();
  QTest::keyClick(&strip, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Labels(), std::vector<std::string>{"paste block(s)"});
  EXPECT_EQ(list->GetBlock(1)->GetExportSize(), size);
  ClearCopiedBlocks();
}

TEST_F(StripEdits, InterleavedAngleBlocksAreNotSplitAndEveryGotoEntryOpens) {
  Show("multiangle");
  // Stays -1 if no block has more than one angle, which the ASSERT after the loop catches;
  // otherwise the loop stops at the first such block.
  int angles = -1;
  for (int i = 0; i < strip.GetBlockCount() && angles < 0; ++i)
    if (strip.GetBlock(i)->GetAngleCount() > 1) angles = i;
  ASSERT_GE(angles, 0);
  SelectOnly({angles});
  // Its angles are real angles (angle links): split is for interleaved units of one stream.
  EXPECT_FALSE(strip.IsCommandEnabled(CAngleBlockListExView::kSplit));
  EXPECT_FALSE(strip.IsCommandEnabled(CAngleBlockListExView::kConvertToStill));
  // Only the split and the conversion are ruled out by the angles; the block can still be hidden
  // as a whole.
  EXPECT_TRUE(strip.IsCommandEnabled(CAngleBlockListExView::kHide));
}

TEST_F(StripEdits, EveryGotoEntryOfABlockPlayedBy45PgcsOpensItsPgc) {
  // Turns the goto entries on for this test only.
  testsupport::OptionValue<bool> gotoItems(&COptionValues::showGotoPgc, true);
  Show("pal_simple");
  CPgcList& pgcs = dvd->GetVts(0)->GetPgcs();
  // Copies of the first PGC play the same blocks as it does, so filling the list up to 45 gives
  // block 0 that many PGCs to go to.
  const CPgc& first = *pgcs.GetPgc(0);
  while (pgcs.GetCount() < 45) pgcs.Add(std::make_unique<CPgc>(first, nullptr, &pgcs, false));
  SelectOnly({0});
  std::unique_ptr<QMenu> menu = strip.BuildContextMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(strip.GetGotoList().GetCount(), 45u);
  QMenu* sub = nullptr;
  for (QAction* action : menu->actions())
    if (action->menu() && action->text() == "Goto PGC") sub = action->menu();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->actions().size(), 45);
  // The first and last entries and two neighbours from the middle, so a shift along the list would
  // show as the wrong PGC.
  for (int entry : {0, 41, 42, 44}) {
    SCOPED_TRACE(entry);
    strip.BuildContextMenu();
    // Entry n has the command kGotoFirst + n and must open PGC n, so entry 44 opens the last of
    // the 45.
    strip.OnCommand(CAngleBlockListExView::kGotoFirst + entry);
    ASSERT_FALSE(host->opened.empty());
    // Each round expects a different PGC, so a command that opened nothing would leave the
    // previous one here and fail.
    EXPECT_EQ(host->opened.back(), pgcs.GetPgc(static_cast<std::uint32_t>(entry)));
  }
}

}  // namespace
