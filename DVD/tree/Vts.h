#pragma once
// One video title set (node type 3): its menu domain (menu angle blocks, menu language units) and its
// title domain (title angle blocks, titles with their chapters, title PGCs), its parental table and
// its VTS category. The title set's number is its position in the disc + 1; nothing here stores it.
//
// VTS_nn_0.IFO: VTSI_MAT in sector 0, the tables behind it, each on a sector boundary. Numbers are
// big-endian; table addresses are sectors from the start of the IFO; the VOB start sectors count
// across the title set's files in the order IFO, menu VOB, title VOBs, BUP.
//   0    12  "DVDVIDEO-VTS"
//   12    4  last sector of the title set
//   28    4  last sector of the IFO
//   32    2  format version (0x0011)
//   34    4  VTS category
//   128   4  last byte of VTSI_MAT (2047)
//   192   4  start sector of the menu VOB (VTSM_VOBS), 0 without one
//   196   4  start sector of the title VOBs (VTSTT_VOBS), 0 without them
//   200   4  VTS_PTT_SRPT      204 4 VTS_PGCIT        208 4 VTSM_PGCI_UT     212 4 VTS_TMAPT
//   216   4  VTSM_C_ADT        220 4 VTSM_VOBU_ADMAP  224 4 VTS_C_ADT        228 4 VTS_VOBU_ADMAP
//   256      menu attribute block; 512: title attribute block
//
// Bodies: Vts.cpp holds the node, the copy and the queries; VtsIfo.cpp the IFO reader and the export;
// VtsRecord.cpp the project record.
#include <array>
#include <cstdint>
#include <string>

#include "DVD/ifo/ParentalTable.h"
#include "DVD/ifo/VtsiMat.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/AngleBlock.h"

struct CTitleSetFacts;
class CInStream;
class CMessageSink;
class COutStream;
class CProgressSink;

// Notice code of Notify: p1 points to a byte that the title set (or VMG) named as the sender sets to 1.
inline constexpr std::uint32_t kNotifyIsOwner = 10;

class CVts : public CDvdNode {
public:
  static constexpr std::uint8_t kVersion = 3;

  explicit CVts(CDvdNode* parent);
  // A deep copy with the source's type, flags and serial; its PGCs play copies of the source's blocks.
  CVts(const CVts& source, CDvdNode* parent);
  CVts& operator=(const CVts& source);
  ~CVts() override;

  // Node operations.
  CVts* Self() override { return this; }
  const CVts* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  bool GetWalkSteps(std::vector<CWalkStep>& steps) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void InvalidateCache() override;
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override;
  // The language units, then "Program Chains", then "Titles".
  std::uint16_t GetChildCount() const override;
  CDvdNode* GetChild(int i) const override;
  CDvdNode* FindChildOfType(std::uint8_t type) const override;
  std::string GetChildName(int i) const override;
  CAngleBlockList* GetDomainBlockList(bool menu) const override;

  // Empties the title set (category 0, every list empty, marked modified) and its parental table.
  void Reset();

  CAngleBlockList& GetTitleBlocks() { return m_titleBlocks; }
  CAngleBlockList& GetMenuBlocks() { return m_menuBlocks; }
  CTitleList& GetTitles() { return m_titles; }
  CPgcList& GetPgcs() { return m_pgcs; }
  CLanguageUnitList& GetLanguageUnits() { return m_units; }
  CParentalTable& GetParentalTable() { return m_parental; }
  const CAngleBlockList& GetTitleBlocks() const { return m_titleBlocks; }
  const CAngleBlockList& GetMenuBlocks() const { return m_menuBlocks; }
  const CTitleList& GetTitles() const { return m_titles; }
  const CPgcList& GetPgcs() const { return m_pgcs; }
  const CLanguageUnitList& GetLanguageUnits() const { return m_units; }
  const CParentalTable& GetParentalTable() const { return m_parental; }
  std::uint32_t GetCategory() const { return m_category; }
  void SetCategory(std::uint32_t category) { m_category = category; }

  // Reads the folder's VTS_nn_0.IFO (name matched without regard to case) and opens the VOB
  // material; parental: the title set's entries of the VMG's PTL_MAIT (may be empty). folder ends
  // with a path separator. False after the reason went to the sink; what was read stays.
  bool ReadIfo(CMessageSink& sink, const CParentalTable& parental, const std::string& folder,
               std::uint8_t number, CProgressSink* progress);
  // Links and chapters that name no PGC or program of the title set (number), read from a disc or a
  // project: each is named with the table that holds it, and kept as it is (the views show it, and
  // the user may mend it there).
  void WarnOfBrokenReferences(CMessageSink& sink, std::uint8_t number) const;
  // Bytes of the IFO the writer lays out: whole sectors.
  std::uint64_t GetIfoSize() const;
  // Writes the menu VOB, the title VOBs, then the IFO and the BUP (with writeIfo). Returns the title
  // set's size in bytes, 0 on failure; after a failure or cancel while the VOBs were written no IFO
  // or BUP is left for the title set.
  std::uint64_t Export(CMessageSink& sink, const std::string& folder, bool onlyModified, std::uint8_t number,
                       CProgressSink* progress, bool writeIfo);
  // Whether the title set can be written: neither domain holds more than kMaxBlocksInDomain blocks
  // (an error names the domain otherwise), and every title can be written so that readers take it:
  // it has chapters, and each names a
  // program of a PGC that has cells (a chapter written as PGC or program 0, or a title of no angle,
  // makes readers refuse the whole title set). Otherwise an error naming the title (number is the
  // title set's) for each one that cannot.
  bool CheckTitlesForExport(CMessageSink& sink, std::uint8_t number) const;

  std::uint64_t GetTitleExportSize() const { return m_titleBlocks.GetExportSize(); }
  std::uint64_t GetMenuExportSize() const { return m_menuBlocks.GetExportSize(); }
  std::uint64_t GetTitleSourceSize() const { return m_titleBlocks.GetSourceSize(); }
  std::uint64_t GetMenuSourceSize() const { return m_menuBlocks.GetSourceSize(); }
  std::uint64_t GetTitleOutputSize() const { return m_titleBlocks.GetOutputSize(); }
  std::uint64_t GetMenuOutputSize() const { return m_menuBlocks.GetOutputSize(); }

  // Still times of the cells and the VOB and cell ids of the output, before the VOBs are written.
  // False, with an error, for a block the VOB ids cannot number (more than nine angles).
  bool PrepareTitleVobsForExport(CMessageSink& sink);
  bool PrepareMenuVobForExport(CMessageSink& sink);
  // Deletes the blocks that no PGC of the domain plays.
  void RemoveUnusedTitleBlocks() override;
  void RemoveUnusedMenuBlocks();

  // Per title (index from 0) of the VMG's title table: the playback type of the PGC of its first
  // chapter, the most angles and the OR of the parental masks of the PGCs its chapters name.
  std::uint8_t GetTitlePlaybackType(std::uint32_t title) const;
  std::uint8_t GetTitleAngleCount(std::uint32_t title) const;
  std::uint16_t GetTitleParentalMask(std::uint32_t title) const;
  // The smallest angle count above 1 of any title; 0 when every title has one angle.
  std::uint8_t GetMinMultiAngleCount() const;
  // What the VMG's title table takes of the title set after its export.
  CTitleSetFacts GetTitleSetFacts() const;

  // Project record (versions 0 to 3 read, 3 written).
  bool Save(CMessageSink& sink, COutStream& out, CProgressSink* progress) const;
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress);

  // Domain-wide operations (VtsOperations.cpp). "hide all blocks" and "restore all blocks" act on the
  // title blocks only; the menu edits on the menu blocks.
  void HideAllTitleBlocks();
  void RestoreAllTitleBlocks();
  bool HasHiddenTitleBlocks() const;
  // Every menu block without a button is hidden.
  void HideTransitions();
  // Every one-angle menu block whose cell is no still yet: with buttons its cell becomes a still of its
  // own frame, without them the block is hidden.
  void ConvertMenusToStill();
  // "strip angles", first half: the multi-angle title blocks that carry angle links or a used seamless
  // angle table, in block order, and one array per angle (of the titles' smallest multi-angle count)
  // with, per listed block, the index of the block's cell that the PGCs play as that angle. A PGC
  // block with fewer angle entries leaves 0 (its first angle) where it has none: a player asked for an
  // angle the block lacks plays its first.
  void CollectMultiAngleBlocks(CDynArray<CAngleBlock*>& blocks, COwningArray<CDynArray<std::uint8_t>>& angles) const;
  // Every listed block keeps the cell that array angle names for it.
  void StripAngles(const CDynArray<CAngleBlock*>& blocks, const COwningArray<CDynArray<std::uint8_t>>& angles,
                   std::uint32_t angle);
  // The disc-wide passes of the root over this title set (modes, parameters and reference kinds as
  // CCommandBytes takes them). Mode 1 (bypass of hidden blocks) leaves the button commands alone.
  bool TransformCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value, CMessageSink* sink = nullptr);
  bool CheckCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value) const;
  std::uint16_t GetUsedRegisterMask() const;
  void UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value);
  // Empties the parental table and clears the parental masks and level commands of every PGC.
  void RemoveParentalManagement();
  bool HasParentalManagement() const;
  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);
  // The menu half (menu blocks' buttons, language units) and the title half (title blocks' buttons,
  // title PGCs). True when anything changed.
  bool RenumberMenuReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);
  bool RenumberTitleReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);

  // The PGCs of the title domain or of every language unit.
  CDynArray<const CPgc*> GetDomainPgcs(bool menu) const;

private:
  // Sizes of the tables the writer places, in placement order (0: not written).
  std::array<std::uint64_t, CVtsiMat::kTableCount> GetTableSizes() const;
  bool ReadDomain(CMessageSink& sink, const std::uint8_t* ifo, std::size_t size, const std::string& folder,
                  std::uint8_t number, bool menu, std::uint32_t cellTable, std::uint32_t vobuMap,
                  CProgressSink* progress);
  bool WriteDomainVobs(CMessageSink& sink, const std::string& folder, std::uint8_t number, bool menu,
                       bool onlyModified, CCellAddressList& cells, CVobuAddressList& vobus, std::uint64_t& bytes,
                       CProgressSink* progress);
  bool WriteIfoFiles(CMessageSink& sink, const std::string& folder, std::uint8_t number, std::uint64_t menuBytes,
                     std::uint64_t titleBytes, CCellAddressList (&cells)[2], CVobuAddressList (&vobus)[2],
                     CProgressSink* progress);
  bool PrepareVobsForExport(CMessageSink& sink, bool menu);
  void RemoveUnusedBlocks(bool menu);

  CAngleBlockList m_titleBlocks;
  CTitleList m_titles;
  CPgcList m_pgcs;
  std::uint32_t m_category = 0;
  CParentalTable m_parental;
  CAngleBlockList m_menuBlocks;
  CLanguageUnitList m_units;
};
