#pragma once
// NAV records made a block at a time: an import keeps the records of the first and the last VOBU of
// every cell, thousands of 2 KB records that would otherwise be allocated one by one. Each record
// handed out shares the ownership of its block, which lives until the last of its records goes. The
// blocks stay below the size the allocator maps on its own, so that the memory of a disc closed is
// the memory of the next one opened.
#include <cstddef>
#include <memory>

#include "DVD/vob/VobCell.h"

class CNavRecordPool {
public:
  static constexpr std::size_t kBlockRecords = 60;

  // Room for capacity records in all.
  explicit CNavRecordPool(std::size_t capacity) : m_left(capacity) {}

  // A cleared record, null once capacity records were taken.
  std::shared_ptr<CNavRecords> Take();

private:
  std::shared_ptr<CNavRecords[]> m_block;
  std::size_t m_blockSize = 0;
  std::size_t m_taken = 0;  // of the block
  std::size_t m_left = 0;   // of the capacity
};
