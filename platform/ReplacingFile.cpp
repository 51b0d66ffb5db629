#include "platform/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/File.h"

namespace platform {
namespace {

// Bytes collected before they are written: project records arrive a few bytes at a time.
constexpr std::size_t kBufferSize = 64 * 1024;

std::atomic<CReplacingFile::Step> g_faultStep{CReplacingFile::Step::None};
std::atomic<int> g_faultError{0};
std::atomic<std::uint64_t> g_folderSyncs{0};
std::mutex g_lastSyncedFolderLock;
std::string g_lastSyncedFolder;

// True (errno set) when a test asked this step to fail.
bool Injected(CReplacingFile::Step step) {
  if (g_faultStep.load() != step) return false;
  errno = g_faultError.load();
  return true;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The bytes of the suffix that makes a temporary name unique: a dot and eight hex digits.
constexpr std::size_t kTemporarySuffixSize = 9;

// The part of the temporary name before its suffix: the destination's name, cut short when the name
// and the suffix together would be longer than the folder's file system allows, so that every name
// that can be saved can be replaced (a name of 255 bytes, where the limit is 255). The cut falls
// between two characters of a UTF-8 name; the suffix alone keeps the name unique.
std::string TemporaryNameBase(const std::string& name, int folderFd) {
  const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
  const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : std::size_t(NAME_MAX);
  if (name.size() + kTemporarySuffixSize <= nameMax) return name;
  std::size_t keep = nameMax > kTemporarySuffixSize ? nameMax - kTemporarySuffixSize : 0;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep);
}

// The sync of the folder that holds a replaced file, counted as it is issued.
bool SyncReplacedFolder(const std::string& folder) {
  ++g_folderSyncs;
  {
    std::lock_guard<std::mutex> lock(g_lastSyncedFolderLock);
    g_lastSyncedFolder = folder;
  }
  return !Injected(CReplacingFile::Step::SyncFolder) && SyncFolder(folder);
}

}  // namespace

void CReplacingFile::SetFaultForTesting(Step step, int error) {
  g_faultError = error;
  g_faultStep = step;
}

std::uint64_t CReplacingFile::GetFolderSyncCount() { return g_folderSyncs.load(); }

std::string CReplacingFile::GetLastSyncedFolder() {
  std::lock_guard<std::mutex> lock(g_lastSyncedFolderLock);
  return g_lastSyncedFolder;
}

int CGrowingFile::OpenForReading() const {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  // The same open file, not its name: reads go by offset (pread), so the writer's position is not
  // disturbed.
  return ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
}

std::uint64_t CGrowingFile::WaitForSize(std::uint64_t size) const {
  std::unique_lock<std::mutex> lock(m_lock);
  m_changed.wait(lock, [&] { return m_ended || m_size >= size; });
  return m_size;
}

std::uint64_t CGrowingFile::WaitForEnd() const {
  std::unique_lock<std::mutex> lock(m_lock);
  m_changed.wait(lock, [&] { return m_ended; });
  return m_size;
}

void CGrowingFile::Grow(std::uint64_t size) {
  {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_size = size;
  }
  m_changed.notify_all();
}

void CGrowingFile::End() {
  {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_ended = true;
  }
  m_changed.notify_all();
}

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Fail(int error) {
  if (m_error == 0) m_error = error ? error : EIO;
  // Nothing more is written: a task following the file finds its end.
  if (m_growing) m_growing->End();
  errno = m_error;
  return false;
}

void CReplacingFile::EndFollowing() {
  if (m_growing) m_growing->End();
  for (std::thread& follower : m_followers) follower.join();
  m_followers.clear();
  m_growing.reset();
}

bool CReplacingFile::NameLeadsToNewFile() const {
  const std::optional<FileIdentity> named = GetEntryIdentity(m_folderFd, m_tempName);
  return named && m_tempIdentity && named->IsSameFile(*m_tempIdentity);
}

void CReplacingFile::RemoveNewFile() {
  // Through the folder's descriptor, so that a folder renamed meanwhile is cleaned all the same; and
  // only the file made here, not one someone put at its name.
  if (m_folderFd >= 0 && !m_tempName.empty() && NameLeadsToNewFile()) ::unlinkat(m_folderFd, m_tempName.c_str(), 0);
  m_tempPath.clear();
  m_tempName.clear();
  m_tempIdentity.reset();
  CloseHandleIfSet(m_readFd);
  CloseHandleIfSet(m_folderFd);
}

void CReplacingFile::Discard() {
  const int saved = errno;
  EndFollowing();
  m_followerFailure = nullptr;
  CloseHandleIfSet(m_fd);
  RemoveNewFile();
  m_buffer.clear();
  m_error = 0;
  m_written = 0;
  m_finished = false;
  m_newStamp.reset();
  errno = saved;
}

bool CReplacingFile::FailAndDiscard() {
  const int error = m_error ? m_error : EIO;
  Discard();
  errno = error;
  return false;
}

bool IsWriteProtectedFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The mode counts also for a user the system lets write anything (root): the user made the file
  // read-only to keep it.
  return (st.st_mode & 0222) == 0 || (::access(path.c_str(), W_OK) != 0 && errno == EACCES);
}

bool CReplacingFile::Open(const std::string& path) {
  Discard();
  m_target = path;
  m_stamp.reset();
  m_expected.reset();
  m_mayReplace = nullptr;
  m_lost = false;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // A file the user made read-only is refused, as editors refuse it: renaming over it would replace it
  // all the same.
  if (exists && IsWriteProtectedFile(path)) {
    errno = EACCES;
    return false;
  }
  // Only a regular file is replaced, by the rule of a regular-only open (OpenExistingFile): a pipe
  // written directly ends the program when its reader leaves and hangs it when the reader never
  // reads, a device takes the bytes where they cannot be read back, and a folder holds no project.
  if (exists && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (exists) {
    // Saving through a symbolic link replaces the file it points to, not the link.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      m_target = real;
      std::free(real);
    }
  }
  if (Injected(Step::Create)) return false;
  // The folder is held open: the new file is made, renamed and removed in it wherever it is moved.
  const std::filesystem::path target(m_target);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  m_folderFd = OpenRetrying(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (m_folderFd < 0) return false;
  // The temporary file is made with O_EXCL next to the destination, so that the rename stays on one
  // file system; the name changes until one is free. It is open for reading too, for its read-back.
  static std::atomic<unsigned> counter{0};
  const auto seed = static_cast<unsigned>(::getpid()) * 2654435761u ^
                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::string base = TemporaryNameBase(target.filename().string(), m_folderFd);
  std::string name;
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", seed + 0x9E3779B9u * ++counter);
    name = base + suffix;
    do {
      m_fd = ::openat(m_folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    CloseHandleIfSet(m_folderFd);
    return false;
  }
  m_tempName = name;
  m_tempPath = (target.parent_path() / name).string();
  m_tempIdentity = GetFileIdentity(m_fd);
  if (m_tempIdentity) m_readFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (m_readFd < 0) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  // A saved-over file keeps the mode it had.
  if (exists) ::fchmod(m_fd, st.st_mode & 07777);
  m_buffer.reserve(kBufferSize);
  return true;
}

bool CReplacingFile::WriteOut(const void* data, std::size_t count) {
  if (Injected(Step::Write)) return Fail(errno);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::write(m_fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return Fail(ENOSPC);
    bytes += n;
    count -= static_cast<std::size_t>(n);
    m_written += static_cast<std::uint64_t>(n);
  }
  if (m_growing) m_growing->Grow(m_written);
  return true;
}

bool CReplacingFile::Flush() {
  if (m_buffer.empty()) return true;
  const bool ok = WriteOut(m_buffer.data(), m_buffer.size());
  m_buffer.clear();
  return ok;
}

bool CReplacingFile::Write(const void* data, std::size_t count) {
  if (m_fd < 0) {
    errno = EBADF;
    return false;
  }
  if (m_error != 0) return Fail(m_error);
  if (m_buffer.size() + count > kBufferSize) {
    if (!Flush()) return false;
    // Large blocks go straight to the file.
    if (count > kBufferSize / 2) return WriteOut(data, count);
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  m_buffer.insert(m_buffer.end(), bytes, bytes + count);
  return true;
}

void CReplacingFile::Follow(NewFileTask task) {
  if (!task || m_readFd < 0) return;
  if (m_finished) {
    CGrowingFile whole(m_tempPath, m_readFd);
    whole.Grow(m_written);
    whole.End();
    task(whole);
    return;
  }
  if (m_fd < 0) return;
  if (!m_growing) {
    m_growing = std::make_unique<CGrowingFile>(m_tempPath, m_readFd);
    m_growing->Grow(m_written);
    if (m_error != 0) m_growing->End();
  }
  m_followers.emplace_back([this, task = std::move(task)] {
    try {
      task(*m_growing);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(m_followerFailureLock);
      if (!m_followerFailure) m_followerFailure = std::current_exception();
    }
  });
}

bool CReplacingFile::Finish() {
  if (m_finished) return true;
  if (m_fd < 0) {
    errno = EBADF;
    return false;
  }
  bool good = m_error == 0 && Flush();
  // A task following the file reads its last bytes while the file is synced.
  if (m_growing) m_growing->End();
  // A file system that cannot sync (EINVAL) or a read-only one mounted for the save (EROFS) is no
  // failure of the save.
  if (good && (Injected(Step::Sync) || (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS))) good = Fail(errno);
  EndFollowing();
  // What is put in place, as it will be found again (a rename keeps the inode and the times).
  m_newStamp = good ? GetFileIdentity(m_fd) : std::nullopt;
  // Some file systems report a failed write only when the file is closed.
  bool closed = ::close(m_fd) == 0;
  if (Injected(Step::Close)) closed = false;
  if (!closed && good) good = Fail(errno);
  m_fd = -1;
  if (const std::exception_ptr failure = std::exchange(m_followerFailure, nullptr)) {
    Discard();
    std::rethrow_exception(failure);
  }
  if (!good) return FailAndDiscard();
  m_finished = true;
  return true;
}

void CReplacingFile::ExpectDestination(const FileIdentity& expected, std::function<bool()> mayReplace) {
  m_expected = expected;
  m_mayReplace = std::move(mayReplace);
}

bool CReplacingFile::MayReplaceDestination() const {
  if (!m_expected) return true;
  // Judged now, just before the rename: a file another program wrote, or put in the place of the
  // expected one, while this one was being written is not lost unasked.
  const std::optional<FileIdentity> now = GetPathIdentity(m_target);
  if (!now || now->IsSameUnchanged(*m_expected)) return true;
  return m_mayReplace && m_mayReplace();
}

bool CReplacingFile::Commit() {
  if (!m_finished && !Finish()) return false;
  if (!MayReplaceDestination()) {
    Discard();
    errno = ECANCELED;
    return false;
  }
  // The rename takes the name in the folder the file was made in: only while that name still leads
  // to the file written is it put in place. One someone moved there meanwhile stays where it is.
  if (!NameLeadsToNewFile()) {
    m_lost = true;
    Fail(ESTALE);
    return FailAndDiscard();
  }
  if (Injected(Step::Rename) || ::renameat(m_folderFd, m_tempName.c_str(), AT_FDCWD, m_target.c_str()) != 0) {
    Fail(errno);
    return FailAndDiscard();
  }
  m_tempPath.clear();
  m_tempName.clear();
  m_tempIdentity.reset();
  CloseHandleIfSet(m_readFd);
  CloseHandleIfSet(m_folderFd);
  m_finished = false;
  // The new file is in place: it is the one a later save expects, whatever its folder's sync says.
  m_stamp = m_newStamp;
  m_newStamp.reset();
  // The new name is on the disk only once the folder is: without this sync a power cut seconds after
  // the save can bring the old file back. A folder that cannot be synced (EINVAL) is no failure; any
  // other failure is reported, though the new file is in place.
  const std::string folder = std::filesystem::path(m_target).parent_path().string();
  if (!SyncReplacedFolder(folder) && errno != EINVAL && errno != EROFS) return Fail(errno);
  return true;
}

bool ReplaceFileContents(const std::string& path, const void* data, std::size_t count) {
  CReplacingFile file;
  return file.Open(path) && file.Write(data, count) && file.Commit();
}

}  // namespace platform
