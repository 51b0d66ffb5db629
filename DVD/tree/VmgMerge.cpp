// The video manager's part of a disc merge: language units for every language of the merged discs,
// the menus and VMG titles of another disc taken over, and First Play turned into a VMG menu PGC.
#include <algorithm>
#include <memory>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Vmg.h"

namespace {

bool SameCode(std::uint16_t a, std::uint16_t b) {
  const char left[2] = {static_cast<char>(a >> 8), static_cast<char>(a & 0xFF)};
  const char right[2] = {static_cast<char>(b >> 8), static_cast<char>(b & 0xFF)};
  return SameLanguageCode(left, right);
}

CLanguageUnit* FindUnit(const CLanguageUnitList& units, std::uint16_t code) {
  for (std::uint32_t i = 0; i < units.GetCount(); ++i)
    if (SameCode(units.GetUnit(i)->GetLanguageCode(), code)) return units.GetUnit(i);
  return nullptr;
}

}  // namespace

void CVmg::EqualizeLanguageUnits() {
  const CLanguageUnit* longest = nullptr;
  for (std::uint32_t i = 0; i < m_units.GetCount(); ++i)
    if (!longest || m_units.GetUnit(i)->GetCount() > longest->GetCount()) longest = m_units.GetUnit(i);
  if (!longest) return;
  for (std::uint32_t i = 0; i < m_units.GetCount(); ++i) {
    CLanguageUnit* unit = m_units.GetUnit(i);
    for (std::uint32_t k = unit->GetCount(); k < longest->GetCount(); ++k) {
      unit->MoveFrom(*longest->GetPgc(k), nullptr);
      // The unit keeps its own entry PGCs: the filler is reached by its number only.
      unit->GetPgc(k)->Fields().category = 0;
      SetModified();
    }
  }
}

void CVmg::AddLanguageUnits(const std::vector<std::uint16_t>& codes) {
  EqualizeLanguageUnits();
  for (std::uint16_t code : codes) {
    if (FindUnit(m_units, code)) continue;
    const CLanguageUnit* first = m_units.GetUnit(0);
    CLanguageUnit* unit = first ? m_units.AddCopy(*first) : m_units.AddLanguageUnit();
    unit->SetLanguageCode(code);
    unit->SetModified();
    SetModified();
  }
}

void CVmg::MergeFrom(const CVmg& other) {
  EqualizeLanguageUnits();
  CAngleBlockPairs pairs;
  m_menuBlocks.AppendDomainCopy(other.m_menuBlocks, pairs);
  for (std::uint32_t i = 0; i < m_units.GetCount(); ++i) {
    CLanguageUnit* unit = m_units.GetUnit(i);
    const CLanguageUnit* from = FindUnit(other.m_units, unit->GetLanguageCode());
    if (!from) from = other.m_units.GetUnit(0);
    if (!from) continue;
    unit->AppendCopies(*from, &pairs);
    SetModified();
  }
  // Units of the other VMG that differ in length leave ours unequal; the fillers make them even.
  EqualizeLanguageUnits();
  for (std::uint32_t i = 0; i < other.m_titles.GetCount(); ++i) m_titles.AddEntry(other.m_titles.GetEntry(i));
  m_titles.SetModified();
}

std::uint16_t CVmg::MoveFirstPlayToMenu() {
  if (!m_firstPlay) return 0;
  if (m_units.GetCount() == 0) m_units.AddLanguageUnit();
  EqualizeLanguageUnits();
  for (std::uint32_t i = 0; i < m_units.GetCount(); ++i) m_units.GetUnit(i)->MoveFrom(*m_firstPlay, nullptr);
  SetModified();
  return static_cast<std::uint16_t>(m_units.GetUnit(0)->GetCount() - 1);
}
