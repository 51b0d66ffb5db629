// Cells of pal_simple edited from the picture's pop-up in a project window: cut to and from the
// current VOBU, split there, turned into a still. After each edit libdvdread reads the exported
// cells with the lengths the edit gives, ffmpeg decodes the exported title VOB, and Undo gives back
// an export identical to the one made before.
#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>

#include <functional>
#include <map>

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/editors/ProhibitedOpsDlg.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/PgcView.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/mediaviews/ProjectDiscTest.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// The sector lengths of the cells of title set 1's first PGC, as libdvdread reads them.
std::vector<std::uint32_t> CellLengths(const fs::path& folder) {
  std::vector<std::uint32_t> lengths;
  testsupport::ReadIfo(folder, 1, [&](const ifo_handle_t& ifo) {
    if (!ifo.vts_pgcit || ifo.vts_pgcit->nr_of_pgci_srp == 0) return;
    const pgc_t* pgc = ifo.vts_pgcit->pgci_srp[0].pgc;
    for (int i = 0; i < pgc->nr_of_cells; ++i)
      lengths.push_back(pgc->cell_playback[i].last_sector - pgc->cell_playback[i].first_sector + 1);
  });
  return lengths;
}

// The user operations of every NAV pack of the first cell of title set 1's first PGC, and the
// PGC's own, as libdvdread reads them.
struct Operations {
  std::vector<user_ops_t> packs;
  user_ops_t pgc{};
};
Operations FirstCellOperations(const fs::path& folder) {
  Operations found;
  testsupport::ReadIfo(folder, 1, [&](const ifo_handle_t& ifo) {
    if (!ifo.vts_pgcit || ifo.vts_pgcit->nr_of_pgci_srp == 0) return;
    const pgc_t* pgc = ifo.vts_pgcit->pgci_srp[0].pgc;
    found.pgc = pgc->prohibited_ops;
    const std::vector<std::uint8_t> vob = testsupport::ReadFileBytes(folder / "VTS_01_1.VOB");
    for (std::uint64_t sector = pgc->cell_playback[0].first_sector; sector <= pgc->cell_playback[0].last_sector;
         ++sector) {
      if ((sector + 1) * 2048 > vob.size()) break;
      const std::uint8_t* pack = vob.data() + sector * 2048;
      // A NAV pack: system header, then the PCI packet (stream 0xBF, sub-stream 0).
      if (pack[0x26] != 0 || pack[0x27] != 0 || pack[0x28] != 1 || pack[0x29] != 0xBF || pack[0x2C] != 0) continue;
      pci_t pci{};
      navRead_PCI(&pci, const_cast<unsigned char*>(pack + 0x2D));
      found.packs.push_back(pci.pci_gi.vobu_uop_ctl);
    }
  });
  return found;
}

class CellEditDiscTest : public mediatest::ProjectDiscTest {
public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Import(Disc()));
    lengths = CellLengths(exported / "VIDEO_TS");
    ASSERT_FALSE(lengths.empty());
  }
  virtual const char* Disc() const { return "pal_simple"; }

  CPgc& TitlePgc() { return *testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0); }
  // The cell view of the title's PGC, showing its block at VOBU vobu of the block's cell.
  CCellView& View(int vobu, int block = 0) {
    CDvdView* view = doc->GetDvdView();
    view->OnUpdate(nullptr, 0);
    EXPECT_NE(view->GetTreeView().SelectNode(&TitlePgc()), nullptr);
    CPgcView& pgcView = view->GetNodeView().GetPgcView();
    if (block != 0) pgcView.ShowBlock(block, nullptr);
    CCellView& cellView = *pgcView.GetBlockView()->GetCellView();
    // A frame of the previous place may still arrive and move the scroll bar back: wait until the
    // view stays at the VOBU with a frame.
    int steady = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      if (cellView.GetCurrentVobu() != vobu) {
        cellView.GetScrollBar()->setValue(vobu);
        steady = 0;
      }
      CImageBuffer frame;
      return cellView.CopyCurrentFrame(frame) && ++steady > 5;
    }, 10000));
    EXPECT_EQ(cellView.GetCurrentVobu(), vobu);
    return cellView;
  }
  void Choose(CCellView& view, int id) {
    mediatest::Choose(id);
    const QPoint centre = view.GetPictureRect().center();
    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, centre);
    QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, centre);
    mediatest::Drain();
  }
  const CVobCell& FirstCell() { return *TitlePgc().GetBlock(0)->GetAngleBlock()->GetCell(0); }

  std::vector<std::uint32_t> lengths;
};

TEST_F(CellEditDiscTest, CutsSplitAndStillReachTheExportAndUndoGivesItBack) {
  const CVobCell& cell = FirstCell();
  ASSERT_GE(cell.GetVobuCount(), 3u);
  const int k = 1;
  // The sectors of VOBUs 0 .. k - 1 and of VOBUs 0 .. k.
  const std::uint32_t before = cell.GetVobuSectors()[k] - cell.GetVobuSectors()[0];
  const std::uint32_t through = cell.GetVobuSectors()[k + 1] - cell.GetVobuSectors()[0];
  const std::uint32_t first = lengths[0];
  std::vector<std::uint32_t> rest(lengths.begin() + 1, lengths.end());
  auto with = [&](std::vector<std::uint32_t> head) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  };
  struct Step {
    const char* label;
    int id;
    std::vector<std::uint32_t> cells;  // empty: only fewer sectors in the first cell
  };
  const Step steps[] = {
      {"cut to here", CCellView::kCutToHereId, with({first - before})},
      {"cut from here", CCellView::kCutFromHereId, with({through})},
      {"cut cell", CCellView::kSplitHereId, with({before, first - before})},
      {"convert to still", CCellView::kConvertToStillId, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    Choose(View(k), step.id);
    Export();
    const std::vector<std::uint32_t> cells = CellLengths(exported / "VIDEO_TS");
    if (step.cells.empty()) {
      ASSERT_EQ(cells.size(), lengths.size());
      EXPECT_LT(cells[0], first);
    } else {
      EXPECT_EQ(cells, step.cells);
    }
    const std::string decode = "ffmpeg -nostdin -v fatal -threads 1 -i '" +
                               (exported / "VIDEO_TS" / "VTS_01_1.VOB").string() + "' -f null -";
    EXPECT_EQ(testsupport::RunCommand(decode), 0);
    ExpectUndoRestores(step.label);
  }
  EXPECT_TRUE(boxes.Texts().empty());
}

// The cell's prohibited operations from the picture's pop-up: the same mask again is no edit; a
// changed one reaches every NAV pack of the cell, leaves the PGC's own word, and Undo takes it back.
TEST_F(CellEditDiscTest, ProhibitedOperationsReachTheCellsNavPacksOnlyWhenChanged) {
  const Operations before = FirstCellOperations(exported / "VIDEO_TS");
  ASSERT_FALSE(before.packs.empty());
  ASSERT_EQ(before.packs[0].angle_change, 0u);
  const int revisions = doc->GetRevisionCount();

  mediatest::Answer("Prohibited User Operations", [](QDialog& dialog) { dialog.accept(); });
  Choose(View(0), CCellView::kSetProhibitedOperationsId);
  EXPECT_EQ(doc->GetRevisionCount(), revisions);
  EXPECT_FALSE(FirstCell().IsModified());

  mediatest::Answer("Prohibited User Operations", [](QDialog& dialog) {
    static_cast<CProhibitedOpsDlg&>(dialog).GetBox(17427)->setChecked(true);  // angle change
    dialog.accept();
  });
  Choose(View(0), CCellView::kSetProhibitedOperationsId);
  ASSERT_EQ(doc->GetRevisionCount(), revisions + 1);
  Export();
  const Operations after = FirstCellOperations(exported / "VIDEO_TS");
  ASSERT_EQ(after.packs.size(), before.packs.size());
  for (std::size_t i = 0; i < after.packs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after.packs[i].angle_change, 1u);
    EXPECT_EQ(after.packs[i].title_or_time_play, before.packs[i].title_or_time_play);
    EXPECT_EQ(after.packs[i].button_select_or_activate, before.packs[i].button_select_or_activate);
  }
  EXPECT_EQ(after.pgc.angle_change, before.pgc.angle_change);
  ExpectUndoRestores("Set PUOPs");
  EXPECT_TRUE(boxes.Texts().empty());
}

// The cell command numbers of the cells of title set 1's first PGC and its cell command table, as
// libdvdread reads them.
struct CellCommands {
  std::vector<int> numbers;
  std::vector<std::vector<std::uint8_t>> table;
};
CellCommands ReadCellCommands(const fs::path& folder) {
  CellCommands found;
  testsupport::ReadIfo(folder, 1, [&](const ifo_handle_t& ifo) {
    if (!ifo.vts_pgcit || ifo.vts_pgcit->nr_of_pgci_srp == 0) return;
    const pgc_t* pgc = ifo.vts_pgcit->pgci_srp[0].pgc;
    for (int i = 0; i < pgc->nr_of_cells; ++i) found.numbers.push_back(pgc->cell_playback[i].cell_cmd_nr);
    for (int i = 0; pgc->command_tbl && i < pgc->command_tbl->nr_of_cell; ++i)
      found.table.emplace_back(pgc->command_tbl->cell_cmds[i].bytes, pgc->command_tbl->cell_cmds[i].bytes + 8);
  });
  return found;
}

// A title whose cells carry cell commands (pal_menus): a command runs when its cell ends, so every
// edit of the picture's pop-up keeps it where the cell ends. A split gives it to the part that ends
// where the cell ended and none to the part before.
class CellCommandDiscTest : public CellEditDiscTest {
public:
  const char* Disc() const override { return "pal_menus"; }
};

TEST_F(CellCommandDiscTest, EveryCellEditKeepsTheCellCommandWhereTheCellEnds) {
  const CellCommands before = ReadCellCommands(exported / "VIDEO_TS");
  // The first block of the title that carries a command and has a VOBU inside to work at.
  int at = 0;
  while (at < int(TitlePgc().GetBlockCount()) &&
         (TitlePgc().GetBlock(at)->GetCommandNumber() == 0 || TitlePgc().GetBlock(at)->GetCell(0)->GetVobuCount() < 3))
    ++at;
  ASSERT_LT(at, int(TitlePgc().GetBlockCount()));
  ASSERT_LT(std::size_t(at), before.numbers.size());
  const int command = before.numbers[at];
  ASSERT_NE(command, 0);
  ASSERT_FALSE(before.table.empty());

  std::vector<int> split = before.numbers;
  split[at] = 0;
  split.insert(split.begin() + at + 1, command);
  struct Step {
    const char* label;
    int id;
    std::vector<int> numbers;
  };
  const Step steps[] = {
      {"cut to here", CCellView::kCutToHereId, before.numbers},
      {"cut from here", CCellView::kCutFromHereId, before.numbers},
      {"convert to still", CCellView::kConvertToStillId, before.numbers},
      {"hide block", CCellView::kHideBlockId, before.numbers},
      {"cut cell", CCellView::kSplitHereId, split},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    Choose(View(1, at), step.id);
    Export();
    const CellCommands after = ReadCellCommands(exported / "VIDEO_TS");
    EXPECT_EQ(after.numbers, step.numbers);
    EXPECT_EQ(after.table, before.table);
    ExpectUndoRestores(step.label);
  }
  EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
