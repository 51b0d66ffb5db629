#include "bench/FileByteStream.h"

#include <sys/stat.h>

CFileByteStream::~CFileByteStream() {
  if (m_file) std::fclose(m_file);
}

bool CFileByteStream::Open(const std::string& path) {
  if (m_file) std::fclose(m_file);
  m_path = path;
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) return false;
  m_buffer.resize(kBufferSize);
  std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
  struct stat st {};
  m_size = ::fstat(fileno(m_file), &st) == 0 ? std::uint64_t(st.st_size) : 0;
  return true;
}

CByteStream* CFileByteStream::Clone(bool) const {
  auto* clone = new CFileByteStream;
  clone->Open(m_path);
  return clone;
}

std::uint32_t CFileByteStream::Read(void* buffer, std::uint32_t count) {
  return m_file ? static_cast<std::uint32_t>(std::fread(buffer, 1, count, m_file)) : 0;
}

bool CFileByteStream::Seek(std::uint64_t position) {
  return m_file && position <= m_size && ::fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

std::uint64_t CFileByteStream::Tell() const {
  const off_t at = m_file ? ::ftello(m_file) : 0;
  return at > 0 ? std::uint64_t(at) : 0;
}
