#pragma once
// The lock an export holds in its folder from its first question to its last file, so that two
// exports (of two instances of the program, or of the program and another tool of ours) never write
// into one folder at once: the second is refused, and a lock left by an export that was killed
// blocks nobody (platform::CFolderLock).
#include <string>

#include "platform/FolderLock.h"

// The lock file in the folder while an export writes there; the export removes it when it ends.
inline constexpr const char* kExportLockName = ".quillmoor-export.lock";

// Takes the export lock of the folder; empty, or why not in the words the user is shown.
std::string LockExportFolder(platform::CFolderLock& lock, const std::string& folder);
