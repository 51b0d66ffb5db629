#pragma once
// One menu language unit (node type 5, "/Menu " and the language): the menu PGCs of one language of
// a title set or of the VMG. It is a menu PGC list with a language code, so everything a PGC list
// does, a unit does; what it adds are the two menu edits the tree offers on a unit.
#include <cstdint>
#include <memory>
#include <vector>

#include "DVD/tree/PgcList.h"
#include "Shared/DynArray.h"

class CLanguageUnitList;
class CPgcBlock;

class CLanguageUnit : public CPgcList {
public:
  // An empty unit; code: the two letters, first one in the high byte (0 for a new unit).
  CLanguageUnit(std::uint16_t code, CDvdNode* parentList);
  // Copies of the source's PGCs playing the mapped angle blocks, with its code, flags and serial.
  CLanguageUnit(const CLanguageUnit& source, const CAngleBlockPairs* map, CDvdNode* parentList);
  CLanguageUnit(const CLanguageUnit&) = delete;
  CLanguageUnit& operator=(const CLanguageUnit&) = delete;

  CLanguageUnit* Self() override { return this; }
  const CLanguageUnit* SelfConst() const override { return this; }
  std::uint16_t GetLanguageCode() const override { return m_code; }
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void SetLanguageCode(std::uint16_t code) { m_code = code; }
  // The list of language units the unit belongs to; null for a unit outside a list.
  CLanguageUnitList* GetList() const;

  // A new unit under the list with the same code and fresh copies of the PGCs (new serials), marked
  // modified. The copies play the same angle blocks.
  std::unique_ptr<CLanguageUnit> Clone(CDvdNode* parentList) const;
  // Marks the unit modified and takes the other's code and copies of its PGCs through the map.
  void Assign(const CLanguageUnit& other, const CAngleBlockPairs* map);

  // The menu existence flags of the unit's PGCI_UT entry, from the menu types of its PGCs in order:
  // a title menu resets the byte to 0x80 (the VMG's one menu kind); root, sub-picture, audio, angle
  // and chapter menus add 0x80, 0x40, 0x20, 0x10 and 0x08.
  std::uint8_t GetMenuExistenceFlags() const;

  // "convert menus to still": in every PGC that plays single-angle blocks only, the first cell of a
  // block with buttons becomes a still of its own frame, and every block without buttons is hidden
  // (it plays blank stock material). The PGC blocks hidden are appended to hidden when given.
  void ConvertMenusToStill(CDynArray<CPgcBlock*>* hidden = nullptr);
  // "hide transitions": in every PGC that plays single-angle blocks only, hides each block whose
  // played cell has one highlight and no button in it (motion between menus). The PGC blocks hidden
  // are appended to hidden when given.
  void HideTransitions(CDynArray<CPgcBlock*>* hidden = nullptr);
  // The PGC blocks either edit would hide (toStill: "convert menus to still"), in the order hidden;
  // each then plays a private copy of its block, and the block it played stays in the domain.
  std::vector<CPgcBlock*> MenuBlocksToHide(bool toStill) const;

private:
  std::uint16_t m_code;
};
