// Title sets of real size, made by the generator of the speed measurements: what works on a small
// disc works on ten thousand cells.
#include <gtest/gtest.h>

#include <dvdread/nav_read.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcBlockOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/edit/TitleOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/support/DiscPlayback.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Messages(const CMessageSink& sink) {
  std::string text;
  for (const CLogMessage* m : sink.GetMessages())
    if (m && m->text) text += *m->text + "\n";
  return text;
}

}  // namespace

// A title set of ten thousand cells in PGCs of 255, saved, then every block of one PGC hidden (255
// blocks replaced by hidden copies) and saved again, with an undo snapshot alive as the project
// keeps one: the project stays saveable and reads back.
TEST(LargeTitleSet, HidingTheBlocksOfAPgcKeepsTheProjectSaveable) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 10000;
  shape.vobusPerCell = 2;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Messages(sink);
  ASSERT_TRUE(vobtest::WaitForScans({&dvd.GetVts(0)->GetTitleBlocks(), &dvd.GetVts(0)->GetMenuBlocks()}));
  {
    CMemoryOutStream out;
    ASSERT_TRUE(dvd.Save(sink, out, nullptr)) << Messages(sink);
  }
  CPgc* pgc = dvd.GetVts(0)->GetPgcs().GetPgc(0);
  ASSERT_EQ(pgc->GetCellCount(), 255u);
  const CDvd snapshot(dvd);
  pgc->HideAllBlocks(true);
  CMemoryOutStream out;
  ASSERT_TRUE(dvd.Save(sink, out, nullptr)) << Messages(sink);
  CDvd loaded;
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  EXPECT_TRUE(loaded.Load(sink, in, nullptr)) << Messages(sink);
}

// A title set of 65,535 one-cell PGCs, the most one list holds. Ctrl+H's edit on the title set hides
// every block in place; the project, whose originals then number past 65,535 behind the stock
// material, is saved and reads back with every original. On "Program Chains" every PGC block would
// get a hidden block of its own: 65,535 fit, one PGC block more that plays a block already played
// is refused with the reason. No PGC can be added to the full list.
TEST(LargeTitleSet, AtTheLimitsTheEditsKeepTheProjectSaveable) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = kMaxPgcsInList;
  shape.cellsPerPgc = 1;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Messages(sink);
  CVts& vts = *dvd.GetVts(0);
  CPgcList& pgcs = vts.GetPgcs();
  ASSERT_EQ(pgcs.GetCount(), kMaxPgcsInList);
  ASSERT_EQ(vts.GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);

  std::string why;
  EXPECT_FALSE(CanAddPgcs(pgcs, 1, &why));
  EXPECT_NE(why.find("at most 65535 PGCs"), std::string::npos) << why;
  EXPECT_EQ(AddPgc(pgcs), nullptr);
  EXPECT_EQ(DuplicatePgc(*pgcs.GetPgc(0)), nullptr);
  EXPECT_EQ(pgcs.GetCount(), kMaxPgcsInList);

  EXPECT_TRUE(CanHideAllBlocks(pgcs));
  ASSERT_GE(pgcs.GetPgc(0)->InsertBlock(0, false, pgcs.GetPgc(1)->GetBlock(0)->GetAngleBlock(), false), 0);
  EXPECT_FALSE(CanHideAllBlocks(pgcs, &why));
  EXPECT_NE(why.find("65536 blocks"), std::string::npos) << why;
  // On PGC 1 alone: its own block goes, but PGC 2 still plays the other one.
  EXPECT_FALSE(CanHideAllBlocks(*pgcs.GetPgc(0), &why));
  EXPECT_NE(why.find("65536 blocks"), std::string::npos) << why;
  EXPECT_FALSE(HideAllBlocks(pgcs));
  EXPECT_FALSE(pgcs.HasHiddenBlocks());
  EXPECT_TRUE(CanHideAllBlocks(vts));

  ASSERT_TRUE(HideAllBlocks(vts));
  ASSERT_EQ(vts.GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);
  CMemoryOutStream out;
  ASSERT_TRUE(dvd.Save(sink, out, nullptr)) << Messages(sink);
  CDvd loaded;
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  ASSERT_TRUE(loaded.Load(sink, in, nullptr)) << Messages(sink);
  const CAngleBlockList& blocks = loaded.GetVts(0)->GetTitleBlocks();
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);
  for (std::uint32_t b : {0u, 32767u, kMaxBlocksInDomain - 1}) {
    SCOPED_TRACE(b);
    EXPECT_TRUE(blocks.GetBlock(b)->GetCell(0)->IsStock());
    EXPECT_TRUE(blocks.GetBlock(b)->CanRestore());
    EXPECT_EQ(blocks.GetBlock(b)->GetOriginal(0)->GetVobId(), vts.GetTitleBlocks().GetBlock(b)->GetOriginal(0)->GetVobId());
  }
}

// More cells than an 8-bit id counts, each of one VOBU and a VOB id of its own (1 to 300), their
// pictures one run: every cell is a title block of its own, read and exported. The export puts at
// most 255 cells in a VOB (cell ids 1 to 255), so that no cell id 0 or repeated id merges cells.
TEST(LargeTitleSet, MoreThan255CellsStayBlocksOfTheirOwnThroughExport) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 300;
  shape.vobusPerCell = 1;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Messages(sink);
  const CAngleBlockList& blocks = dvd.GetVts(0)->GetTitleBlocks();
  ASSERT_EQ(blocks.GetBlockCount(), 300u) << Messages(sink);
  for (std::uint32_t i = 0; i < blocks.GetBlockCount(); ++i) {
    ASSERT_EQ(blocks.GetBlock(i)->GetCell(0)->GetVobId(), i + 1) << "block " << i;
  }
  // Exported and read again, every cell is still a block of its own.
  const std::filesystem::path out = temp / "out" / "VIDEO_TS";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(dvd.ExportFolder(sink, out.string(), false, nullptr, true)) << Messages(sink);
  {
    const testsupport::DvdReadDisc disc(out);
    const testsupport::IfoHandle ifo = disc.Open(1);
    ASSERT_TRUE(ifo && ifo->vts_c_adt);
    std::set<std::pair<int, int>> ids;
    const c_adt_t& table = *ifo->vts_c_adt;
    const std::size_t entries = testsupport::CellAddressCount(table);
    for (std::size_t i = 0; i < entries; ++i) {
      const int vob = table.cell_adr_table[i].vob_id;
      const int cell = table.cell_adr_table[i].cell_id;
      EXPECT_NE(cell, 0) << "entry " << i;
      ids.insert({vob, cell});
    }
    EXPECT_EQ(ids.size(), 300u);
  }
  CDvd again;
  ASSERT_TRUE(again.ImportFolder(sink, out.string(), nullptr)) << Messages(sink);
  const CAngleBlockList& read = again.GetVts(0)->GetTitleBlocks();
  EXPECT_EQ(read.GetBlockCount(), 300u);
  for (std::uint32_t i = 0; i < read.GetBlockCount(); ++i) {
    const CVobCell* cell = read.GetBlock(i)->GetCell(0);
    EXPECT_NE(cell->GetCellId(), 0) << "block " << i << ", VOB " << cell->GetVobId();
  }
}

// Cells of small VOBUs whose NAV packs' next-video and forward search entries all point at the
// cell's last VOBU, more of them than the export holds in memory, and every VOBU one pack shorter
// in the output (the audio track deleted, its packs left out): read back through
// libdvdread, every NAV pack holds its own sector and its VOBU's end, its forward entries land on
// the last NAV pack of its cell (end-of-cell in that one) and its next-VOBU entry on the next one.
// The export reads each cell's layout ahead: no NAV pack is written before what it points to is
// known and set again later.
TEST(LargeTitleSet, NavPacksPointingToTheEndOfALongCellLandThereInTheExport) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 2;
  shape.vobusPerCell = std::uint32_t(CDiskVobFile::kHeldNavPacks) + 200;
  shape.vobuSectors = 9;  // a NAV pack, seven video packs and an audio pack
  shape.forwardToLastVobu = true;
  shape.audioTrack = true;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Messages(sink);
  ASSERT_TRUE(DeleteDomainTracksFrom(dvd.GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 0));
  const std::filesystem::path out = temp / "out" / "VIDEO_TS";
  std::filesystem::create_directories(out);
  static int settingAhead;
  settingAhead = 0;
  CDiskVobFile::SetBeforeSettingAhead([](const std::vector<int>&) { ++settingAhead; });
  const bool exported = dvd.ExportFolder(sink, out.string(), false, nullptr, true);
  CDiskVobFile::SetBeforeSettingAhead(nullptr);
  ASSERT_TRUE(exported) << Messages(sink);
  EXPECT_EQ(settingAhead, 0);
  // The deleted track's packs are gone, the video's kept; lsdvd reads the title without its audio.
  const auto streamsOf = [](const std::filesystem::path& vob) {
    std::string streams;
    EXPECT_EQ(testsupport::RunCommand("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + vob.string() + "'",
                                      &streams),
              0);
    return streams;
  };
  const std::string before = streamsOf(temp / "VIDEO_TS" / "VTS_01_1.VOB");
  const std::string after = streamsOf(out / "VTS_01_1.VOB");
  EXPECT_NE(before.find("audio"), std::string::npos) << before;
  EXPECT_NE(after.find("video"), std::string::npos) << after;
  EXPECT_EQ(after.find("audio"), std::string::npos) << after;
  const std::string report = testsupport::LsdvdReport(out.parent_path());
  EXPECT_NE(report.find("Title: 01"), std::string::npos) << report;
  EXPECT_NE(report.find("Cells: 02, Audio streams: 00"), std::string::npos) << report;

  const testsupport::DvdReadDisc disc(out);
  const testsupport::IfoHandle ifo = disc.Open(1);
  ASSERT_TRUE(ifo && ifo->vts_c_adt && ifo->vts_vobu_admap);
  const std::size_t vobus = (ifo->vts_vobu_admap->last_byte + 1 - VOBU_ADMAP_SIZE) / sizeof(std::uint32_t);
  ASSERT_EQ(vobus, std::size_t(shape.cellsPerSet) * shape.vobusPerCell);
  const c_adt_t& cells = *ifo->vts_c_adt;
  ASSERT_EQ(testsupport::CellAddressCount(cells), std::size_t(shape.cellsPerSet));
  const std::unique_ptr<dvd_file_t, void (*)(dvd_file_t*)> file(DVDOpenFile(disc.Reader(), 1, DVD_READ_TITLE_VOBS),
                                                                DVDCloseFile);
  ASSERT_TRUE(file);
  const std::uint32_t* admap = ifo->vts_vobu_admap->vobu_start_sectors;
  std::size_t v = 0, faults = 0;
  for (std::size_t c = 0; c < testsupport::CellAddressCount(cells); ++c) {
    const cell_adr_t& cell = cells.cell_adr_table[c];
    std::vector<std::uint32_t> navs;
    for (; v < vobus && admap[v] <= cell.last_sector; ++v) navs.push_back(admap[v]);
    ASSERT_EQ(navs.size(), std::size_t(shape.vobusPerCell)) << "cell " << c;
    // One pack fewer a VOBU than the source: the distances were translated.
    ASSERT_EQ(navs[1] - navs[0], shape.vobuSectors - 1);
    for (std::size_t n = 0; n < navs.size() && faults < 10; ++n) {
      unsigned char pack[DVD_VIDEO_LB_LEN];
      ASSERT_EQ(DVDReadBlocks(file.get(), int(navs[n]), 1, pack), 1);
      dsi_t dsi;
      navRead_DSI(&dsi, pack + DSI_START_BYTE);
      const bool last = n + 1 == navs.size();
      const std::uint32_t next = last ? cell.last_sector + 1 : navs[n + 1];
      const std::uint32_t toLast = navs.back() - navs[n];
      std::vector<std::uint32_t> forward{dsi.vobu_sri.next_video};
      for (int e = 0; e < 19; ++e) forward.push_back(dsi.vobu_sri.fwda[e]);
      bool right = dsi.dsi_gi.nv_pck_lbn == navs[n] && dsi.dsi_gi.vobu_ea == next - navs[n] - 1 &&
                   (dsi.vobu_sri.next_vobu & 0x3FFFFFFFu) == (last ? 0x3FFFFFFFu : next - navs[n]);
      for (std::uint32_t entry : forward) right = right && (entry & 0x3FFFFFFFu) == (last ? 0x3FFFFFFFu : toLast);
      if (!right) {
        ++faults;
        ADD_FAILURE() << "cell " << c << ", NAV pack " << n << " at " << navs[n] << ": sector " << dsi.dsi_gi.nv_pck_lbn
                      << ", VOBU end " << dsi.dsi_gi.vobu_ea << ", next VOBU " << (dsi.vobu_sri.next_vobu & 0x3FFFFFFFu)
                      << ", forward " << (forward.front() & 0x3FFFFFFFu) << " where the last VOBU is " << toLast
                      << " sectors ahead";
      }
    }
  }
}

namespace {

// One edit as a view makes it, with the sink the view passes; true when the edit was made.
struct LimitCase {
  const char* name;
  std::function<bool(CMessageSink&)> edit;
  const char* told;  // what the warning names; null for an edit that tells nothing
};

// A generated title set of `cells` cells in PGCs of cellsPerPgc, each cell of two VOBUs of one
// sector (a cell can be cut), imported into dvd.
void ImportCuttableDisc(const testsupport::TempDir& temp, std::uint32_t cells, std::uint32_t cellsPerPgc, CDvd& dvd) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = cells;
  shape.cellsPerPgc = cellsPerPgc;
  shape.vobusPerCell = 2;
  shape.vobuSectors = 1;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Messages(sink);
}

// Runs each edit where the limit stops it: no undo step, the same blocks and cells, and one warning
// that names the limit.
void ExpectRefused(CDvd& dvd, const std::vector<LimitCase>& cases) {
  const CAngleBlockList& blocks = dvd.GetVts(0)->GetTitleBlocks();
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t count = blocks.GetBlockCount();
    const std::uint32_t pgcs = dvd.GetVts(0)->GetPgcs().GetCount();
    const std::uint32_t cells = dvd.GetVts(0)->GetPgcs().GetPgc(0)->GetCellCount();
    CMessageSink sink;
    dvdtest::ChangeRecorder recorder(dvd);
    EXPECT_FALSE(c.edit(sink));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(blocks.GetBlockCount(), count);
    EXPECT_EQ(dvd.GetVts(0)->GetPgcs().GetCount(), pgcs);
    EXPECT_EQ(dvd.GetVts(0)->GetPgcs().GetPgc(0)->GetCellCount(), cells);
    if (!c.told) continue;
    ASSERT_EQ(sink.GetMessages().GetCount(), 1u) << Messages(sink);
    EXPECT_EQ(sink.GetMessages()[0]->type, LOG_WARNING);
    EXPECT_NE(Messages(sink).find(c.told), std::string::npos) << Messages(sink);
  }
}

// Neither saved nor exported (the folder stays empty), each refusal with its message.
void ExpectNotWritten(CDvd& dvd, const std::filesystem::path& folder, const std::string& saveSays,
                      const std::string& exportSays) {
  CMessageSink saving;
  CMemoryOutStream out;
  EXPECT_FALSE(dvd.Save(saving, out, nullptr));
  EXPECT_NE(Messages(saving).find(saveSays), std::string::npos) << Messages(saving);
  std::filesystem::create_directories(folder);
  CMessageSink exporting;
  EXPECT_FALSE(dvd.ExportFolder(exporting, folder.string(), false, nullptr, true));
  EXPECT_NE(Messages(exporting).find(exportSays), std::string::npos) << Messages(exporting);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace

// A title set of 65,535 blocks in PGCs of five cells, each of two VOBUs. Every edit that adds blocks
// is refused before it changes anything, saying the limit; an edit that adds none net (a block only
// its PGC plays, hidden or replaced) is made. The blocks counted include the private copy of a
// shared block whose button names a cell, program or chapter that moves for one of its PGCs only. Below the limit
// "add cell", "insert block" and "cut cell" (with their copies) are made, each of the last two
// filling the domain to exactly 65,535 blocks, and the project then saves, reads back and exports a
// disc libdvdread reads. A domain pushed past the limit behind the
// edits' back is neither saved nor exported, with the domain named.
TEST(LargeTitleSet, EveryEditThatAddsBlocksStopsAtTheLimitOfTheDomain) {
  testsupport::TempDir temp;
  CDvd dvd;
  ImportCuttableDisc(temp, kMaxBlocksInDomain, 5, dvd);
  ASSERT_FALSE(HasFatalFailure());
  CMessageSink sink;
  CVts& vts = *dvd.GetVts(0);
  CPgcList& pgcs = vts.GetPgcs();
  const CAngleBlockList& blocks = vts.GetTitleBlocks();
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);
  CPgc& first = *pgcs.GetPgc(0);
  ASSERT_EQ(first.GetCellCount(), 5u);
  CopyPgc(first);
  // The last PGC's first block gets a second cell that links no angles: "split block(s)" makes it a
  // block of its own.
  CAngleBlock& twoCells = *pgcs.GetPgc(pgcs.GetCount() - 1)->GetBlock(0)->GetAngleBlock();
  auto extra = std::make_unique<CVobCell>(*blocks.GetBlock(0)->GetCell(0), nullptr);
  ASSERT_EQ(twoCells.TryAddAngle(extra.get(), nullptr), ADD_ANGLE_ADDED);
  extra.release();
  ASSERT_TRUE(IsInterleavedNotMultiAngle(twoCells));
  // The first PGC's first block is played by the second PGC too: a private copy of it adds a block.
  CAngleBlock& shared = *first.GetBlock(0)->GetAngleBlock();
  ASSERT_GE(pgcs.GetPgc(1)->InsertBlock(0, true, &shared, false), 0);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);
  CAngleBlock& own = *first.GetBlock(1)->GetAngleBlock();
  const char* const kFull = "at most 65535 blocks";
  // The block's buttons become one set of buttons with these commands, shown through its cell.
  auto giveButtons = [](CAngleBlock& block, const std::vector<CCommandBytes>& commands) {
    CVobCell& cell = *block.GetCell(0);
    cell.GetButtonSets().Clear();
    const CMenuButton* button = pgctest::AddButton(&block, commands[0]);
    CButtonSet& set = *cell.GetButtonSets()[0];
    for (std::size_t k = 1; k < commands.size(); ++k) {
      auto* more = new CMenuButton(&set);
      set.AddButton(more);
      more->SetCommand(0, commands[k]);
    }
    set.SetVobuCount(static_cast<std::int32_t>(cell.GetVobuCount()));
    return button;
  };
  // A button of the shared block names cell 3: a cell more or less before it in one of its PGCs
  // moves the name there but not in the other, which then plays a private copy of the block.
  const CMenuButton* named = giveButtons(shared, {cmdtest::Link(INSTR_LINK_CELL, 3)});
  // The second PGC's cell 2 is played by the third PGC too: deleted, it leaves no block behind.
  CPgc& second = *pgcs.GetPgc(1);
  CAngleBlock& beforeNamed = *second.GetBlock(1)->GetAngleBlock();
  ASSERT_GE(pgcs.GetPgc(2)->InsertBlock(4, false, &beforeNamed, false), 0);

  CDynArray<CAngleBlock*> split;
  split.Add(&twoCells);
  // The last PGC, outside the title's chapters, plays the block of two cells, then its cell 3, which
  // the fourth PGC plays first. Its buttons name cell 3, program 3 and chapter 3 of whichever PGC
  // plays it: the last PGC's cells when the two cells become one, its programs when one is made or
  // goes before program 3, and the title's chapters when one before chapter 3 goes, move for one of
  // its PGCs only, which then needs a private copy.
  CPgc& last = *pgcs.GetPgc(pgcs.GetCount() - 1);
  const auto lastIndex = static_cast<std::uint16_t>(pgcs.IndexOfChild(&last));
  CTitle& title = *vts.GetTitles().GetTitle(0);
  for (std::uint32_t c = title.GetChapterCount(); c-- > 0;)
    if (title.GetChapter(c).pgc == lastIndex) {
      ASSERT_TRUE(title.DeleteChapter(c));
    }
  ASSERT_EQ(last.GetBlock(0)->GetAngleBlock(), &twoCells);
  last.GetBlock(0)->GetAngles().Add(1);  // the block plays both cells: cells 1 and 2
  ASSERT_TRUE(last.DeleteProgram(1, false, nullptr));  // its cell 3 starts no program
  CAngleBlock& third = *last.GetBlock(1)->GetAngleBlock();
  CPgc& fourth = *pgcs.GetPgc(3);
  ASSERT_GE(fourth.InsertBlock(0, true, &third, false), 0);
  giveButtons(third, {cmdtest::Link(INSTR_LINK_CELL, 3), cmdtest::Link(INSTR_LINK_PROGRAM, 3),
                      cmdtest::Link(INSTR_LINK_CHAPTER, 3)});
  CDynArray<CAngleBlock*> strip;
  strip.Add(&twoCells);
  strip.Add(&third);
  // "strip angles" keeping the first angle of the block of two cells.
  COwningArray<CDynArray<std::uint8_t>> angles;
  angles.Add(std::make_unique<CDynArray<std::uint8_t>>());
  angles[0]->Add(0);
  // The last PGC's fourth cell, all of its program 2, is played by the fifth PGC too: deleting the
  // program, or the cell, frees no block and moves program 3 for the last PGC only.
  CPgc& fifth = *pgcs.GetPgc(4);
  ASSERT_GE(fifth.InsertBlock(0, true, last.GetBlock(2)->GetAngleBlock(), false), 0);
  // Chapter 2 names program 2 of the seventh PGC: deleting that program takes the chapter, and chapter
  // 3 becomes 2 for the title's PGCs only.
  CPgc& seventh = *pgcs.GetPgc(6);
  const CChapter chapter2 = title.GetChapter(1);
  title.SetChapter(1, CChapter{6, 1});
  ClearCopiedBlocks();
  CopyBlock(own);
  ExpectRefused(
      dvd, {
               {"add pgc", [&](CMessageSink& s) { return AddPgc(pgcs, &s) != nullptr; }, kFull},
               {"add copied pgc",
                [&](CMessageSink& s) {
                  bool differ = false;
                  return AddCopiedPgcs(pgcs, differ, &s) != nullptr;
                },
                kFull},
               {"append copied pgc", [&](CMessageSink& s) { return AppendCopiedPgc(first, &s); }, kFull},
               {"append copied PGC", [&](CMessageSink&) { return AppendCopiedPgc(first); }, nullptr},
               {"add cell", [&](CMessageSink& s) { return AddPgcBlock(first, &s) >= 0; }, kFull},
               {"insert block", [&](CMessageSink& s) { return InsertPgcBlock(first, 2, &s) >= 0; }, kFull},
               {"add program", [&](CMessageSink& s) { return AddPgcProgram(first, &s) >= 0; }, kFull},
               {"cut cell", [&](CMessageSink& s) { return CutBlockAt(own, *own.GetCell(0), 1, &s); }, kFull},
               {"split block(s)", [&](CMessageSink& s) { return SplitBlocks(split, &s); }, kFull},
               {"hide selected block(s) of a shared block",
                [&](CMessageSink& s) { return HidePgcBlocks(first, {0}, &s); }, kFull},
               {"replace block of a shared block",
                [&](CMessageSink& s) { return ReplacePgcBlock(first, 0, own, &s); }, kFull},
               {"hide all blocks", [&](CMessageSink&) { return HideAllBlocks(pgcs); }, nullptr},
               {"delete a cell before the named cell",
                [&](CMessageSink& s) { return DeletePgcBlocks(second, {1}, &s) >= 0; }, kFull},
               {"hide block of two cells", [&](CMessageSink& s) { return HideBlock(twoCells, &s); }, kFull},
               {"bypass menu of a block of two cells",
                [&](CMessageSink& s) {
                  return BypassMenu(twoCells, *twoCells.GetCell(0), cmdtest::Link(INSTR_LINK_CELL, 1), 0, &s);
                },
                kFull},
               {"hide block(s) of two cells", [&](CMessageSink& s) { return HideBlocks(split, &s); }, kFull},
               {"hide blocks before", [&](CMessageSink& s) { return HideBlocksBefore(strip, 1, &s); }, kFull},
               {"strip angles",
                [&](CMessageSink& s) { return StripTitleSetAngles(vts, split, angles, 0, &s); }, kFull},
               {"replace block of two cells with one",
                [&](CMessageSink& s) { return ReplaceBlock(twoCells, own, &s); }, kFull},
               {"paste block(s) of one cell onto two",
                [&](CMessageSink& s) { return PasteBlocks(split, GetCopiedBlocks(), &s); }, kFull},
               {"assign program before the named program",
                [&](CMessageSink& s) { return StartProgramsAt(last, {1}, &s); }, kFull},
               {"delete program before the named program",
                [&](CMessageSink& s) { return DeleteProgramsStartedAt(last, {2}, &s); }, kFull},
               {"delete program and its blocks before the named program",
                [&](CMessageSink& s) { return DeleteProgramsAndBlocks(last, {2}, &s) >= 0; }, kFull},
               {"delete chapter before the named chapter",
                [&](CMessageSink& s) { return DeleteChapter(title, 0, &s); }, kFull},
               {"delete the one cell of a program before the named program",
                [&](CMessageSink& s) { return DeletePgcBlocks(last, {2}, &s) >= 0; }, kFull},
               {"delete program a chapter before the named chapter names",
                [&](CMessageSink& s) { return DeleteProgramsStartedAt(seventh, {1}, &s); }, kFull},
           });
  title.SetChapter(1, chapter2);
  ASSERT_TRUE(fifth.DeleteBlock(0, false, nullptr));
  EXPECT_EQ(second.GetCellCount(), 6u);
  EXPECT_EQ(second.GetBlock(0)->GetAngleBlock(), &shared);
  EXPECT_EQ(twoCells.GetCells().GetCount(), 2u);
  EXPECT_EQ(last.GetProgramCount(), 4u);
  EXPECT_EQ(last.GetBlock(1)->GetAngleBlock(), &third);
  EXPECT_EQ(fourth.GetBlock(0)->GetAngleBlock(), &third);
  // The fourth PGC no longer plays the block and the names go: nothing needs a copy below.
  third.GetCell(0)->GetButtonSets().Clear();
  ASSERT_TRUE(fourth.DeleteBlock(0, false, nullptr));
  last.GetBlock(0)->GetAngles().SetSize(1);
  // Deleting the first PGC's first block, the shared one whose button names cell 3, adds no block:
  // the PGC block that would play a copy goes. Made on a copy of the disc, so that this one stays.
  {
    CDvd copy(dvd);
    CPgc& copyFirst = *copy.GetVts(0)->GetPgcs().GetPgc(0);
    ASSERT_GE(DeletePgcBlocks(copyFirst, {0}, &sink), 0) << Messages(sink);
    EXPECT_EQ(copy.GetVts(0)->GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);
    EXPECT_EQ(copyFirst.GetCellCount(), 4u);
  }

  // A block only its PGC block plays is hidden or replaced by a private copy: the domain stays full.
  ASSERT_TRUE(HidePgcBlocks(first, {1}, &sink)) << Messages(sink);
  ASSERT_TRUE(ReplacePgcBlock(first, 2, *blocks.GetBlock(100), &sink)) << Messages(sink);
  EXPECT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);

  // Below the limit: four blocks of the last PGC go, and "add cell" is made.
  twoCells.KeepAngle(0);
  ASSERT_GE(DeletePgcBlocks(*pgcs.GetPgc(pgcs.GetCount() - 1), {1, 2, 3, 4}, &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain - 4);
  ASSERT_GE(AddPgcBlock(first, &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain - 3);

  // One block short of the limit, the edits that would need that copy on top of their own block
  // are refused.
  for (int k = 0; k < 2; ++k) ASSERT_GE(AddPgcBlock(*pgcs.GetPgc(2), &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain - 1);
  // The sixth PGC's first block gets a second cell that links no angles and plays both: hidden or
  // replaced there, it is split first and the cells after it move. Its next two blocks name cell 5,
  // and the eighth PGC plays them first: each needs a private copy, on top of the block's own copy.
  CPgc& sixth = *pgcs.GetPgc(5);
  CAngleBlock& unlinked = *sixth.GetBlock(0)->GetAngleBlock();
  auto angle = std::make_unique<CVobCell>(*blocks.GetBlock(0)->GetCell(0), nullptr);
  ASSERT_EQ(unlinked.TryAddAngle(angle.get(), nullptr), ADD_ANGLE_ADDED);
  angle.release();
  sixth.GetBlock(0)->GetAngles().Add(1);
  CPgc& eighth = *pgcs.GetPgc(7);
  std::vector<CAngleBlock*> naming;
  for (std::uint32_t b : {2u, 1u}) {
    naming.push_back(sixth.GetBlock(b)->GetAngleBlock());
    giveButtons(*naming.back(), {cmdtest::Link(INSTR_LINK_CELL, 5)});
    ASSERT_GE(eighth.InsertBlock(0, true, naming.back(), false), 0);
  }
  ExpectRefused(dvd, {
                         {"hide, in its PGC, a block of two cells before named cells",
                          [&](CMessageSink& s) { return HidePgcBlocks(sixth, {0}, &s); }, kFull},
                         {"replace, in its PGC, a block of two cells before named cells",
                          [&](CMessageSink& s) { return ReplacePgcBlock(sixth, 0, *blocks.GetBlock(100), &s); }, kFull},
                         {"insert block before the named cell",
                          [&](CMessageSink& s) { return InsertPgcBlock(second, 1, &s) >= 0; }, kFull},
                         {"cut cell before the named cell",
                          [&](CMessageSink& s) { return CutBlockAt(beforeNamed, *beforeNamed.GetCell(0), 1, &s); },
                          kFull},
                     });
  EXPECT_EQ(second.GetBlock(0)->GetAngleBlock(), &shared);
  EXPECT_EQ(cmdtest::Param1(named->GetGroup(0).command), 3);
  EXPECT_EQ(sixth.GetCellCount(), 6u);
  for (CAngleBlock* block : naming) {
    block->GetCell(0)->GetButtonSets().Clear();
    ASSERT_TRUE(eighth.DeleteBlock(0, false, nullptr));
  }
  sixth.GetBlock(0)->GetAngles().SetSize(1);
  unlinked.KeepAngle(0);
  // A cell of the third PGC goes: the insertion is made with the copy, fills the domain to its
  // limit, and each PGC's button names its own cell 3.
  ASSERT_GE(DeletePgcBlocks(*pgcs.GetPgc(2), {1}, &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain - 2);
  ASSERT_GE(InsertPgcBlock(second, 1, &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);
  const CAngleBlock* firstPlays = first.GetBlock(0)->GetAngleBlock();
  const CAngleBlock* secondPlays = second.GetBlock(0)->GetAngleBlock();
  ASSERT_NE(firstPlays, secondPlays);
  auto link = [](const CAngleBlock* block) {
    const auto& sets = block->GetCell(0)->GetButtonSets();
    return cmdtest::Param1(sets[sets.GetCount() - 1]->GetButtons()[0]->GetGroup(0).command);
  };
  EXPECT_EQ(link(firstPlays), 3);
  EXPECT_EQ(link(secondPlays), 4);
  // The tenth PGC's first block, whose own button names cell 3, is played last by the eleventh PGC
  // too: cut, it moves cell 3 for the tenth PGC only, which then plays a private copy, cut as well.
  // Three blocks: refused two short of the limit, made three short of it, and each PGC's button
  // names its own cell 3.
  CPgc& tenth = *pgcs.GetPgc(9);
  CPgc& eleventh = *pgcs.GetPgc(10);
  CPgc& twelfth = *pgcs.GetPgc(11);
  CAngleBlock& namesItsCell = *tenth.GetBlock(0)->GetAngleBlock();
  giveButtons(namesItsCell, {cmdtest::Link(INSTR_LINK_CELL, 3)});
  ASSERT_GE(eleventh.InsertBlock(4, false, &namesItsCell, false), 0);
  ASSERT_GE(DeletePgcBlocks(twelfth, {1, 2}, &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain - 2);
  ExpectRefused(dvd,
                {{"cut cell whose button names a cell that moves",
                  [&](CMessageSink& s) { return CutBlockAt(namesItsCell, *namesItsCell.GetCell(0), 1, &s); }, kFull}});
  EXPECT_EQ(tenth.GetBlock(0)->GetAngleBlock(), eleventh.GetBlock(5)->GetAngleBlock());
  ASSERT_GE(DeletePgcBlocks(twelfth, {1}, &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain - 3);
  ASSERT_TRUE(CutBlockAt(namesItsCell, *namesItsCell.GetCell(0), 1, &sink)) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);
  ASSERT_EQ(tenth.GetCellCount(), 6u);
  ASSERT_EQ(eleventh.GetCellCount(), 7u);
  ASSERT_NE(tenth.GetBlock(0)->GetAngleBlock(), eleventh.GetBlock(5)->GetAngleBlock());
  EXPECT_EQ(link(tenth.GetBlock(0)->GetAngleBlock()), 4);
  EXPECT_EQ(link(eleventh.GetBlock(5)->GetAngleBlock()), 3);

  CMemoryOutStream out;
  ASSERT_TRUE(dvd.Save(sink, out, nullptr)) << Messages(sink);
  CDvd loaded;
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  ASSERT_TRUE(loaded.Load(sink, in, nullptr)) << Messages(sink);
  ASSERT_EQ(loaded.GetVts(0)->GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);
  // The cells of the PGCs that the insertion and the cut grew.
  const std::pair<std::uint32_t, std::uint32_t> grown[] = {{0, 6}, {1, 7}, {9, 6}, {10, 7}};
  for (const auto& [pgc, cells] : grown) {
    SCOPED_TRACE(pgc);
    ASSERT_EQ(loaded.GetVts(0)->GetPgcs().GetPgc(pgc)->GetCellCount(), cells);
  }
  const std::filesystem::path written = temp / "out" / "VIDEO_TS";
  std::filesystem::create_directories(written);
  ASSERT_TRUE(loaded.ExportFolder(sink, written.string(), false, nullptr, true)) << Messages(sink);
  {
    const testsupport::DvdReadDisc disc(written);
    const testsupport::IfoHandle ifo = disc.Open(1);
    ASSERT_TRUE(ifo && ifo->vts_c_adt && ifo->vts_pgcit);
    const c_adt_t& table = *ifo->vts_c_adt;
    EXPECT_EQ(testsupport::CellAddressCount(table), std::size_t{kMaxBlocksInDomain});
    EXPECT_EQ(ifo->vts_pgcit->nr_of_pgci_srp, pgcs.GetCount());
    for (const auto& [pgc, cells] : grown) {
      SCOPED_TRACE(pgc);
      EXPECT_EQ(std::uint32_t{ifo->vts_pgcit->pgci_srp[pgc].pgc->nr_of_cells}, cells);
    }
  }

  // Past the limit by the PGC's own operation, which no view offers: no project record, no file.
  loaded.GetVts(0)->GetPgcs().GetPgc(0)->AddBlock();
  ASSERT_EQ(loaded.GetVts(0)->GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain + 1);
  ExpectNotWritten(loaded, temp / "refused" / "VIDEO_TS",
                   "VTS 1/movie blocks holds 65536 blocks; a domain holds at most 65535.",
                   "VTS 1 can't be written: its title domain holds 65536 blocks; a domain holds at most 65535.");
}

// A PGC of 255 cells takes no further cell from any edit; the refusal names the limit.
TEST(LargeTitleSet, APgcOf255CellsTakesNoFurtherCell) {
  testsupport::TempDir temp;
  CDvd dvd;
  ImportCuttableDisc(temp, 300, 255, dvd);
  ASSERT_FALSE(HasFatalFailure());
  CMessageSink sink;
  CPgc& full = *dvd.GetVts(0)->GetPgcs().GetPgc(0);
  ASSERT_EQ(full.GetCellCount(), kMaxPgcCells);
  CopyPgc(*dvd.GetVts(0)->GetPgcs().GetPgc(1));
  CAngleBlock& block = *full.GetBlock(0)->GetAngleBlock();
  const char* const kFull = "A PGC holds at most 255 cells";
  ExpectRefused(
      dvd, {
               {"add cell", [&](CMessageSink& s) { return AddPgcBlock(full, &s) >= 0; }, kFull},
               {"insert block", [&](CMessageSink& s) { return InsertPgcBlock(full, 0, &s) >= 0; }, kFull},
               {"add program", [&](CMessageSink& s) { return AddPgcProgram(full, &s) >= 0; }, kFull},
               {"append copied pgc", [&](CMessageSink& s) { return AppendCopiedPgc(full, &s); }, kFull},
               {"cut cell", [&](CMessageSink& s) { return CutBlockAt(block, *block.GetCell(0), 1, &s); }, kFull},
           });
  // The other PGC, of 45 cells, takes one.
  CPgc& other = *dvd.GetVts(0)->GetPgcs().GetPgc(1);
  ASSERT_GE(AddPgcBlock(other, &sink), 0) << Messages(sink);
  EXPECT_EQ(other.GetCellCount(), 46u);
}

// A damaged title set of 65,536 cells, one more than a domain holds: the import keeps it as read and
// names the domain, its count and the limit once, with what the user must do. Neither the project
// nor the disc is written past the limit; with one cell deleted (fast: a title of 16,384 PGCs is
// renumbered in one walk of its PGCs) the disc exports, and libdvdread reads it.
TEST(LargeTitleSet, ADomainPastTheLimitIsNamedAtImport) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = kMaxBlocksInDomain + 1;
  shape.cellsPerPgc = 4;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Messages(sink);
  const CAngleBlockList& blocks = dvd.GetVts(0)->GetTitleBlocks();
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain + 1);
  std::vector<std::string> warnings;
  for (const CLogMessage* m : sink.GetMessages())
    if (m && m->text && m->type == LOG_WARNING) warnings.push_back(*m->text);
  ASSERT_EQ(warnings.size(), 1u) << Messages(sink);
  EXPECT_EQ(warnings[0], "VTS 1/movie blocks holds 65536 blocks, one per cell read; a domain holds at most 65535. The "
                         "disc is kept as read: it can be exported once 1 of these blocks are deleted, but the project "
                         "can't be saved, as its VOB files hold more cells than a project records.");

  ExpectNotWritten(dvd, temp / "refused" / "VIDEO_TS",
                   "The VOB file set of VTS 1's title domain holds 65536 blocks; a domain holds at most 65535.",
                   "VTS 1 can't be written: its title domain holds 65536 blocks; a domain holds at most 65535.");

  CPgc& first = *dvd.GetVts(0)->GetPgcs().GetPgc(0);
  ASSERT_GE(DeletePgcBlocks(first, {0}, &sink), 0) << Messages(sink);
  ASSERT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);
  // The VOB files' own cells are still more than a project records.
  CMessageSink saving;
  CMemoryOutStream saved;
  EXPECT_FALSE(dvd.Save(saving, saved, nullptr));
  EXPECT_NE(Messages(saving).find("The VOB file set of VTS 1's title domain holds 65536"), std::string::npos)
      << Messages(saving);
  const std::filesystem::path written = temp / "out" / "VIDEO_TS";
  std::filesystem::create_directories(written);
  ASSERT_TRUE(dvd.ExportFolder(sink, written.string(), false, nullptr, true)) << Messages(sink);
  const testsupport::DvdReadDisc disc(written);
  const testsupport::IfoHandle ifo = disc.Open(1);
  ASSERT_TRUE(ifo && ifo->vts_c_adt && ifo->vts_pgcit);
  const c_adt_t& table = *ifo->vts_c_adt;
  EXPECT_EQ(testsupport::CellAddressCount(table), std::size_t{kMaxBlocksInDomain});
  EXPECT_EQ(ifo->vts_pgcit->pgci_srp[0].pgc->nr_of_cells, 3);
}
