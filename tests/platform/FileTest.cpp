// The platform's file layer: what an open accepts, and file replacement through a temporary file.
#include "platform/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ReplacingFile.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A regular-only open refuses everything else at once: none of them may block (a FIFO without a
// writer would), and the refusal is told apart from a missing file.
TEST(PlatformFile, RegularOnlyOpenRefusesWithoutBlocking) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "file.vob", {1, 2, 3});
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    std::string path;
    platform::FileKind kind;
    bool opens;
    int error;
  };
  const Case cases[] = {
      {"regular file, regular only", (dir / "file.vob").string(), platform::FileKind::RegularOnly, true, 0},
      {"regular file, any", (dir / "file.vob").string(), platform::FileKind::Any, true, 0},
      {"FIFO without a writer", (dir / "pipe").string(), platform::FileKind::RegularOnly, false, EINVAL},
      {"character device", "/dev/null", platform::FileKind::RegularOnly, false, EINVAL},
      {"device, any", "/dev/null", platform::FileKind::Any, true, 0},
      {"folder, regular only", (dir / "folder").string(), platform::FileKind::RegularOnly, false, EINVAL},
      {"folder, any", (dir / "folder").string(), platform::FileKind::Any, false, EISDIR},
      {"missing file", (dir / "none.vob").string(), platform::FileKind::RegularOnly, false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    int fd = platform::OpenExistingFile(c.path, true, platform::AccessHint::Random, c.kind);
    const int error = errno;
    EXPECT_EQ(fd >= 0, c.opens);
    if (!c.opens) {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(platform::IsNotRegularFileError(error), c.error == EINVAL);
    }
    platform::CloseHandleIfSet(fd);
  }
  // The descriptor of a regular-only open reads like any other.
  int fd = platform::OpenExistingFile((dir / "file.vob").string(), true, platform::AccessHint::Sequential,
                                      platform::FileKind::RegularOnly);
  ASSERT_GE(fd, 0);
  std::uint8_t bytes[8] = {};
  EXPECT_EQ(platform::ReadAt(fd, bytes, sizeof bytes, 1), 2);
  EXPECT_EQ(bytes[0], 2);
  platform::CloseHandleIfSet(fd);
}

// A file whose name leaves no room for the temporary name's suffix (250 bytes) is replaced all the
// same: the temporary name is cut short, and nothing is left beside the file.
TEST(PlatformFile, AFileWithALongNameIsReplacedThroughAShortenedTemporaryName) {
  testsupport::TempDir dir;
  const fs::path path = dir / std::string(250, 'p');
  testsupport::WriteFileBytes(path, {1, 2, 3});
  platform::CReplacingFile file;
  ASSERT_TRUE(file.Open(path.string()));
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(Names(dir.Path()).size(), 1u);
}

// A folder that takes the destination's place during the save makes the rename fail; the temporary
// file goes and the folder stays.
TEST(PlatformFile, RenameOntoAFolderFailsAndRemovesTheTemporaryFile) {
  testsupport::TempDir dir;
  const fs::path path = dir / "disc.qvp";
  platform::CReplacingFile file;
  ASSERT_TRUE(file.Open(path.string()));
  ASSERT_TRUE(file.Write("abc", 3));
  fs::create_directories(path / "inside");
  errno = 0;
  EXPECT_FALSE(file.Commit());
  EXPECT_NE(errno, 0);
  EXPECT_TRUE(fs::is_directory(path / "inside"));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"disc.qvp"});
}

// A file nobody may write (mode 0444) is not replaced behind its mode by any writer (here a layout or
// colour table export's whole-file write): refused with EACCES, bytes, mode and folder as they were.
// A writable file next to it is replaced as before.
TEST(PlatformFile, AReadOnlyFileIsNotReplaced) {
  testsupport::TempDir dir;
  const fs::path locked = dir / "locked.lay", open = dir / "open.lay";
  testsupport::WriteFileBytes(locked, {1, 2, 3});
  testsupport::WriteFileBytes(open, {1, 2, 3});
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  EXPECT_TRUE(platform::IsWriteProtectedFile(locked.string()));
  EXPECT_FALSE(platform::IsWriteProtectedFile(open.string()));
  EXPECT_FALSE(platform::IsWriteProtectedFile((dir / "missing.lay").string()));
  errno = 0;
  EXPECT_FALSE(platform::ReplaceFileContents(locked.string(), "new", 3));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(testsupport::ReadFileBytes(locked), (std::vector<std::uint8_t>{1, 2, 3}));
  struct stat st {};
  ASSERT_EQ(::stat(locked.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(platform::ReplaceFileContents(open.string(), "new", 3));
  EXPECT_EQ(testsupport::ReadFileBytes(open), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"locked.lay", "open.lay"}));
}

// After the rename the folder is synced, so that the new name survives a power cut: every commit
// that renames issues one sync of the destination's folder. A folder that cannot be synced fails
// the replacement with the system's reason, but the new file is in place and its stamp is known, so
// that the next save of it asks nothing. The stamp of the new file is known once the commit succeeds.
TEST(PlatformFile, ReplacementSyncsTheFolderAndKnowsTheNewFile) {
  testsupport::TempDir dir;
  const fs::path path = dir / "disc.qvp";
  testsupport::WriteFileBytes(path, {1, 2, 3});
  const std::uint64_t syncs = platform::CReplacingFile::GetFolderSyncCount();
  {
    testsupport::ScopedReplaceFault fault(platform::CReplacingFile::Step::SyncFolder, EIO);
    platform::CReplacingFile file;
    ASSERT_TRUE(file.Open(path.string()));
    ASSERT_TRUE(file.Write("ab", 2));
    errno = 0;
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(file.GetStamp(), platform::GetPathIdentity(path.string()));
  }
  EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<std::uint8_t>{'a', 'b'}));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"disc.qvp"});
  const std::optional<platform::FileIdentity> before = platform::GetPathIdentity(path.string());
  ASSERT_TRUE(before.has_value());
  platform::CReplacingFile file;
  ASSERT_TRUE(file.Open(path.string()));
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.Commit());
  ASSERT_TRUE(file.GetStamp().has_value());
  EXPECT_EQ(file.GetStamp(), platform::GetPathIdentity(path.string()));
  EXPECT_NE(file.GetStamp(), before);
  EXPECT_EQ(file.GetStamp()->size, 3u);
  EXPECT_EQ(platform::CReplacingFile::GetFolderSyncCount(), syncs + 2);
  EXPECT_EQ(fs::path(platform::CReplacingFile::GetLastSyncedFolder()), fs::canonical(dir.Path()));
  // A destination that is no regular file (a pipe the test made) is refused before anything: no
  // folder sync.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  errno = 0;
  EXPECT_FALSE(platform::ReplaceFileContents((dir / "pipe").string(), "x", 1));
  EXPECT_TRUE(platform::IsNotRegularFileError(errno));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_EQ(platform::CReplacingFile::GetFolderSyncCount(), syncs + 2);
}

// The file in place is judged just before the rename, against the file it is expected to be: one
// written or put there meanwhile is replaced only when the caller agrees (asked once); a refusal
// keeps it, removes the new file and says ECANCELED. The unchanged file and a gone one are replaced
// without a question. The new file can be read back between Finish and Commit.
TEST(PlatformFile, AReplacementAsksWhenTheFileInPlaceIsNotTheExpectedOne) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> meanwhile;
    bool asks;
  };
  const auto writeInPlace = [](const fs::path& path, std::vector<std::uint8_t> bytes) {
    // As `cp` over a file: the same inode, new bytes.
    const auto inode = platform::GetPathIdentity(path.string())->inode;
    testsupport::WriteFileBytes(path, bytes);
    ASSERT_EQ(platform::GetPathIdentity(path.string())->inode, inode);
  };
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, false},
      {"replaced by another writer", [](const fs::path& p) { ASSERT_TRUE(platform::ReplaceFileContents(p.string(), "other", 5)); },
       true},
      {"rewritten in place", [&](const fs::path& p) { writeInPlace(p, {'o', 't', 'h', 'e', 'r'}); }, true},
      {"rewritten in place, same size", [&](const fs::path& p) {
         // A later modification time (the file system's clock may be coarse).
         writeInPlace(p, {9, 9, 9});
         const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       },
       true},
      {"removed", [](const fs::path& p) { fs::remove(p); }, false},
  };
  for (const Case& c : cases) {
    for (const bool agree : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (agree ? ", replaced" : ", kept"));
      testsupport::TempDir dir;
      const fs::path path = dir / "disc.qvp";
      testsupport::WriteFileBytes(path, {1, 2, 3});
      const std::optional<platform::FileIdentity> read = platform::GetPathIdentity(path.string());
      platform::CReplacingFile file;
      ASSERT_TRUE(file.Open(path.string()));
      int asked = 0;
      file.ExpectDestination(*read, [&] { return ++asked, agree; });
      ASSERT_TRUE(file.Write("new", 3));
      ASSERT_TRUE(file.Finish());
      EXPECT_EQ(testsupport::ReadFileBytes(file.GetNewFilePath()), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
      c.meanwhile(path);
      const auto there = fs::exists(path) ? testsupport::ReadFileBytes(path) : std::vector<std::uint8_t>();
      errno = 0;
      const bool replaced = !c.asks || agree;
      EXPECT_EQ(file.Commit(), replaced);
      EXPECT_EQ(asked, c.asks ? 1 : 0);
      if (!replaced) {
        EXPECT_EQ(errno, ECANCELED);
      }
      const std::vector<std::uint8_t> written = {'n', 'e', 'w'};
      EXPECT_EQ(testsupport::ReadFileBytes(path), replaced ? written : there);
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"disc.qvp"});
      if (!c.asks) break;
    }
  }
}

// A task following a new file reads it as it is written: the bytes written out are there before the
// rest is written, and the whole file once it is finished (also when its sync then fails). A write
// that fails, or a replacement discarded, ends the task's wait at what was written. The task has
// ended when Finish or Discard returns.
TEST(PlatformFile, ATaskFollowsTheNewFileAsItIsWritten) {
  std::vector<std::uint8_t> bytes(300000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 1000);
  constexpr std::size_t kFirst = 150000;
  const std::vector<std::uint8_t> first(bytes.begin(), bytes.begin() + kFirst);
  enum class End { Finish, SyncFails, WriteFails, Discard };
  struct Case {
    const char* name;
    End end;
  };
  for (const Case c : {Case{"finished", End::Finish}, Case{"the sync fails", End::SyncFails},
                       Case{"a write fails", End::WriteFails}, Case{"discarded", End::Discard}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const fs::path path = dir / "disc.qvp";
    std::promise<std::vector<std::uint8_t>> early;
    std::vector<std::uint8_t> whole;
    std::string seenAt;
    std::uint64_t endSize = 0;
    platform::CReplacingFile file;  // gone, and its task with it, before what the task writes to
    ASSERT_TRUE(file.Open(path.string()));
    file.Follow([&](const platform::CGrowingFile& newFile) {
      seenAt = newFile.GetPath();
      newFile.WaitForSize(kFirst);
      early.set_value(testsupport::ReadFileBytes(seenAt));
      endSize = newFile.WaitForEnd();
      whole = testsupport::ReadFileBytes(seenAt);
    });
    ASSERT_TRUE(file.Write(first.data(), first.size()));
    // The task reads the first bytes while the writer waits for it.
    std::future<std::vector<std::uint8_t>> readEarly = early.get_future();
    ASSERT_EQ(readEarly.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(readEarly.get(), first);
    bool finished = false;
    {
      const testsupport::ScopedReplaceFault fault(c.end == End::SyncFails    ? platform::CReplacingFile::Step::Sync
                                                  : c.end == End::WriteFails ? platform::CReplacingFile::Step::Write
                                                                             : platform::CReplacingFile::Step::None,
                                                  EIO);
      if (c.end == End::Discard) {
        file.Discard();
      } else {
        EXPECT_EQ(file.Write(bytes.data() + kFirst, bytes.size() - kFirst), c.end != End::WriteFails);
        finished = file.Finish();
      }
    }
    const bool writtenWhole = c.end == End::Finish || c.end == End::SyncFails;
    EXPECT_EQ(finished, c.end == End::Finish);
    EXPECT_EQ(endSize, writtenWhole ? bytes.size() : kFirst);
    EXPECT_EQ(whole, writtenWhole ? bytes : first);
    EXPECT_NE(seenAt, path.string());
    EXPECT_EQ(fs::path(seenAt).parent_path(), dir.Path());
    if (!finished) {
      EXPECT_TRUE(Names(dir.Path()).empty());
      continue;
    }
    EXPECT_EQ(file.GetNewFilePath(), seenAt);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(testsupport::ReadFileBytes(path), bytes);
  }
}

// A task that fails fails the finish, and the new file goes; a task given a finished file reads it
// whole at once; a folder, refused as a destination, is followed by none.
TEST(PlatformFile, AFollowingTaskFailsTheFinishAndRunsOnlyOnANewFile) {
  const std::vector<std::uint8_t> bytes(1000, 7);
  testsupport::TempDir dir;
  const fs::path path = dir / "disc.qvp";
  {
    platform::CReplacingFile file;
    ASSERT_TRUE(file.Open(path.string()));
    file.Follow([](const platform::CGrowingFile& newFile) {
      if (newFile.WaitForEnd() > 0) throw std::runtime_error("refused");
    });
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    EXPECT_THROW(file.Finish(), std::runtime_error);
    EXPECT_TRUE(Names(dir.Path()).empty());
  }
  platform::CReplacingFile file;
  ASSERT_TRUE(file.Open(path.string()));
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(file.Finish());
  std::uint64_t size = 0;
  file.Follow([&](const platform::CGrowingFile& newFile) { size = newFile.WaitForEnd(); });
  EXPECT_EQ(size, bytes.size());
  EXPECT_TRUE(file.Commit());

  fs::create_directory(dir / "folder");
  platform::CReplacingFile folder;
  EXPECT_FALSE(folder.Open((dir / "folder").string()));
  bool ran = false;
  folder.Follow([&](const platform::CGrowingFile&) { ran = true; });
  EXPECT_FALSE(folder.Write(bytes.data(), bytes.size()));
  EXPECT_FALSE(folder.Commit());
  EXPECT_FALSE(ran);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// Only a regular file is replaced: a pipe, with or without a reader, a socket, a folder or a link to
// a pipe, all made by the test in its own folder, is refused at once (errno EINVAL, as a
// regular-only open refuses it), before anything is made or written, rather than written into or
// waited on.
TEST(PlatformFile, ADestinationThatIsNoRegularFileIsRefusedAtOnce) {
  testsupport::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "read pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "pipe", dir / "link");
  const std::string socketPath = (dir / "socket").string();
  const int listening = testsupport::BindUnixSocket(socketPath);
  ASSERT_GE(listening, 0);
  // A reader waits at one of the pipes: a write into it would be taken.
  const int reader = ::open((dir / "read pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::vector<std::string> before = Names(dir.Path());
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"pipe nobody reads", (dir / "pipe").string()},
      {"pipe with a reader", (dir / "read pipe").string()},
      {"socket", socketPath},
      {"folder", (dir / "folder").string()},
      {"link to a pipe", (dir / "link").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::CReplacingFile file;
    errno = 0;
    EXPECT_FALSE(file.Open(c.path));
    EXPECT_TRUE(platform::IsNotRegularFileError(errno)) << errno;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Names(dir.Path()), before);
  }
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // nothing was written, and no writer holds the pipe
  ::close(reader);
  ::close(listening);
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// A replacement that ends without putting its file in place, in a folder renamed since it began,
// removes its temporary file there: through the folder it was made in, not by the old path.
TEST(PlatformFile, AReplacementEndingInAFolderRenamedMeanwhileLeavesNoTemporaryFileThere) {
  using Step = platform::CReplacingFile::Step;
  enum class End { Commit, WriteFails, Discard };
  struct Case {
    const char* name;
    End end;
  };
  for (const Case c : {Case{"the rename finds the old folder gone", End::Commit},
                       Case{"a write fails", End::WriteFails}, Case{"discarded", End::Discard}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const fs::path old = dir / "projects", renamed = dir / "renamed";
    fs::create_directory(old);
    testsupport::WriteFileBytes(old / "disc.qvp", {1, 2, 3});
    platform::CReplacingFile file;
    ASSERT_TRUE(file.Open((old / "disc.qvp").string()));
    ASSERT_TRUE(file.Write("new", 3));
    fs::rename(old, renamed);
    ASSERT_EQ(Names(renamed).size(), 2u);  // the file and the new one beside it
    {
      const testsupport::ScopedReplaceFault fault(c.end == End::WriteFails ? Step::Write : Step::None, EIO);
      if (c.end == End::Discard)
        file.Discard();
      else
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Names(renamed), std::vector<std::string>{"disc.qvp"});
    EXPECT_EQ(testsupport::ReadFileBytes(renamed / "disc.qvp"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(old));
  }
}

// Writes larger than the buffer and many small ones arrive in order.
TEST(PlatformFile, ReplacementKeepsTheOrderOfLargeAndSmallWrites) {
  testsupport::TempDir dir;
  const fs::path path = dir / "big.qvp";
  std::vector<std::uint8_t> expected;
  platform::CReplacingFile file;
  ASSERT_TRUE(file.Open(path.string()));
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1000; ++i) {
      const std::uint8_t b = static_cast<std::uint8_t>(i * 7 + round);
      ASSERT_TRUE(file.Write(&b, 1));
      expected.push_back(b);
    }
    std::vector<std::uint8_t> block(200000, static_cast<std::uint8_t>(round));
    ASSERT_TRUE(file.Write(block.data(), block.size()));
    expected.insert(expected.end(), block.begin(), block.end());
  }
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(testsupport::ReadFileBytes(path), expected);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"big.qvp"});
}

// A gathered write puts its pieces one after the other from its offset, also more pieces than the
// system takes in one call and pieces with nothing in them; a write the file cannot take whole (a
// size limit in place of a full disk) fails instead of being cut short.
TEST(PlatformFile, GatheredWritePutsItsPiecesOneAfterTheOther) {
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    std::uint64_t offset;
    std::uint64_t sizeLimit;  // 0: none
  } cases[] = {
      {"three pieces", {2048, 6144, 2048}, 0, 0},
      {"empty pieces among them", {0, 100, 0, 0, 7, 0}, 0, 0},
      {"more pieces than one call takes", std::vector<std::size_t>(3000, 3), 0, 0},
      {"past the end of the file", {10, 20}, 4096, 0},
      {"past a size limit", {4096, 4096, 4096}, 0, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const fs::path path = dir / "gathered";
    const int fd = platform::CreateNewFile(path.string(), platform::AccessHint::Sequential);
    ASSERT_GE(fd, 0);
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<platform::WritePiece> pieces;
    std::vector<std::uint8_t> expected(c.offset, 0);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      bytes.emplace_back(c.sizes[i], static_cast<std::uint8_t>(i * 13 + 1));
      expected.insert(expected.end(), bytes.back().begin(), bytes.back().end());
    }
    for (const auto& b : bytes) pieces.push_back({b.data(), b.size()});
    std::int64_t written;
    int error;
    {
      std::optional<testsupport::ScopedFileSizeLimit> limit;
      if (c.sizeLimit) limit.emplace(c.sizeLimit);
      written = platform::WriteGatheredAt(fd, pieces.data(), pieces.size(), c.offset);
      error = errno;
    }
    ::close(fd);
    if (c.sizeLimit) {
      EXPECT_EQ(written, -1);
      EXPECT_EQ(error, EFBIG);
      continue;
    }
    EXPECT_EQ(written, std::int64_t(expected.size() - c.offset));
    EXPECT_EQ(testsupport::ReadFileBytes(path), expected);
  }
}

// The free space is asked of the file system itself: a folder still to be made is answered by its
// nearest existing parent (the export's destination may not exist yet), a name below a file as
// well; a folder that exists but cannot be searched gives no answer rather than a guess.
TEST(PlatformFile, AvailableSpaceComesFromTheNearestExistingFolder) {
  testsupport::TempDir temp;
  testsupport::WriteFileBytes(temp / "file", {1});
  EXPECT_TRUE(platform::GetAvailableSpace(temp.Path().string()).has_value());
  EXPECT_TRUE(platform::GetAvailableSpace((temp / "missing/deeper/").string()).has_value());
  EXPECT_TRUE(platform::GetAvailableSpace((temp / "file/below").string()).has_value());
  EXPECT_TRUE(platform::GetAvailableSpace("relative-name-that-is-not-there").has_value());
  fs::create_directories(temp / "closed/inner");
  fs::permissions(temp / "closed", fs::perms::none);
  const bool searchable = ::access((temp / "closed/inner").c_str(), F_OK) == 0;  // root searches anyway
  if (!searchable) {
    EXPECT_FALSE(platform::GetAvailableSpace((temp / "closed/inner").string()).has_value());
  }
  fs::permissions(temp / "closed", fs::perms::owner_all);
}

// An open file is known by what it is: its folder renamed, the descriptor still tells where it lies
// and the old name leads nowhere; another file copied into its place under its name is not it; a
// write changes its size and time but not what it is; once its name is removed it lies nowhere.
TEST(PlatformFile, AnOpenFileIsKnownByItsIdentityWhereverItsNameWent) {
  testsupport::TempDir temp;
  fs::create_directories(temp / "old");
  testsupport::WriteFileBytes(temp / "old" / "a.vob", {1, 2, 3});
  int fd = platform::OpenExistingFile((temp / "old" / "a.vob").string(), true, platform::AccessHint::Random);
  ASSERT_GE(fd, 0);
  const std::optional<platform::FileIdentity> opened = platform::GetFileIdentity(fd);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->links, 1u);
  EXPECT_EQ(platform::GetOpenFilePath(fd), (fs::canonical(temp.Path()) / "old" / "a.vob").string());

  fs::rename(temp / "old", temp / "new");
  EXPECT_EQ(platform::GetOpenFilePath(fd), (fs::canonical(temp.Path()) / "new" / "a.vob").string());
  EXPECT_FALSE(platform::GetPathIdentity((temp / "old" / "a.vob").string()).has_value());
  fs::create_symlink(temp / "new" / "a.vob", temp / "link.vob");
  EXPECT_TRUE(platform::GetPathIdentity((temp / "link.vob").string())->IsSameUnchanged(*opened));
  EXPECT_FALSE(platform::GetPathIdentity((temp / "link.vob").string(), false)->IsSameFile(*opened));

  fs::create_directories(temp / "old");
  fs::copy_file(temp / "new" / "a.vob", temp / "old" / "a.vob");
  EXPECT_FALSE(platform::GetPathIdentity((temp / "old" / "a.vob").string())->IsSameFile(*opened));

  testsupport::WriteFileBytes(temp / "other", {1, 2, 3, 4});
  fs::copy_file(temp / "other", temp / "new" / "a.vob", fs::copy_options::overwrite_existing);
  const std::optional<platform::FileIdentity> written = platform::GetPathIdentity((temp / "new" / "a.vob").string());
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->IsSameFile(*opened));
  EXPECT_FALSE(written->IsSameUnchanged(*opened));

  fs::remove(temp / "new" / "a.vob");
  EXPECT_EQ(platform::GetOpenFilePath(fd), "");
  EXPECT_TRUE(platform::GetFileIdentity(fd).has_value());
  platform::CloseHandleIfSet(fd);
  EXPECT_FALSE(platform::GetFileIdentity(fd).has_value());
}

}  // namespace
