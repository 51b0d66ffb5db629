// Title sets of real size, made by the generator of the speed measurements: what works on a small
// disc works on ten thousand cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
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
    const std::size_t entries = (table.last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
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
