#include "media/AudioPullBuffer.h"

#include <algorithm>
#include <cstring>

void CAudioPullBuffer::Init(CAudioSource* source, int blockSize, int blockCount) {
  m_source = source;
  m_blockSize = std::max(0, blockSize);
  m_blockCount = std::max(0, blockCount);
  const int largestBlock = source ? source->GetMaxReadBytes() : 0;
  // Room for a fill that stops one byte short of the target and then takes the largest block, and
  // for a read of the whole target.
  m_buffer.assign(std::size_t(GetTarget()) + std::size_t(std::max(largestBlock, GetTarget())), 0);
  m_readPosition = 0;
  m_fillLevel = 0;
  m_lastRead = m_blockSize;
}

int CAudioPullBuffer::Read(std::uint8_t** out, int n) {
  n = std::clamp(n, 0, GetTarget());
  if (m_fillLevel - m_readPosition < n) {
    const int unread = m_fillLevel - m_readPosition;
    std::memmove(m_buffer.data(), m_buffer.data() + m_readPosition, std::size_t(unread));
    m_readPosition = 0;
    m_fillLevel = unread;
    while (m_source && m_fillLevel < GetTarget()) {
      const int got = m_source->Read(reinterpret_cast<std::int16_t*>(m_buffer.data() + m_fillLevel));
      m_lastRead = std::clamp(got, 0, m_source->GetMaxReadBytes());
      if (m_lastRead == 0) break;
      m_fillLevel += m_lastRead;
    }
    // An exhausted source leaves a shortfall: hand it out as silence rather than stale bytes.
    if (m_fillLevel < n) {
      std::memset(m_buffer.data() + m_fillLevel, 0, std::size_t(n - m_fillLevel));
      m_fillLevel = n;
    }
  }
  *out = m_buffer.data() + m_readPosition;
  m_readPosition += n;
  return m_lastRead;
}

void CAudioPullBuffer::Free() {
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  m_readPosition = m_fillLevel = 0;
}
