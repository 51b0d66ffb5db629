/*
 * Builds, copies and edits the menu PGCs of one language, leaving their storage to CPgcList. Both
 * menu edits start from MenuBlocksToHide, which picks blocks without changing anything, and end
 * with HideMenuBlock on each block picked. Between the two, ConvertMenusToStill also turns the
 * first cell of blocks with buttons into a still. PGCs that play several angles are passed over by
 * both edits.
 */
#include "DVD/tree/LanguageUnit.h"

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"

namespace {

// Hides a block of a menu PGC: it plays a private copy of its angle block turned into blank stock
// material from then on. Listed when it was hidden.
void HideMenuBlock(CPgcBlock& block, CDynArray<CPgcBlock*>* hidden) {
  // A block is listed only when SetAngleBlock returns true, so the list can be shorter than what
  // MenuBlocksToHide picked.
  if (block.SetAngleBlock(nullptr, false, false) && hidden) hidden->Add(&block);
}

// The menu edits leave PGCs that play several angles alone: a still or a hidden block there would
// change what the other angles play.
bool PlaysSingleAngles(const CPgc& pgc) { return pgc.GetMaxAngleCount() <= 1; }

}  // namespace

CLanguageUnit::CLanguageUnit(std::uint16_t code, CDvdNode* parentList)
    : CPgcList(1, parentList, NODE_LANGUAGE_UNIT), m_code(code) {}

CLanguageUnit::CLanguageUnit(const CLanguageUnit& source, const CAngleBlockPairs* map, CDvdNode* parentList)
    : CPgcList(source, map, parentList), m_code(source.m_code) {}

CLanguageUnitList* CLanguageUnit::GetList() const { return NodeOfClass<CLanguageUnitList>(GetParent()); }

std::unique_ptr<CLanguageUnit> CLanguageUnit::Clone(CDvdNode* parentList) const {
  auto unit = std::make_unique<CLanguageUnit>(m_code, parentList);
  for (std::uint32_t i = 0; i < GetCount(); ++i) unit->Add(GetPgc(i)->Clone(unit.get()));
  unit->SetModified();
  return unit;
}

void CLanguageUnit::Assign(const CLanguageUnit& other, const CAngleBlockPairs* map) {
  // Tested before SetModified, so assigning a unit to itself doesn't mark it modified.
  if (&other == this) return;
  SetModified();
  m_code = other.m_code;
  CPgcList::Assign(other, map);
}

std::uint8_t CLanguageUnit::GetMenuExistenceFlags() const {
  std::uint8_t flags = 0;
  for (std::uint32_t i = 0; i < GetCount(); ++i) {
    switch (GetPgc(i)->GetMenuType()) {
      case MENU_TITLE:
        // Assigned rather than or-ed, so the order of the PGCs counts: root, audio, title gives
        // 0x80, 0xA0, then 0x80, while title, audio ends at 0xA0.
        flags = 0x80;
        break;
      case MENU_ROOT:
        flags |= 0x80;
        break;
      case MENU_SUBPICTURE:
        flags |= 0x40;
        break;
      case MENU_AUDIO:
        flags |= 0x20;
        break;
      case MENU_ANGLE:
        flags |= 0x10;
        break;
      case MENU_CHAPTERS:
        flags |= 0x08;
        break;
      default:
        break;
    }
  }
  return flags;
}

std::vector<CPgcBlock*> CLanguageUnit::MenuBlocksToHide(bool toStill) const {
  std::vector<CPgcBlock*> hidden;
  for (std::uint32_t i = 0; i < GetCount(); ++i) {
    const CPgc& pgc = *GetPgc(i);
    if (!PlaysSingleAngles(pgc)) continue;
    for (CPgcBlock* block : pgc.GetBlocks().GetBlocks()) {
      if (toStill) {
        const CAngleBlock* angleBlock = block->GetAngleBlock();
        // A block with no angle block at all is picked too, like one without buttons.
        if (!angleBlock || !angleBlock->HasButtons()) hidden.push_back(block);
        continue;
      }
      const CVobCell* cell = block->GetCell(0);
      if (!cell) continue;
      const auto& sets = cell->GetButtonSets();
      // Exactly one set, and that one empty: a cell with no set, or with two empty ones, is not
      // picked.
      if (sets.GetCount() == 1 && sets[0]->GetButtonCount() == 0) hidden.push_back(block);
    }
  }
  return hidden;
}

void CLanguageUnit::ConvertMenusToStill(CDynArray<CPgcBlock*>* hidden) {
  // Picked before any cell is made a still, so the choice rests on the unit as it was.
  const std::vector<CPgcBlock*> hide = MenuBlocksToHide(true);
  for (std::uint32_t i = 0; i < GetCount(); ++i) {
    CPgc& pgc = *GetPgc(i);
    if (!PlaysSingleAngles(pgc)) continue;
    for (CPgcBlock* block : pgc.GetBlocks().GetBlocks()) {
      CAngleBlock* angleBlock = block->GetAngleBlock();
      // A block played by two PGCs is made a still once.
      if (CVobCell* cell = angleBlock && angleBlock->HasButtons() ? angleBlock->GetCell(0) : nullptr;
          cell && !cell->GetStillSource())
        cell->MakeStill();
    }
  }
  for (CPgcBlock* block : hide) HideMenuBlock(*block, hidden);
}

void CLanguageUnit::HideTransitions(CDynArray<CPgcBlock*>* hidden) {
  // The list is complete before the first block is hidden, so hiding one can't alter which others
  // are picked.
  for (CPgcBlock* block : MenuBlocksToHide(false)) HideMenuBlock(*block, hidden);
}
