#pragma once
// A lock that one writer of a folder holds at a time, across processes: a lock file in the folder
// that the system locks (flock). A process that dies lets go of it with its descriptors, so the file
// such a process leaves behind blocks nobody; the holder that ends normally removes it.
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
  // Removes the lock file and lets go; nothing when no lock is held. The file is removed from the
  // folder it was made in, wherever that folder lies now, and only while its name there still holds
  // the file locked: a folder renamed meanwhile leaves the lock file that another writer made in a
  // new folder of the old name as it is.
  void Release();
  // True when this holds the lock of the folder at that path: the same file, however it is named.
  bool Holds(const std::string& folder) const;

private:
  int m_fd = -1;      // the lock file, locked
  int m_folder = -1;  // the folder it was made in, followed wherever it goes
  std::string m_name;
};

}  // namespace platform
