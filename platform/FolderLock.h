#pragma once
// A lock that one writer of a folder holds at a time, across processes: a lock file in the folder
// that the system locks (flock). A process that dies lets go of it with its descriptors, so the file
// such a process leaves behind blocks nobody; the holder that ends normally removes it.
#include <cstdint>
#include <string>

namespace platform {

class CFolderLock {
public:
  CFolderLock() = default;
  CFolderLock(const CFolderLock&) = delete;
  CFolderLock& operator=(const CFolderLock&) = delete;
  // Lets go (Release).
  ~CFolderLock();

  // Takes the lock of the folder through the lock file of that name in it (made when it is not
  // there), without waiting; a lock held before is let go first. False with errno set: EWOULDBLOCK
  // while another holder (this process or another) has it, the system's error when the file cannot
  // be made.
  bool Take(const std::string& folder, const std::string& name);
  // Removes the lock file and lets go; nothing when no lock is held.
  void Release();
  // True when this holds the lock of the folder at that path: the same device and inode, however it
  // is named.
  bool Holds(const std::string& folder) const;

private:
  int m_fd = -1;
  std::string m_path;
  std::uint64_t m_device = 0;
  std::uint64_t m_inode = 0;
};

}  // namespace platform
