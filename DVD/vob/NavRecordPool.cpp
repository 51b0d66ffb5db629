/*
 * Hands out records from blocks cut from the capacity: 130 records come as blocks of 60, 60 and
 * 10.
 */
#include "DVD/vob/NavRecordPool.h"

#include <algorithm>

std::shared_ptr<CNavRecords> CNavRecordPool::Take() {
  if (m_taken == m_blockSize) {
    if (m_left == 0) return nullptr;
    m_blockSize = std::min(m_left, kBlockRecords);
    m_left -= m_blockSize;
    m_block = std::make_shared<CNavRecords[]>(m_blockSize);
    m_taken = 0;
  }
  return std::shared_ptr<CNavRecords>(m_block, &m_block[m_taken++]);
}
