/*
 * Carries file bytes along one path: a file or set of files is opened, a range is cut to what the
 * file holds, and a chunk made from it takes a buffer from g_bufferPool, fills it through the
 * file's ReadAt and, when the file is writable, writes the same bytes back on release. A set finds
 * the file and local offset with Locate, on which its reads, hints and data search rest. A failure
 * while opening or sizing leaves the file closed. Transfers and pool calls take a lock; opening
 * and closing take none, so they must not overlap with transfers.
 */
#include "Shared/dataAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "Shared/MessageSink.h"
#include "platform/WriteBack.h"

CBufferPool g_bufferPool;

// ---------------------------------------------------------------------------------------------
// CDataAccess

CDataAccess::~CDataAccess() {
  Close();
  DeleteCritSec(m_lock);
}

// Returns false every time, so a caller can report and fail in one statement; the default argument
// where is evaluated at the call, so the sink gets the caller's place in the source.
bool CDataAccess::Fail(CMessageSink* sink, const char* text, bool report, std::source_location where) {
  if (report && sink) sink->Error(text, where);
  return false;
}

bool CDataAccess::OpenExisting(CMessageSink* sink, const std::string& path, bool readOnly, bool report,
                               platform::FileKind kind) {
  Close();
  m_path = path;
  m_readOnly = readOnly;
  m_fd = platform::OpenExistingFile(path, readOnly, platform::AccessHint::Random, kind);
  if (m_fd < 0) {
    const bool notRegular = kind == platform::FileKind::RegularOnly && platform::IsNotRegularFileError(errno);
    // The system's reason alone ("No such file or directory") does not say which file was missing.
    const std::string error = notRegular ? FormatText("%s is not a regular file.", path.c_str())
                                         : FormatText("%s: %s", path.c_str(), GetLastErrorText().GetText());
    m_path.clear();
    return Fail(sink, error.c_str(), report);
  }
  if (!platform::GetFileSize(m_fd, m_size)) {
    CPlainString error = GetLastErrorText();
    Close();
    return Fail(sink, error.GetText(), report);
  }
  m_opened = platform::GetFileIdentity(m_fd);
  return true;
}

bool CDataAccess::IsOpenedFileAt(const std::string& path) const {
  const std::optional<platform::FileIdentity> there = platform::GetPathIdentity(path);
  return m_opened && there && there->IsSameUnchanged(*m_opened);
}

bool CDataAccess::Create(CMessageSink* sink, const std::string& path, std::uint64_t size, bool report) {
  Close();
  m_path = path;
  m_readOnly = false;
  m_fd = platform::CreateNewFile(path, platform::AccessHint::Sequential);
  if (m_fd < 0) {
    CPlainString error = GetLastErrorText();
    m_path.clear();
    return Fail(sink, error.GetText(), report);
  }
  return SetSize(sink, size, report);
}

bool CDataAccess::WriteNewFile(CMessageSink& sink, const std::string& path, const void* data, std::size_t count) {
  int fd = platform::CreateNewFile(path, platform::AccessHint::Sequential);
  const bool created = fd >= 0;
  bool ok = created;
  if (ok && platform::SetFileSize(fd, count) != platform::SetSizeResult::Ok) {
    if (errno == 0) errno = ENOSPC;
    ok = false;
  }
  if (ok) ok = platform::WriteAt(fd, data, count, 0) == static_cast<std::int64_t>(count);
  if (ok) {
    ok = ::close(fd) == 0;  // a network file system may report a failed write only here
    // The descriptor counts as gone whatever close returned; the cleanup below must not close that
    // number again, since another thread may have been given it.
    fd = -1;
  }
  if (!ok) {
    // Saved first, because closing and removing can change errno; EIO stands in when a short write
    // set no error.
    const int error = errno != 0 ? errno : EIO;
    // A cut file of that name would pass for a whole one.
    platform::CloseHandleIfSet(fd);
    if (created) platform::RemoveFileQuietly(path);
    sink.Error(FormatText("Can't write %s: %s", path.c_str(), GetErrorText(error).GetText()));
  }
  return ok;
}

bool CDataAccess::CreateTemp(CMessageSink* sink, std::uint64_t size, bool report) {
  Close();
  m_readOnly = false;
  std::string path;
  m_fd = platform::CreateTempFile(path);
  if (m_fd < 0) {
    // No name in the temporary folder: the only failure here shown as a box (through the
    // application's handler; the model itself shows no window).
    if (report) ShowLastErrorBox("");
    return false;
  }
  m_path = path;
  // Set before SetSize, whose failure path calls Close, so a temporary file that cannot be sized
  // is deleted too.
  m_temporary = true;
  return SetSize(sink, size, report);
}

bool CDataAccess::SetSize(CMessageSink* sink, std::uint64_t size, bool report) {
  const char* text = nullptr;
  switch (platform::SetFileSize(m_fd, size)) {
    case platform::SetSizeResult::Ok: break;
    case platform::SetSizeResult::BadSize: text = "Set file pointer failed"; break;
    case platform::SetSizeResult::CantSetEnd: text = "Set end of file failed"; break;
    case platform::SetSizeResult::CantGrow: text = "Can't grow file"; break;
  }
  if (!text && !platform::GetFileSize(m_fd, m_size)) text = "Can't grow file";
  if (text) {
    Close();
    return Fail(sink, text, report);
  }
  return true;
}

void CDataAccess::Close() {
  if (m_fd >= 0 && m_temporary && !m_path.empty()) platform::RemoveFileQuietly(m_path);
  platform::CloseHandleIfSet(m_fd);
  m_temporary = false;
  m_path.clear();
  m_opened.reset();
  m_position = kUnsetPosition;
  m_size = 0;
}

std::size_t CDataAccess::ReadAt(void* buffer, std::uint64_t offset, std::size_t count) {
  ++m_reads;
  CCritSecLock lock(m_lock);
  std::int64_t n = m_fd >= 0 ? platform::ReadAt(m_fd, buffer, count, offset) : -1;
  std::size_t moved = n > 0 ? static_cast<std::size_t>(n) : 0;
  // A failed read moves nothing and leaves the position at offset; a read of 2048 bytes at 4096
  // that gets only 1000 sets it to 5096.
  m_position = offset + moved;
  return moved;
}

std::size_t CDataAccess::WriteAt(const void* buffer, std::uint64_t offset, std::size_t count) {
  CCritSecLock lock(m_lock);
  std::int64_t n = m_fd >= 0 && !m_readOnly ? platform::WriteAt(m_fd, buffer, count, offset) : -1;
  std::size_t moved = n > 0 ? static_cast<std::size_t>(n) : 0;
  m_position = offset + moved;
  return moved;
}

void CDataAccess::StartReading(std::uint64_t offset, std::uint64_t count) const {
  if (m_fd >= 0) platform::StartReading(m_fd, offset, count);
}

std::int64_t CDataAccess::CopyTo(std::uint64_t offset, int toFd, std::uint64_t toOffset, std::size_t count) {
  ++m_reads;
  CCritSecLock lock(m_lock);
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  const std::int64_t n = platform::CopyAt(m_fd, offset, toFd, toOffset, count);
  // A result of -1 is raised to 0 before the unsigned addition, which would otherwise put the
  // position one byte before offset.
  m_position = offset + std::uint64_t(n > 0 ? n : 0);
  return n;
}

std::uint64_t CDataAccess::FindData(std::uint64_t offset) const {
  CCritSecLock lock(m_lock);
  return m_fd >= 0 ? platform::FindData(m_fd, offset, m_size) : offset;
}

std::uint64_t CDataAccess::GetPosition() const {
  CCritSecLock lock(m_lock);
  return m_position;
}

int CDataAccess::OpenReadDescriptor(platform::AccessHint hint) const { return platform::ReopenForReading(m_fd, hint); }

// ---------------------------------------------------------------------------------------------
// CDataRange

CDataRange::CDataRange(CDataAccess* file) : m_length(file ? file->GetSize() : 0), m_file(file) {}

CDataRange::CDataRange(CDataAccess* file, std::uint64_t offset, std::uint64_t length) : m_offset(offset), m_file(file) {
  std::uint64_t size = file ? file->GetSize() : 0;
  // Testing offset against size first keeps size - offset from wrapping, and no sum of offset and
  // length is formed that could overflow. With size 1000, offset 900 and length 200 the result is
  // 100.
  m_length = offset >= size ? 0 : std::min(length, size - offset);
}

CDataRange CDataRange::SubRange(const CDataRange& range, std::uint64_t relativeOffset, std::uint64_t length) {
  CDataRange sub;
  sub.m_file = range.m_file;
  // A relative offset past the end is pulled back to the end, giving an empty range there. From
  // offset 100, length 50: relative 30 with length 40 gives offset 130, length 20; relative 60
  // gives offset 150, length 0.
  sub.m_offset = range.m_offset + std::min(relativeOffset, range.m_length);
  sub.m_length = relativeOffset >= range.m_length ? 0 : std::min(length, range.m_length - relativeOffset);
  return sub;
}

bool CDataRange::Append(const CDataRange& other) {
  if (other.m_file != m_file || other.m_offset != GetEnd()) return false;
  m_length += other.m_length;
  return true;
}

// ---------------------------------------------------------------------------------------------
// CDataAccessSet

bool CDataAccessSet::Open(CMessageSink* sink, const std::string& path, bool readOnly, bool report,
                          platform::FileKind kind) {
  auto file = std::make_unique<CDataAccess>();
  if (!file->OpenExisting(sink, path, readOnly, report, kind)) return false;
  m_files.Add(std::move(file));
  return true;
}

void CDataAccessSet::Add(CDataAccess* file) {
  if (file) m_files.Add(file);
}

void CDataAccessSet::Add(std::unique_ptr<CDataAccess> file) {
  if (file) m_files.Add(std::move(file));
}

std::uint64_t CDataAccessSet::GetSize() const {
  std::uint64_t size = 0;
  for (std::uint32_t i = 0; i < m_files.GetCount(); ++i)
    if (m_files[i]) size += m_files[i]->GetSize();
  return size;
}

CDataRange CDataAccessSet::Locate(std::uint64_t offset, std::uint64_t length) const {
  std::uint64_t remaining = offset;
  for (std::uint32_t i = 0; i < m_files.GetCount(); ++i) {
    CDataAccess* file = m_files[i];
    if (!file) continue;
    // The strict comparison sends an offset equal to a file's size on to the next file and passes
    // over empty files. With files of 100 and 50 bytes, offset 120 leaves 20 after the first and
    // lands at 20 in the second.
    if (file->GetSize() > remaining) return CDataRange(file, remaining, length);
    remaining -= file->GetSize();
  }
  return CDataRange(m_files.GetCount() > 0 ? m_files[0] : nullptr, 0, 0);
}

std::uint64_t CDataAccessSet::FindData(std::uint64_t offset) const {
  const CDataRange range = Locate(offset, 1);
  if (!range.GetFile() || range.GetLength() == 0) return offset;
  // The distance skipped inside the file is added to the set offset. With files of 100 and 50
  // bytes and data from byte 30 of the second, offset 110 is local 10, so the result is 110 + 20 =
  // 130.
  return offset + (range.GetFile()->FindData(range.GetOffset()) - range.GetOffset());
}

std::size_t CDataAccessSet::ReadAt(void* buffer, std::uint64_t offset, std::size_t count) const {
  if (offset >= GetSize()) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  // One range per file the request touches; a short read ends the request.
  while (done < count) {
    CDataRange range = Locate(offset + done, count - done);
    if (!range.GetFile() || range.GetLength() == 0) break;
    std::size_t want = static_cast<std::size_t>(range.GetLength());
    std::size_t n = range.GetFile()->ReadAt(out + done, range.GetOffset(), want);
    done += n;
    // Going on after a short read would ask the same file again, without end when it moves
    // nothing.
    if (n < want) break;
  }
  return done;
}

void CDataAccessSet::StartReading(std::uint64_t offset, std::uint64_t count) const {
  for (std::uint64_t done = 0; done < count;) {
    const CDataRange range = Locate(offset + done, count - done);
    if (!range.GetFile() || range.GetLength() == 0) break;
    range.GetFile()->StartReading(range.GetOffset(), range.GetLength());
    done += range.GetLength();
  }
}

// ---------------------------------------------------------------------------------------------
// CBufferPool

CBufferPool::~CBufferPool() {
  // Frees blocks still in use as well, so every chunk has to be released before the pool is
  // destroyed.
  for (CPoolBlock& block : m_blocks) std::free(block.memory);
  DeleteCritSec(m_lock);
}

std::uint8_t* CBufferPool::Acquire(std::size_t n) {
  CCritSecLock lock(m_lock);
  std::int32_t fit = -1, smallest = -1;
  for (std::uint32_t i = 0; i < m_blocks.GetCount(); ++i) {
    const CPoolBlock& b = m_blocks[i];
    if (b.inUse) continue;
    // With free blocks of 100, 200 and 400 bytes, a request for 150 takes the 200 block; one for
    // 500 fits none, so the 100 block is remade and the pool stays at three blocks.
    if (b.size >= n && (fit < 0 || b.size < m_blocks[std::uint32_t(fit)].size)) fit = std::int32_t(i);
    if (smallest < 0 || b.size < m_blocks[std::uint32_t(smallest)].size) smallest = std::int32_t(i);
  }
  // Even a request for 0 bytes gets a real address.
  const std::size_t bytes = std::max<std::size_t>(n, 1);
  std::int32_t chosen = fit;
  if (chosen < 0 && smallest >= 0) {
    CPoolBlock& b = m_blocks[std::uint32_t(smallest)];
    // Allocated before the old memory is freed, so a failure leaves the block whole, free and
    // usable for a smaller request.
    auto* memory = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!memory) return nullptr;
    std::free(b.memory);  // the old contents are not needed
    b.memory = memory;
    b.size = n;
    chosen = smallest;
  }
  if (chosen < 0) {
    CPoolBlock b;
    b.memory = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!b.memory) return nullptr;
    b.size = n;
    chosen = std::int32_t(m_blocks.Add(b));
  }
  CPoolBlock& b = m_blocks[std::uint32_t(chosen)];
  b.inUse = true;
  return b.memory;
}

// Matches only the start address, not a pointer into a block. The caller must hold m_lock.
std::int32_t CBufferPool::FindBlock(const void* buffer) const {
  for (std::uint32_t i = 0; i < m_blocks.GetCount(); ++i)
    if (m_blocks[i].memory == buffer) return std::int32_t(i);
  return -1;
}

void CBufferPool::Release(void* buffer) {
  if (!buffer) return;
  CCritSecLock lock(m_lock);
  std::int32_t i = FindBlock(buffer);
  // The memory stays allocated; the next Acquire may hand it to another thread, so the pointer
  // must not be used from here on.
  if (i >= 0) m_blocks[std::uint32_t(i)].inUse = false;
}

std::uint32_t CBufferPool::GetBlockCount() const {
  CCritSecLock lock(m_lock);
  return m_blocks.GetCount();
}

std::size_t CBufferPool::GetBlockSize(const void* buffer) const {
  CCritSecLock lock(m_lock);
  std::int32_t i = FindBlock(buffer);
  return i >= 0 ? m_blocks[std::uint32_t(i)].size : 0;
}

// ---------------------------------------------------------------------------------------------
// CDataChunk

CDataChunk::CDataChunk(const CDataRange& range) : m_file(range.GetFile()), m_offset(range.GetOffset()) {
  const std::size_t length = static_cast<std::size_t>(range.GetLength());
  m_buffer = g_bufferPool.Acquire(length);
  m_data = m_buffer;
  if (m_buffer && m_file && length > 0) m_bytesRead = m_file->ReadAt(m_buffer, m_offset, length);
}

bool CDataChunk::Release() {
  if (!m_buffer) return true;
  bool ok = true;
  // Only the bytes read are written, so leftovers of an earlier user in the rest of the buffer
  // never reach the file. A writable file is written even when nothing was changed.
  if (m_file && !m_file->IsReadOnly() && m_bytesRead > 0)
    ok = m_file->WriteAt(m_buffer, m_offset, m_bytesRead) == m_bytesRead;
  g_bufferPool.Release(m_buffer);
  // Clearing it makes later calls, the destructor's among them, return true without writing; a
  // caller who needs the result of the write-back has to call Release itself.
  m_buffer = nullptr;
  return ok;
}
