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
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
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

// A damaged disc that players play: NAV packs of interleaved units whose unit end is all ones. The
// export keeps those ends as the source had them (never a pointer past the VOB) and libdvdnav plays
// every angle of the export as it plays the damaged source.
TEST(AngleBlockExport, AllOnesUnitEndsStayAsTheSourceHadThem) {
  if (!testsupport::DiscPresent("multiangle")) GTEST_SKIP() << "no angle disc built";
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  const fs::path disc = testsupport::CopyDisc("multiangle", temp / "disc" / "VIDEO_TS");
  const fs::path vob = disc / "VTS_01_1.VOB";
  Bytes bytes = testsupport::ReadFileBytes(vob);
  constexpr std::size_t kCategory = navpack::kDsiOffset + 32;
  constexpr std::size_t kUnitEnd = kCategory + 2;
  std::size_t damaged = 0;
  for (std::size_t at = kSectorSize; at + kSectorSize <= bytes.size(); at += kSectorSize) {
    std::uint8_t* pack = bytes.data() + at;
    if (!navpack::IsNavPack(pack) || !(pack[kCategory] & CDsi::kCategoryInterleaved)) continue;
    PutBigEndian32(pack + kUnitEnd, 0xFFFFFFFFu);
    ++damaged;
    at += 4 * kSectorSize;  // every other pack or so: the others keep the ends that lead on
  }
  ASSERT_GT(damaged, 3u);
  testsupport::WriteFileBytes(vob, bytes);

  CDvd dvd;
  ASSERT_TRUE(Import(dvd, disc));
  testsupport::TempDir out;
  fs::create_directories(out / "VIDEO_TS");
  CMessageSink sink;
  ASSERT_TRUE(dvd.ExportFolder(sink, (out / "VIDEO_TS").string(), false, nullptr, true)) << Messages(sink);
  const Bytes exported = testsupport::ReadFileBytes(out / "VIDEO_TS" / "VTS_01_1.VOB");
  const std::uint64_t sectors = exported.size() / kSectorSize;
  std::size_t allOnes = 0;
  for (std::size_t at = 0; at + kSectorSize <= exported.size(); at += kSectorSize) {
    const std::uint8_t* pack = exported.data() + at;
    if (!navpack::IsNavPack(pack) || !(pack[kCategory] & CDsi::kCategoryInterleaved)) continue;
    const std::uint32_t end = GetBigEndian32(pack + kUnitEnd);
    if (end == 0xFFFFFFFFu) {
      ++allOnes;
      continue;
    }
    EXPECT_LT(at / kSectorSize + end, sectors) << "the unit of the NAV pack at sector " << at / kSectorSize;
  }
  EXPECT_EQ(allOnes, damaged);
  for (int angle = 1; angle <= 3; ++angle) {
    SCOPED_TRACE("angle " + std::to_string(angle));
    const Bytes played = testsupport::TitleVideo(disc.parent_path(), 1, angle);
    ASSERT_FALSE(played.empty());
    EXPECT_TRUE(testsupport::TitleVideo(out.Path(), 1, angle) == played);
  }
}
