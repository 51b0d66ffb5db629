/*
 * Decides which PGC blocks can go on sharing an angle block after a renumbering, and rewrites the
 * button commands for those that stay. The distinct numbers used by the buttons are collected, and
 * each PGC block's mapping of them forms a signature; equal signatures mean that the block can be
 * shared. The PGC block of the first entry sets the standard, and those that differ from it are
 * moved away. SplitShared has to run before Finish, because Finish maps by the first entry's PGC
 * block alone.
 */
#include "DVD/tree/CellRangeList.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/CellRangeRegistry.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"

// The first range of the PGC block that holds the value decides; shifts do not add up. With first
// 5, last 20, shift -2 and removed 2, the values 5 and 6 become empty, 7 becomes 5, 20 becomes 18,
// and 4 and 21 stay.
std::uint16_t CCellRangeList::Map(const CPgcBlock* pgcBlock, std::uint16_t value, std::uint16_t empty) const {
  for (const auto& entry : m_entries) {
    if (entry->pgcBlock != pgcBlock || entry->IsEmpty() || !entry->Contains(value)) continue;
    if (value < entry->first + entry->removed) return empty;
    return static_cast<std::uint16_t>(value + entry->shift);
  }
  return value;
}

// Uses the mapping only to visit the references: it runs on a copy, and the callback changes no
// value. Each number is listed once, in the order met.
std::vector<std::uint16_t> CCellRangeList::CollectReferences(std::uint8_t kind) const {
  std::vector<std::uint16_t> refs;
  m_block->AllCommands([&](const CCommandBytes& command) {
    CCommandBytes probe = command;
    probe.MapReferences(kind, 0, [&](std::uint16_t& value, std::uint16_t, bool) {
      if (std::find(refs.begin(), refs.end(), value) == refs.end()) refs.push_back(value);
      return false;
    });
    return true;
  });
  return refs;
}

// Position i belongs to refs[i], so signatures can be compared only when built from the same refs.
// Removed items all map to 0 here.
std::vector<std::uint16_t> CCellRangeList::Signature(const CPgcBlock* pgcBlock,
                                                     const std::vector<std::uint16_t>& refs) const {
  std::vector<std::uint16_t> signature;
  signature.reserve(refs.size());
  for (std::uint16_t value : refs) signature.push_back(Map(pgcBlock, value, 0));
  return signature;
}

std::uint32_t CCellRangeList::FindOverlaps(std::uint8_t kind, std::vector<std::uint32_t>& result) const {
  result.clear();
  if (m_entries.size() < 2) return 0;
  const std::vector<std::uint16_t> refs = CollectReferences(kind);
  if (refs.empty()) return 0;  // no button refers to a number of this kind: every player can share it
  const std::vector<std::uint16_t> kept = Signature(m_entries[0]->pgcBlock, refs);
  for (std::uint32_t i = 1; i < m_entries.size(); ++i)
    if (Signature(m_entries[i]->pgcBlock, refs) != kept) result.push_back(i);
  return static_cast<std::uint32_t>(result.size());
}

bool CCellRangeList::HasOverlaps(std::uint8_t kind) const {
  std::vector<std::uint32_t> found;
  return FindOverlaps(kind, found) > 0;
}

void CCellRangeList::SplitShared(std::uint8_t kind, CCellRangeRegistry& registry, std::vector<CAngleBlock*>* newBlocks) {
  std::vector<std::uint32_t> found;
  if (FindOverlaps(kind, found) == 0) return;
  const std::vector<std::uint16_t> refs = CollectReferences(kind);
  // One duplicate per group of PGC blocks that map every reference alike.
  std::map<std::vector<std::uint16_t>, CAngleBlock*> duplicates;
  // A PGC block can have several entries; it is moved once, but all its entries are taken.
  std::unordered_set<const CPgcBlock*> moved;
  std::vector<std::uint32_t> taken;
  for (std::uint32_t i : found) {
    CCellRangeEntry& entry = *m_entries[i];
    CPgcBlock* pgcBlock = entry.pgcBlock;
    if (!moved.count(pgcBlock)) {
      const std::vector<std::uint16_t> signature = Signature(pgcBlock, refs);
      auto it = duplicates.find(signature);
      if (it != duplicates.end()) {
        pgcBlock->SetAngleBlockPointer(it->second);
        pgcBlock->SetModified();
      } else {
        CAngleBlock* duplicate = pgcBlock->DuplicateAngleBlock();
        if (!duplicate) continue;  // the block is in no list: the entry stays
        duplicates.emplace(signature, duplicate);
        if (newBlocks) newBlocks->push_back(duplicate);
      }
      moved.insert(pgcBlock);
    }
    taken.push_back(i);
  }
  // Filed again under the duplicates, in registration order; then taken out of this list.
  for (std::uint32_t i : taken) {
    const CCellRangeEntry& entry = *m_entries[i];
    registry.Add(entry.pgcBlock, entry.first, entry.last, entry.shift, entry.removed);
  }
  // From the back, so that the remaining indexes stay valid: for {1, 3}, erasing 1 first would
  // shift the entry at 3 to 2.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) m_entries.erase(m_entries.begin() + *it);
}

// Signatures A, B, B, C give 2: the group of the first entry keeps the block.
std::uint32_t CCellRangeList::CountDuplicates(std::uint8_t kind) const {
  std::vector<std::uint32_t> found;
  if (FindOverlaps(kind, found) == 0) return 0;
  const std::vector<std::uint16_t> refs = CollectReferences(kind);
  // One duplicate per group of PGC blocks that map every reference alike, as SplitShared makes them.
  std::set<std::vector<std::uint16_t>> groups;
  for (std::uint32_t i : found) groups.insert(Signature(m_entries[i]->pgcBlock, refs));
  return static_cast<std::uint32_t>(groups.size());
}

// To be called once per edit: the entries are kept, so a second call would map the new numbers
// again.
void CCellRangeList::Finish(std::uint8_t kind) {
  if (m_entries.empty()) return;
  const bool shifts = std::any_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->shift != 0; });
  if (!shifts) return;
  // Every player left on the block maps the block's references alike; each reference moves once,
  // from its old number to its new one.
  const CPgcBlock* player = m_entries[0]->pgcBlock;
  m_block->TransformCommands(
      [&](CCommandBytes& command) {
        return command.MapReferences(kind, 0, [&](std::uint16_t& value, std::uint16_t empty, bool) {
          const std::uint16_t mapped = Map(player, value, empty);
          if (mapped == value) return false;
          value = mapped;
          return true;
        });
      },
      true);
}
