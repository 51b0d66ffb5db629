#pragma once
// Files reached through POSIX descriptors with 64-bit offsets. Every function leaves errno as the
// failing call set it, so the caller can report the system's text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class AccessHint { Random, Sequential };

// What an open accepts at the path. Any: files, devices and pipes, but no folder (EISDIR).
// RegularOnly: a regular file and nothing else. The open itself does not block, so a FIFO or a
// device named by a project cannot hang the program; anything but a regular file is refused with
// errno EINVAL (IsNotRegularFileError).
enum class FileKind { Any, RegularOnly };

// Opens an existing file for reading, or reading and writing; -1 on failure.
int OpenExistingFile(const std::string& path, bool readOnly, AccessHint hint, FileKind kind = FileKind::Any);
// Opens the file behind an open descriptor once more, read-only and with a hint of its own: the two
// descriptors keep separate read-ahead, so a sequential reader is not slowed by a random-access
// hint on the first. -1 when the file cannot be reached that way.
int ReopenForReading(int fd, AccessHint hint);
// True for the errno value of a RegularOnly open that found something other than a regular file.
bool IsNotRegularFileError(int error);
// Creates a new file for reading and writing. An entry of that name (a file, a symbolic or hard
// link, a FIFO) is removed first and never opened, so a file it shared its bytes with (a source file
// linked into the destination) stays as it was; a folder of that name is not removed and fails the
// call. -1 on failure.
int CreateNewFile(const std::string& path, AccessHint hint);
// Creates a new file with a unique name "<folder>/QLXxxxxxx", readable and writable by the owner
// only; -1 on failure. The folder is $TMPDIR, else /tmp.
int CreateTempFile(std::string& path);
std::string GetTempFolder();

// Reads up to count bytes at offset; fewer at the end of the file. -1 when the system call fails.
std::int64_t ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset);
// Writes count bytes at offset; -1 when the system call fails (bytes already written are lost).
std::int64_t WriteAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset);
// A piece of memory that a gathered write puts after the piece before it in the file.
struct WritePiece {
  const void* bytes = nullptr;
  std::size_t count = 0;
};
// Writes the pieces one after the other from offset in as few system calls as the system allows
// (pwritev); the bytes written, -1 when the system call fails (bytes already written are lost).
std::int64_t WriteGatheredAt(int fd, const WritePiece* pieces, std::size_t count, std::uint64_t offset);
// Copies bytes from one file into another inside the system, without passing them through the
// process (copy_file_range). Returns the bytes copied, fewer than count at the end of the source, or
// -1 when nothing could be copied; a file system or a pair of files that cannot copy this way fails
// with errno EXDEV, EINVAL, ENOSYS or EOPNOTSUPP, and the caller copies through memory instead.
std::int64_t CopyAt(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset, std::size_t count);
bool GetFileSize(int fd, std::uint64_t& size);

// The first offset at or after offset where the file holds data: the holes of a sparse file, which
// read as zeros, are passed over. offset itself when the system cannot tell; size when only a hole
// follows.
std::uint64_t FindData(int fd, std::uint64_t offset, std::uint64_t size);

enum class SetSizeResult { Ok, BadSize, CantSetEnd, CantGrow };
// Sets the file's length. Growing reserves the space on the disk, so a full disk is reported here
// (CantGrow) and not by a later write; a file system without reservation just gets the length.
SetSizeResult SetFileSize(int fd, std::uint64_t size);

// Reads a whole regular file that a user named (a layout, a colour table) into text. The open is the
// RegularOnly one, so a FIFO, a device or a folder is refused at once (errno EINVAL) instead of
// blocking or reading for ever; a file longer than limit bytes is refused with EFBIG before anything
// is read. False with errno set on every failure.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& text);

// What a file is, whatever names it has: its device and inode, with the size and modification time
// it had when they were taken. Two names of one file, or a folder reached by a link or a bind mount,
// have one identity; a file put in the place of another (a disc copied over a deleted one) has its
// own, even under the old name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
  std::uint64_t links = 0;      // how many names the file has
  bool operator==(const FileIdentity&) const = default;

  bool IsSameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  // The same file, neither grown, cut nor written since the other identity was taken.
  bool IsSameUnchanged(const FileIdentity& other) const {
    return IsSameFile(other) && size == other.size && modifiedNs == other.modifiedNs;
  }
};
// The identity of the file open as fd, asked of the descriptor (the name it was opened by may lead
// elsewhere now); nothing when the system cannot tell.
std::optional<FileIdentity> GetFileIdentity(int fd);
// The identity of what path leads to, links followed (followLinks) or of the name itself; nothing
// when the path leads nowhere.
std::optional<FileIdentity> GetPathIdentity(const std::string& path, bool followLinks = true);
// The identity of the entry of that name in the folder open as folderFd, the entry itself (a link is
// not followed), wherever the folder lies now; nothing when there is no such entry.
std::optional<FileIdentity> GetEntryIdentity(int folderFd, const std::string& name);
// Where the file open as fd lies now, as the system keeps it for the descriptor: a folder renamed or
// moved since the open gives the new place. Empty when the file has no name any longer (deleted) or
// the system cannot tell.
std::string GetOpenFilePath(int fd);

// True when the folder at path, or a folder that holds it, is the folder at outer: the same device
// and inode, so another spelling, a symbolic link or a bind mount of it counts. The parts of path
// that do not exist yet are passed over; false when outer does not exist.
bool IsSameOrInsideFolder(const std::string& path, const std::string& outer);

// Where a file's name leads with every symbolic link followed, as an absolute path without "." or
// "..": also when the last link points at a name that does not exist yet (writing there would create
// the file the link reads). Nothing is opened, so a FIFO or a device costs no wait. Empty after a
// loop of links or when the path cannot be examined.
std::string ResolveLinks(const std::string& path);

// The bytes an unprivileged user may still write in the file system that holds path (statvfs), asked
// of the folder itself or, when it does not exist yet, of its nearest existing parent: the answer
// comes from the file system, so a folder that the mount table does not list (a chroot, a container)
// is known all the same. Nothing when no part of the path can be asked.
std::optional<std::uint64_t> GetAvailableSpace(const std::string& path);

// Deletes the file's name; errno is left as it was (a file already gone is no failure here).
void RemoveFileQuietly(const std::string& path);
// Deletes the file's name; true when it is gone (also when it was not there), false with errno set
// when it stays (a folder of that name, an immutable file, a folder that may not be written).
bool RemoveFile(const std::string& path);
// Gives the file the name to, replacing a file of that name in one step; false with errno set.
bool RenameFile(const std::string& from, const std::string& to);
// Gives the file at existing a second name (a hard link); false with errno set, e.g. EPERM on a file
// system without links.
bool LinkFile(const std::string& existing, const std::string& name);
// Waits until the file's bytes, or the folder's names, are on the disk; false with errno set.
bool SyncFile(const std::string& path);
bool SyncFolder(const std::string& folder);

// For tests of interrupted work: after limit more changes to files (a creation, a write, a copy, a
// size, a removal, a rename or a link, in this layer), every further change fails with EIO and does
// nothing, as if the process had been killed at that point; nothing stops the limit. The count of
// changes made goes on either way.
void SetFileChangeLimitForTesting(std::optional<std::uint64_t> limit);
std::uint64_t GetFileChangeCountForTesting();

// Closes the descriptor when it is open and marks it closed (-1).
void CloseHandleIfSet(int& fd);

// The path of a file in the folder, its name matched without regard to case when the exact name is
// not there (discs copied on other systems carry vts_01_0.ifo or VTS_01_1.vob). The exact path when
// nothing matches.
std::string FindFileInFolder(const std::string& folder, const std::string& name);

}  // namespace platform
