#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// True when the descriptor's file is the one the name leads to now.
bool IsNamedFile(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

CFolderLock::~CFolderLock() { Release(); }

bool CFolderLock::Take(const std::string& folder, const std::string& name) {
  Release();
  struct stat place {};
  if (::stat(folder.c_str(), &place) != 0) return false;
  const std::string path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
  // A holder that lets go removes the file it locked: a lock taken on a file that is no longer
  // named is no lock, and the file of the name is tried again.
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (IsNamedFile(fd, path)) {
      m_fd = fd;
      m_path = path;
      m_device = place.st_dev;
      m_inode = place.st_ino;
      return true;
    }
    ::close(fd);
  }
  errno = EWOULDBLOCK;
  return false;
}

void CFolderLock::Release() {
  if (m_fd < 0) return;
  // The name goes while the lock is held: whoever opens it meanwhile finds the file unnamed once it
  // gets the lock, and makes a new one.
  ::unlink(m_path.c_str());
  ::close(m_fd);
  m_fd = -1;
  m_path.clear();
}

bool CFolderLock::Holds(const std::string& folder) const {
  struct stat place {};
  return m_fd >= 0 && ::stat(folder.c_str(), &place) == 0 && place.st_dev == m_device && place.st_ino == m_inode;
}

}  // namespace platform
