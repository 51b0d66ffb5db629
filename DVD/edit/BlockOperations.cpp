// The angle block edits of the views as undo steps (BlockOperations.h).
#include "DVD/edit/BlockOperations.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "DVD/commands/NavCommand.h"
#include "DVD/edit/Refusal.h"
#include "DVD/node/CommandDomain.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "Shared/MessageSink.h"

namespace {

// The list of a selection's first block, when the disc it belongs to takes edits.
CAngleBlockList* EditableListOf(const CDynArray<CAngleBlock*>& blocks) {
  // Only the first block is asked for its editability and its list, so callers rely on a selection
  // lying in one list. An empty selection gives nullptr, which the callers turn into false.
  if (blocks.GetCount() == 0 || !blocks[0]->IsEditable()) return nullptr;
  return blocks[0]->GetList();
}

// Hides the blocks [first, end) of the strip as one step of the owner's domain placed at `at`.
bool HideStripBlocks(const CDynArray<CAngleBlock*>& strip, std::uint32_t first, std::uint32_t end,
                     const CAngleBlock& at, const char* name, CMessageSink* notes) {
  // Callers pass a range with at least one block inside the strip, so strip[first] exists. The
  // domain that owns the step comes from the first block to hide; `at` supplies nothing but the
  // path.
  CDvdNode* owner = strip[first]->GetDomainOwner();
  if (!owner || !owner->IsEditable()) return false;
  CDynArray<CAngleBlock*> hidden;
  for (std::uint32_t i = first; i < end; ++i) hidden.Add(strip[i]);
  // Asked for the whole range before the step begins, so a refusal leaves no step and no block
  // half way hidden.
  if (std::string why; !OneAngleCopiesFit(hidden, 0, &why)) return RefuseEdit(notes, why);
  CScopedChange change(owner, name, at.GetPath());
  for (std::uint32_t i = first; i < end; ++i) strip[i]->Hide();
  return true;
}

// The one block of an edit as a selection.
CDynArray<CAngleBlock*> OneBlock(CAngleBlock& block) {
  CDynArray<CAngleBlock*> blocks;
  blocks.Add(&block);
  return blocks;
}

}  // namespace

bool OneAngleCopiesFit(const CDynArray<CAngleBlock*>& blocks, std::uint64_t own, std::string* why) {
  const CAngleBlockList* list = blocks.GetCount() > 0 ? blocks[0]->GetList() : nullptr;
  std::uint64_t added = own;
  std::unordered_set<const CAngleBlock*> seen;
  // A strip or selection may name a block twice, but its copies are needed once: with own 2 and a
  // block that counts 3 listed twice, added becomes 5, not 8.
  for (CAngleBlock* block : blocks)
    if (seen.insert(block).second) added += block->CountOneAngleCopies();
  // An empty selection passes whatever own is, and a sum of 0 passes without asking the list, so
  // an edit that adds nothing is not held up by a domain that is already full.
  return !list || added == 0 || list->CanAddBlocks(added, why);
}

bool HideBlock(CAngleBlock& block, CMessageSink* notes) {
  if (!block.IsEditable()) return false;
  // The single block is wrapped as a selection so that the same count serves here as for whole
  // strips. The check has to stand before the scoped change, which opens the step.
  if (std::string why; !OneAngleCopiesFit(OneBlock(block), 0, &why)) return RefuseEdit(notes, why);
  CScopedChange change(&block, "hide block");
  block.Hide();
  return true;
}

bool RestoreBlock(CAngleBlock& block) {
  // CanRestore is asked before the step opens, so a block with nothing to restore adds no entry to
  // the history.
  if (!block.IsEditable() || !block.CanRestore()) return false;
  CScopedChange change(&block, "restore block");
  block.Restore();
  return true;
}

bool ReplaceBlock(CAngleBlock& block, const CAngleBlock& picked, CMessageSink* notes) {
  if (!block.IsEditable()) return false;
  // Private copies matter only when the block comes to play one angle, so the room is checked for
  // a picked block of exactly one cell; a picked block of several angles goes straight to the
  // step.
  if (std::string why; picked.GetCells().GetCount() == 1 && !OneAngleCopiesFit(OneBlock(block), 0, &why))
    return RefuseEdit(notes, why);
  CScopedChange change(&block, "replace block");
  block.ReplaceWith(&picked, true);
  return true;
}

bool HideBlocksBefore(const CDynArray<CAngleBlock*>& strip, std::uint32_t index, CMessageSink* notes) {
  // Index 0 has nothing before it and would give an empty range. With index 3 in a strip of 5, the
  // blocks 0, 1 and 2 are hidden and block 3 only places the step.
  if (index < 1 || index >= strip.GetCount()) return false;
  return HideStripBlocks(strip, 0, index, *strip[index], "hide blocks before", notes);
}

bool HideBlocksAfter(const CDynArray<CAngleBlock*>& strip, std::uint32_t index, CMessageSink* notes) {
  // The last block has nothing after it. With index 3 in a strip of 5, the range is 4 to 5 with
  // the end left out, so block 4 alone is hidden.
  if (index + 1 >= strip.GetCount()) return false;
  return HideStripBlocks(strip, index + 1, strip.GetCount(), *strip[index], "hide blocks after", notes);
}

bool HideBlocks(const CDynArray<CAngleBlock*>& blocks, CMessageSink* notes) {
  CAngleBlockList* list = EditableListOf(blocks);
  if (!list) return false;
  if (std::string why; !OneAngleCopiesFit(blocks, 0, &why)) return RefuseEdit(notes, why);
  // The step belongs to the list and not to a single block, so one undo brings back the whole
  // selection.
  CScopedChange change(list, "hide block(s)");
  for (CAngleBlock* block : blocks) block->Hide();
  return true;
}

bool RestoreBlocks(const CDynArray<CAngleBlock*>& blocks) {
  CAngleBlockList* list = EditableListOf(blocks);
  if (!list) return false;
  CScopedChange change(list, "restore block(s)");
  for (CAngleBlock* block : blocks)
    if (block->CanRestore()) block->Restore();
  return true;
}

bool CanConvertBlockToStill(const CAngleBlock& block) {
  const CVobCell* first = block.GetCell(0);
  // The cell is fetched before the count is tested, so the pointer is checked before it is used.
  return block.GetCells().GetCount() == 1 && first && !first->GetStillSource();
}

bool ConvertBlocksToStill(const CDynArray<CAngleBlock*>& blocks) {
  CAngleBlockList* list = EditableListOf(blocks);
  if (!list) return false;
  CScopedChange change(list, "convert selected block(s) to still");
  // The test also guarantees that GetCell(0) is not null when MakeStill is called.
  for (CAngleBlock* block : blocks)
    if (CanConvertBlockToStill(*block)) block->GetCell(0)->MakeStill();
  return true;
}

bool IsMultiAngleCell(const CVobCell& cell) {
  // A navigation pack keeps the angle jumps with a seam in its PCI and the seamless ones in its
  // DSI, so either one is enough to mark the cell.
  return cell.GetFirstPci().HasAngleLinks() || cell.GetFirstDsi().GetSeamlessAngles().IsUsed();
}

bool IsInterleavedNotMultiAngle(const CAngleBlock& block) { return block.HasUnlinkedAngles(); }

bool CanSplitBlocks(const CDynArray<CAngleBlock*>& blocks, std::string* why) {
  CDynArray<CAngleBlock*> split;
  std::uint64_t added = 0;
  std::unordered_set<const CAngleBlock*> seen;
  for (CAngleBlock* block : blocks)
    if (IsInterleavedNotMultiAngle(*block) && seen.insert(block).second) {
      split.Add(block);
      // The block itself stays as one of the resulting blocks, so 3 angles add 2. The insert into
      // seen comes last in the condition, so a block chosen twice is counted once.
      added += block->GetAngleCount() - 1;
    }
  // The new blocks go in as own, and the list adds the private copies of the blocks to be split.
  // If none qualifies, both are empty and the answer is true; SplitBlocks tests for that case
  // itself.
  return OneAngleCopiesFit(split, added, why);
}

bool SplitBlocks(const CDynArray<CAngleBlock*>& blocks, CMessageSink* notes) {
  CDynArray<CAngleBlock*> concerned;
  for (CAngleBlock* block : blocks)
    if (IsInterleavedNotMultiAngle(*block)) concerned.Add(block);
  // The list comes from the full selection, so the first block decides it even when that block is
  // not one to be split.
  CAngleBlockList* list = EditableListOf(blocks);
  if (concerned.GetCount() == 0 || !list) return false;
  if (std::string why; !CanSplitBlocks(blocks, &why)) return RefuseEdit(notes, why);
  CScopedChange change(list, "split block(s)");
  for (CAngleBlock* block : concerned) block->SplitAngles();
  return true;
}

bool PasteBlocks(const CDynArray<CAngleBlock*>& targets, const CAngleBlockList& copied, CMessageSink* notes) {
  CAngleBlockList* list = EditableListOf(targets);
  // Copied blocks beyond the number of targets are ignored: 2 targets take the first 2 of 3 copied
  // blocks. This test keeps GetBlock(i) in range in both loops below.
  if (!list || copied.GetBlockCount() < targets.GetCount()) return false;
  CDynArray<CAngleBlock*> oneAngle;
  for (std::uint32_t i = 0; i < targets.GetCount(); ++i)
    if (copied.GetBlock(i)->GetCells().GetCount() == 1) oneAngle.Add(targets[i]);
  // Only the targets whose counterpart at the same index has one cell are counted, as those are
  // the ones that come to play one angle.
  if (std::string why; !OneAngleCopiesFit(oneAngle, 0, &why)) return RefuseEdit(notes, why);
  CScopedChange change(list, "paste block(s)");
  for (std::uint32_t i = 0; i < targets.GetCount(); ++i) targets[i]->ReplaceWith(copied.GetBlock(i), false);
  return true;
}

bool MoveBlocks(const CDynArray<CAngleBlock*>& selected, bool right) {
  CAngleBlockList* list = EditableListOf(selected);
  if (!list) return false;
  CScopedChange change(list, right ? "move block(s) right" : "move block(s) left");
  if (!right) {
    // From the first: a block already first stops the walk, so the selection keeps its order.
    for (CAngleBlock* block : selected) {
      // Looked up anew on each turn, because earlier moves shift positions. With B and C selected
      // in A B C D, B goes from 1 to 0, then C from 2 to 1, giving B C A D.
      const int i = list->FindBlock(block);
      if (i < 1) break;
      list->MoveBlock(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i - 1));
    }
  } else {
    // From the last, so that a moved block never passes one still to move.
    for (std::uint32_t k = selected.GetCount(); k-- > 0;) {
      // With B and C selected in A B C D, C moves first to give A B D C, then B to give A D B C.
      // Starting with B would swap it with C, and moving C would swap them back.
      const int i = list->FindBlock(selected[k]);
      if (i < 0 || i + 1 >= static_cast<int>(list->GetBlockCount())) continue;
      list->MoveBlock(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1));
    }
  }
  return true;
}

bool CanCutBlock(CAngleBlock& block, int vobu, std::string* why) {
  if (!block.CanCutAt(vobu, why)) return false;
  CDynArray<CPgcBlock*> users;
  block.CollectUsers(users);
  // Counts the added cells per PGC, so each PGC is asked once for its full number. A PGC that
  // plays the block twice needs 2 more cells; asking for 1 cell twice would let it pass with room
  // for only 1.
  std::map<const CPgc*, std::uint32_t> cells;
  for (const CPgcBlock* user : users)
    if (const CPgc* pgc = user->GetOwningPgc()) ++cells[pgc];
  for (const auto& [pgc, added] : cells)
    if (!pgc->CanAddCells(added, why)) return false;
  const CAngleBlockList* list = block.GetList();
  return !list || list->CanAddBlocks(block.CountBlocksACutAdds(), why);
}

bool CutBlockAt(CAngleBlock& block, const CVobCell& shown, int vobu, CMessageSink* notes) {
  CDvdNode* owner = shown.GetDomainOwner();
  // Both the shown cell and, in CanCutBlock, the block must allow a cut at this VOBU. The domain
  // bits must include DOMAIN_TT, so cells of other domains are turned away without a note.
  if (!owner || !shown.IsEditable() || !(shown.GetCommandDomain() & DOMAIN_TT) || !shown.CanCutAt(vobu)) return false;
  if (std::string why; !CanCutBlock(block, vobu, &why)) return RefuseEdit(notes, why);
  CScopedChange change(owner, "cut cell", shown.GetPath());
  return block.SplitAt(vobu);
}

bool BypassMenu(CAngleBlock& block, const CVobCell& shown, const CCommandBytes& command, std::uint16_t button,
                CMessageSink* notes) {
  CDvdNode* owner = shown.GetDomainOwner();
  if (!owner || !shown.IsEditable()) return false;
  // The first check that fails fills why and the second is then not run, so the note carries one
  // reason.
  if (std::string why; !block.CanBypassMenu(&why) || !OneAngleCopiesFit(OneBlock(block), 0, &why))
    return RefuseEdit(notes, why);
  CScopedChange change(owner, "bypass menu", shown.GetPath());
  // The step is still open during this call, as the scoped change ends only on return; the block's
  // own result is the answer.
  return block.BypassMenu(command, button);
}
