#pragma once
// How the disc model touches large files: single files read and written at explicit 64-bit byte
// offsets by several threads at once (CDataAccess), ordered file sets seen as one byte space
// (CDataAccessSet, e.g. the title parts of a title set), byte ranges of a file (CDataRange) held in
// pooled buffers while they are used (CDataChunk, CBufferPool), and self-deleting temporary files.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "Shared/CritSec.h"
#include "Shared/DynArray.h"
#include "platform/File.h"

class CMessageSink;

// One file. Transfers are guarded by the file's own lock; opening, creating, resizing and closing
// happen while no other thread uses the file.
class CDataAccess {
public:
  static constexpr std::uint64_t kUnsetPosition = ~std::uint64_t(0);

  CDataAccess() = default;
  CDataAccess(const CDataAccess&) = delete;
  CDataAccess& operator=(const CDataAccess&) = delete;
  ~CDataAccess();

  // With report, failures go to the sink's Error with the system's text; without it they are silent.
  // With kind RegularOnly anything but a regular file is refused without blocking, reported as
  // "<path> is not a regular file.".
  bool OpenExisting(CMessageSink* sink, const std::string& path, bool readOnly, bool report,
                    platform::FileKind kind = platform::FileKind::Any);
  // A new file of exactly that size (zero bytes), replacing one that exists.
  bool Create(CMessageSink* sink, const std::string& path, std::uint64_t size, bool report);
  // Writes the bytes as a new file at path of exactly their size (an old entry of that name is
  // removed, never written through). False when the file cannot be made whole: the error names the
  // file and the system's reason, and what was made of the file is removed again.
  static bool WriteNewFile(CMessageSink& sink, const std::string& path, const void* data, std::size_t count);
  // A new file "QLX..." in the temporary folder, deleted when it is closed. When no name can be
  // made, the report is a message box "Error" with the system's text.
  bool CreateTemp(CMessageSink* sink, std::uint64_t size, bool report);
  // Sets the file's size; growing reserves the disk space. On failure the file is closed.
  bool SetSize(CMessageSink* sink, std::uint64_t size, bool report);
  void Close();

  // Bytes moved; fewer than count at the end of the file, 0 when the system call fails.
  std::size_t ReadAt(void* buffer, std::uint64_t offset, std::size_t count);
  std::size_t WriteAt(const void* buffer, std::uint64_t offset, std::size_t count);
  // Copies count bytes from offset into the file open as toFd at toOffset inside the system
  // (platform::CopyAt): the bytes copied, -1 when none could be.
  std::int64_t CopyTo(std::uint64_t offset, int toFd, std::uint64_t toOffset, std::size_t count);
  // The first offset at or after offset that holds data (holes of a sparse file are passed over).
  std::uint64_t FindData(std::uint64_t offset) const;
  // Asks the system to start reading count bytes from offset, for reads soon to come: the file is
  // opened for reads in any order, so the system reads nothing ahead of its own.
  void StartReading(std::uint64_t offset, std::uint64_t count) const;

  bool IsOpen() const { return m_fd >= 0; }
  bool IsReadOnly() const { return m_readOnly; }
  bool IsTemporary() const { return m_temporary; }
  // The size in bytes as last read from the system.
  std::uint64_t GetSize() const { return m_size; }
  const std::string& GetPath() const { return m_path; }
  // What the file was when it was opened: its device and inode, size and modification time; nothing
  // while closed or for a file this object made.
  const std::optional<platform::FileIdentity>& GetOpenedIdentity() const { return m_opened; }
  // The file open here as it is now, asked of the descriptor; nothing while closed.
  std::optional<platform::FileIdentity> GetIdentity() const { return platform::GetFileIdentity(m_fd); }
  // Whether path leads (links followed) to the file open here, unchanged since it was opened: the
  // test before the open file is taken for what a name holds now.
  bool IsOpenedFileAt(const std::string& path) const;
  // Where the file lies now, asked of the descriptor (a folder renamed since the open gives its new
  // name); empty while closed or when the file has no name any longer.
  std::string GetCurrentPath() const { return platform::GetOpenFilePath(m_fd); }
  // Where the last transfer ended; kUnsetPosition before the first one.
  std::uint64_t GetPosition() const;
  // How many reads went through this file (reads through a descriptor of its own do not count).
  std::uint64_t GetReadCount() const { return m_reads.load(); }
  // A descriptor of its own over the same file, read-only, for one thread's front-to-back reads
  // (CSequentialReader); -1 when the file is closed or cannot be opened again. The caller closes it.
  int OpenReadDescriptor(platform::AccessHint hint) const;

private:
  bool Fail(CMessageSink* sink, const char* text, bool report,
            std::source_location where = std::source_location::current());

  mutable CCritSec m_lock;
  std::atomic<std::uint64_t> m_reads{0};
  std::uint64_t m_position = kUnsetPosition;
  int m_fd = -1;
  std::string m_path;
  std::optional<platform::FileIdentity> m_opened;
  std::uint64_t m_size = 0;
  bool m_readOnly = true;
  bool m_temporary = false;
};

// A byte range of one file (not owned). A range without a file is empty.
class CDataRange {
public:
  CDataRange() = default;
  // The whole file.
  explicit CDataRange(CDataAccess* file);
  // The length is cut so that the range ends at the file's size.
  CDataRange(CDataAccess* file, std::uint64_t offset, std::uint64_t length);
  // offset = range offset + relative offset; the length is cut at the end of the given range.
  static CDataRange SubRange(const CDataRange& range, std::uint64_t relativeOffset, std::uint64_t length);

  // Joins a range of the same file that starts exactly where this one ends.
  bool Append(const CDataRange& other);

  CDataAccess* GetFile() const { return m_file; }
  std::uint64_t GetOffset() const { return m_offset; }
  std::uint64_t GetLength() const { return m_length; }
  std::uint64_t GetEnd() const { return m_offset + m_length; }

private:
  std::uint64_t m_offset = 0;
  std::uint64_t m_length = 0;
  CDataAccess* m_file = nullptr;
};

// An ordered list of files seen as one byte space; it owns and closes them. The list does not
// change while other threads read through it.
class CDataAccessSet {
public:
  CDataAccessSet() = default;
  CDataAccessSet(const CDataAccessSet&) = delete;
  CDataAccessSet& operator=(const CDataAccessSet&) = delete;

  // Opens the file (as CDataAccess::OpenExisting) and appends it; on failure the set is unchanged.
  bool Open(CMessageSink* sink, const std::string& path, bool readOnly, bool report,
            platform::FileKind kind = platform::FileKind::Any);
  // Appends a file that is already open (a temporary file); the set owns it from now on.
  void Add(CDataAccess* file);
  void Add(std::unique_ptr<CDataAccess> file);
  void Clear() { m_files.Clear(); }

  std::uint32_t GetCount() const { return m_files.GetCount(); }
  CDataAccess* GetAt(std::uint32_t i) const { return m_files[i]; }
  std::uint64_t GetSize() const;
  // The range inside the file that holds the offset, cut at that file's end; at or past the end of
  // the set, the first file at offset 0 with length 0 (no file for an empty set).
  CDataRange Locate(std::uint64_t offset, std::uint64_t length) const;
  // Reads across file boundaries; fewer bytes at the end of the set.
  std::size_t ReadAt(void* buffer, std::uint64_t offset, std::size_t count) const;
  // CDataAccess::StartReading in each file the bytes lie in.
  void StartReading(std::uint64_t offset, std::uint64_t count) const;
  // The first offset at or after offset that holds data, within the file that holds offset (a hole
  // that ends its file gives the start of the next file).
  std::uint64_t FindData(std::uint64_t offset) const;

private:
  COwningArray<CDataAccess> m_files;
};

// Reusable byte buffers. Blocks are kept until the pool goes away; the pool only grows to the
// largest number of buffers held at once.
class CBufferPool {
public:
  CBufferPool() = default;
  CBufferPool(const CBufferPool&) = delete;
  CBufferPool& operator=(const CBufferPool&) = delete;
  ~CBufferPool();

  // A buffer of at least n bytes (the smallest free one that fits, else the smallest free block
  // remade at n bytes, else a new block). Its contents are whatever it held before. Null only when
  // memory runs out.
  std::uint8_t* Acquire(std::size_t n);
  // Marks the buffer's block free; a pointer the pool did not hand out is ignored.
  void Release(void* buffer);

  std::uint32_t GetBlockCount() const;
  // Size of the block behind a buffer handed out by the pool, 0 for any other pointer.
  std::size_t GetBlockSize(const void* buffer) const;

private:
  struct CPoolBlock {
    bool inUse = false;
    std::size_t size = 0;
    std::uint8_t* memory = nullptr;
  };
  std::int32_t FindBlock(const void* buffer) const;

  mutable CCritSec m_lock;
  CDynArray<CPoolBlock> m_blocks;
};

// The process-wide pool from which every chunk takes its memory.
extern CBufferPool g_bufferPool;

// A range held in a pooled buffer: read when the chunk is made, written back when it is released
// unless the file is read-only. A chunk belongs to the thread that made it.
class CDataChunk {
public:
  explicit CDataChunk(const CDataRange& range);
  CDataChunk(const CDataChunk&) = delete;
  CDataChunk& operator=(const CDataChunk&) = delete;
  ~CDataChunk() { Release(); }

  // Writes the bytes read back (unless read-only) and gives the buffer back; only the first call
  // acts. False when the write-back moved fewer bytes.
  bool Release();

  std::uint8_t* GetData() const { return m_data; }
  std::size_t GetBytesRead() const { return m_bytesRead; }
  std::uint64_t GetOffset() const { return m_offset; }
  CDataAccess* GetFile() const { return m_file; }
  bool IsHeld() const { return m_buffer != nullptr; }

private:
  std::uint8_t* m_data = nullptr;
  std::uint8_t* m_buffer = nullptr;
  std::size_t m_bytesRead = 0;
  CDataAccess* m_file = nullptr;
  std::uint64_t m_offset = 0;
};
