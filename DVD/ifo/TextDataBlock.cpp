/*
 * Loads a length-prefixed table into a kept header and a data vector, and writes it back with the
 * end address recomputed from the data held.
 */
#include "DVD/ifo/TextDataBlock.h"

#include <cstring>

#include "Shared/ByteOrder.h"

namespace {
constexpr std::size_t kKeptHeaderBytes = 14;  // bytes 0..13; byte 15 is kept on its own
constexpr std::size_t kEndAddress = 16;
}  // namespace

void CTextDataBlock::Clear() {
  m_header.fill(0);
  m_data.clear();
}

bool CTextDataBlock::ReadIfo(const std::uint8_t* bytes, std::size_t size) {
  Clear();
  if (size < kHeaderSize) return false;
  const std::uint32_t endAddress = GetBigEndian32(bytes + kEndAddress);
  // The end address is the offset of the last byte, so the length is one more; 64 bits keep
  // 0xFFFFFFFF from wrapping to 0.
  if (static_cast<std::uint64_t>(endAddress) + 1 > size) return false;
  std::memcpy(m_header.data(), bytes, kKeptHeaderBytes);
  m_header[15] = bytes[15];
  if (endAddress + std::uint64_t{1} > kHeaderSize) m_data.assign(bytes + kHeaderSize, bytes + endAddress + 1);
  return true;
}

void CTextDataBlock::WriteIfo(std::uint8_t* bytes) const {
  std::memcpy(bytes, m_header.data(), kKeptHeaderBytes);
  bytes[15] = m_header[15];
  PutBigEndian32(bytes + kEndAddress, GetSize() - 1);
  if (!m_data.empty()) std::memcpy(bytes + kHeaderSize, m_data.data(), m_data.size());
}
