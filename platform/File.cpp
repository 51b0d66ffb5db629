/*
 * Wraps the Linux file calls for work with plain descriptors and paths: opening, reading and
 * writing at given offsets, sizing, identifying, syncing and renaming. Failure shows in the return
 * value, and the reason is mostly left in errno, which is why clean-up steps save and restore it.
 * Creating a file by name, writing, copying, resizing, removing, renaming and linking first ask
 * MayChange, so a test can make a chosen change fail. Data moves at explicit offsets, so the
 * descriptor's own file position plays no part.
 */
#include "platform/File.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

static_assert(sizeof(off_t) == 8, "64-bit file offsets are needed");

namespace platform {
namespace {

void Advise(int fd, AccessHint hint) {
  const int saved = errno;
  posix_fadvise(fd, 0, 0, hint == AccessHint::Random ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
  errno = saved;  // a hint that is not taken is no failure
}

// off_t is signed: a value above 2^63 - 1 would turn negative in the casts that follow this test.
bool FitsOffset(std::uint64_t value) { return value <= std::uint64_t(std::numeric_limits<off_t>::max()); }

constexpr std::int64_t kNoChangeLimit = -1;
std::atomic<std::int64_t> g_changesLeft{kNoChangeLimit};
std::atomic<std::uint64_t> g_changes{0};

// True when one more change to a file may go ahead; false, with errno EIO, once a test's limit is
// spent.
bool MayChange() {
  std::int64_t left = g_changesLeft.load();
  while (left != kNoChangeLimit) {
    if (left == 0) {
      errno = EIO;
      return false;
    }
    // A failed exchange loads the current value into left and the tests run again, so two threads
    // cannot both take the last change. With a limit of 2 the counter goes 2, 1, 0 and the third
    // call gets EIO.
    if (g_changesLeft.compare_exchange_weak(left, left - 1)) break;
  }
  g_changes.fetch_add(1);
  return true;
}

}  // namespace

void SetFileChangeLimitForTesting(std::optional<std::uint64_t> limit) {
  g_changesLeft = limit ? static_cast<std::int64_t>(*limit) : kNoChangeLimit;
}

std::uint64_t GetFileChangeCountForTesting() { return g_changes.load(); }

int OpenExistingFile(const std::string& path, bool readOnly, AccessHint hint, FileKind kind) {
  const bool regularOnly = kind == FileKind::RegularOnly;
  // A FIFO would block an open without O_NONBLOCK until a writer came; a terminal would become the
  // controlling one.
  const int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | (regularOnly ? O_NONBLOCK | O_NOCTTY : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    CloseHandleIfSet(fd);
    return -1;
  }
  if (regularOnly ? !S_ISREG(st.st_mode) : S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = regularOnly ? EINVAL : EISDIR;
    return -1;
  }
  // Reads of a regular file never return EAGAIN; the flag is cleared all the same so that the
  // descriptor behaves like any other.
  if (regularOnly) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  Advise(fd, hint);
  return fd;
}

// Opens the file anew instead of duplicating the descriptor, so the result has its own position
// and access hint. Gives -1 on failure with errno as it was, so the caller learns no reason.
int ReopenForReading(int fd, AccessHint hint) {
  if (fd < 0) return -1;
  const int saved = errno;
  // The descriptor's entry names the very file that is open, even when its path was since renamed
  // or replaced.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int again;
  do {
    again = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (again < 0 && errno == EINTR);
  struct stat a, b;
  if (again >= 0 && (::fstat(fd, &a) != 0 || ::fstat(again, &b) != 0 || a.st_dev != b.st_dev ||
                     a.st_ino != b.st_ino || !S_ISREG(b.st_mode))) {
    ::close(again);
    again = -1;
  }
  if (again >= 0) {
    const int status = ::fcntl(again, F_GETFL);
    if (status >= 0) ::fcntl(again, F_SETFL, status & ~O_NONBLOCK);
    Advise(again, hint);
  }
  errno = saved;
  return again;
}

bool IsNotRegularFileError(int error) { return error == EINVAL; }

int CreateNewFile(const std::string& path, AccessHint hint) {
  if (!MayChange()) return -1;
  // Opening an existing name would write through it into whatever it names.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  int fd;
  do {
    // O_EXCL makes the open fail if something took the name again after the unlink; the umask
    // still narrows mode 0666.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  Advise(fd, hint);
  return fd;
}

std::string GetTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  if (dir && *dir) return dir;
  return "/tmp";
}

int CreateTempFile(std::string& path) {
  std::string folder = GetTempFolder();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string name = folder + "/QLXXXXXXX";  // "QLX" and six characters mkstemp fills in
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = ::mkostemp(buffer.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return -1;
  path.assign(buffer.data());
  Advise(fd, AccessHint::Random);
  return fd;
}

// Gives the start of the next data at or after offset, letting a reader skip holes. Where the file
// system reports the first 64 KiB as a hole, offset 0 gives 65536.
std::uint64_t FindData(int fd, std::uint64_t offset, std::uint64_t size) {
  if (!FitsOffset(offset)) return offset;
  const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (data >= 0) return std::max<std::uint64_t>(static_cast<std::uint64_t>(data), offset);
  // ENXIO means that no data follows, so the answer is the end of the file. Other errors, such as
  // a file system without SEEK_DATA, give offset itself, so the bytes count as data.
  return errno == ENXIO ? std::max(size, offset) : offset;
}

// Repeats pread until count bytes are in or the file ends: 50 bytes asked for at offset 90 of a
// 100-byte file give 10. An error after some bytes returns the number read so far; -1 means that
// nothing was read.
std::int64_t ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < count) {
    if (!FitsOffset(offset + done)) break;
    ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? std::int64_t(done) : -1;
    }
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return std::int64_t(done);
}

std::int64_t WriteAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset) {
  const WritePiece piece{buffer, count};
  return WriteGatheredAt(fd, &piece, 1, offset);
}

// Writes the pieces one after another as a single counted change. The result is the full total or
// -1, unlike CopyAt, which may return less; after -1 part of the data may already be in the file.
std::int64_t WriteGatheredAt(int fd, const WritePiece* pieces, std::size_t count, std::uint64_t offset) {
  if (!MayChange()) return -1;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += pieces[i].count;
  if (!FitsOffset(offset) || !FitsOffset(offset + total)) {
    errno = EFBIG;
    return -1;
  }
  // The pieces not written yet; the first one is cut by what a short write took of it.
  std::vector<iovec> left;
  left.reserve(count);
  // Empty pieces are left out: a write of nothing but these returns 0, which the loop below takes
  // for a full disk.
  for (std::size_t i = 0; i < count; ++i)
    if (pieces[i].count > 0) left.push_back(iovec{const_cast<void*>(pieces[i].bytes), pieces[i].count});
  std::uint64_t done = 0;
  std::size_t first = 0;
  while (first < left.size()) {
    const int pieceCount = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    const ssize_t wrote = ::pwritev(fd, left.data() + first, pieceCount, static_cast<off_t>(offset + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (wrote == 0) {
      errno = ENOSPC;
      return -1;
    }
    done += static_cast<std::uint64_t>(wrote);
    // Removes the written bytes from the front of the list. With pieces of 10 and 20 bytes and 15
    // written, the first is used up and the second goes on 5 bytes in with 15 left.
    for (std::size_t moved = static_cast<std::size_t>(wrote); moved > 0;) {
      const std::size_t taken = std::min(moved, left[first].iov_len);
      left[first].iov_base = static_cast<std::uint8_t*>(left[first].iov_base) + taken;
      left[first].iov_len -= taken;
      moved -= taken;
      if (left[first].iov_len == 0) ++first;
    }
  }
  return std::int64_t(done);
}

// Lets the kernel copy between the descriptors without a buffer here. A short count means that the
// source ended, or that an error or the offset limit came after some progress; -1 means that
// nothing was copied.
std::int64_t CopyAt(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset, std::size_t count) {
  if (!MayChange()) return -1;
  std::size_t done = 0;
  while (done < count) {
    if (!FitsOffset(fromOffset + done) || !FitsOffset(toOffset + done)) {
      if (done > 0) break;
      errno = EFBIG;
      return -1;
    }
    // The kernel advances the offsets passed to it, so fresh copies are made from done in every
    // round.
    off_t in = static_cast<off_t>(fromOffset + done);
    off_t out = static_cast<off_t>(toOffset + done);
    const ssize_t n = ::copy_file_range(from, &in, to, &out, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? std::int64_t(done) : -1;
    }
    if (n == 0) break;  // end of the source
    done += static_cast<std::size_t>(n);
  }
  return std::int64_t(done);
}

bool GetFileSize(int fd, std::uint64_t& size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

SetSizeResult SetFileSize(int fd, std::uint64_t size) {
  if (!MayChange()) return SetSizeResult::CantSetEnd;
  if (!FitsOffset(size)) {
    errno = EFBIG;
    return SetSizeResult::BadSize;
  }
  std::uint64_t old = 0;
  if (!GetFileSize(fd, old)) return SetSizeResult::CantSetEnd;
  // Growing reserves real blocks first, so that a full disk shows here and not in a later write.
  // From 100 to 250 bytes, 150 are reserved from offset 100.
  if (size > old) {
    int error;
    do {
      error = ::posix_fallocate(fd, static_cast<off_t>(old), static_cast<off_t>(size - old));
    } while (error == EINTR);
    if (error == ENOSPC || error == EFBIG || error == EDQUOT) {
      // Give back whatever part was reserved; the file keeps its old length.
      (void)!::ftruncate(fd, static_cast<off_t>(old));
      errno = error;
      return SetSizeResult::CantGrow;
    }
    // Other errors mean the file system cannot reserve space: setting the length must do.
  }
  int rc;
  do {
    // Cuts a file that shrinks, and sets the length where no space could be reserved; after a
    // successful reservation the length is already right.
    rc = ::ftruncate(fd, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return SetSizeResult::CantSetEnd;
  std::uint64_t now = 0;
  if (!GetFileSize(fd, now)) return SetSizeResult::CantSetEnd;
  if (now != size) return SetSizeResult::CantGrow;
  return SetSizeResult::Ok;
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& text) {
  text.clear();
  int fd = OpenExistingFile(path, true, AccessHint::Sequential, FileKind::RegularOnly);
  if (fd < 0) return false;
  std::uint64_t size = 0;
  bool ok = GetFileSize(fd, size);
  if (ok && size > limit) {
    errno = EFBIG;
    ok = false;
  }
  if (ok) {
    // One byte more than the size, so that a file that grew meanwhile is still read to its limit
    // and no further.
    text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, limit)));
    const std::int64_t got = ReadAt(fd, text.data(), text.size(), 0);
    ok = got >= 0;
    text.resize(ok ? static_cast<std::size_t>(got) : 0);
  }
  CloseHandleIfSet(fd);
  return ok;
}

namespace {

FileIdentity IdentityOf(const struct stat& st) {
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, std::uint64_t(st.st_nlink)};
}

}  // namespace

std::optional<FileIdentity> GetFileIdentity(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

std::optional<FileIdentity> GetPathIdentity(const std::string& path, bool followLinks) {
  struct stat st;
  if (path.empty() || (followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
    return std::nullopt;
  return IdentityOf(st);
}

std::optional<FileIdentity> GetEntryIdentity(int folderFd, const std::string& name) {
  struct stat st;
  // Looks the name up in the open folder, so a rename of that folder does not matter; a link is
  // described itself, not its target.
  if (folderFd < 0 || name.empty() || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return IdentityOf(st);
}

std::string GetOpenFilePath(int fd) {
  if (fd < 0) return std::string();
  // The system's own record of the descriptor: the link names the file where it is now.
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  // readlink does not terminate the text and cuts it silently, so a full buffer counts as cut.
  // Pipes and sockets have targets such as pipe:[123], without a leading slash.
  if (n <= 0 || std::size_t(n) >= target.size() || target[0] != '/') return std::string();
  target.resize(std::size_t(n));
  // A file whose name was removed is still read through the descriptor, but it no longer lies there
  // (the system marks the name " (deleted)", and another file may have taken it since).
  const std::optional<FileIdentity> open = GetFileIdentity(fd);
  const std::optional<FileIdentity> named = GetPathIdentity(target);
  if (!open || !named || !open->IsSameFile(*named)) return std::string();
  return target;
}

// Climbs from path towards the root and compares identities, not text, so links and other
// spellings of a folder still match. For outer /a/b and path /a/b/c/new it tries /a/b/c/new,
// /a/b/c, then /a/b.
bool IsSameOrInsideFolder(const std::string& path, const std::string& outer) {
  namespace fs = std::filesystem;
  const std::optional<FileIdentity> wanted = GetPathIdentity(outer);
  if (!wanted) return false;
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec) return false;
  // Resolves links in the part that exists and keeps the rest, so path may name something not
  // created yet.
  fs::path at = fs::weakly_canonical(absolute, ec);
  if (ec) return false;
  for (;;) {
    const std::optional<FileIdentity> identity = GetPathIdentity(at.string());
    if (identity && identity->IsSameFile(*wanted)) return true;
    if (!at.has_relative_path()) return false;
    at = at.parent_path();
  }
}

std::string ResolveLinks(const std::string& path) {
  namespace fs = std::filesystem;
  constexpr int kMaxLinks = 40;
  std::error_code ec;
  fs::path file = fs::absolute(fs::path(path), ec);
  if (ec) return std::string();
  // Follows the last component by hand because weakly_canonical leaves a link unresolved when its
  // target does not exist.
  for (int hop = 0; fs::is_symlink(fs::symlink_status(file, ec)); ++hop) {
    // Forty links are followed; one more, as in a link that points to itself, gives an empty
    // string.
    if (hop == kMaxLinks) return std::string();
    const fs::path target = fs::read_symlink(file, ec);
    if (ec) return std::string();
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  const fs::path real = fs::weakly_canonical(file, ec);
  return ec ? std::string() : real.string();
}

std::optional<std::uint64_t> GetAvailableSpace(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path at = fs::absolute(fs::path(path.empty() ? "." : path), ec);
  if (ec) return std::nullopt;
  at = at.lexically_normal();
  for (;;) {
    struct statvfs st;
    if (::statvfs(at.c_str(), &st) == 0) {
      // f_bavail counts blocks of f_frsize bytes and leaves out those kept for root: 1000 blocks
      // of 4096 give 4096000.
      const std::uint64_t block = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
      return static_cast<std::uint64_t>(st.f_bavail) * block;
    }
    // Only a part that is missing is passed over; a folder that exists but cannot be asked (no
    // search permission) gives no answer rather than its parent's, which may be another file system.
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    if (!at.has_relative_path()) return std::nullopt;
    at = at.parent_path();
  }
}

void RemoveFileQuietly(const std::string& path) {
  const int saved = errno;
  if (MayChange()) ::unlink(path.c_str());
  errno = saved;
}

bool RemoveFile(const std::string& path) {
  if (!MayChange()) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return MayChange() && ::rename(from.c_str(), to.c_str()) == 0;
}

bool LinkFile(const std::string& existing, const std::string& name) {
  // Unlike rename, link fails with EEXIST when the name is taken, so it cannot replace a file.
  return MayChange() && ::link(existing.c_str(), name.c_str()) == 0;
}

namespace {

bool SyncPath(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

}  // namespace

bool SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY); }

// Makes created, renamed and removed names in the folder durable, which syncing a file does not do
// for its name.
bool SyncFolder(const std::string& folder) { return SyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY); }

// Resets fd to -1, so a second call does nothing, and keeps errno for the caller's error report.
void CloseHandleIfSet(int& fd) {
  if (fd >= 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    fd = -1;
  }
}

// Tries the exact name first, then compares without case. When nothing matches, the exact path
// comes back, so a result does not prove that the file exists.
std::string FindFileInFolder(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  if (fs::exists(exact, ec)) return exact.string();
  const std::string wanted = lower(name);
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (lower(it->path().filename().string()) == wanted) return it->path().string();
  return exact.string();
}

}  // namespace platform
