#pragma once
// The PGCs of one domain: the title PGCs of a title set (node type 6), or the menu PGCs of a language
// unit (type 5, whose class extends this one with its language code). A PGC's number is its position
// in the list + 1.
//
// Bodies: PgcList.cpp holds the model, the PGC information table (PGCIT) and the project record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/Pgc.h"
#include "Shared/DynArray.h"

class CAngleBlock;
class CAngleBlockList;
class CInStream;
class CMessageSink;
class COutStream;
class CProgressSink;

// Renumbers the references of the kind in the PGCs of a title set or the VMG and the button commands
// of its blocks: of its menus (language units, First Play, menu blocks) and of its titles (title PGC
// list, title blocks) as asked.
void RenumberDomainReferences(CDvdNode* owner, bool menus, bool titles, std::uint8_t kind, std::uint16_t first,
                              int delta, std::uint16_t limit);

class CPgcList : public CDvdNode {
public:
  static constexpr std::uint8_t kVersion = 1;

  // type: NODE_PGC_LIST, or NODE_LANGUAGE_UNIT for a language unit.
  CPgcList(std::uint8_t menu, CDvdNode* parent, std::uint8_t type = NODE_PGC_LIST);
  // Copies of the source's PGCs (playing the mapped angle blocks), with its flags and serial.
  CPgcList(const CPgcList& source, const CAngleBlockPairs* map, CDvdNode* parent);
  CPgcList(const CPgcList&) = delete;
  CPgcList& operator=(const CPgcList&) = delete;
  ~CPgcList() override;

  // Marks the list modified, replaces its PGCs by copies of the source's and takes its identity.
  void Assign(const CPgcList& source, const CAngleBlockPairs* map);

  // Node operations.
  int IndexOfChild(const CDvdNode* child) const override;
  CPgcList* Self() override { return this; }
  const CPgcList* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  bool GetWalkSteps(std::vector<CWalkStep>& steps) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override;
  std::uint16_t GetChildCount() const override { return static_cast<std::uint16_t>(m_pgcs.GetCount()); }
  CDvdNode* GetChild(int i) const override;
  std::string GetChildName(int i) const override;

  std::uint8_t IsMenu() const { return m_menu; }
  std::uint32_t GetCount() const { return m_pgcs.GetCount(); }
  CPgc* GetPgc(std::uint32_t i) const { return i < m_pgcs.GetCount() ? m_pgcs[i] : nullptr; }
  // Appends a PGC (its parent becomes this list); returns its index.
  std::uint32_t Add(std::unique_ptr<CPgc> pgc);
  // Deletes every PGC.
  void RemoveAll() { m_pgcs.Clear(); }

  std::uint8_t GetDomain() const;
  CAngleBlockList* GetDomainBlocks() const;

  // The first PGC of that menu type; null when none.
  CPgc* FindMenu(std::uint8_t type) const;
  // Index of the first entry PGC of title titleIndex + 1; 0xFFFF when none.
  std::uint16_t FindTitleEntry(std::uint32_t titleIndex) const;
  // Indexes of the PGCs of title titleIndex + 1.
  void GetTitlePgcs(std::uint32_t titleIndex, CDynArray<std::uint16_t>& list) const;
  // True when exactly one PGC carries the number of title titleIndex + 1, the owning title set has
  // that title, and every chapter of the title plays that PGC (a title without chapters counts).
  bool IsOneSequentialPgcTitle(std::uint32_t titleIndex) const;
  void CollectAngleBlocks(CDynArray<CAngleBlock*>& list) const;
  std::uint16_t GetUsedRegisterMask() const;

  // Edits (PgcEdit.cpp).
  // Deletes PGC i; with renumber every reference to the PGCs after it moves down and those to it are
  // marked deleted. With removeUnused the blocks no PGC plays any longer leave the disc; without it
  // they stay in the domain's list for a later removal of unused blocks.
  void DeletePgc(std::uint32_t i, bool renumber, bool removeUnused);
  void DeleteAll(bool renumber, bool removeUnused);
  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);
  // After PGCs were inserted (delta > 0) or deleted (delta < 0) at index i: the PGC references of the
  // domain (links, commands and button commands of its blocks) and the chapters of the title set.
  void RenumberPgcReferences(std::uint32_t i, int delta);
  // Copies (new serial numbers) of the other list's PGCs, or of one PGC, appended; they play the
  // blocks the map gives for the blocks their sources play (the same blocks without a map). No
  // reference is renumbered: the copies keep the numbers of their source.
  void AppendCopies(const CPgcList& other, const CAngleBlockPairs* map);
  void MoveFrom(const CPgc& pgc, const CAngleBlockPairs* map);
  CPgc* SetMenuType(CPgc* pgc, std::uint8_t type);
  void SetTitleEntry(CPgc* pgc, std::uint32_t titleIndex);
  void ClearAudioControl(std::uint32_t track);
  void ClearSubpictureControl(std::uint32_t track);
  void UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value);
  void SetProhibitedOperations(std::uint32_t word);
  // The PGC forms on every PGC.
  void HideAllBlocks();
  void RestoreAllBlocks();
  bool HasHiddenBlocks() const;
  bool TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg, CMessageSink* sink = nullptr);
  bool CheckCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg) const;
  void RemoveParentalManagement();

  // PGC information table. The reader takes the table's bytes up to the end of the IFO data and
  // never reads past them; false when a PGC was refused or the table is damaged.
  // Search pointers may share a PGC record (discs share menu PGCs), but PGCs that together would take
  // more than this many times the table's bytes written out are refused: a damaged table would claim
  // memory its bytes do not describe.
  static constexpr std::uint64_t kMaxSharing = 4;
  static constexpr std::uint64_t MaxDescribedBytes(std::uint64_t tableBytes) { return kMaxSharing * tableBytes + 65536; }
  bool ReadIfo(CMessageSink& sink, CAngleBlockList& blocks, const std::uint8_t* table, std::size_t available,
               CProgressSink* progress = nullptr);
  // Writes the table into zeroed memory of at least GetIfoSize bytes (room).
  bool WriteIfo(CMessageSink& sink, std::uint8_t* out, std::size_t room) const;
  std::uint32_t GetIfoSize() const;
  // The next, previous and go-up links of the PGCs that name no PGC of the list (0, and 0xFFFF as a
  // go-up link, name none and are left out), as the import tells the user of them: one text each
  // ("PGC 1's next link names PGC 7 of 2").
  std::vector<std::string> DescribeLinksPastList() const;

  // Time map table of a title set (VTS_TMAPT, PgcTimeMap.cpp), built after the title VOBs were
  // exported: each PGC's map lists the output sectors its cells got (CVobCell::Export). The title set's
  // IFO writer reserves GetTimeMapSize bytes and has CreateTimeMap write the table into zeroed memory
  // of at least that many bytes (room). The progress sink, when given, shows "Creating time map ... "
  // and gets its text and range back afterwards. False after a cancel (the message sink is told) or
  // when the room is too small.
  std::uint32_t GetTimeMapSize() const;
  // The plan of every PGC in order, in one walk over the list.
  std::vector<CTimeMapPlan> GetTimeMapPlans() const;
  bool CreateTimeMap(CMessageSink& sink, std::uint8_t* out, std::size_t room, CProgressSink* progress) const;

  // Project record.
  bool Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const;
  bool Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map, CProgressSink* progress);

private:
  void CopyPgcsFrom(const CPgcList& source, const CAngleBlockPairs* map);

  std::uint8_t m_menu;
  COwningArray<CPgc> m_pgcs;
};
