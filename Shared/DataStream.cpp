/*
 * Moves record fields between callers and memory, hex text or project files. Transfer counts the
 * bytes and records failure in m_ok, while the concrete Read and Write functions supply or take
 * them. The hex streams use that count as their position, so they must be driven through Transfer,
 * not by direct calls. A saved file goes through Open, the writes and then Commit, which finishes
 * it before putting it in place.
 */
#include "Shared/DataStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Shared/MessageSink.h"
#include "platform/File.h"

std::uint32_t CDataStream::Transfer(void* buffer, std::uint32_t n) {
  std::uint32_t moved = DoTransfer(buffer, n);
  m_byteCount += moved;
  // A later full transfer does not set m_ok again, so a caller can move several fields and check
  // once. The bytes of a partial move are still counted.
  if (moved != n) m_ok = false;
  return moved;
}

std::uint64_t CInStream::BytesLeft() {
  std::uint64_t size = GetSize();
  return size > m_byteCount ? size - m_byteCount : 0;
}

bool CInStream::Skip(std::uint64_t n) {
  char scratch[4096];
  while (n > 0) {
    std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, sizeof scratch));
    // Going through Transfer keeps the count and the window in step with the skipped bytes.
    if (Transfer(scratch, chunk) != chunk) return false;
    n -= chunk;
  }
  return true;
}

// With "abcdef" (stored length 7) and capacity 4, three characters are stored, four bytes are
// skipped and 3 is returned. A damaged record also returns 0, so only m_ok tells it from a text
// that fitted.
std::uint32_t CInStream::ReadString(char* buffer, std::uint32_t capacity) {
  if (capacity > 0) buffer[0] = '\0';
  std::uint32_t length = 0;
  if (!TransferValue(length)) return 0;
  if (length == 0 || !HasBytesLeft(length)) {
    m_ok = false;
    return 0;
  }
  std::uint32_t textLength = length - 1;
  std::uint32_t stored = capacity > 0 ? std::min(textLength, capacity - 1) : 0;
  if (stored > 0 && Transfer(buffer, stored) != stored) {
    buffer[0] = '\0';
    return 0;
  }
  if (capacity > 0) buffer[stored] = '\0';
  // The rest of the text and its terminator.
  if (!Skip(std::uint64_t(length) - stored)) return 0;
  // A zero inside the stored text ends it, as it would in the original.
  return textLength - stored;
}

bool CInStream::ReadString(std::string& text, std::uint32_t maxLength) {
  text.clear();
  std::uint32_t length = 0;
  if (!TransferValue(length)) return false;
  // Zero is tested first because length - 1 would wrap. The buffer is made only after all three
  // tests, so a damaged length cannot cause a huge allocation.
  if (length == 0 || !HasBytesLeft(length) || length - 1 > maxLength) {
    m_ok = false;
    return false;
  }
  std::vector<char> buf(length);
  if (Transfer(buf.data(), length) != length) return false;
  // The bounded search copes with a missing terminator, and a zero inside the text ends it early.
  text.assign(buf.data(), strnlen(buf.data(), length));
  return true;
}

bool CInStream::CheckOk(CMessageSink& sink, std::source_location where) {
  if (m_ok) return true;
  sink.Error(kUnexpectedArchiveContent, where);
  return false;
}

std::uint32_t COutStream::WriteString(const char* text) {
  // Null is written like an empty text: length 1 and a single zero, five bytes in all.
  if (!text) text = "";
  std::uint32_t length = static_cast<std::uint32_t>(std::strlen(text)) + 1;
  TransferValue(length);
  return Transfer(const_cast<char*>(text), length);
}

std::uint32_t CHexOutStream::Write(const void* buffer, std::uint32_t n) {
  // Transfer raises the count only after this returns, so it still gives the end of the text:
  // after two bytes the next digits start at 4.
  std::size_t at = m_byteCount * 2;
  m_text.resize(at + std::size_t(n) * 2);
  BytesToHex(static_cast<const std::uint8_t*>(buffer), m_text.data() + at, n, false);
  return n;
}

std::uint32_t CHexInStream::Read(void* buffer, std::uint32_t n) {
  std::uint64_t end = (m_byteCount + n) * 2;
  // Too few digits for the whole request move nothing, rather than a part.
  if (end > m_text.size()) {
    m_ok = false;
    return 0;
  }
  if (!HexToBytes(m_text.data() + m_byteCount * 2, static_cast<std::uint8_t*>(buffer), std::size_t(n) * 2)) {
    m_ok = false;
    return 0;
  }
  return n;
}

// The data is not copied at construction, so the caller's buffer must outlive the stream. Since
// m_pos never passes m_size, the subtraction cannot wrap; a request beyond the end gets what is
// left.
std::uint32_t CMemoryInStream::Read(void* buffer, std::uint32_t n) {
  std::size_t take = std::min<std::size_t>(n, m_size - m_pos);
  if (take) std::memcpy(buffer, m_data + m_pos, take);
  m_pos += take;
  return static_cast<std::uint32_t>(take);
}

std::uint32_t CMemoryOutStream::Write(const void* buffer, std::uint32_t n) {
  m_bytes.append(static_cast<const char*>(buffer), n);
  return n;
}

CArchiveInStream::~CArchiveInStream() { platform::CloseHandleIfSet(m_fd); }

bool CArchiveInStream::Open(const std::string& path, std::string* error) {
  // Only regular files: a FIFO or device named as a project must not block the load.
  return Take(platform::OpenExistingFile(path, true, platform::AccessHint::Sequential, platform::FileKind::RegularOnly),
              nullptr, error);
}

// The stream keeps a pointer to file for its later waits, so file must outlive the reading.
bool CArchiveInStream::Open(const platform::CGrowingFile& file, std::string* error) {
  // The file written, through its own descriptor: a file put at its name meanwhile is not read.
  return Take(file.OpenForReading(), &file, error);
}

bool CArchiveInStream::Take(int fd, const platform::CGrowingFile* growing, std::string* error) {
  platform::CloseHandleIfSet(m_fd);
  m_fd = fd;
  m_growing = nullptr;
  m_position = 0;
  m_size = 0;
  m_buffer.clear();
  // The window points into the buffer just cleared, so it must be dropped too.
  m_windowAt = m_windowEnd = nullptr;
  m_stamp.reset();
  if (m_fd >= 0) m_stamp = platform::GetFileIdentity(m_fd);
  if (m_fd < 0 || !m_stamp) {
    // Saved before the close, which may change errno. A file that opens but whose identity cannot
    // be read counts as a failed open.
    const int e = errno;
    platform::CloseHandleIfSet(m_fd);
    if (error) *error = platform::IsNotRegularFileError(e) ? kNotRegularFileText : GetErrorText(e).Str();
    return false;
  }
  m_size = m_stamp->size;
  m_growing = growing;
  return true;
}

bool CArchiveInStream::HasBytesLeft(std::uint64_t n) {
  if (!m_growing) return CInStream::HasBytesLeft(n);
  return m_growing->WaitForSize(m_byteCount + n) >= m_byteCount + n;
}

// A field may straddle two blocks: with 3 of 8 bytes left in the window, those are copied, the
// next block is loaded and the other 5 follow.
std::uint32_t CArchiveInStream::Read(void* buffer, std::uint32_t n) {
  if (m_fd < 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  // The file is read in blocks; Transfer takes the fields a block holds without calling here.
  while (done < n) {
    if (m_windowAt == m_windowEnd) {
      // Of a file being written, what is written so far: the reading waits for the next byte.
      std::size_t block = kReadBlock;
      if (m_growing) {
        // Waiting for just one byte past m_position avoids holding out for a full block; whatever
        // is written by then is taken, up to kReadBlock. No growth means the writing has ended,
        // and block becomes 0.
        const std::uint64_t written = m_growing->WaitForSize(m_position + 1);
        block = written > m_position ? static_cast<std::size_t>(std::min<std::uint64_t>(block, written - m_position)) : 0;
      }
      m_buffer.resize(block);
      const std::int64_t got = block ? platform::ReadAt(m_fd, m_buffer.data(), block, m_position) : 0;
      m_buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      // Resizing may move the buffer, so both pointers are set anew after it.
      m_windowAt = m_buffer.data();
      m_windowEnd = m_windowAt + m_buffer.size();
      // End of file and a read error both end here; the short count makes Transfer clear m_ok.
      if (m_buffer.empty()) break;
      m_position += m_buffer.size();
    }
    const std::size_t take = std::min<std::size_t>(n - done, static_cast<std::size_t>(m_windowEnd - m_windowAt));
    std::memcpy(out + done, m_windowAt, take);
    m_windowAt += take;
    done += static_cast<std::uint32_t>(take);
  }
  return done;
}

bool CArchiveOutStream::Open(const std::string& path, std::string* error) {
  m_ok = true;
  m_byteCount = 0;
  if (m_file.Open(path)) return true;
  const int e = errno;
  // The reasons of every file command, but a file that is no regular file is named as the load
  // names it.
  if (error) *error = platform::IsNotRegularFileError(e) ? kNotRegularFileText : FileFailureReason(path, e);
  return false;
}

std::uint32_t CArchiveOutStream::Write(const void* buffer, std::uint32_t n) {
  // A failed write reports 0 bytes, so Transfer clears m_ok, which Finish checks.
  return m_file.Write(buffer, n) ? n : 0;
}

bool CArchiveOutStream::Finish(std::string* error) {
  if (!m_file.IsOpen()) {
    if (error) *error = "The file is not open";
    return false;
  }
  // A record that could not be written whole is not put in place of the previous file.
  if (!m_ok) {
    // The error is fetched before the file is discarded; EIO stands in when none was recorded.
    const int failure = m_file.GetError();
    m_file.Discard();
    if (error) *error = GetErrorText(failure ? failure : EIO).Str();
    return false;
  }
  if (m_file.Finish()) return true;
  if (error) *error = GetErrorText(errno).Str();
  m_ok = false;
  return false;
}

bool CArchiveOutStream::Commit(std::string* error) {
  // Reset first, so that a failure in Finish is not taken for a kept destination.
  m_kept = false;
  if (!Finish(error)) return false;
  if (m_file.Commit()) return true;
  // ECANCELED marks the refusal by mayReplace; errno is read before further calls can change it.
  m_kept = errno == ECANCELED;
  if (error) *error = m_file.LostNewFile() ? kNewFileLostText : GetErrorText(errno).Str();
  m_ok = false;
  return false;
}
