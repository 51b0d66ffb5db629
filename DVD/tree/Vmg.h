#pragma once
// The video manager of the disc (node type 2): what VIDEO_TS.IFO describes. It holds the disc's
// category, volume, side and POS code, its column of the parental management table, the optional
// First Play PGC, the text data, the VMG menu domain (the blocks of VIDEO_TS.VOB and the menu
// language units) and the disc-wide title table. It reads VIDEO_TS.IFO and opens VIDEO_TS.VOB on
// import, writes VIDEO_TS.VOB, VIDEO_TS.IFO and VIDEO_TS.BUP on export (after every title set, whose
// written sizes its title table needs), and keeps itself in the project record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/ifo/ParentalTable.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/TextDataBlock.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/DynArray.h"

class CInStream;
class CMessageSink;
class COutStream;
class CPgc;
class CProgressSink;
class CVobData;

// What the VMG's tables need of one title set of the disc: its TT_SRPT facts and the sizes its export
// has just written, its parental table (its column of PTL_MAIT) and its attributes (VTS_ATRT).
struct CVmgTitleSet {
  CTitleSetFacts facts;
  const CParentalTable* parental = nullptr;
  CVtsAttributes attributes;
};

class CVmg : public CDvdNode {
public:
  // Record version 4 (versions 0 to 4 read).
  static constexpr std::uint8_t kVersion = 4;

  explicit CVmg(CDvdNode* parent);
  CVmg(const CVmg&) = delete;
  CVmg& operator=(const CVmg& source);
  ~CVmg() override;

  CVmg* Self() override { return this; }
  const CVmg* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void InvalidateCache() override;
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override;
  std::uint16_t GetChildCount() const override;
  CDvdNode* GetChild(int i) const override;
  CDvdNode* FindChildOfType(std::uint8_t type) const override;
  std::string GetChildName(int i) const override;
  CAngleBlockList* GetDomainBlockList(bool menu) const override {
    return menu ? const_cast<CAngleBlockList*>(&m_menuBlocks) : nullptr;
  }

  // Defaults, no First Play PGC, no text data, no blocks, units or VMG titles. The parental table is
  // emptied too, so a failed import read again from another folder does not keep its entries twice.
  void Reset();

  // Reads folder + "VIDEO_TS.IFO" (the name matched without regard to case) and opens VIDEO_TS.VOB.
  // Hands back the number of title sets and appends one parental table per title set of PTL_MAIT.
  bool ReadIfo(CMessageSink& sink, const std::string& folder, std::uint32_t* titleSetCount,
               COwningArray<CParentalTable>& parentalTables, CProgressSink* progress);
  // Reads a VIDEO_TS.IFO image without opening the menu VOB (the caller gives the menu blocks). An
  // image that ends before its last sector does has its address tables shortened to what it holds.
  bool ReadIfoImage(CMessageSink& sink, std::uint8_t* ifo, std::size_t size, std::uint32_t* titleSetCount,
                    COwningArray<CParentalTable>& parentalTables, const std::string& folder, CProgressSink* progress);

  // Writes VIDEO_TS.VOB, then (writeIfo) VIDEO_TS.IFO and VIDEO_TS.BUP into folder. The bytes the
  // VMG takes, 0 on failure or cancel. After a cancel or a failure of the VOB no IFO or BUP is
  // written, so the folder never looks like a complete disc over a cut VOB.
  std::uint64_t Export(CMessageSink& sink, const std::string& folder, bool onlyModified,
                       const std::vector<CVmgTitleSet>& titleSets, CProgressSink* progress, bool writeIfo);
  // The IFO image as the writer lays it out (GetIfoSize bytes); the address tables are those of the
  // output (cells and vobus) and vmgBytes is where title set 1 starts.
  bool WriteIfoImage(CMessageSink& sink, std::vector<std::uint8_t>& image, const std::vector<CVmgTitleSet>& titleSets,
                     CCellAddressList& cells, const CVobuAddressList& vobus, std::uint64_t vobBytes) const;
  std::uint64_t GetIfoSize(const std::vector<CVmgTitleSet>& titleSets) const;

  std::uint64_t GetMenuExportSize() const { return m_menuBlocks.GetExportSize(); }
  std::uint64_t GetMenuSourceSize() const { return m_menuBlocks.GetSourceSize(); }
  std::uint64_t GetMenuOutputSize() const { return m_menuBlocks.GetOutputSize(); }
  void PrepareMenuVobForExport(CMessageSink& sink);
  void RemoveUnusedMenuBlocks();

  // The menu blocks' button commands, First Play, the language units and the VMG title table follow
  // a renumbering of one kind of reference (REF_*). True when anything changed.
  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);

  void AddFirstPlayPgc();
  // Deletes the First Play PGC and the menu blocks no PGC plays once it is gone.
  void DeleteFirstPlayPgc();
  CPgc* GetFirstPlayPgc() const { return m_firstPlay.get(); }

  // Merge operations (VmgMerge.cpp). Every VMG menu language unit holds the same number of PGCs
  // afterwards, so a VMG PGC number means the same place whatever the player's menu language: a
  // unit with fewer PGCs than another gets copies of the other's PGCs at the missing places (as no
  // entry PGC of any menu type).
  //
  // A unit for every code of the list, in list order, that no unit has: a copy of the first unit
  // (playing the same blocks) with that code.
  void AddLanguageUnits(const std::vector<std::uint16_t>& codes);
  // Copies of the other VMG's menu blocks are appended to this VMG's, with the streams its menus keep
  // as read; every unit gets copies of the PGCs of the other's unit with the same code (of its first
  // unit when none has it), playing the copied blocks; copies of the other's VMG titles are appended.
  // The other VMG must have a unit when this one has any.
  void MergeFrom(const CVmg& other);
  // A copy of the First Play PGC is appended to every unit (one with code 0 is made when there is
  // none); the copy's index, the same in every unit. The First Play PGC itself stays. Only while
  // there is a First Play PGC.
  std::uint16_t MoveFirstPlayToMenu();

  // Menu PGC links that name no PGC of their language unit, read from a disc or a project: each is
  // named, and kept as it is (the views show it, and the user may mend it there).
  void WarnOfBrokenLinks(CMessageSink& sink) const;

  // Project record (the menu blocks carry their data sets).
  bool Save(CMessageSink& sink, COutStream& out, CProgressSink* progress) const;
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress);

  // Domain-wide operations (VmgOperations.cpp) on the menu blocks, First Play and the menu PGCs.
  void HideAllMenuBlocks();
  void RestoreAllMenuBlocks();
  bool HasHiddenMenuBlocks() const;
  // Every menu block without a button is hidden.
  void HideTransitions();
  // Every one-angle menu block whose cell is no still yet: with buttons its cell becomes a still of its
  // own frame, without them the block is hidden.
  void ConvertMenusToStill();
  // The VMG's share of the root's disc-wide passes. Mode 1 (bypass of hidden blocks) leaves the
  // button commands alone.
  bool TransformCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value, CMessageSink* sink = nullptr);
  bool CheckCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value) const;
  std::uint16_t GetUsedRegisterMask() const;
  void UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value);
  // "enable all operations" on the VMG: First Play and every menu PGC (with the cells they play) get
  // the user-operation word.
  void SetProhibitedOperations(std::uint32_t word);
  // Empties the parental table and clears the parental masks and level commands of First Play and
  // every menu PGC.
  void RemoveParentalManagement();
  bool HasParentalManagement() const;

  CAngleBlockList& GetMenuBlocks() { return m_menuBlocks; }
  const CAngleBlockList& GetMenuBlocks() const { return m_menuBlocks; }
  CLanguageUnitList& GetLanguageUnits() { return m_units; }
  const CLanguageUnitList& GetLanguageUnits() const { return m_units; }
  CVmgTitles& GetVmgTitles() { return m_titles; }
  const CVmgTitles& GetVmgTitles() const { return m_titles; }
  CParentalTable& GetParentalTable() { return m_parental; }
  const CParentalTable& GetParentalTable() const { return m_parental; }
  CTextDataBlock* GetTextData() const { return m_textData.get(); }
  void SetTextData(std::unique_ptr<CTextDataBlock> text) {
    m_textData = std::move(text);
    SetModified();
  }

  std::uint32_t m_category = 0;
  std::uint16_t m_volumeCount = 1;
  std::uint16_t m_volumeNumber = 1;
  std::uint8_t m_side = 1;
  std::uint64_t m_posCode = 0;

  // The PGCs that play the menu blocks: those of every language unit, then First Play.
  CDynArray<const CPgc*> GetMenuPgcs() const;

private:
  // Sectors of each table of the IFO, in their order, from one computation for size and writer.
  struct Layout;
  Layout MakeLayout(const std::vector<CVmgTitleSet>& titleSets) const;
  // Pads the units to the PGC count of the longest (see the merge operations).
  void EqualizeLanguageUnits();

  CParentalTable m_parental;
  std::unique_ptr<CPgc> m_firstPlay;
  std::unique_ptr<CTextDataBlock> m_textData;
  CAngleBlockList m_menuBlocks;
  CLanguageUnitList m_units;
  CVmgTitles m_titles;
};

// The POS code with its byte order reversed: its host-order image is the 8 bytes most significant
// first, as VMGI_MAT stores them.
std::uint64_t GetPosCode(std::uint64_t posCode);
