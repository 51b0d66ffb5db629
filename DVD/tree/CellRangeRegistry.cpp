/*
 * Collects the number changes of one edit in a list per angle block and runs each step over those
 * lists. The order is Add for what moves, AddPlayersOfBlocks for the remaining players,
 * SplitShared, then Finish. m_lists owns the lists and m_listOfBlock finds them by block; both
 * grow only in Add, so they stay in step.
 */
#include "DVD/tree/CellRangeRegistry.h"

#include <algorithm>
#include <unordered_set>

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockUserIndex.h"
#include "Shared/DynArray.h"

void CCellRangeRegistry::Add(CPgcBlock* pgcBlock, std::uint16_t first, std::uint16_t last, std::int32_t shift) {
  // A shift of -3 means that the first 3 numbers of the range were removed; a positive shift
  // removes none.
  Add(pgcBlock, first, last, shift, static_cast<std::uint16_t>(shift < 0 ? -shift : 0));
}

void CCellRangeRegistry::Add(CPgcBlock* pgcBlock, std::uint16_t first, std::uint16_t last, std::int32_t shift,
                             std::uint16_t removed) {
  if (!pgcBlock || !pgcBlock->GetAngleBlock()) return;
  CCellRangeList* list = FindList(pgcBlock->GetAngleBlock());
  if (!list) {
    m_lists.push_back(std::make_unique<CCellRangeList>(pgcBlock->GetAngleBlock()));
    list = m_lists.back().get();
    // The plain pointer stays valid while m_lists grows, because each list is a separate heap
    // object.
    m_listOfBlock.emplace(pgcBlock->GetAngleBlock(), list);
  }
  auto entry = std::make_unique<CCellRangeEntry>();
  entry->first = first;
  entry->last = last;
  entry->shift = shift;
  entry->removed = removed;
  entry->pgcBlock = pgcBlock;
  list->Add(std::move(entry));
}

CCellRangeList* CCellRangeRegistry::FindList(const CAngleBlock* block) const {
  const auto it = m_listOfBlock.find(block);
  return it == m_listOfBlock.end() ? nullptr : it->second;
}

// The PGCs are gathered first and added afterwards, since Add changes the lists being walked.
// Their entries land behind those of the PGCs that move something, so in such a list a PGC block
// with registered changes stays first and keeps the block. The range 2 to 1 holds no number, but
// its entry brings the PGC block into the comparison.
void CCellRangeRegistry::AddPlayersOfBlocks() {
  std::unordered_set<const CPgc*> registered;
  for (const auto& list : m_lists)
    for (const auto& entry : list->GetEntries())
      if (const CPgc* pgc = entry->pgcBlock->GetPgc()) registered.insert(pgc);

  // In the order met, each once.
  std::vector<CPgc*> others;
  std::unordered_set<const CPgc*> met;
  // One walk of each domain's PGCs, not one per block.
  CBlockUserIndex index;
  const std::size_t listCount = m_lists.size();
  for (std::size_t l = 0; l < listCount; ++l) {
    for (CPgcBlock* user : index.Users(*m_lists[l]->GetBlock())) {
      CPgc* pgc = user->GetOwningPgc();
      if (pgc && !registered.count(pgc) && met.insert(pgc).second) others.push_back(pgc);
    }
  }
  // Nothing moves for them: an empty range for each of their PGC blocks.
  for (CPgc* pgc : others)
    for (CPgcBlock* block : pgc->GetBlocks().GetBlocks()) Add(block, 2, 1, 0);
}

bool CCellRangeRegistry::HasOverlaps(const CAngleBlock* block) const {
  if (block) {
    const CCellRangeList* list = FindList(block);
    return list && list->HasOverlaps(m_kind);
  }
  return std::any_of(m_lists.begin(), m_lists.end(), [&](const auto& list) { return list->HasOverlaps(m_kind); });
}

void CCellRangeRegistry::SplitShared(const CAngleBlock* block, std::vector<CAngleBlock*>* newBlocks) {
  if (block) {
    if (CCellRangeList* list = FindList(block)) list->SplitShared(m_kind, *this, newBlocks);
    return;
  }
  // The lists of the duplicates made on the way are added behind; their players agree already.
  const std::size_t count = m_lists.size();
  // Walked by index, because SplitShared can append to m_lists through Add and so invalidate
  // iterators.
  for (std::size_t i = 0; i < count; ++i) m_lists[i]->SplitShared(m_kind, *this, newBlocks);
}

std::uint32_t CCellRangeRegistry::CountCopies(const CAngleBlock* block) const {
  if (block) {
    const CCellRangeList* list = FindList(block);
    return list ? list->CountDuplicates(m_kind) : 0;
  }
  std::uint32_t copies = 0;
  for (const auto& list : m_lists) copies += list->CountDuplicates(m_kind);
  return copies;
}

// Works on a registry of its own that is dropped without SplitShared or Finish. The return value
// covers all lists, including the share given in copiesOf.
std::uint32_t CCellRangeRegistry::CountCopiesOf(std::uint8_t kind,
                                                const std::function<void(CCellRangeRegistry&)>& registration,
                                                const CAngleBlock* block, std::uint32_t* copiesOf) {
  CCellRangeRegistry registry(kind);
  registration(registry);
  registry.AddPlayersOfBlocks();
  if (copiesOf) *copiesOf = block ? registry.CountCopies(block) : 0;
  return registry.CountCopies();
}

// Includes the lists of the duplicates that SplitShared added, so their buttons are renumbered
// too.
void CCellRangeRegistry::Finish() {
  for (const auto& list : m_lists) list->Finish(m_kind);
}
