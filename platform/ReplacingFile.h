#pragma once
// A file written in full and then put in place of the destination in one step, so that a write that
// fails half-way (a full disk, a lost device) never destroys the file it was meant to replace.
//
// The bytes go to a new temporary file next to the destination ("<destination>.xxxxxxxx", made with
// O_EXCL; a name too long for the suffix is cut short before it, so that any name that can be saved
// can be replaced); Commit writes out what is buffered, syncs the file to the disk, closes it and
// renames it over the destination. Saving through a symbolic link replaces the file the link points to, not the
// link; a replaced file keeps its mode, a new one gets the usual mode of new files (the umask
// applies). Only a regular file can be replaced: a destination that is a device, a pipe, a socket or
// a folder is refused before anything is written, as a regular-only open refuses it (errno EINVAL,
// IsNotRegularFileError). A file that may not be written (the user made it read-only) is not replaced:
// the rename would pass over that protection without a word. The file in place may be expected to be
// one known file, unchanged: just before the rename it is compared with that identity, and one
// written or put there since is replaced only when the caller agrees. After the rename the folder is
// synced too, so that a power cut after a reported save cannot bring the old file back.
//
// The temporary file is known by its identity, not by its name: it is read back through a descriptor
// of its own, renamed only while its name in its folder still leads to it, and removed through the
// folder's descriptor only when that name is still its own. So a file someone put at the temporary
// name meanwhile is neither put in place nor removed, and a folder renamed during the writing keeps
// no temporary file. Every failing call leaves errno as the system set it.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"

namespace platform {

// The new file of a replacement as a reader that follows its writing finds it: what was written out
// so far can be read while the rest is still being written.
class CGrowingFile {
public:
  // The file at path, open as fd (not owned; it stays open while the file is followed).
  CGrowingFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
  CGrowingFile(const CGrowingFile&) = delete;
  CGrowingFile& operator=(const CGrowingFile&) = delete;

  // Where the file was made; its name may lead elsewhere by now.
  const std::string& GetPath() const { return m_path; }
  // A descriptor of the very file written, whatever its name leads to now, readable with ReadAt; the
  // caller closes it. -1 with errno set when there is none.
  int OpenForReading() const;
  // Waits until the file holds size bytes or its writing has ended; the bytes it holds then.
  std::uint64_t WaitForSize(std::uint64_t size) const;
  // Waits until the writing has ended: the size of the whole file, or of what a failed writing left.
  std::uint64_t WaitForEnd() const;

  // The writer's side: the file holds size bytes now; nothing more comes.
  void Grow(std::uint64_t size);
  void End();

private:
  const std::string m_path;
  const int m_fd;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::uint64_t m_size = 0;
  bool m_ended = false;
};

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
  // A destination that may not be written fails with EACCES (IsWriteProtectedFile), one that is no
  // regular file with EINVAL (IsNotRegularFileError).
  bool Open(const std::string& path);
  // Appends bytes. A failure sticks: this and every later call return false, and Commit fails with
  // the first error.
  bool Write(const void* data, std::size_t count);
  // Work on the new file while it is written.
  using NewFileTask = std::function<void(const CGrowingFile& newFile)>;
  // Runs task on a thread of its own from now on, so that the new file is read (from the system's
  // cache) while it is written and synced, not after; Finish waits for it. Without a replacement in
  // progress nothing runs. A finished file is complete already: task runs at once on the calling
  // thread. What it finds is the caller's to judge; an exception it throws is thrown by Finish (the
  // new file removed).
  void Follow(NewFileTask task);

  // Completes the new file: what is buffered is written, the file synced to the disk and closed, so
  // that it can be read back (GetNewFilePath) before it replaces anything; a task following the file
  // has ended when it returns. On failure the temporary file is removed and errno holds the first
  // failure. Finishing a finished file does nothing.
  bool Finish();
  // The complete new file after Finish and before Commit; empty when nothing was finished.
  const std::string& GetNewFilePath() const { return m_finished ? m_tempPath : kNoPath; }
  // The destination is expected to be this file, unchanged since it was read or written (device,
  // inode, size and modification time). When, just before the rename, another file is there or this
  // one was written since, mayReplace decides (it is called on the committing thread); false keeps
  // the destination. A destination that is gone is written without a question.
  void ExpectDestination(const FileIdentity& expected, std::function<bool()> mayReplace);
  // Finishes the replacement (Finish first when that was not done). On any failure the temporary file
  // is removed, the destination is untouched and errno holds the first failure; ECANCELED when
  // mayReplace kept the destination; ESTALE when the temporary name no longer leads to the file
  // written (LostNewFile). A failure of the folder's sync comes after the rename: the new file is in
  // place, and GetStamp knows it.
  bool Commit();
  // Removes the temporary file of an uncommitted replacement; nothing when there is none.
  void Discard();
  // The last Commit found the new file's name in its folder leading elsewhere, or nowhere: the file
  // was moved, removed or replaced by another during the writing. Nothing was put in place, and a
  // file found at that name was left there.
  bool LostNewFile() const { return m_lost; }

  // A replacement is in progress: open, or finished and not yet committed.
  bool IsOpen() const { return m_fd >= 0 || m_finished; }
  // The errno value of the first failed write; 0 while every write succeeded.
  int GetError() const { return m_error; }
  // The file that is replaced (a symbolic link resolved).
  const std::string& GetTarget() const { return m_target; }
  // The stamp of the file a successful Commit put in place; nothing before.
  const std::optional<FileIdentity>& GetStamp() const { return m_stamp; }

  // Makes the step fail with the error in every replacement from now on; Step::None ends it. Tests
  // only: the setting is process-wide.
  static void SetFaultForTesting(Step step, int error);
  // How many syncs of a folder after a rename the replacements of this process have issued, and the
  // folder of the last one. Tests only.
  static std::uint64_t GetFolderSyncCount();
  static std::string GetLastSyncedFolder();

private:
  static inline const std::string kNoPath;

  bool WriteOut(const void* data, std::size_t count);
  bool Flush();
  bool Fail(int error);
  // Removes the temporary file after a failure and leaves the first error in errno.
  bool FailAndDiscard();
  // Ends the following task: it finds the file as it is, and is waited for.
  void EndFollowing();
  // False when the destination is no longer the expected file and mayReplace keeps it.
  bool MayReplaceDestination() const;
  // Whether the temporary name in the folder still leads to the file written.
  bool NameLeadsToNewFile() const;
  // Removes the temporary file when its name in the folder is still its own, and forgets it.
  void RemoveNewFile();

  int m_fd = -1;        // the new file, written
  int m_readFd = -1;    // the new file, read back; open until it is put in place or removed
  int m_folderFd = -1;  // the folder the new file was made in, wherever it is moved meanwhile
  std::string m_target;
  std::string m_tempPath;                      // as the new file was made
  std::string m_tempName;                      // its name in the folder
  std::optional<FileIdentity> m_tempIdentity;  // the file made
  bool m_lost = false;
  std::vector<std::uint8_t> m_buffer;
  int m_error = 0;  // the first failure
  bool m_finished = false;  // the new file is complete and closed
  std::optional<FileIdentity> m_newStamp;  // of the finished new file
  std::optional<FileIdentity> m_expected;
  std::function<bool()> m_mayReplace;
  std::optional<FileIdentity> m_stamp;
  std::uint64_t m_written = 0;  // bytes written out to the new file
  std::unique_ptr<CGrowingFile> m_growing;  // while tasks follow the new file
  std::vector<std::thread> m_followers;
  std::mutex m_followerFailureLock;
  std::exception_ptr m_followerFailure;  // the first exception a following task threw
};

// True when a file exists at path that may not be written: its mode gives nobody the right (a file
// made read-only), or this user has none.
bool IsWriteProtectedFile(const std::string& path);

// Writes the bytes as the whole new content of the file at path through a CReplacingFile: a failed
// write leaves the old file, and a pipe, a device or a folder is refused at once (errno EINVAL)
// instead of blocking the caller or taking the bytes elsewhere.
bool ReplaceFileContents(const std::string& path, const void* data, std::size_t count);

}  // namespace platform
