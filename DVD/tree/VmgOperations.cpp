// Edits of the whole video manager (hide and restore its menu blocks, the menu edits, prohibited
// operations, parental management) and the VMG's share of the root's disc-wide passes.
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Vmg.h"
#include "DVD/vob/AngleBlock.h"

// ---- Blocks ---------------------------------------------------------------------------------------

void CVmg::HideAllMenuBlocks() { m_menuBlocks.HideAllBlocks(); }

void CVmg::RestoreAllMenuBlocks() { m_menuBlocks.RestoreAllBlocks(); }

bool CVmg::HasHiddenMenuBlocks() const { return m_menuBlocks.HasHiddenBlocks(); }

void CVmg::HideTransitions() { m_menuBlocks.HideTransitions(); }

void CVmg::ConvertMenusToStill() { m_menuBlocks.ConvertMenusToStill(); }

// ---- Disc-wide passes -----------------------------------------------------------------------------

bool CVmg::TransformCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value, CMessageSink* sink) {
  // Gathers one answer from three places: the menu buttons, First Play and the language units.
  // Each call stands left of its ||, so it runs even when an earlier part has already changed;
  // with the operands swapped, a change in the buttons would leave the PGCs untransformed.
  bool changed = false;
  // The buttons get only the low 8 bits of which, while the PGCs get all 16: 0x0102 arrives here
  // as 2.
  if (mode != 1) changed = m_menuBlocks.TransformButtonCommands(mode, static_cast<std::uint8_t>(which), value);
  if (m_firstPlay) changed = m_firstPlay->TransformCommands(mode, which, value, sink) || changed;
  return m_units.TransformCommands(mode, which, value, sink) || changed;
}

// Asks the same parts in the same order as TransformCommands, but stops at the first that answers
// false. A missing First Play counts as passed, and so do the buttons in mode 1.
bool CVmg::CheckCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value) const {
  if (mode != 1 && !m_menuBlocks.CheckButtonCommands(mode, static_cast<std::uint8_t>(which), value)) return false;
  if (m_firstPlay && !m_firstPlay->CheckCommands(mode, which, value)) return false;
  return m_units.CheckCommands(mode, which, value);
}

std::uint16_t CVmg::GetUsedRegisterMask() const {
  // Without a First Play PGC its share is 0, which adds no bit to the union below.
  const std::uint16_t firstPlay = m_firstPlay ? m_firstPlay->GetUsedRegisterMask() : 0;
  return static_cast<std::uint16_t>(firstPlay | m_units.GetUsedRegisterMask() | m_menuBlocks.GetUsedRegisterMask());
}

void CVmg::UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value) {
  if (m_firstPlay) m_firstPlay->UpdateProhibitedOperations(mask, value);
  m_units.UpdateProhibitedOperations(mask, value);
}

void CVmg::SetProhibitedOperations(std::uint32_t word) {
  if (m_firstPlay) m_firstPlay->SetProhibitedOperations(word);
  m_units.SetProhibitedOperations(word);
}

void CVmg::RemoveParentalManagement() {
  // An already empty table does not mark the VMG itself as modified.
  if (!m_parental.IsEmpty()) {
    m_parental.Clear();
    SetModified();
  }
  if (m_firstPlay) m_firstPlay->RemoveParentalManagement();
  m_units.RemoveParentalManagement();
}

// Looks at the table alone; masks and level commands left in the PGCs do not count.
bool CVmg::HasParentalManagement() const { return !m_parental.IsEmpty(); }

bool CVmg::RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  CDynArray<CAngleBlock*> blocks;
  m_menuBlocks.GetBlocks(blocks);
  bool changed = CAngleBlockList::RenumberButtonReferences(blocks, kind, first, delta, limit);
  if (m_firstPlay) changed = m_firstPlay->RenumberReferences(kind, first, delta, limit) || changed;
  changed = m_units.RenumberReferences(kind, first, delta, limit) || changed;
  // The title table comes last, and its call too precedes the ||, so references there are
  // renumbered whatever changed before.
  return m_titles.Renumber(kind, first, delta, limit) || changed;
}
