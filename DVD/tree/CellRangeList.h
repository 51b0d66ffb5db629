#pragma once
// What one edit does to the numbers that the button commands of one angle block refer to, per PGC
// block that plays it: an entry says that, for the PGC of its PGC block, references of the registry's
// kind from first to last move by shift, except the first `removed` of them, which named removed items
// and become empty. A PGC block without an entry for a number keeps it.
//
// PGC blocks whose PGCs would need a button reference of the block to become different numbers cannot
// share the block: all but the first group of them get a private duplicate (SplitShared). Finish then
// renumbers each block's button commands through the one old-to-new mapping its players agree on.
#include <cstdint>
#include <memory>
#include <vector>

class CAngleBlock;
class CCellRangeRegistry;
class CPgcBlock;

struct CCellRangeEntry {
  std::uint16_t first = 0;
  std::uint16_t last = 0;  // first > last: an empty range
  std::int32_t shift = 0;
  std::uint16_t removed = 0;
  CPgcBlock* pgcBlock = nullptr;  // not owned

  bool IsEmpty() const { return first > last; }
  bool Contains(std::uint16_t value) const { return value >= first && value <= last; }
};

class CCellRangeList {
public:
  explicit CCellRangeList(CAngleBlock* block) : m_block(block) {}

  CAngleBlock* GetBlock() const { return m_block; }
  const std::vector<std::unique_ptr<CCellRangeEntry>>& GetEntries() const { return m_entries; }
  void Add(std::unique_ptr<CCellRangeEntry> entry) { m_entries.push_back(std::move(entry)); }

  // Indexes of the entries whose PGC blocks must leave this block: every entry whose PGC block maps some
  // reference of the block's button commands to another number than the first entry's PGC block does.
  // The count found.
  std::uint32_t FindOverlaps(std::uint8_t kind, std::vector<std::uint32_t>& result) const;
  bool HasOverlaps(std::uint8_t kind) const;
  // Moves the PGC blocks found by FindOverlaps onto duplicates of the block, one duplicate per group of
  // PGC blocks that agree, and files their entries again with the registry. newBlocks, when given,
  // receives the duplicates.
  void SplitShared(std::uint8_t kind, CCellRangeRegistry& registry, std::vector<CAngleBlock*>* newBlocks);
  // How many duplicates SplitShared would make, without making them.
  std::uint32_t CountDuplicates(std::uint8_t kind) const;
  // Renumbers the button commands of the block (button sets with buttons are marked modified when some
  // entry shifts).
  void Finish(std::uint8_t kind);

  // The number the reference value becomes for the PGC of the PGC block.
  std::uint16_t Map(const CPgcBlock* pgcBlock, std::uint16_t value, std::uint16_t empty) const;

private:
  std::vector<std::uint16_t> CollectReferences(std::uint8_t kind) const;
  std::vector<std::uint16_t> Signature(const CPgcBlock* pgcBlock, const std::vector<std::uint16_t>& refs) const;

  CAngleBlock* m_block;
  std::vector<std::unique_ptr<CCellRangeEntry>> m_entries;
};
