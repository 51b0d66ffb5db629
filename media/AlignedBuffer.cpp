#include "media/AlignedBuffer.h"

#include <cstdlib>
#include <cstring>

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
    // A new block comes zeroed: memory fresh from the system is zero already and its pages are
    // only touched when the picture is written, so a pool of frames costs no time for the frames
    // it never uses.
    m_raw.reset(static_cast<std::uint8_t*>(std::calloc(size + m_alignment, 1)));
    if (!m_raw) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(m_raw.get());
    m_offset = static_cast<std::size_t>((m_alignment - start % m_alignment) % m_alignment);
    m_capacity = size;
    return GetData();
  }
  std::memset(GetData(), 0, m_capacity);
  return GetData();
}

void CAlignedBuffer::CFree::operator()(std::uint8_t* p) const { std::free(p); }
