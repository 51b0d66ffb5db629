#pragma once
// The short-lived organiser of one edit that changes cell, program or chapter numbers in some PGCs:
// the PGCs register what moves where for each of their PGC blocks (filed under the angle block each
// plays), the registry completes the picture with the other players of those blocks, gives PGC blocks
// that cannot share a block's button references a private duplicate, and finally renumbers the
// button commands of every registered block. See CellRangeList.h for the rule.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DVD/tree/CellRangeList.h"

class CAngleBlock;
class CPgcBlock;

class CCellRangeRegistry {
public:
  // kind: REF_CELL, REF_PROGRAM or REF_CHAPTER (NavCommand.h).
  explicit CCellRangeRegistry(std::uint8_t kind) : m_kind(kind) {}
  CCellRangeRegistry(const CCellRangeRegistry&) = delete;
  CCellRangeRegistry& operator=(const CCellRangeRegistry&) = delete;

  std::uint8_t GetKind() const { return m_kind; }
  const std::vector<std::unique_ptr<CCellRangeList>>& GetLists() const { return m_lists; }

  // Files an entry under the angle block the PGC block plays now. With a negative shift the first
  // -shift numbers of the range named removed items, unless removed says how many did (a range behind
  // several changes moves by their sum but lost only the items of its own change).
  void Add(CPgcBlock* pgcBlock, std::uint16_t first, std::uint16_t last, std::int32_t shift);
  void Add(CPgcBlock* pgcBlock, std::uint16_t first, std::uint16_t last, std::int32_t shift, std::uint16_t removed);
  // The list of the block; null when it has none.
  CCellRangeList* FindList(const CAngleBlock* block) const;
  // Every PGC that plays a registered block but registered nothing gets an empty entry (nothing
  // moves for it) for each of its PGC blocks.
  void AddPlayersOfBlocks();
  // For the block's list, or any list when block is null.
  bool HasOverlaps(const CAngleBlock* block) const;
  // For the block's list, or every list when block is null.
  void SplitShared(const CAngleBlock* block, std::vector<CAngleBlock*>* newBlocks);
  // How many private duplicates SplitShared would make for the block's list, or for every list when
  // block is null, without making them.
  std::uint32_t CountCopies(const CAngleBlock* block = nullptr) const;
  void Finish();

  // The blocks an edit's renumbering adds to their domains: registration files what the edit moves,
  // exactly as the edit will, the players of the blocks are completed, and the duplicates are
  // counted; nothing of the model changes. Every edit that renumbers through a registry counts these
  // blocks with its own before it begins (CAngleBlockList::CanAddBlocks), so that no private copy
  // takes a domain past its limit. copiesOf, when given, receives those of that block alone.
  static std::uint32_t CountCopiesOf(std::uint8_t kind, const std::function<void(CCellRangeRegistry&)>& registration,
                                     const CAngleBlock* block = nullptr, std::uint32_t* copiesOf = nullptr);

private:
  std::uint8_t m_kind;
  std::vector<std::unique_ptr<CCellRangeList>> m_lists;
  // The list of each block: a title's renumbering files every PGC block of a disc's title.
  std::unordered_map<const CAngleBlock*, CCellRangeList*> m_listOfBlock;
};
