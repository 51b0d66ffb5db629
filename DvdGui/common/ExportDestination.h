#pragma once
// The checks of an export's destination folder: no source file touched, old disc files removed on
// request, enough free space.
#include <cstdint>
#include <string>
#include <vector>

// Checks a folder before an export writes into it: it must exist, and no output may replace, remove
// or write through a file a project reads its material from: the folder must not be, or lie inside,
// a folder a project reads from, and no source file may lead (links followed) to a name directly in
// it. Paths are compared as real paths, so a symbolic link, "./" or a trailing "/" hides nothing; a
// folder that only holds a source folder is fine. Old IFO, BUP and VOB files in it are removed after
// a question that lists them (removeOldFiles); then the free space must cover neededBytes. Every
// refusal is shown in a message box; false means the export is abandoned.
bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles);
// The same against the given sources, each a disc folder or a loose VOB file (CheckExportDestination
// takes those of the open VOB data sets).
bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles,
                            const std::vector<std::string>& sources);
// True when the bytes available in the folder's file system cover neededBytes; when that space
// cannot be told, the user is asked whether to go on.
bool CheckFreeSpace(const std::string& folder, std::uint64_t neededBytes);

