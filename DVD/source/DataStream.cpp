/*
 * Moves bytes between typed values and hex text, memory or files, and keeps count of them.
 * Transfer hands the work to the concrete stream, adds the result to m_byteCount and clears m_ok
 * on a short transfer, so a caller can run many transfers and check once at the end. Strings are
 * stored with a length that includes their terminator. File output is gathered in a temporary file
 * that replaces the destination only in Commit; until then Discard can drop it without touching
 * the old file.
 */
#include "DVD/source/DataStream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DVD/source/MessageSink.h"

std::uint32_t CDataStream::Transfer(void* buffer, std::uint32_t n) {
  std::uint32_t moved = DoTransfer(buffer, n);
  // Raised after the transfer, because the hex streams derive their position from the count of
  // bytes moved before.
  m_byteCount += moved;
  if (moved != n) m_ok = false;
  return moved;
}

std::uint64_t CInStream::BytesLeft() {
  std::uint64_t size = GetSize();
  // A size below the count gives 0 instead of wrapping to a huge number, which would defeat the
  // length checks in ReadString.
  return size > m_byteCount ? size - m_byteCount : 0;
}

bool CInStream::Skip(std::uint64_t n) {
  char scratch[4096];
  while (n > 0) {
    std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, sizeof scratch));
    if (Transfer(scratch, chunk) != chunk) return false;
    n -= chunk;
  }
  return true;
}

// Stores what fits and skips the rest, so that the stream stands at the next value. The result is
// the number of characters cut off: a text of 10 (length 11) in a buffer of 8 stores 7, skips 4
// and returns 3. A failure returns 0 too, so only m_ok tells them apart.
std::uint32_t CInStream::ReadString(char* buffer, std::uint32_t capacity) {
  if (capacity > 0) buffer[0] = '\0';
  std::uint32_t length = 0;
  if (!TransferValue(length)) return 0;
  if (length == 0 || length > BytesLeft()) {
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
  // Tested before the vector is made, so that a damaged length cannot ask for gigabytes. Zero is
  // invalid because even an empty text has its terminator, and testing it first keeps length - 1
  // from wrapping.
  if (length == 0 || length > BytesLeft() || length - 1 > maxLength) {
    m_ok = false;
    return false;
  }
  std::vector<char> buf(length);
  if (Transfer(buf.data(), length) != length) return false;
  text.assign(buf.data(), strnlen(buf.data(), length));
  return true;
}

bool CInStream::CheckOk(CMessageSink& sink, const char* location) {
  if (m_ok) return true;
  sink.Error(kUnexpectedArchiveContent, location);
  return false;
}

std::uint32_t COutStream::WriteString(const char* text) {
  if (!text) text = "";
  std::uint32_t length = static_cast<std::uint32_t>(std::strlen(text)) + 1;
  TransferValue(length);
  return Transfer(const_cast<char*>(text), length);
}

std::uint32_t CHexOutStream::Write(const void* buffer, std::uint32_t n) {
  std::size_t at = m_byteCount * 2;
  m_text.resize(at + std::size_t(n) * 2);
  BytesToHex(static_cast<const std::uint8_t*>(buffer), m_text.data() + at, n, false);
  return n;
}

std::uint32_t CHexInStream::Read(void* buffer, std::uint32_t n) {
  std::uint64_t end = (m_byteCount + n) * 2;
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

CArchiveInStream::~CArchiveInStream() {
  if (m_file) std::fclose(m_file);
}

bool CArchiveInStream::Open(const std::string& path, std::string* error) {
  // Only regular files: a FIFO or device named as a project must not block the load.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int e = fd < 0 ? errno : (S_ISREG(st.st_mode) ? errno : EINVAL);
    if (error) *error = fd >= 0 && !S_ISREG(st.st_mode) ? "Not a regular file" : GetErrorText(e).Str();
    if (fd >= 0) ::close(fd);
    return false;
  }
  // The flag was needed for the open alone; reads are to block as usual.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  m_file = ::fdopen(fd, "rb");
  if (!m_file) {
    if (error) *error = GetErrorText(errno).Str();
    ::close(fd);
    return false;
  }
  m_size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

std::uint32_t CArchiveInStream::Read(void* buffer, std::uint32_t n) {
  if (!m_file) return 0;
  return static_cast<std::uint32_t>(std::fread(buffer, 1, n, m_file));
}

CArchiveOutStream::~CArchiveOutStream() { Discard(); }

// Drops an unfinished save. After a successful Commit both members are empty, so the call from the
// destructor does nothing.
void CArchiveOutStream::Discard() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_tempPath.empty()) {
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

bool CArchiveOutStream::Open(const std::string& path, std::string* error) {
  Discard();
  m_path = path;
  m_errno = 0;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or pipe cannot be replaced by a rename: write to it directly.
    if (S_ISDIR(st.st_mode)) {
      if (error) *error = GetErrorText(EISDIR).Str();
      return false;
    }
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file && error) *error = GetErrorText(errno).Str();
    return m_file != nullptr;
  }
  if (exists) {
    // Saving through a symbolic link replaces the file it points to, not the link.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      // The temporary name is built from m_path and so lands in the real file's directory; rename
      // works only within one file system.
      m_path = real;
      std::free(real);
    }
  }
  // The temporary file is made with O_EXCL next to the destination; a new project gets the usual
  // mode of new files (the umask applies), a saved-over one keeps the mode it had.
  static std::atomic<unsigned> counter{0};
  const auto seed = static_cast<unsigned>(::getpid()) * 2654435761u ^
                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  int fd = -1;
  std::string name;
  // Only a name that is taken is worth another try, and the counter changes the suffix each time.
  // Other errors leave the loop with errno intact for the message.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    name = m_path + FormatText(".%08x", seed + 0x9E3779B9u * ++counter);
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (error) *error = GetErrorText(errno).Str();
    return false;
  }
  m_tempPath = name;
  // The umask may have removed bits at creation, so the old mode is set explicitly, without the
  // file type bits.
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  m_file = ::fdopen(fd, "wb");
  if (!m_file) {
    if (error) *error = GetErrorText(errno).Str();
    ::close(fd);
    Discard();
    return false;
  }
  return true;
}

std::uint32_t CArchiveOutStream::Write(const void* buffer, std::uint32_t n) {
  if (!m_file) return 0;
  std::size_t written = std::fwrite(buffer, 1, n, m_file);
  // Keeps the first error, since later calls may change errno before Commit reports it.
  if (written != n && m_errno == 0) m_errno = errno ? errno : EIO;
  return static_cast<std::uint32_t>(written);
}

// The order is flush, sync, close, rename: the old file is replaced only once the new content has
// been written out.
bool CArchiveOutStream::Commit(std::string* error) {
  if (!m_file) {
    if (error) *error = "The file is not open";
    return false;
  }
  bool good = m_ok && m_errno == 0;
  if (good && std::fflush(m_file) != 0) {
    good = false;
    m_errno = errno;
  }
  // These two codes mean that the target cannot be synced, such as a pipe opened directly, and do
  // not fail the save.
  if (good && ::fsync(::fileno(m_file)) != 0 && errno != EINVAL && errno != EROFS) {
    good = false;
    m_errno = errno;
  }
  if (std::fclose(m_file) != 0 && good) {
    good = false;
    m_errno = errno;
  }
  // The stream is gone even when fclose failed, so Discard must not close it again.
  m_file = nullptr;
  if (good && !m_tempPath.empty() && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
    good = false;
    m_errno = errno;
  }
  if (!good) {
    if (error) *error = GetErrorText(m_errno ? m_errno : EIO).Str();
    m_ok = false;
    Discard();
    return false;
  }
  m_tempPath.clear();
  return true;
}
