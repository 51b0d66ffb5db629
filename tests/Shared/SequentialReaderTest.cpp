// The scan's own front-to-back reader of a file set: the same bytes as the set's reads, through
// descriptors of its own over the very files the set has open.
#include "Shared/SequentialReader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Shared/dataAccess.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The i >> 9 term keeps the pattern from repeating every 256 bytes, so data read from a wrong
// offset shows up. With i * 13 alone, byte 512 would equal byte 0; here it is seed + 1.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
  return v;
}

}  // namespace

TEST(SequentialReader, ReadsWhatTheSetReadsAcrossFileBoundaries) {
  testsupport::TempDir tmp;
  CDataAccessSet set;
  // The boundaries fall at 3000 and 8000 and the set ends at 10048; the offsets in the cases below
  // depend on these sizes.
  const std::size_t sizes[] = {3000, 5000, 2048};
  for (std::size_t i = 0; i < 3; ++i) {
    const fs::path path = tmp / ("part" + std::to_string(i));
    testsupport::WriteFileBytes(path, Pattern(sizes[i], static_cast<std::uint8_t>(i * 50)));
    ASSERT_TRUE(set.Open(nullptr, path.string(), true, false));
  }
  CSequentialReader reader(set);
  EXPECT_EQ(reader.GetOwnDescriptorCount(), 3u);
  // For example, 5100 bytes from 2999 take 1 byte of the first file, the whole 5000 of the second
  // and 99 of the third. A read of 2000 from 9500 finds just 548 left.
  struct Case {
    const char* name;
    std::uint64_t offset;
    std::size_t count;
  } cases[] = {
      {"inside the first file", 10, 100},
      {"across the first boundary", 2500, 1000},
      {"across two boundaries", 2999, 5100},
      {"up to the end of the set", 9000, 1048},
      {"past the end of the set", 9500, 2000},
      {"at the end of the set", 10048, 10},
      {"nothing", 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One spare byte and the 0xEE filling let the whole buffers be compared: a write past the
    // count, or past the end of a short read, would show as a difference.
    std::vector<std::uint8_t> expected(c.count + 1, 0xEE), got(c.count + 1, 0xEE);
    const std::size_t n = set.ReadAt(expected.data(), c.offset, c.count);
    EXPECT_EQ(reader.ReadAt(got.data(), c.offset, c.count), n);
    EXPECT_EQ(got, expected);
  }
}

TEST(SequentialReader, ReadsTheFileTheSetHasOpenEvenWhenItsNameNowNamesAnother) {
  testsupport::TempDir tmp;
  const fs::path path = tmp / "part";
  testsupport::WriteFileBytes(path, Pattern(4096, 1));
  CDataAccessSet set;
  ASSERT_TRUE(set.Open(nullptr, path.string(), true, false));
  // Renaming moves the name but not the open file, so the set still holds the first pattern while
  // the path soon leads to a file with the second. A reader that opened by path would return the
  // wrong bytes.
  fs::rename(path, tmp / "moved");
  testsupport::WriteFileBytes(path, Pattern(4096, 99));
  CSequentialReader reader(set);
  EXPECT_EQ(reader.GetOwnDescriptorCount(), 1u);
  std::vector<std::uint8_t> got(4096);
  ASSERT_EQ(reader.ReadAt(got.data(), 0, got.size()), got.size());
  EXPECT_EQ(got, Pattern(4096, 1));
}

TEST(SequentialReader, AFileThatCannotBeOpenedAgainIsReadThroughTheSet) {
  // The set's temporary file is opened again; its closed second file is read through the set.
  CDataAccessSet set;
  auto temp = std::make_unique<CDataAccess>();
  ASSERT_TRUE(temp->CreateTemp(nullptr, 4096, false));
  const std::vector<std::uint8_t> bytes = Pattern(4096, 7);
  ASSERT_EQ(temp->WriteAt(bytes.data(), 0, bytes.size()), bytes.size());
  set.Add(std::move(temp));
  // Never opened, so there is nothing to open again and the reader's own descriptors stay at one.
  auto closed = std::make_unique<CDataAccess>();
  set.Add(std::move(closed));
  CSequentialReader reader(set);
  EXPECT_EQ(reader.GetOwnDescriptorCount(), 1u);
  std::vector<std::uint8_t> got(4096);
  ASSERT_EQ(reader.ReadAt(got.data(), 0, got.size()), got.size());
  EXPECT_EQ(got, bytes);
  // Offset 4096 is just behind the temporary file's bytes, where the closed file has none to give.
  EXPECT_EQ(reader.ReadAt(got.data(), 4096, 10), 0u);
}
