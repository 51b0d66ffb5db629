/*
 * Keeps an array of cell keys sorted once and answers lookups by binary search. The constructor
 * gathers entries in list order, sorts them and drops repeated keys; Find relies on that order,
 * and AddAppendedBlock inserts at the sorted place to preserve it. Entries hold plain block
 * pointers, so a block has to outlive its use through the index.
 */
#include "DVD/vob/BlockCellIndex.h"

#include <algorithm>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"

CBlockCellIndex::CBlockCellIndex(const CAngleBlockList& blocks) {
  for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b) {
    CAngleBlock* block = blocks.GetBlock(b);
    if (!block) continue;
    for (std::uint32_t a = 0; a < block->GetAngleCount(); ++a)
      if (const CVobCell* cell = block->GetCell(a))
        m_entries.push_back(CEntry{Key(cell->GetVobId(), cell->GetCellId()), a, block});
  }
  // A stable order keeps the first in list order at the front of each run of one key.
  std::stable_sort(m_entries.begin(), m_entries.end(), [](const CEntry& l, const CEntry& r) { return l.key < r.key; });
  // Of each run only the head survives: with one key in blocks 2 and 5, block 2 stays.
  m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                              [](const CEntry& l, const CEntry& r) { return l.key == r.key; }),
                  m_entries.end());
}

CAngleBlock* CBlockCellIndex::Find(std::uint16_t vobId, std::uint8_t cellId, std::uint32_t* angle) const {
  const std::uint32_t key = Key(vobId, cellId);
  const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                   [](const CEntry& e, std::uint32_t k) { return e.key < k; });
  // The search stops at the first key not below the one sought, so a different key there means a
  // miss; angle is then left unwritten.
  if (it == m_entries.end() || it->key != key) return nullptr;
  if (angle) *angle = it->angle;
  return it->block;
}

void CBlockCellIndex::AddAppendedBlock(CAngleBlock* block) {
  if (!block) return;
  for (std::uint32_t a = 0; a < block->GetAngleCount(); ++a) {
    const CVobCell* cell = block->GetCell(a);
    if (!cell) continue;
    const std::uint32_t key = Key(cell->GetVobId(), cell->GetCellId());
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const CEntry& e, std::uint32_t k) { return e.key < k; });
    // A key the list held before stays with its earlier block.
    if (it == m_entries.end() || it->key != key) m_entries.insert(it, CEntry{key, a, block});
  }
}
