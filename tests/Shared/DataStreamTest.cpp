#include "Shared/DataStream.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Shared/MessageSink.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// Files in a folder (a failed save must leave no temporary one behind).
int FileCount(const std::filesystem::path& folder) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) (void)entry, ++files;
  return files;
}

// Delivers at most `limit` bytes in total.
class ShortStream : public CInStream {
public:
  explicit ShortStream(std::uint32_t limit) : m_limit(limit) {}
  std::uint32_t Read(void* buffer, std::uint32_t n) override {
    std::uint32_t take = std::min(n, m_limit);
    std::memset(buffer, 0x5A, take);
    m_limit -= take;
    return take;
  }
  std::uint64_t GetSize() override { return 1000; }

private:
  std::uint32_t m_limit;
};

TEST(DataStream, StringRecordLayoutAndRead) {
  CMemoryOutStream out;
  out.WriteString("abc");
  out.WriteString("");
  EXPECT_EQ(out.GetBytes(), Bytes({4, 0, 0, 0, 'a', 'b', 'c', 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(out.m_byteCount, 13u);
  EXPECT_TRUE(out.m_ok);

  // A record longer than the buffer: the buffer is filled and terminated, the rest skipped.
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  char small[3] = {'x', 'x', 'x'};
  EXPECT_EQ(in.ReadString(small, 3), 1u);
  EXPECT_STREQ(small, "ab");
  std::string empty = "junk";
  EXPECT_TRUE(in.ReadString(empty));
  EXPECT_EQ(empty, "");
  EXPECT_TRUE(in.m_ok);
  EXPECT_EQ(in.m_byteCount, 13u);
}

TEST(DataStream, DamagedStringRecordsAreRefused) {
  // A length beyond the bytes left, and a zero length.
  for (const std::string& bytes : {Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'}), Bytes({0, 0, 0, 0}), Bytes({9, 0, 0})}) {
    CMemoryInStream in(bytes.data(), bytes.size());
    std::string text;
    EXPECT_FALSE(in.ReadString(text));
    EXPECT_FALSE(in.m_ok);
    CMemoryInStream in2(bytes.data(), bytes.size());
    char buf[8] = "zzzzzzz";
    in2.ReadString(buf, sizeof buf);
    EXPECT_FALSE(in2.m_ok);
    EXPECT_STREQ(buf, "");
    CMessageSink sink;
    EXPECT_FALSE(in2.CheckOk(sink));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Unexpected archive content"));
  }
}

TEST(DataStream, ShortTransferCountsAndClearsOk) {
  ShortStream in(3);
  std::uint32_t value = 0;
  EXPECT_EQ(in.Transfer(&value, 4), 3u);
  EXPECT_EQ(in.m_byteCount, 3u);
  EXPECT_FALSE(in.m_ok);
}

TEST(DataStream, HexStreamsRoundTripAnyBytes) {
  CHexOutStream out;
  std::uint8_t two[] = {0x01, 0xFF};
  out.Transfer(two, 2);
  EXPECT_EQ(out.GetText(), "01FF");

  CHexInStream in("01FF");
  EXPECT_EQ(in.GetSize(), 2u);
  std::uint8_t back[2] = {};
  EXPECT_EQ(in.Transfer(back, 2), 2u);
  EXPECT_EQ(back[0], 0x01);
  EXPECT_EQ(back[1], 0xFF);
  EXPECT_EQ(in.Transfer(back, 1), 0u);  // past the end
  EXPECT_FALSE(in.m_ok);

  CHexInStream lower("01fF");
  EXPECT_EQ(lower.Transfer(back, 2), 0u);
  EXPECT_FALSE(lower.m_ok);

  CHexOutStream all;
  std::uint8_t bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  all.Transfer(bytes, 100);
  all.Transfer(bytes + 100, 156);
  all.WriteString("settings");
  CHexInStream allIn(all.GetText());
  std::uint8_t read[256];
  ASSERT_EQ(allIn.Transfer(read, 256), 256u);
  EXPECT_EQ(std::memcmp(read, bytes, 256), 0);
  std::string text;
  EXPECT_TRUE(allIn.ReadString(text));
  EXPECT_EQ(text, "settings");
}

// A save onto what is no regular file (a FIFO, a socket, a folder, made by the test in its own folder)
// fails cleanly: it is no project file and is refused at the open, before anything is written; the
// records and the commit then fail with a reason, and it stays what it was.
TEST(DataStream, ProjectFileSaveFailsCleanlyOnWhatIsNoRegularFile) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  const std::string socketPath = (dir / "socket").string();
  const int listening = testsupport::BindUnixSocket(socketPath);
  ASSERT_GE(listening, 0);
  const struct {
    const char* name;
    fs::path path;
    fs::file_type type;
  } cases[] = {{"FIFO", dir / "pipe", fs::file_type::fifo},
               {"socket", socketPath, fs::file_type::socket},
               {"folder", dir / "folder", fs::file_type::directory}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CArchiveOutStream out;
    std::string error;
    EXPECT_FALSE(out.Open(c.path.string(), &error));
    EXPECT_EQ(error, kNotRegularFileText);
    std::vector<char> record(64 * 1024, 'x');
    EXPECT_EQ(out.Transfer(record.data(), static_cast<std::uint32_t>(record.size())), 0u);
    error.clear();
    EXPECT_FALSE(out.Commit(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fs::symlink_status(c.path).type(), c.type);
  }
  EXPECT_EQ(FileCount(dir.Path()), 3);  // nothing written beside them
  ::close(listening);
}

TEST(DataStream, FailedSaveKeepsThePreviousFile) {
  testsupport::TempDir dir;
  std::string path = (dir / "disc.qvp").string();
  testsupport::WriteFileBytes(path, {1, 2, 3});

  // A file-size limit stands in for a full disk.
  bool committed;
  std::string error;
  {
    testsupport::ScopedFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.IsSet());
    CArchiveOutStream out;
    ASSERT_TRUE(out.Open(path, &error));
    std::vector<char> record(100000, 'y');
    out.Transfer(record.data(), static_cast<std::uint32_t>(record.size()));
    committed = out.Commit(&error);
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(FileCount(dir.Path()), 1);  // no temporary file left behind

  // A complete save replaces it, and reads back.
  {
    CArchiveOutStream out;
    ASSERT_TRUE(out.Open(path, &error));
    out.WriteString("abc");
    ASSERT_TRUE(out.Commit(&error)) << error;
  }
  CArchiveInStream in;
  ASSERT_TRUE(in.Open(path, &error));
  EXPECT_EQ(in.GetSize(), 8u);
  std::string text;
  EXPECT_TRUE(in.ReadString(text));
  EXPECT_EQ(text, "abc");
}

// Saving over a project keeps what the file was: its mode, and the file a symbolic link names.
TEST(DataStream, SaveKeepsModeAndFollowsLinks) {
  testsupport::TempDir dir;
  const std::string real = (dir / "real.qvp").string();
  const std::string link = (dir / "link.qvp").string();
  testsupport::WriteFileBytes(real, {1, 2, 3});
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  auto save = [](const std::string& path, const char* text) {
    std::string error;
    CArchiveOutStream out;
    ASSERT_TRUE(out.Open(path, &error)) << error;
    out.WriteString(text);
    ASSERT_TRUE(out.Commit(&error)) << error;
  };
  auto mode = [&] {
    struct stat st {};
    return ::stat(real.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  save(real, "ab");
  EXPECT_EQ(mode(), 0600u);
  save(link, "abc");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(testsupport::ReadFileBytes(real), (std::vector<std::uint8_t>{4, 0, 0, 0, 'a', 'b', 'c', 0}));
  EXPECT_EQ(mode(), 0600u);
  EXPECT_EQ(FileCount(dir.Path()), 2);
}

// Every step of the save can fail; whichever does, the previous project stays as it was (bytes
// and mode), no temporary file is left beside it, and the reason is the system's text of the failure.
TEST(DataStream, EachFailedSaveStepKeepsThePreviousFile) {
  using Step = platform::CReplacingFile::Step;
  struct Case {
    const char* name;
    Step step;
    int error;
    std::size_t recordSize;  // a large record is written at once, a small one at the commit
    bool openFails;
  };
  const Case cases[] = {
      {"temporary file cannot be made", Step::Create, EACCES, 16, true},
      {"small record, write fails at the commit", Step::Write, ENOSPC, 16, false},
      {"large record, write fails at once", Step::Write, EDQUOT, 1 << 20, false},
      {"sync fails", Step::Sync, EIO, 16, false},
      {"close fails", Step::Close, EIO, 16, false},
      {"rename fails", Step::Rename, EXDEV, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = (dir / "disc.qvp").string();
    testsupport::WriteFileBytes(path, {1, 2, 3});
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    {
      testsupport::ScopedReplaceFault fault(c.step, c.error);
      CArchiveOutStream out;
      EXPECT_EQ(out.Open(path, &error), !c.openFails);
      if (!c.openFails) {
        std::vector<char> record(c.recordSize, 'z');
        out.Transfer(record.data(), static_cast<std::uint32_t>(record.size()));
        EXPECT_FALSE(out.Commit(&error));
      }
    }
    EXPECT_EQ(error, std::strerror(c.error));
    EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FileCount(dir.Path()), 1);
  }
}

// A project file is known by its stamp as it was read, and as a save left it; a file made read-only
// is refused with words that say so.
TEST(DataStream, ProjectFilesKnowTheFileTheyReadOrWroteAndRefuseAReadOnlyOne) {
  testsupport::TempDir dir;
  const std::string path = (dir / "disc.qvp").string();
  std::string error;
  CArchiveOutStream out;
  ASSERT_TRUE(out.Open(path, &error)) << error;
  out.WriteString("saved");
  ASSERT_TRUE(out.Commit(&error)) << error;
  ASSERT_TRUE(out.GetStamp().has_value());
  EXPECT_EQ(out.GetStamp(), platform::GetPathIdentity(path));
  CArchiveInStream in;
  ASSERT_TRUE(in.Open(path, &error)) << error;
  EXPECT_EQ(in.GetStamp(), out.GetStamp());
  EXPECT_EQ(in.GetSize(), 10u);

  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  CArchiveOutStream again;
  EXPECT_FALSE(again.Open(path, &error));
  EXPECT_EQ(error, CArchiveOutStream::kReadOnlyText);
  EXPECT_EQ(platform::GetPathIdentity(path), out.GetStamp());
}

// Every name the file system takes can be saved and read back, also over an older file of that
// name: the temporary name beside it is cut short to fit (before, a name of 247 bytes or more failed
// with "File name too long"), between two characters of a UTF-8 name, and is gone after the save.
TEST(DataStream, AProjectNameOfAnyLegalLengthIsSavedAndReadBack) {
  std::string utf8 = "a";
  while (utf8.size() < 255) utf8 += "\xC3\xA9";  // "é", so the cut falls inside a character
  struct Case {
    const char* name;
    std::string fileName;
  };
  const Case cases[] = {
      {"246 bytes, the longest that needed no cut", std::string(242, 'p') + ".qvp"},
      {"247 bytes", std::string(243, 'p') + ".qvp"},
      {"255 bytes", std::string(251, 'p') + ".qvp"},
      {"255 bytes of two-byte characters", utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = (dir / c.fileName).string();
    for (const char* text : {"first", "second"}) {
      std::string error;
      CArchiveOutStream out;
      ASSERT_TRUE(out.Open(path, &error)) << error;
      out.WriteString(text);
      ASSERT_TRUE(out.Finish(&error)) << error;
      const std::string made = std::filesystem::path(out.GetNewFilePath()).filename().string();
      EXPECT_LE(made.size(), 255u);
      EXPECT_NE(static_cast<unsigned char>(made[made.size() - 10]) & 0xC0, 0xC0) << "a character cut in two";
      ASSERT_TRUE(out.Commit(&error)) << error;
      CArchiveInStream in;
      ASSERT_TRUE(in.Open(path, &error)) << error;
      std::string back;
      EXPECT_TRUE(in.ReadString(back));
      EXPECT_EQ(back, text);
      EXPECT_EQ(FileCount(dir.Path()), 1);
    }
  }
}

// A stream dropped without Commit leaves the previous file and no temporary one.
TEST(DataStream, SaveWithoutCommitLeavesNothing) {
  testsupport::TempDir dir;
  const std::string path = (dir / "disc.qvp").string();
  testsupport::WriteFileBytes(path, {1, 2, 3});
  {
    std::string error;
    CArchiveOutStream out;
    ASSERT_TRUE(out.Open(path, &error)) << error;
    out.WriteString("never committed");
  }
  EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(FileCount(dir.Path()), 1);
}

// A project larger than the read block comes back whole through small and large reads.
TEST(DataStream, ProjectFileReadsAcrossItsBlocks) {
  testsupport::TempDir dir;
  const std::string path = (dir / "big.qvp").string();
  std::vector<std::uint8_t> bytes(200000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
  testsupport::WriteFileBytes(path, bytes);
  std::string error;
  CArchiveInStream in;
  ASSERT_TRUE(in.Open(path, &error)) << error;
  EXPECT_EQ(in.GetSize(), bytes.size());
  std::vector<std::uint8_t> back(bytes.size() + 10);
  std::size_t at = 0;
  EXPECT_EQ(in.Transfer(nullptr, 0), 0u);  // an empty record moves nothing, from nowhere
  EXPECT_TRUE(in.m_ok);
  // Fields read in turns from the buffered block and through the stream's general path.
  CDataStream& general = in;
  bool buffered = true;
  for (std::uint32_t step : {1u, 3u, 4u, 65535u, 2u, 100000u, 7u, 8u}) {
    ASSERT_EQ(buffered ? in.Transfer(back.data() + at, step) : general.Transfer(back.data() + at, step), step);
    at += step;
    buffered = !buffered;
  }
  EXPECT_EQ(in.m_byteCount, at);
  const std::uint32_t rest = static_cast<std::uint32_t>(bytes.size() - at);
  EXPECT_EQ(in.Transfer(back.data() + at, rest + 10), rest);  // short at the end
  EXPECT_FALSE(in.m_ok);
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
}

// The project file of a save is read back as it is written: a record whose bytes are not written yet
// is waited for, not refused for want of them, and the file's size is its whole size once complete.
// The writer is held back in the middle of a record until the reader is seen waiting there: inside
// a string (whose length the reader checks against the bytes left) and inside a fixed-size field
// (read without such a check). A reader that stopped at the end of what is written so far would
// refuse the good file.
TEST(DataStream, AProjectFileIsReadAsItIsWritten) {
  const std::vector<std::uint8_t> filler(70000, 0x33);
  const std::string text(100000, 'q');
  for (const bool string : {true, false}) {
    SCOPED_TRACE(string ? "inside a string" : "inside a fixed-size field");
    testsupport::TempDir dir;
    const std::string path = (dir / "disc.qvp").string();
    std::promise<void> fillerRead, recordRead;
    std::string readText;
    bool ok = false;
    std::uint64_t size = 0, left = 1;
    std::string error;
    CArchiveOutStream out;  // gone, and its reader with it, before what the reader writes to
    ASSERT_TRUE(out.Open(path, &error)) << error;
    out.Follow([&](const platform::CGrowingFile& newFile) {
      CArchiveInStream in;
      std::string openError;
      std::vector<std::uint8_t> readFiller(filler.size());
      ok = in.Open(newFile, &openError) && in.Transfer(readFiller.data(), 70000) == 70000 && readFiller == filler;
      fillerRead.set_value();
      if (string) {
        ok = ok && in.ReadString(readText);
      } else {
        readText.assign(text.size(), '\0');
        ok = ok && in.Transfer(readText.data(), static_cast<std::uint32_t>(text.size())) == text.size();
      }
      recordRead.set_value();
      size = in.GetSize();
      left = in.BytesLeft();
    });
    out.Transfer(const_cast<std::uint8_t*>(filler.data()), 70000);
    // The record's length (a string's) and the first part of its text are written out; the reader
    // comes to the record before the rest is written.
    if (string) out.TransferValue(static_cast<std::uint32_t>(text.size() + 1));
    out.Transfer(const_cast<char*>(text.data()), 70000);
    fillerRead.get_future().wait();
    std::future<void> readRecord = recordRead.get_future();
    EXPECT_EQ(readRecord.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
        << "the reader did not wait for the rest of the record";
    out.Transfer(const_cast<char*>(text.data()) + 70000, static_cast<std::uint32_t>(text.size()) - 70000);
    if (string) out.TransferValue(std::uint8_t(0));
    ASSERT_TRUE(out.Finish(&error)) << error;
    EXPECT_TRUE(ok);
    EXPECT_EQ(readText, text);
    EXPECT_EQ(size, filler.size() + (string ? 4 + text.size() + 1 : text.size()));
    EXPECT_EQ(left, 0u);
  }
}

// The new file of a save is read back, and put in place, as the file written, not as whatever its
// temporary name leads to: a file someone puts at that name during the save, or the name moved away or
// removed, is not read back, not put in place and not removed. The previous file stays, and the save
// says why.
TEST(DataStream, ASaveWhoseNewFileIsMovedOrReplacedMeanwhilePutsNothingInPlace) {
  namespace fs = std::filesystem;
  const std::vector<std::uint8_t> others = {'o', 't', 'h', 'e', 'r'};
  struct Case {
    const char* name;
    std::function<void(const fs::path& temporary)> meanwhile;
    bool othersLeftThere;
  };
  const Case cases[] = {
      {"another file put at its name",
       [&](const fs::path& temporary) {
         const fs::path other = temporary.parent_path() / "other";
         testsupport::WriteFileBytes(other, others);
         fs::rename(other, temporary);
       },
       true},
      {"moved away", [](const fs::path& temporary) { fs::rename(temporary, temporary.parent_path() / "moved"); },
       false},
      {"removed", [](const fs::path& temporary) { fs::remove(temporary); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const fs::path path = dir / "disc.qvp";
    testsupport::WriteFileBytes(path, {1, 2, 3});
    std::promise<fs::path> named;
    std::promise<void> changed;
    std::shared_future<void> changedThere = changed.get_future().share();
    bool readBack = false;
    std::string text;
    std::string error;
    CArchiveOutStream out;  // gone, and its reader with it, before what the reader writes to
    ASSERT_TRUE(out.Open(path.string(), &error)) << error;
    out.Follow([&](const platform::CGrowingFile& newFile) {
      named.set_value(newFile.GetPath());
      changedThere.wait();
      CArchiveInStream in;
      std::string openError;
      readBack = in.Open(newFile, &openError) && in.ReadString(text);
    });
    out.WriteString("the new project");
    const fs::path temporary = named.get_future().get();
    c.meanwhile(temporary);
    changed.set_value();
    EXPECT_FALSE(out.Commit(&error));
    EXPECT_EQ(error, CArchiveOutStream::kNewFileLostText);
    EXPECT_TRUE(readBack);
    EXPECT_EQ(text, "the new project");
    EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(FileCount(dir.Path()), c.othersLeftThere || fs::exists(dir / "moved") ? 2 : 1);
    if (c.othersLeftThere) {
      EXPECT_EQ(testsupport::ReadFileBytes(temporary), others);
    }
  }
}

// A FIFO is neither read nor written as a project file, for the same reason in the same words.
TEST(DataStream, ProjectFileOpenRefusesNonRegularFiles) {
  testsupport::TempDir dir;
  std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  CArchiveInStream in;
  EXPECT_FALSE(in.Open(fifo, &error));  // must not block
  EXPECT_EQ(error, kNotRegularFileText);
  CArchiveOutStream out;
  error.clear();
  EXPECT_FALSE(out.Open(fifo, &error));
  EXPECT_EQ(error, kNotRegularFileText);
  EXPECT_EQ(FileCount(dir.Path()), 1);
  CArchiveInStream missing;
  EXPECT_FALSE(missing.Open((dir / "none.qvp").string(), &error));
}

}  // namespace
