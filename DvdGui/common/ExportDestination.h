#pragma once
// The checks of an export's destination folder: no source file touched, old disc files removed on
// request, enough free space.
#include <cstdint>
#include <string>
#include <vector>

#include "DVD/tree/ExportFolderRule.h"

namespace platform {
class CFolderLock;
}

// Checks a folder before an export writes into it: it must exist, and it must pass the model's rule
// of the files discs are read from (FindExportSourceClash: no source folder, however reached, nor a
// folder inside one, nor a folder a source file leads into), judged before anything is asked or
// removed. Old IFO, BUP and VOB files in it are removed after a question that lists them
// (removeOldFiles); then the free space must cover neededBytes. Every refusal is shown in a message
// box; false means the export is abandoned.
bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles);
// The same against the given sources: folders or single files, and the files open data sets read
// (CheckExportDestination takes those of every open VOB data set). With makeFolder, a folder that does not exist yet is judged as
// the folder it would be (no source folder nor one inside one, the space of its file system) and is
// made only when it passes: a refused destination leaves nothing behind. With a lock, the folder's
// export lock is taken (unless the lock holds it already) once the folder passed the rule and
// before anything is asked or removed, and the caller keeps it for the export; a folder another
// export writes into is refused.
bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles,
                            const CExportSources& sources, bool makeFolder = false,
                            platform::CFolderLock* lock = nullptr);
// True when the bytes available in the folder's file system cover neededBytes; when that space
// cannot be told, the user is asked whether to go on.
bool CheckFreeSpace(const std::string& folder, std::uint64_t neededBytes);

