// Angle blocks written on export: blocks that follow each other with no cell of one angle between
// them, after edits that give one block the material of another.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string Messages(const CMessageSink& sink) {
  std::string text;
  for (const auto& m : sink.GetMessages())
    text += *m->text + "\n";
  return text;
}

bool Import(CDvd& dvd, const fs::path& disc) {
  CMessageSink sink;
  return dvd.ImportFolder(sink, disc.string(), nullptr);
}

CAngleBlock& TitleBlock(CDvd& dvd, std::uint32_t b) { return *dvd.GetVts(0)->GetTitleBlocks().GetBlock(b); }
CPgc& TitlePgc(CDvd& dvd) { return *dvd.GetVts(0)->GetPgcs().GetPgc(0); }

// The video a player delivers of title 1 at the angle (from 1, one every block has): for each block
// the PGC plays, the chosen angle's cell, read from its source sectors.
// Only the first `blocks` blocks: those the title's chapters play.
Bytes ExpectedVideo(CDvd& dvd, std::uint32_t angle, std::uint32_t blocks) {
  Bytes video;
  std::uint8_t pack[kSectorSize];
  for (const CPgcBlock* block : TitlePgc(dvd).GetBlocks().GetBlocks()) {
    if (blocks-- == 0) break;
    const auto& angles = block->GetAngles();
    if (angle > angles.GetCount()) return {};
    const CVobCell& cell = *block->GetAngleBlock()->GetCell(angles[angle - 1]);
    for (const CSectorPair& range : cell.GetSegments())
      for (std::uint32_t s = range.first; s <= range.last; ++s) {
        if (!cell.GetVobData()->ReadSector(s, pack)) return {};
        testsupport::AppendVideoPayload(pack, video);
      }
  }
  return video;
}

// Copies block `from` of the disc `source` (this disc when empty) and pastes it onto block `onto`.
bool PasteBlock(CDvd& dvd, const fs::path& source, std::uint32_t from, std::uint32_t onto) {
  CDvd other;
  if (!source.empty() && !Import(other, source)) return false;
  ClearCopiedBlocks();
  CopyBlock(TitleBlock(source.empty() ? dvd : other, from));
  CDynArray<CAngleBlock*> targets;
  targets.Add(&TitleBlock(dvd, onto));
  return PasteBlocks(targets, GetCopiedBlocks());
}

}  // namespace

// A title of three angle blocks back to back (2 angles changed at the next VOBU, 3 changed without
// seams, 2 changed at the next VOBU): after a block's material is pasted onto another, from this
// disc or from another, and after the title's PGC is copied and appended to itself, the export
// writes each block's units interleaved among themselves, never with another block's: every NAV
// pack points where a player follows it, and libdvdnav plays every angle to the title's end with
// the video of the cells the PGC plays.
TEST(AngleBlockExport, BlocksSideBySideKeepTheirUnitsApart) {
  if (!testsupport::DiscPresent("multiangle_adjacent")) GTEST_SKIP() << "no adjacent-blocks disc built";
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  const fs::path source = testsupport::DiscDir("multiangle_adjacent");
  testsupport::TempDir temp;
  const fs::path otherDisc = testsupport::CopyDisc("multiangle_adjacent", temp / "other" / "VIDEO_TS");
  struct Case {
    const char* name;
    std::function<bool(CDvd&)> edit;
  };
  const Case cases[] = {
      {"unedited", [](CDvd&) { return true; }},
      {"block 1 pasted onto block 3", [](CDvd& dvd) { return PasteBlock(dvd, {}, 0, 2); }},
      {"block 3 pasted onto block 1", [](CDvd& dvd) { return PasteBlock(dvd, {}, 2, 0); }},
      {"block 1 of another disc pasted onto block 3", [&](CDvd& dvd) { return PasteBlock(dvd, otherDisc, 0, 2); }},
      {"block 3 of another disc pasted onto block 1", [&](CDvd& dvd) { return PasteBlock(dvd, otherDisc, 2, 0); }},
      {"the title's PGC copied and appended to itself",
       [](CDvd& dvd) {
         CopyPgc(TitlePgc(dvd));
         return AppendCopiedPgc(TitlePgc(dvd), nullptr);
       }},
  };
  const Bytes sourceVob = testsupport::ReadFileBytes(source / "VTS_01_1.VOB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvd dvd;
    ASSERT_TRUE(Import(dvd, source));
    ASSERT_EQ(TitlePgc(dvd).GetBlocks().GetCount(), 3u);
    ASSERT_TRUE(c.edit(dvd));
    testsupport::TempDir out;
    fs::create_directories(out / "VIDEO_TS");
    CMessageSink sink;
    ASSERT_TRUE(dvd.ExportFolder(sink, (out / "VIDEO_TS").string(), false, nullptr, true)) << Messages(sink);
    const vobtest::NavPointerReport report = vobtest::CheckNavPointers(
        sourceVob, testsupport::ReadFileBytes(out / "VIDEO_TS" / "VTS_01_1.VOB"), 0xFF, 0xFFFFFFFFu);
    EXPECT_EQ(report.faults, std::vector<std::string>());
    EXPECT_GT(report.navPacks, 0u);
    // Angles every block has: a player asked for a third angle in a block of two takes the cell two
    // places on, here the next block's first.
    for (std::uint32_t angle = 1; angle <= 2; ++angle) {
      SCOPED_TRACE("angle " + std::to_string(angle));
      const Bytes expected = ExpectedVideo(dvd, angle, 3);
      ASSERT_FALSE(expected.empty());
      const Bytes played = testsupport::TitleVideo(out.Path(), 1, static_cast<int>(angle));
      EXPECT_TRUE(played == expected) << played.size() << " bytes of video played, " << expected.size() << " expected";
      // Programs no chapter names (the appended PGC's) play after the title's chapters, outside the
      // title as libdvdnav counts it: the path reaches the last block's cell.
      const std::vector<std::string> path = testsupport::NavigationPath(out.Path(), false, static_cast<int>(angle), 40);
      ASSERT_GE(path.size(), 2u);
      const std::uint32_t cells = TitlePgc(dvd).GetCellCount();
      const std::uint32_t lastBlockAngles =
          TitlePgc(dvd).GetBlocks().GetBlock(TitlePgc(dvd).GetBlocks().GetCount() - 1)->GetAngles().GetCount();
      EXPECT_NE(path[path.size() - 2].find(" cell=" + std::to_string(cells - lastBlockAngles + angle)),
                std::string::npos)
          << path[path.size() - 2];
      EXPECT_EQ(path.back(), "STOP");
    }
  }
}

