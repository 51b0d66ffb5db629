// Listed sectors read in shared runs: the bytes are those of a read of each sector alone, and close
// neighbours cost one read between them.
#include "Shared/SectorRunReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "Shared/dataAccess.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSector = kSectorSize;

// Sectors whose bytes name the file and the sector, the last one of the last file cut short.
std::vector<std::uint8_t> Sectors(std::size_t count, std::uint8_t file, std::size_t cut) {
  std::vector<std::uint8_t> v(count * kSector - cut);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(file * 100 + i / kSector + i % 7);
  return v;
}

std::uint64_t ReadCount(const CDataAccessSet& set) {
  std::uint64_t n = 0;
  for (std::uint32_t i = 0; i < set.GetCount(); ++i) n += set.GetAt(i)->GetReadCount();
  return n;
}

// The reader gives the sector's bytes exactly when a read of the sector alone gets it whole.
void ExpectAsReadAlone(const CDataAccessSet& set, CSectorRunReader& reader, std::uint32_t sector) {
  SCOPED_TRACE(sector);
  std::vector<std::uint8_t> alone(kSector);
  const bool whole = set.ReadAt(alone.data(), std::uint64_t(sector) * kSector, kSector) == kSector;
  const std::uint8_t* got = reader.Read(sector);
  ASSERT_EQ(got != nullptr, whole);
  if (whole) {
    EXPECT_EQ(std::memcmp(got, alone.data(), kSector), 0);
  }
}

}  // namespace

TEST(SectorRunReader, GivesEachSectorsBytesAndJoinsCloseNeighboursIntoOneRead) {
  testsupport::TempDir tmp;
  CDataAccessSet set;
  // 100 sectors, then 50 of which the last lacks 100 bytes: sectors 0-148 are whole.
  testsupport::WriteFileBytes(tmp / "part1", Sectors(100, 1, 0));
  testsupport::WriteFileBytes(tmp / "part2", Sectors(50, 2, 100));
  ASSERT_TRUE(set.Open(nullptr, (tmp / "part1").string(), true, false));
  ASSERT_TRUE(set.Open(nullptr, (tmp / "part2").string(), true, false));
  const std::uint32_t gap = CSectorRunReader::kMaxGap;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> listed;  // also the order they are asked for
    std::uint64_t reads;                // reads through the files
  } cases[] = {
      {"neighbours", {0, 1, 2, 3}, 1},
      {"gaps up to the limit", {10, 11 + gap, 12 + 2 * gap}, 1},
      {"a gap past the limit", {10, 12 + gap}, 2},
      {"a run longer than one read", {0, 8, 16, 24, 32, 40, 48, 56, 64, 72}, 2},
      {"across the files' boundary", {98, 99, 100, 101}, 2},
      {"up to the last whole sector", {140, 148}, 1},
      {"the cut sector and past the end", {148, 149, 150}, 3},
      {"one sector", {77}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSectorRunReader reader(set, c.listed);
    for (std::uint32_t sector : c.listed) ExpectAsReadAlone(set, reader, sector);
  }
  // The read counts, without the reads of the comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSectorRunReader reader(set, c.listed);
    const std::uint64_t before = ReadCount(set);
    for (std::uint32_t sector : c.listed) reader.Read(sector);
    EXPECT_EQ(ReadCount(set) - before, c.reads);
  }
}

TEST(SectorRunReader, ReadsSectorsOutsideTheListAndOutOfOrder) {
  testsupport::TempDir tmp;
  CDataAccessSet set;
  testsupport::WriteFileBytes(tmp / "part", Sectors(40, 3, 0));
  ASSERT_TRUE(set.Open(nullptr, (tmp / "part").string(), true, false));
  CSectorRunReader reader(set, {2, 4, 6});
  for (std::uint32_t sector : {6u, 2u, 30u, 4u, 39u, 40u}) ExpectAsReadAlone(set, reader, sector);
}
