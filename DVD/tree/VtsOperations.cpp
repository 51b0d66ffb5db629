// Edits of a whole title set (hide and restore its title blocks, the menu edits, "strip angles",
// parental management) and the title set's share of the root's disc-wide passes.
#include <algorithm>

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"

// ---- Blocks ---------------------------------------------------------------------------------------

void CVts::HideAllTitleBlocks() { m_titleBlocks.HideAllBlocks(); }

void CVts::RestoreAllTitleBlocks() { m_titleBlocks.RestoreAllBlocks(); }

bool CVts::HasHiddenTitleBlocks() const { return m_titleBlocks.HasHiddenBlocks(); }

void CVts::HideTransitions() { m_menuBlocks.HideTransitions(); }

void CVts::ConvertMenusToStill() { m_menuBlocks.ConvertMenusToStill(); }

// ---- Strip angles ---------------------------------------------------------------------------------

namespace {

// Angles put together by the reader but without angle links or seamless angle table are no angle
// block a player switches in; "strip angles" leaves them alone.
bool IsRealAngleBlock(const CAngleBlock& block) {
  // Only the block's first cell is looked at: angle links in its first PCI or a used seamless
  // angle table in its first DSI are enough. A block without a first cell does not count.
  const CVobCell* first = block.GetCell(0);
  return first && (first->GetFirstPci().HasAngleLinks() || first->GetFirstDsi().GetSeamlessAngles().IsUsed());
}

}  // namespace

// Fills two parallel lists for StripAngles: blocks[d] is a title block with several angles, and
// angles[k][d] is the angle of that block to keep when angle k (from 0) is chosen. The block
// pointers come straight from m_titleBlocks, so the blocks must still exist when StripAngles uses
// them.
void CVts::CollectMultiAngleBlocks(CDynArray<CAngleBlock*>& blocks,
                                   COwningArray<CDynArray<std::uint8_t>>& angles) const {
  blocks.RemoveAll();
  angles.Clear();
  const std::uint32_t n = GetMinMultiAngleCount();
  // Both lists are already empty here, so a StripAngles call with them does nothing.
  if (n <= 1) return;
  for (std::uint32_t b = 0; b < m_titleBlocks.GetBlockCount(); ++b) {
    CAngleBlock* block = m_titleBlocks.GetBlock(b);
    if (block->GetAngleCount() > 1 && IsRealAngleBlock(*block)) blocks.Add(block);
  }
  if (blocks.IsEmpty()) return;
  for (std::uint32_t k = 0; k < n; ++k) {
    auto list = std::make_unique<CDynArray<std::uint8_t>>();
    // One entry for each collected block, so that the index d found below fits every list.
    list->SetSize(static_cast<std::int32_t>(blocks.GetCount()), true);
    angles.Add(std::move(list));
  }
  // The entries come from the PGCs, not from the blocks; where several PGCs play the same block,
  // the last one read decides.
  for (std::uint32_t p = 0; p < m_pgcs.GetCount(); ++p)
    for (const CPgcBlock* played : m_pgcs.GetPgc(p)->GetBlocks().GetBlocks()) {
      const CDynArray<std::uint8_t>& entries = played->GetAngles();
      if (entries.GetCount() <= 1) continue;
      // A negative index means the block was not collected above, for instance because
      // IsRealAngleBlock turned it down.
      const std::int32_t d = blocks.Find(played->GetAngleBlock());
      if (d < 0) continue;
      // A block of fewer angles than n has no entry for the higher ones: its first angle stays there,
      // which is what a player plays when asked for an angle the block lacks.
      const std::uint32_t known = std::min(n, entries.GetCount());
      // With n = 3 and entries {0, 1}, angles[0][d] becomes 0, angles[1][d] becomes 1 and
      // angles[2][d] is not touched.
      for (std::uint32_t k = 0; k < known; ++k) (*angles[k])[static_cast<std::uint32_t>(d)] = entries[k];
    }
}

void CVts::StripAngles(const CDynArray<CAngleBlock*>& blocks, const COwningArray<CDynArray<std::uint8_t>>& angles,
                       std::uint32_t angle) {
  // The angle counts from 0; one past the collected lists leaves all blocks as they are.
  if (angle >= angles.GetCount() || !angles[angle]) return;
  const CDynArray<std::uint8_t>& keep = *angles[angle];
  // keep[i] belongs to blocks[i], so both lists must come from the same collection, in unchanged
  // order.
  for (std::uint32_t i = 0; i < blocks.GetCount() && i < keep.GetCount(); ++i) blocks[i]->KeepAngle(keep[i]);
}

// ---- Disc-wide passes -----------------------------------------------------------------------------

bool CVts::TransformCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value, CMessageSink* sink) {
  bool changed = false;
  // Mode 1 passes over the button commands and reaches only those of the PGCs and the menu units.
  if (mode != 1) {
    changed = m_titleBlocks.TransformButtonCommands(mode, static_cast<std::uint8_t>(which), value);
    // The call stands before "|| changed": the other way round, a change in the title buttons
    // would short-circuit it and leave the menu buttons untransformed. The two calls below keep
    // the same order.
    changed = m_menuBlocks.TransformButtonCommands(mode, static_cast<std::uint8_t>(which), value) || changed;
  }
  changed = m_pgcs.TransformCommands(mode, which, value, sink) || changed;
  return m_units.TransformCommands(mode, which, value, sink) || changed;
}

// True only if all four holders of commands pass; the first that fails ends the check.
bool CVts::CheckCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value) const {
  if (mode != 1) {
    if (!m_titleBlocks.CheckButtonCommands(mode, static_cast<std::uint8_t>(which), value)) return false;
    if (!m_menuBlocks.CheckButtonCommands(mode, static_cast<std::uint8_t>(which), value)) return false;
  }
  return m_units.CheckCommands(mode, which, value) && m_pgcs.CheckCommands(mode, which, value);
}

// A register's bit is set if at least one of the four sources uses it.
std::uint16_t CVts::GetUsedRegisterMask() const {
  return static_cast<std::uint16_t>(m_units.GetUsedRegisterMask() | m_pgcs.GetUsedRegisterMask() |
                                    m_menuBlocks.GetUsedRegisterMask() | m_titleBlocks.GetUsedRegisterMask());
}

void CVts::UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value) {
  m_pgcs.UpdateProhibitedOperations(mask, value);
  m_units.UpdateProhibitedOperations(mask, value);
}

void CVts::RemoveParentalManagement() {
  // The title set is marked modified only if its own table held something; the units and PGCs are
  // cleaned in either case.
  if (!m_parental.IsEmpty()) {
    m_parental.Clear();
    SetModified();
  }
  m_units.RemoveParentalManagement();
  m_pgcs.RemoveParentalManagement();
}

// Answers from the title set's own table alone; the units and PGCs are not asked.
bool CVts::HasParentalManagement() const { return !m_parental.IsEmpty(); }

bool CVts::RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  // The result is kept in a variable so that the title half runs even when the menu half has
  // changed something.
  const bool menus = RenumberMenuReferences(kind, first, delta, limit);
  return RenumberTitleReferences(kind, first, delta, limit) || menus;
}

bool CVts::RenumberMenuReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  CDynArray<CAngleBlock*> blocks;
  m_menuBlocks.GetBlocks(blocks);
  // Buttons first, then the commands of the units; true if either changed.
  const bool buttons = CAngleBlockList::RenumberButtonReferences(blocks, kind, first, delta, limit);
  return m_units.RenumberReferences(kind, first, delta, limit) || buttons;
}

bool CVts::RenumberTitleReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  CDynArray<CAngleBlock*> blocks;
  m_titleBlocks.GetBlocks(blocks);
  const bool buttons = CAngleBlockList::RenumberButtonReferences(blocks, kind, first, delta, limit);
  return m_pgcs.RenumberReferences(kind, first, delta, limit) || buttons;
}
