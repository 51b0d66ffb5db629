/*
 * Serves reads from an immutable byte vector held by shared pointer. Clones share that vector,
 * which lives until the last stream lets go, while each keeps its own position.
 */
#include "media/MemoryByteStream.h"

#include <algorithm>
#include <cstring>

CMemoryByteStream::CMemoryByteStream(std::vector<std::uint8_t> bytes)
    : m_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

CMemoryByteStream::CMemoryByteStream(const std::uint8_t* data, std::size_t size)
    : m_bytes(std::make_shared<const std::vector<std::uint8_t>>(data, data + size)) {}

CMemoryByteStream::CMemoryByteStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : m_bytes(std::move(bytes)) {}

// Made with plain new and not kept here, so the caller has to delete it.
CByteStream* CMemoryByteStream::Clone(bool) const { return new CMemoryByteStream(m_bytes); }

std::uint32_t CMemoryByteStream::Read(void* buffer, std::uint32_t count) {
  const std::uint64_t size = m_bytes->size();
  if (m_position >= size) return 0;
  // With 10 bytes and the position at 8, a request for 4 copies 2 and the next returns 0.
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size - m_position));
  std::memcpy(buffer, m_bytes->data() + m_position, n);
  m_position += n;
  return n;
}

bool CMemoryByteStream::Seek(std::uint64_t position) {
  // The end itself is a valid position; a read there returns 0.
  if (position > m_bytes->size()) return false;
  m_position = position;
  return true;
}
