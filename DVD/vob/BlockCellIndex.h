#pragma once
// Where each (VOB id, cell id) first plays in a block list, as CAngleBlockList::FindBlockByCell
// finds it: the block and the angle. The PGC reader looks every cell of every PGC of a domain up in
// one index made once for the domain, so that reading a title set of thousands of cells in hundreds
// of PGCs stays linear in its cells.
#include <cstdint>
#include <vector>

class CAngleBlock;
class CAngleBlockList;

class CBlockCellIndex {
public:
  // The index of every angle cell of the list's blocks.
  explicit CBlockCellIndex(const CAngleBlockList& blocks);

  // The first block (in list order) with an angle cell of that (VOB id, cell id), and the angle's
  // index; null when no block has one.
  CAngleBlock* Find(std::uint16_t vobId, std::uint8_t cellId, std::uint32_t* angle) const;
  // Takes in the cells of a block appended to the list after the index was made.
  void AddAppendedBlock(CAngleBlock* block);

private:
  struct CEntry {
    std::uint32_t key;  // VOB id << 8 | cell id
    std::uint32_t angle;
    CAngleBlock* block;
  };
  static std::uint32_t Key(std::uint16_t vobId, std::uint8_t cellId) { return std::uint32_t(vobId) << 8 | cellId; }

  // Ordered by key; of the cells with one key only the first in list order is kept.
  std::vector<CEntry> m_entries;
};
