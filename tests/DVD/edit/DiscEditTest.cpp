// Edits of a whole imported disc that reach beyond the PGC they start in: the blocks an edit leaves
// unplayed leave the disc when asked, and deleting a title renumbers the VMG title table.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <filesystem>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

class DiscEditTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }

  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
    Import();
  }

  void Import() {
    CMessageSink sink;
    ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    vts = dvd.GetVts(0);
    ASSERT_NE(vts, nullptr);
    // Title set 1 has two titles, one PGC each.
    ASSERT_EQ(vts->GetPgcs().GetCount(), 2u);
  }

  // The title blocks that PGC p plays and no other title PGC does.
  std::vector<CAngleBlock*> OnlyPlayedBy(std::uint32_t p) const {
    std::vector<CAngleBlock*> own;
    const CPgcList& pgcs = vts->GetPgcs();
    for (std::uint32_t b = 0; b < pgcs.GetPgc(p)->GetBlockCount(); ++b) {
      CAngleBlock* block = pgcs.GetPgc(p)->GetBlock(b)->GetAngleBlock();
      bool shared = false;
      for (std::uint32_t q = 0; q < pgcs.GetCount(); ++q)
        for (std::uint32_t c = 0; q != p && c < pgcs.GetPgc(q)->GetBlockCount(); ++c)
          shared = shared || pgcs.GetPgc(q)->GetBlock(c)->GetAngleBlock() == block;
      if (!shared) own.push_back(block);
    }
    return own;
  }

  std::uint32_t TitleBlockCount() const { return vts->GetTitleBlocks().GetBlockCount(); }
  bool InTitleBlocks(const CAngleBlock* block) const {
    for (std::uint32_t b = 0; b < TitleBlockCount(); ++b)
      if (vts->GetTitleBlocks().GetBlock(b) == block) return true;
    return false;
  }

  CDvd dvd;
  CVts* vts = nullptr;
};

}  // namespace

// With the flag, the material nothing plays any longer leaves the title set at once; without it, it
// stays until the next removal of unused blocks (the export's, or an explicit one).
TEST_F(DiscEditTest, DeletionsRemoveUnplayedBlocksOnlyWhenAsked) {
  struct Case {
    const char* name;
    bool removeUnused;
    bool wholePgc;  // delete PGC 2 instead of its first block
  };
  const Case cases[] = {
      {"block kept", false, false},
      {"block removed", true, false},
      {"PGC blocks kept", false, true},
      {"PGC blocks removed", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Import();
    const std::uint32_t before = TitleBlockCount();
    std::vector<CAngleBlock*> gone = OnlyPlayedBy(1);
    ASSERT_FALSE(gone.empty());
    CPgc& pgc = *vts->GetPgcs().GetPgc(1);
    if (c.wholePgc) {
      vts->GetPgcs().DeletePgc(1, true, c.removeUnused);
    } else {
      gone.assign(1, pgc.GetBlock(0)->GetAngleBlock());
      ASSERT_TRUE(pgc.DeleteBlock(0, c.removeUnused));
    }
    EXPECT_EQ(TitleBlockCount(), c.removeUnused ? before - gone.size() : before);
    for (const CAngleBlock* block : gone) EXPECT_EQ(InTitleBlocks(block), !c.removeUnused);
    dvd.RemoveUnusedBlocks();
    EXPECT_EQ(TitleBlockCount(), before - gone.size());
  }
}

// Deleting title 1 of title set 1 with its PGC: the VMG title that played it goes with it, the one
// that played title 2 follows it to number 1, the other title set's entry stays, the material only
// that PGC played goes, and the exported disc reads with one title in the title set.
TEST_F(DiscEditTest, DeletingATitleWithItsPgcsRenumbersTheVmgTitleTable) {
  const CVmgTitles& table = dvd.GetVmg().GetVmgTitles();
  ASSERT_EQ(table.GetCount(), 3u);
  ASSERT_EQ(table.GetEntry(0), (CVmgTitleEntry{0, 0}));
  ASSERT_EQ(table.GetEntry(1), (CVmgTitleEntry{0, 1}));
  ASSERT_EQ(table.GetEntry(2), (CVmgTitleEntry{1, 0}));
  const std::uint32_t before = TitleBlockCount();
  const std::vector<CAngleBlock*> gone = OnlyPlayedBy(0);
  ASSERT_FALSE(gone.empty());

  ASSERT_TRUE(vts->GetTitles().DeleteTitleWithPgcs(0));

  ASSERT_EQ(table.GetCount(), 2u);
  EXPECT_EQ(table.GetEntry(0), (CVmgTitleEntry{0, 0}));
  EXPECT_EQ(table.GetEntry(1), (CVmgTitleEntry{1, 0}));
  EXPECT_EQ(vts->GetTitles().GetCount(), 1u);
  EXPECT_EQ(vts->GetPgcs().GetCount(), 1u);
  EXPECT_EQ(TitleBlockCount(), before - gone.size());
  for (const CAngleBlock* block : gone) EXPECT_FALSE(InTitleBlocks(block));

  testsupport::TempDir temp;
  const fs::path out = temp / "VIDEO_TS";
  fs::create_directories(out);
  CMessageSink sink;
  ASSERT_TRUE(dvd.ExportFolder(sink, out.string(), false, nullptr, true));
  const testsupport::DvdReadDisc reader(out.parent_path());
  ASSERT_TRUE(reader);
  const testsupport::IfoHandle vmg = reader.Open(0);
  const testsupport::IfoHandle set = reader.Open(1);
  ASSERT_TRUE(vmg);
  ASSERT_TRUE(set);
  ASSERT_EQ(vmg->tt_srpt->nr_of_srpts, 2);
  EXPECT_EQ(vmg->tt_srpt->title[0].title_set_nr, 1);
  EXPECT_EQ(vmg->tt_srpt->title[0].vts_ttn, 1);
  EXPECT_EQ(vmg->tt_srpt->title[1].title_set_nr, 2);
  EXPECT_EQ(set->vts_ptt_srpt->nr_of_srpts, 1);
  EXPECT_EQ(set->vts_pgcit->nr_of_pgci_srp, 1);
}
