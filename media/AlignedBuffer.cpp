#include "media/AlignedBuffer.h"

#include <cstring>
#include <new>

CAlignedBuffer::CAlignedBuffer(std::uint16_t alignment, std::size_t initialSize)
    : m_alignment(alignment == 0 ? 1 : alignment) {
  if (initialSize != 0) Resize(initialSize);
}

std::uint8_t* CAlignedBuffer::Resize(std::size_t size) {
  if (size == 0) {
    m_raw.reset();
    m_capacity = 0;
    m_offset = 0;
    return nullptr;
  }
  if (size > m_capacity) {
    m_raw.reset();
    m_capacity = 0;
    m_offset = 0;
    if (size > SIZE_MAX - m_alignment) return nullptr;
    m_raw.reset(new (std::nothrow) std::uint8_t[size + m_alignment]);
    if (!m_raw) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(m_raw.get());
    m_offset = static_cast<std::size_t>((m_alignment - start % m_alignment) % m_alignment);
    m_capacity = size;
  }
  std::memset(GetData(), 0, m_capacity);
  return GetData();
}
