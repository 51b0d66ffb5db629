/*
 * Serves a file's bytes from one buffer that pread refills at the position the object itself
 * keeps, so the descriptor's own offset plays no part. Seek only moves that position, and the next
 * Read finds out whether the buffer still covers it.
 */
#include "bench/FileByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

CFileByteStream::~CFileByteStream() { Close(); }

void CFileByteStream::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  // Emptying the buffer's range here keeps a reopened stream from serving bytes of the file before
  // it.
  m_size = m_position = m_bufferStart = 0;
  m_bufferFill = 0;
}

bool CFileByteStream::Open(const std::string& path) {
  Close();
  m_path = path;
  m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) return false;
  struct stat st {};
  m_size = ::fstat(m_fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
  m_buffer.resize(kBufferSize);
  return true;
}

CByteStream* CFileByteStream::Clone(bool) const {
  auto* clone = new CFileByteStream;
  // The copy opens the path anew with its own descriptor and buffer, and starts at position 0
  // wherever this stream stands.
  clone->Open(m_path);
  return clone;
}

std::uint32_t CFileByteStream::Read(void* buffer, std::uint32_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (m_fd >= 0 && done < count) {
    // An empty buffer has a fill of 0, so this test holds for any position and forces a read.
    if (m_position < m_bufferStart || m_position >= m_bufferStart + m_bufferFill) {
      // The buffer does not hold the position: the next piece of the file from there.
      ssize_t got;
      do {
        got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), static_cast<off_t>(m_position));
      } while (got < 0 && errno == EINTR);
      m_bufferStart = m_position;
      m_bufferFill = got > 0 ? static_cast<std::size_t>(got) : 0;
      // End of file and a read error both end here, and the caller sees a short count.
      if (m_bufferFill == 0) break;
    }
    const std::size_t offset = static_cast<std::size_t>(m_position - m_bufferStart);
    const std::size_t take = std::min<std::size_t>(count - done, m_bufferFill - offset);
    std::memcpy(out + done, m_buffer.data() + offset, take);
    done += static_cast<std::uint32_t>(take);
    m_position += take;
  }
  return done;
}

bool CFileByteStream::Seek(std::uint64_t position) {
  // Only the position moves: a seek within the buffer, as the reader's skips over other streams'
  // packets mostly are, reads nothing again.
  if (m_fd < 0 || position > m_size) return false;
  m_position = position;
  return true;
}

std::uint64_t CFileByteStream::Tell() const { return m_position; }
