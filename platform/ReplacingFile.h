#pragma once
// A file written in full and then put in place of the destination in one step, so that a write that
// fails half-way (a full disk, a lost device) never destroys the file it was meant to replace.
//
// The bytes go to a new temporary file next to the destination ("<destination>.xxxxxxxx", made with
// O_EXCL); Commit writes out what is buffered, syncs the file to the disk, closes it and renames it
// over the destination. Saving through a symbolic link replaces the file the link points to, not the
// link; a replaced file keeps its mode, a new one gets the usual mode of new files (the umask
// applies). A destination that is a device or a pipe cannot be replaced by a rename and is written
// directly. A file that may not be written (the user made it read-only) is not replaced: the rename
// would pass over that protection without a word. After the rename the folder is synced too, so that
// a power cut after a reported save cannot bring the old file back. Every failing call leaves errno
// as the system set it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"

namespace platform {

class CReplacingFile {
public:
  // The steps of a replacement, named so that a test can make one of them fail.
  enum class Step { None, Create, Write, Sync, Close, Rename, SyncFolder };

  CReplacingFile() = default;
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  // Discards an uncommitted replacement.
  ~CReplacingFile();

  // Starts a replacement of path (discarding one in progress); false with errno set, nothing made.
  // A destination that may not be written fails with EACCES (IsWriteProtectedFile).
  bool Open(const std::string& path);
  // Appends bytes. A failure sticks: this and every later call return false, and Commit fails with
  // the first error.
  bool Write(const void* data, std::size_t count);
  // Finishes the replacement. On any failure the temporary file is removed, the destination is
  // untouched and errno holds the first failure.
  bool Commit();
  // Removes the temporary file of an uncommitted replacement; nothing when there is none.
  void Discard();

  bool IsOpen() const { return m_fd >= 0; }
  // The errno value of the first failed write; 0 while every write succeeded.
  int GetError() const { return m_error; }
  // The file that is replaced (a symbolic link resolved).
  const std::string& GetTarget() const { return m_target; }
  // The stamp of the file a successful Commit put in place; nothing before, or for a device or pipe.
  const std::optional<FileIdentity>& GetStamp() const { return m_stamp; }

  // Makes the step fail with the error in every replacement from now on; Step::None ends it. Tests
  // only: the setting is process-wide.
  static void SetFaultForTesting(Step step, int error);

private:
  bool WriteOut(const void* data, std::size_t count);
  bool Flush();
  bool Fail(int error);

  int m_fd = -1;
  std::string m_target;
  std::string m_tempPath;  // empty when the destination is written directly
  std::vector<std::uint8_t> m_buffer;
  int m_error = 0;  // the first failure
  std::optional<FileIdentity> m_stamp;
};

// True when a file exists at path that may not be written: its mode gives nobody the right (a file
// made read-only), or this user has none.
bool IsWriteProtectedFile(const std::string& path);

// Writes the bytes as the whole new content of the file at path through a CReplacingFile: a failed
// write leaves the old file, and a pipe without a reader or a device that would block is refused at
// once (errno set) instead of hanging the caller.
bool ReplaceFileContents(const std::string& path, const void* data, std::size_t count);

}  // namespace platform
