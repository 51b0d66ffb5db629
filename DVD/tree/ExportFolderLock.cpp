/*
 * Takes the folder's export lock and words a failure by errno, telling a lock held elsewhere from
 * one that can't be made.
 */
#include "DVD/tree/ExportFolderLock.h"

#include <cerrno>
#include <cstring>

#include "Shared/StringHelpers.h"

std::string LockExportFolder(platform::CFolderLock& lock, const std::string& folder) {
  if (lock.Take(folder, kExportLockName)) return std::string();
  // errno must still be the one Take left, so no other call may come between.
  if (errno == EWOULDBLOCK)
    return FormatText("Another export is writing into %s. Wait until it ends, or choose another folder.",
                      folder.c_str());
  return FormatText("Can't export into %s: its lock file %s can't be made (%s).", folder.c_str(), kExportLockName,
                    std::strerror(errno));
}
