/*
 * Runs the file access layer against real files in temporary folders, from a single file up to
 * sets, ranges, chunks and the buffer pool. A set joins its files into one run of offsets; Locate
 * turns such an offset into a range within one file, and a chunk loads a range into memory and
 * writes it back on release if the file is writable. Expected bytes come from Pattern with
 * differing seeds, so data from the wrong file or offset shows up. Failures are checked by return
 * value, by the message left in the sink and by whether the file is closed afterwards.
 */
#include "Shared/dataAccess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Shared/MessageSink.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// The i >> 8 term keeps neighbouring 256-byte blocks apart, since i * 7 alone repeats after 256
// bytes. With seed 1, byte 0 is 1 and byte 256 is 1 + 1792 + 1, which wraps to 2. The whole
// pattern repeats after 65536 bytes.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

// A file of the given length whose only data are the given pieces; the rest is a hole.
void MakeSparseFile(const fs::path& path, std::uint64_t length,
                    const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& pieces) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Setting the length first makes the file one hole that reads as zeros; the pieces are then
  // written into it at their offsets.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
  for (const auto& [offset, bytes] : pieces)
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), ssize_t(bytes.size()));
  ::close(fd);
}

TEST(DataAccess, OpenReadAndRememberPosition) {
  testsupport::TempDir dir;
  const auto data = Pattern(10000, 1);
  testsupport::WriteFileBytes(dir / "a.vob", data);
  CDataAccess f;
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.IsReadOnly());
  // The position has a special value until the first read or write; opening a file does not set
  // it.
  EXPECT_EQ(f.GetPosition(), CDataAccess::kUnsetPosition);
  CMessageSink sink;
  ASSERT_TRUE(f.OpenExisting(&sink, (dir / "a.vob").string(), true, true));
  EXPECT_EQ(f.GetSize(), 10000u);
  EXPECT_EQ(f.GetPath(), (dir / "a.vob").string());

  std::vector<std::uint8_t> buf(4096);
  EXPECT_EQ(f.ReadAt(buf.data(), 0, 2048), 2048u);
  EXPECT_EQ(f.GetPosition(), 2048u);
  EXPECT_EQ(f.ReadAt(buf.data(), 2048, 2048), 2048u);
  EXPECT_EQ(std::memcmp(buf.data(), data.data() + 2048, 2048), 0);
  EXPECT_EQ(f.GetPosition(), 4096u);
  // A short read at the end is no error; past the end nothing comes back.
  EXPECT_EQ(f.ReadAt(buf.data(), 9000, 4096), 1000u);
  EXPECT_EQ(std::memcmp(buf.data(), data.data() + 9000, 1000), 0);
  EXPECT_EQ(f.ReadAt(buf.data(), 20000, 10), 0u);
  // Read-only: writes move nothing and change nothing.
  EXPECT_EQ(f.WriteAt(buf.data(), 0, 10), 0u);
  // The expected position is the refused write's offset plus the 0 bytes written.
  EXPECT_EQ(f.GetPosition(), 0u);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "a.vob"), data);
  EXPECT_FALSE(sink.m_error);

  f.Close();
  // Closing twice is allowed, and a closed object answers with an empty path, size 0 and empty
  // reads.
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.GetPath().empty());
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.ReadAt(buf.data(), 0, 10), 0u);
}

TEST(DataAccess, OpenFailuresReportOnlyWhenAsked) {
  testsupport::TempDir dir;
  CDataAccess f;
  CMessageSink sink;
  // The last argument decides whether a failure is reported; the return value is false either way.
  EXPECT_FALSE(f.OpenExisting(&sink, (dir / "missing.vob").string(), true, false));
  EXPECT_TRUE(sink.GetMessages().IsEmpty());
  EXPECT_FALSE(f.OpenExisting(&sink, (dir / "missing.vob").string(), true, true));
  // Exactly one message shows that the silent attempt before added nothing.
  ASSERT_EQ(sink.GetMessages().GetCount(), 1u);
  // The reason names the file.
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, (dir / "missing.vob").string() + ": " + std::strerror(ENOENT)));
  EXPECT_NE(sink.GetMessages()[0]->location->find("dataAccess.cpp"), std::string::npos);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.GetPath().empty());
  // A folder is not a file.
  EXPECT_FALSE(f.OpenExisting(&sink, dir.Path().string(), true, false));
  EXPECT_FALSE(f.OpenExisting(nullptr, dir.Path().string(), true, true));  // no sink: silent
}

TEST(DataAccess, CreateMakesAZeroFileOfExactSizeAndWrites) {
  testsupport::TempDir dir;
  const fs::path path = dir / "out.ifo";
  // The old file is longer than the new one and not zero, so leftovers would show in the size or
  // in the zero check below.
  testsupport::WriteFileBytes(path, Pattern(50000, 3));  // replaced
  CMessageSink sink;
  CDataAccess f;
  ASSERT_TRUE(f.Create(&sink, path.string(), 6144, true));
  EXPECT_FALSE(f.IsReadOnly());
  EXPECT_EQ(f.GetSize(), 6144u);
  EXPECT_EQ(f.GetPosition(), CDataAccess::kUnsetPosition);
  const auto data = Pattern(100, 9);
  EXPECT_EQ(f.WriteAt(data.data(), 2000, 100), 100u);
  EXPECT_EQ(f.GetPosition(), 2100u);
  // Shrinking from 6144 to 3000 keeps the 100 bytes written at 2000 to 2099.
  ASSERT_TRUE(f.SetSize(&sink, 3000, true));
  EXPECT_EQ(f.GetSize(), 3000u);
  f.Close();
  auto bytes = testsupport::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 3000u);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 2000, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 2000));

  // The object can be used again after Close, and a failed Create leaves it closed.
  EXPECT_FALSE(f.Create(&sink, (dir / "no" / "such" / "folder.ifo").string(), 10, true));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, std::strerror(ENOENT)));
  EXPECT_FALSE(f.IsOpen());
}

// Resizing can fail at two steps, each with its own message: moving the file pointer and setting
// the end of the file. Either failure closes the file, so it must be opened again before the
// second attempt.
TEST(DataAccess, SizeFailuresCloseTheFile) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.vob", Pattern(100, 1));
  CMessageSink sink;
  CDataAccess f;
  ASSERT_TRUE(f.OpenExisting(&sink, (dir / "a.vob").string(), true, true));
  EXPECT_FALSE(f.SetSize(&sink, 200, true));  // opened read-only
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Set end of file failed"));
  EXPECT_FALSE(f.IsOpen());
  ASSERT_TRUE(f.OpenExisting(&sink, (dir / "a.vob").string(), false, true));
  EXPECT_FALSE(f.SetSize(&sink, ~std::uint64_t(0), true));  // no file offset reaches there
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Set file pointer failed"));
  EXPECT_FALSE(f.IsOpen());
  // Neither failed attempt has changed the length or the contents.
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "a.vob"), Pattern(100, 1));
}

TEST(DataAccess, TemporaryFilesAreOwnedAndDeletedOnClose) {
  CMessageSink sink;
  CDataAccess f;
  ASSERT_TRUE(f.CreateTemp(&sink, 4096, true));
  const fs::path path = f.GetPath();
  // The file lies directly in the platform's temporary folder, with a name that starts with QLX.
  EXPECT_EQ(path.parent_path(), fs::path(platform::GetTempFolder()));
  EXPECT_EQ(path.filename().string().substr(0, 3), "QLX");
  EXPECT_TRUE(f.IsTemporary());
  EXPECT_FALSE(f.IsReadOnly());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 4096);
  const auto data = Pattern(4096, 5);
  EXPECT_EQ(f.WriteAt(data.data(), 0, data.size()), data.size());
  std::vector<std::uint8_t> back(4096);
  EXPECT_EQ(f.ReadAt(back.data(), 0, back.size()), back.size());
  EXPECT_EQ(back, data);
  f.Close();
  EXPECT_FALSE(fs::exists(path));

  // Two temporary files never share a name; the destructor deletes as well.
  std::string first;
  {
    CDataAccess a, b;
    ASSERT_TRUE(a.CreateTemp(&sink, 0, true));
    ASSERT_TRUE(b.CreateTemp(&sink, 0, true));
    EXPECT_NE(a.GetPath(), b.GetPath());
    // The name is kept in a string outside the block because both objects are destroyed at its
    // end.
    first = a.GetPath();
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(sink.m_error);
}

TEST(DataAccess, TemporaryFileWithoutFolderShowsABox) {
  std::vector<std::string> boxes;
  testsupport::ScopedMessageBoxHandler handler(
      [&](const std::string& title, const std::string& text, platform::MessageBoxIcon) {
        boxes.push_back(title + "|" + text);
      });
  // The temporary folder is taken from TMPDIR, so pointing that at a missing folder makes the
  // creation fail.
  testsupport::ScopedEnv tmpdir("TMPDIR", "/nonexistent-quillmoor-folder");
  CMessageSink sink;
  CDataAccess f;
  EXPECT_FALSE(f.CreateTemp(&sink, 10, false));
  EXPECT_TRUE(boxes.empty());
  // Here the last argument turns on a message box, where OpenExisting and Create report to the
  // sink.
  EXPECT_FALSE(f.CreateTemp(&sink, 10, true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string("Error|") + std::strerror(ENOENT));
  EXPECT_FALSE(f.IsOpen());
}

// Offsets and lengths must stay 64 bits wide through files, chunks and sets. The test file is
// almost entirely a hole, so it needs little disk space where sparse files are supported.
TEST(DataAccess, SparseFileAbove4GiB) {
  testsupport::TempDir dir;
  const std::uint64_t length = 5 * kGiB + 1000;
  const auto high = Pattern(4096, 11), tail = Pattern(1000, 12);
  // The offset is no multiple of a sector or page, and its low 32 bits are 12345, far from any
  // data.
  const std::uint64_t highOffset = 4 * kGiB + 12345;
  MakeSparseFile(dir / "big.vob", length, {{highOffset, high}, {5 * kGiB, tail}});
  testsupport::WriteFileBytes(dir / "small.vob", Pattern(3000, 13));

  CMessageSink sink;
  CDataAccess f;
  ASSERT_TRUE(f.OpenExisting(&sink, (dir / "big.vob").string(), false, true));
  EXPECT_EQ(f.GetSize(), length);
  std::vector<std::uint8_t> buf(4096);
  EXPECT_EQ(f.ReadAt(buf.data(), highOffset, 4096), 4096u);
  EXPECT_EQ(buf, high);
  EXPECT_EQ(f.GetPosition(), highOffset + 4096);
  // length - 1000 is exactly 5 GiB, where the tail piece starts; the other 3096 bytes asked for
  // lie past the end.
  EXPECT_EQ(f.ReadAt(buf.data(), length - 1000, 4096), 1000u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), buf.begin()));
  // The same offset taken as 32 bits would land in the hole near the start.
  EXPECT_EQ(f.ReadAt(buf.data(), highOffset & 0xFFFFFFFF, 16), 16u);
  EXPECT_EQ(std::count(buf.begin(), buf.begin() + 16, 0), 16);
  // Writing above 4 GiB.
  const auto patch = Pattern(100, 99);
  // This lies in the hole after the high piece, which ends at 4 GiB + 16441, so neither piece is
  // overwritten.
  EXPECT_EQ(f.WriteAt(patch.data(), 4 * kGiB + 500000, 100), 100u);
  EXPECT_EQ(f.ReadAt(buf.data(), 4 * kGiB + 500000, 100), 100u);
  EXPECT_TRUE(std::equal(patch.begin(), patch.end(), buf.begin()));
  {
    // The inner block ends the chunk's life before the file it refers to is closed.
    CDataChunk chunk(CDataRange(&f, highOffset, 4096));
    EXPECT_EQ(chunk.GetBytesRead(), 4096u);
    EXPECT_EQ(std::memcmp(chunk.GetData(), high.data(), 4096), 0);
  }
  f.Close();

  // In a set, offsets above 4 GiB reach into the big file (first) and past it (second).
  CDataAccessSet set;
  ASSERT_TRUE(set.Open(&sink, (dir / "big.vob").string(), true, true));
  ASSERT_TRUE(set.Open(&sink, (dir / "small.vob").string(), true, true));
  EXPECT_EQ(set.GetSize(), length + 3000);
  EXPECT_EQ(set.ReadAt(buf.data(), highOffset, 4096), 4096u);
  EXPECT_EQ(buf, high);
  // The big file takes up offsets 0 to length - 1, so length + 10 is byte 10 of the second file.
  CDataRange r = set.Locate(length + 10, 100);
  EXPECT_EQ(r.GetFile(), set.GetAt(1));
  EXPECT_EQ(r.GetOffset(), 10u);
  EXPECT_EQ(r.GetLength(), 100u);
  // Across the boundary: the end of the big file, then the start of the small one.
  EXPECT_EQ(set.ReadAt(buf.data(), length - 50, 100), 100u);
  EXPECT_TRUE(std::equal(tail.end() - 50, tail.end(), buf.begin()));
  EXPECT_EQ(std::memcmp(buf.data() + 50, Pattern(3000, 13).data(), 50), 0);

  CDataAccessSet reversed;
  ASSERT_TRUE(reversed.Open(&sink, (dir / "small.vob").string(), true, true));
  ASSERT_TRUE(reversed.Open(&sink, (dir / "big.vob").string(), true, true));
  // With the small file first, its 3000 bytes are subtracted and the rest must still be a 64-bit
  // offset into the second file.
  EXPECT_EQ(reversed.ReadAt(buf.data(), 3000 + highOffset, 4096), 4096u);
  EXPECT_EQ(buf, high);
  r = reversed.Locate(3000 + highOffset, 10);
  EXPECT_EQ(r.GetFile(), reversed.GetAt(1));
  EXPECT_EQ(r.GetOffset(), highOffset);
  EXPECT_FALSE(sink.m_error);
}

TEST(DataAccessSet, TwoPartSet) {
  testsupport::TempDir dir;
  const auto a = Pattern(3000, 1), b = Pattern(5000, 2);
  testsupport::WriteFileBytes(dir / "VTS_01_1.VOB", a);
  testsupport::WriteFileBytes(dir / "VTS_01_2.VOB", b);
  CDataAccessSet set;
  CMessageSink sink;
  EXPECT_EQ(set.GetSize(), 0u);
  // An empty set has no file to point at, so callers must expect a range with a null file.
  EXPECT_EQ(set.Locate(0, 10).GetFile(), nullptr);
  ASSERT_TRUE(set.Open(&sink, (dir / "VTS_01_1.VOB").string(), true, true));
  // A failed open adds no entry; the set keeps its one file and its size.
  EXPECT_FALSE(set.Open(&sink, (dir / "VTS_01_9.VOB").string(), true, false));
  EXPECT_EQ(set.GetCount(), 1u);
  ASSERT_TRUE(set.Open(&sink, (dir / "VTS_01_2.VOB").string(), true, true));
  EXPECT_EQ(set.GetSize(), 8000u);

  std::vector<std::uint8_t> buf(1000);
  // Offsets 2500 to 3499 cover the last 500 bytes of the first file and the first 500 of the
  // second.
  EXPECT_EQ(set.ReadAt(buf.data(), 2500, 1000), 1000u);
  EXPECT_TRUE(std::equal(a.begin() + 2500, a.end(), buf.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 500, buf.begin() + 500));
  EXPECT_EQ(set.ReadAt(buf.data(), 7900, 1000), 100u);
  EXPECT_EQ(set.ReadAt(buf.data(), 8000, 10), 0u);

  // An offset at or past the end of a filled set gives an empty range at the start of the first
  // file, not a null file. Callers must therefore check the length to know whether there is data.
  CDataRange r = set.Locate(8000, 10);
  EXPECT_EQ(r.GetFile(), set.GetAt(0));
  EXPECT_EQ(r.GetOffset(), 0u);
  EXPECT_EQ(r.GetLength(), 0u);
  // Unlike ReadAt, Locate stops at the end of a file: of the 100 bytes asked for, only 3000 - 2999
  // = 1 is in the first one. The rest needs another Locate at offset 3000.
  r = set.Locate(2999, 100);
  EXPECT_EQ(r.GetFile(), set.GetAt(0));
  EXPECT_EQ(r.GetOffset(), 2999u);
  EXPECT_EQ(r.GetLength(), 1u);
  r = set.Locate(3000, 100);
  EXPECT_EQ(r.GetFile(), set.GetAt(1));
  EXPECT_EQ(r.GetOffset(), 0u);

  // A temporary file added to the set belongs to it.
  auto* temp = new CDataAccess;
  ASSERT_TRUE(temp->CreateTemp(&sink, 2048, true));
  const std::string tempPath = temp->GetPath();
  set.Add(temp);
  EXPECT_EQ(set.GetSize(), 10048u);
  set.Clear();
  EXPECT_EQ(set.GetCount(), 0u);
  EXPECT_FALSE(fs::exists(tempPath));
}

TEST(DataRange, CutSubRangeAndAppend) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a", Pattern(1000, 1));
  testsupport::WriteFileBytes(dir / "b", Pattern(1000, 1));
  CDataAccess a, b;
  ASSERT_TRUE(a.OpenExisting(nullptr, (dir / "a").string(), true, false));
  ASSERT_TRUE(b.OpenExisting(nullptr, (dir / "b").string(), true, false));
  CDataRange whole(&a);
  EXPECT_EQ(whole.GetLength(), 1000u);
  // Ranges are cut to the file when they are made: 1000 - 900 leaves 100, and a start past the end
  // leaves 0.
  EXPECT_EQ(CDataRange(&a, 900, 500).GetLength(), 100u);
  EXPECT_EQ(CDataRange(&a, 1200, 5).GetLength(), 0u);
  // The offset counts from the start of the outer range: 100 + 150 = 250, with 200 - 150 = 50
  // bytes left of the 100 asked for.
  CDataRange sub = CDataRange::SubRange(CDataRange(&a, 100, 200), 150, 100);
  EXPECT_EQ(sub.GetOffset(), 250u);
  EXPECT_EQ(sub.GetLength(), 50u);
  EXPECT_EQ(CDataRange::SubRange(CDataRange(&a, 100, 200), 300, 10).GetLength(), 0u);

  CDataRange r(&a, 100, 50);
  // Only a range that starts exactly where this one ends, at 100 + 50 = 150, can be joined.
  EXPECT_TRUE(r.Append(CDataRange(&a, 150, 20)));
  EXPECT_EQ(r.GetOffset(), 100u);
  EXPECT_EQ(r.GetLength(), 70u);
  // The joined range ends at 170, so a start at 171 leaves a gap of one byte and is refused.
  EXPECT_FALSE(r.Append(CDataRange(&a, 171, 20)));
  // The offset fits, but the range belongs to another file; equal contents do not count.
  EXPECT_FALSE(r.Append(CDataRange(&b, 170, 20)));
  EXPECT_EQ(r.GetLength(), 70u);
}

TEST(DataChunk, WritesBackUnlessReadOnly) {
  testsupport::TempDir dir;
  const auto data = Pattern(4096, 4);
  testsupport::WriteFileBytes(dir / "ro.vob", data);
  CDataAccess ro;
  ASSERT_TRUE(ro.OpenExisting(nullptr, (dir / "ro.vob").string(), true, false));
  {
    CDataChunk chunk(CDataRange(&ro, 2048, 2048));
    EXPECT_EQ(chunk.GetBytesRead(), 2048u);
    EXPECT_EQ(std::memcmp(chunk.GetData(), data.data() + 2048, 2048), 0);
    // The buffer may be changed even for a read-only file; the changes are dropped with the chunk.
    std::memset(chunk.GetData(), 0xAA, 2048);
  }
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "ro.vob"), data);

  CDataAccess out;
  ASSERT_TRUE(out.Create(nullptr, (dir / "VIDEO_TS.IFO").string(), 4096, false));
  // The chunk loads the zeros already in the file, the buffer is then changed in place, and
  // Release writes it back to offset 1024.
  CDataChunk chunk(CDataRange(&out, 1024, 2048));
  EXPECT_EQ(chunk.GetBytesRead(), 2048u);
  std::memcpy(chunk.GetData(), data.data(), 2048);
  EXPECT_TRUE(chunk.IsHeld());
  EXPECT_TRUE(chunk.Release());
  EXPECT_FALSE(chunk.IsHeld());
  std::memset(chunk.GetData(), 0, 1);  // the buffer is back in the pool; nothing more is written
  // A second Release succeeds without writing. The pattern's first byte is 4, so the zero put into
  // the buffer above would be noticed at offset 1024.
  EXPECT_TRUE(chunk.Release());
  out.Close();
  auto bytes = testsupport::ReadFileBytes(dir / "VIDEO_TS.IFO");
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2048, bytes.begin() + 1024));
  EXPECT_EQ(bytes[0], 0);

  // A chunk past the end of the file holds nothing and writes nothing.
  CDataAccess small;
  ASSERT_TRUE(small.OpenExisting(nullptr, (dir / "ro.vob").string(), false, false));
  {
    // The file is open for writing here, so the unchanged size below shows that releasing an empty
    // chunk does not extend it to offset 5000.
    CDataChunk empty(CDataRange(&small, 5000, 10));
    EXPECT_EQ(empty.GetBytesRead(), 0u);
    EXPECT_NE(empty.GetData(), nullptr);
  }
  EXPECT_EQ(small.GetSize(), 4096u);
}

// A request takes the smallest free block that is large enough. If none fits, a free one is remade
// at the new size, and only without any free block does the pool grow.
TEST(BufferPool, ChoosesSmallestFittingBlock) {
  CBufferPool pool;
  std::uint8_t* b50 = pool.Acquire(50);
  std::uint8_t* b120 = pool.Acquire(120);
  std::uint8_t* b200 = pool.Acquire(200);
  EXPECT_EQ(pool.GetBlockCount(), 3u);
  pool.Release(b50);
  pool.Release(b120);
  pool.Release(b200);
  // Blocks of 50, 120 and 200 bytes are free: 50 is too small and 120 wastes less than 200.
  EXPECT_EQ(pool.Acquire(100), b120);
  // Without a free block a new one is added.
  std::uint8_t* b100 = pool.Acquire(100);
  EXPECT_EQ(b100, b200);  // 200 still fits
  pool.Acquire(10);       // the 50-byte block
  EXPECT_EQ(pool.GetBlockCount(), 3u);
  // The three blocks are in use again, so this request adds a fourth.
  pool.Acquire(10);
  EXPECT_EQ(pool.GetBlockCount(), 4u);

  CBufferPool small;
  std::uint8_t* s50 = small.Acquire(50);
  std::uint8_t* s60 = small.Acquire(60);
  small.Release(s60);
  small.Release(s50);
  // The 60-byte block stays as it is. The old pointer s50 must not be used after this, as its
  // block has been replaced.
  std::uint8_t* remade = small.Acquire(100);  // no free block fits: the 50-byte one is remade
  EXPECT_EQ(small.GetBlockCount(), 2u);
  EXPECT_EQ(small.GetBlockSize(remade), 100u);
  EXPECT_EQ(small.GetBlockSize(s60), 60u);
  std::memset(remade, 1, 100);

  // A request for 0 bytes still gives a usable, non-null pointer.
  EXPECT_NE(small.Acquire(0), nullptr);
  int notFromPool = 0;
  small.Release(&notFromPool);  // ignored
  small.Release(nullptr);
  EXPECT_EQ(small.GetBlockSize(&notFromPool), 0u);
}

// The interface thread and the scan threads read the same file and set at once.
TEST(DataAccess, ConcurrentReadersSeeTheirOwnBytes) {
  testsupport::TempDir dir;
  const auto a = Pattern(64 * 2048, 21), b = Pattern(64 * 2048, 22);
  testsupport::WriteFileBytes(dir / "1.vob", a);
  testsupport::WriteFileBytes(dir / "2.vob", b);
  CDataAccessSet set;
  ASSERT_TRUE(set.Open(nullptr, (dir / "1.vob").string(), true, false));
  ASSERT_TRUE(set.Open(nullptr, (dir / "2.vob").string(), true, false));
  // The expected contents of the whole set, so that a set offset can be used directly as an index.
  std::vector<std::uint8_t> all(a);
  all.insert(all.end(), b.begin(), b.end());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes t while the threads run. It
    // also seeds the generator, so the threads read different sequences that repeat from run to
    // run.
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      std::vector<std::uint8_t> buf(10240);
      for (int i = 0; i < 300; ++i) {
        // The set has 128 sectors. The highest start is 123, and 123 + 5 = 128, so no read runs
        // past the end, while starts from 60 to 63 cross into the second file.
        std::uint64_t sector = rng() % 124;
        std::size_t n = set.ReadAt(buf.data(), sector * 2048, 5 * 2048);
        if (n != 5 * 2048 || std::memcmp(buf.data(), all.data() + sector * 2048, n) != 0) ++wrong;
        // The first file ends on a sector boundary, so one sector always lies within a single file
        // and Locate does not shorten it.
        CDataChunk chunk(set.Locate(sector * 2048, 2048));
        if (chunk.GetBytesRead() != 2048 || std::memcmp(chunk.GetData(), all.data() + sector * 2048, 2048) != 0)
          ++wrong;
      }
    });
  }
  // The threads use local variables of this test, so they must end before the count is read and
  // the locals go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

// A file that may not grow beyond the process's file-size limit behaves like a full disk, and
// needs no privileges.
TEST(DataAccess, GrowingPastTheFileSizeLimitFails) {
  testsupport::TempDir dir;
  CMessageSink sink;
  CDataAccess f;
  {
    // The limit is 1 MiB and holds only within this block. The sizes of 4 MiB and 2 MiB exceed it,
    // while 100000 bytes fit.
    testsupport::ScopedFileSizeLimit limit(1 << 20);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_FALSE(f.Create(&sink, (dir / "full.vob").string(), 4 << 20, true));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Can't grow file"));
    EXPECT_FALSE(f.IsOpen());
    ASSERT_TRUE(f.Create(&sink, (dir / "ok.vob").string(), 100000, true));
    EXPECT_FALSE(f.SetSize(&sink, 2 << 20, true));
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(fs::file_size(dir / "ok.vob"), 100000u);  // the failed growth left the old size
  // Growth that finds no room is reported under its own message, not as a failure to set the end
  // of the file.
  EXPECT_FALSE(sink.HasMessage(LOG_ERROR, "Set end of file failed"));
}

// Filling a real small file system (a 1 MiB tmpfs); skipped where mounting is not allowed.
TEST(DataAccess, FillingASmallFileSystemFails) {
  testsupport::TempDir dir;
  const fs::path mountPoint = dir / "small";
  fs::create_directory(mountPoint);
  std::string output;
  if (testsupport::RunCommand("mount -t tmpfs -o size=1m quillmoor-test '" + mountPoint.string() + "' 2>&1", &output) !=
      0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs privileges): " << output;
  // Unmounts on any way out of the test, including a failed ASSERT. It is declared after the
  // temporary folder and before the file objects, so those close their files first and the folder
  // is removed only after the unmount.
  struct Unmount {
    std::string path;
    ~Unmount() { testsupport::RunCommand("umount '" + path + "'"); }
  } unmount{mountPoint.string()};

  CMessageSink sink;
  CDataAccess f;
  EXPECT_FALSE(f.Create(&sink, (mountPoint / "VTS_01_1.VOB").string(), 4 << 20, true));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Can't grow file"));
  EXPECT_FALSE(f.IsOpen());
  // 512 KiB fit into the 1 MiB file system, so the creation succeeds and only the later growth to
  // 2 MiB runs out of space.
  ASSERT_TRUE(f.Create(&sink, (mountPoint / "VTS_01_2.VOB").string(), 512 << 10, true));
  EXPECT_FALSE(f.SetSize(&sink, 2 << 20, true));
  EXPECT_FALSE(f.IsOpen());
  CDataAccess temp;
  {
    // Temporary files go to the small file system while this variable is set, so 4 MiB cannot be
    // reserved there.
    testsupport::ScopedEnv tmpdir("TMPDIR", mountPoint.string());
    EXPECT_FALSE(temp.CreateTemp(&sink, 4 << 20, true));
  }
  for (const auto& entry : fs::directory_iterator(mountPoint))
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "QLX");  // the failed temporary file is gone
}

}  // namespace
