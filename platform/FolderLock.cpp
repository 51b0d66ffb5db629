#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "platform/File.h"

namespace platform {

namespace {

// True when the descriptor's file is the one the name in the folder leads to now.
bool IsNamedFile(int fd, int folder, const std::string& name) {
  const std::optional<FileIdentity> held = GetFileIdentity(fd);
  const std::optional<FileIdentity> named = GetEntryIdentity(folder, name);
  return held && named && held->IsSameFile(*named);
}

}  // namespace

CFolderLock::~CFolderLock() { Release(); }

bool CFolderLock::Take(const std::string& folder, const std::string& name) {
  Release();
  // The folder is held by what it is: a rename or a move after this changes neither the file locked
  // nor the one removed at the end.
  const int place = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (place < 0) return false;
  // A holder that lets go removes the file it locked: a lock taken on a file that is no longer
  // named is no lock, and the file of the name is tried again.
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = ::openat(place, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      ::close(place);
      errno = error;
      return false;
    }
    if (IsNamedFile(fd, place, name)) {
      m_fd = fd;
      m_folder = place;
      m_name = name;
      return true;
    }
    ::close(fd);
  }
  ::close(place);
  errno = EWOULDBLOCK;
  return false;
}

void CFolderLock::Release() {
  if (m_fd < 0) return;
  // The name goes while the lock is held: whoever opens it meanwhile finds the file unnamed once it
  // gets the lock, and makes a new one.
  if (IsNamedFile(m_fd, m_folder, m_name)) ::unlinkat(m_folder, m_name.c_str(), 0);
  ::close(m_fd);
  ::close(m_folder);
  m_fd = -1;
  m_folder = -1;
  m_name.clear();
}

bool CFolderLock::Holds(const std::string& folder) const {
  if (m_fd < 0) return false;
  const std::optional<FileIdentity> held = GetFileIdentity(m_folder);
  const std::optional<FileIdentity> named = GetPathIdentity(folder);
  return held && named && held->IsSameFile(*named);
}

}  // namespace platform
