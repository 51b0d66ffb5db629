#pragma once
// The menu language units of a title set or of the VMG (node type 4, "/LUs"), in the order of the
// PGCI_UT search table. The tree shows the units under their title set or VMG, not under this list.
//
// PGCI_UT (VMGM_PGCI_UT / VTSM_PGCI_UT), big-endian, offsets from the start of the table:
//   0        2  number of language units n
//   2        2  reserved
//   4        4  end address: the table's size - 1
//   8 + 8i   2  unit i: language code, two ASCII letters
//  10 + 8i   1  unit i: language code extension (written 0)
//  11 + 8i   1  unit i: menu existence flags
//  12 + 8i   4  unit i: offset of its PGCIT
//   8 + 8n      the PGCITs of the units, in unit order
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/LanguageUnit.h"
#include "Shared/DynArray.h"

class CAngleBlockList;
class CInStream;
class CMessageSink;
class COutStream;
class CProgressSink;

inline constexpr std::size_t kPgciUtHeaderSize = 8;
inline constexpr std::size_t kPgciUtEntrySize = 8;

class CLanguageUnitList : public CDvdNode {
public:
  static constexpr std::uint8_t kVersion = 1;

  explicit CLanguageUnitList(CDvdNode* owner);
  CLanguageUnitList(const CLanguageUnitList&) = delete;
  CLanguageUnitList& operator=(const CLanguageUnitList&) = delete;
  ~CLanguageUnitList() override;

  int IndexOfChild(const CDvdNode* child) const override;
  CLanguageUnitList* Self() override { return this; }
  const CLanguageUnitList* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override;

  std::uint32_t GetCount() const { return m_units.GetCount(); }
  CLanguageUnit* GetUnit(std::uint32_t i) const { return i < m_units.GetCount() ? m_units[i] : nullptr; }
  // Deletes every unit; the list is marked modified.
  void RemoveAll();

  // "add LU": a new empty unit with language code 0 at the end.
  CLanguageUnit* AddLanguageUnit();
  // "duplicate": a clone of the unit at the end.
  CLanguageUnit* AddCopy(const CLanguageUnit& unit);
  // "delete LU": unit i is deleted, the later units move up; the list is marked modified.
  void DeleteLanguageUnit(std::uint32_t i);
  // "move LU up" (-1) / "move LU down" (+1): unit i moves to i + offset, the units between shift by
  // one; nothing happens for offset 0 or a target outside the list.
  void MoveLanguageUnit(std::uint32_t i, int offset);
  // Replaces the units by copies of the other's (playing the mapped angle blocks) and takes its
  // flags and serial.
  void Assign(const CLanguageUnitList& other, const CAngleBlockPairs* map);

  // Fan-outs over the units' PGC lists.
  void UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value);
  void SetProhibitedOperations(std::uint32_t word);
  bool TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg, CMessageSink* sink = nullptr);
  bool CheckCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg) const;
  std::uint16_t GetUsedRegisterMask() const;
  void RemoveParentalManagement();
  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);
  void ClearAudioControl(std::uint32_t track);
  void ClearSubpictureControl(std::uint32_t track);
  // The links of the units' PGCs that name no PGC of their unit (CPgcList::DescribeLinksPastList),
  // each text naming its unit ("language unit 1: PGC 2's next link names PGC 9 of 3").
  std::vector<std::string> DescribeLinksPastList() const;

  // PGCI_UT. The reader takes the bytes from the table's start to the end of the IFO data; every
  // count and offset is checked against the table's end and those bytes. On failure the units read
  // before the failing one stay; the failing one is not kept.
  bool ReadIfo(CMessageSink& sink, CAngleBlockList& blocks, const std::uint8_t* table, std::size_t available);
  std::uint32_t GetIfoSize() const;
  // Writes into zeroed memory of at least GetIfoSize bytes (room).
  bool WriteIfo(CMessageSink& sink, std::uint8_t* table, std::size_t room) const;

  // Project record: version, flags, 16-bit unit count, per unit its code (IFO order) and its PGC
  // list. A failed load leaves the list empty.
  bool Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const;
  bool Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map, CProgressSink* progress);

private:
  COwningArray<CLanguageUnit> m_units;
};
