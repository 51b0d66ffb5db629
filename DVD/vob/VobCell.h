#pragma once
// VOB cells.
//
// A VOB cell names the sectors of a VOB data set that make up one cell of one VOB (one angle of an
// angle block): its pieces, the first sector of every VOBU, and what the editor changed (VOBUs cut
// away at either end, the user-operation word, the still time, a still frame that replaces the video,
// the highlight buttons). The buttons are grouped into button sets, one per run of consecutive VOBUs
// that share the same highlight information.
//
// A cell can also be turned into a still: CStillFrameSource (DVD/vob/StillFrameSource.h) names the
// VOBU whose first reference picture is the still and builds the one-picture VOBU the export writes
// in place of the video.
//
// The bodies of CVobCell are split by subject: VobCell.cpp holds construction, the NAV packet reads,
// the queries, the highlight search and the project records; VobCellEdit.cpp the cuts at VOBU
// boundaries and the still replacement.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/NavRecords.h"
#include "DVD/vob/StillFrameSource.h"
#include "DVD/vob/button.h"
#include "Shared/DvdSector.h"
#include "Shared/DynArray.h"

class CAngleBlock;
class CVobData;
class CDiskVobFile;
class CVobCell;
class CMessageSink;
class CProgressSink;
class CInStream;
class COutStream;

// The shortest button-over-video duration, in VOBUs (half seconds): the step of the highlight search
// over a cell's VOBUs. 0 means single steps. The option INC sets it; until then it holds the default.
inline constexpr int kDefaultShortestBovDuration = 6;
extern int g_shortestBovDuration;

// One piece of a cell: first and last sector, inclusive.
struct CSectorPair {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// What the last export made of a cell: the output sector of every VOBU and the output range of every
// piece, and every VOBU's start and end time as written.
struct CVobCellOutput {
  CDynArray<std::uint32_t> vobus;
  CDynArray<CSectorPair> segments;
  CDynArray<std::uint32_t> startTimes;
  CDynArray<std::uint32_t> endTimes;
};

// The plain fields of a cell, copied at once with it: ids, VOBU and piece lists, the editor's
// changes, export settings and the cached NAV records of the first and last VOBU. Ordered by size,
// so that no padding lies between them: a disc holds two cells for each of its cells.
struct CVobCellFields {
  std::uint32_t m_cutEnd = 0;
  std::uint32_t m_cutStart = 0;
  std::uint32_t m_userOps = 0;
  std::uint32_t m_vobStartTime = 0;
  std::uint32_t m_vobEndTime = 0;
  std::uint16_t m_vobId = 0;
  std::uint16_t m_sequence = 0;
  std::uint16_t m_thumbnail = 0;
  std::uint8_t m_cellId = 0;
  std::uint8_t m_stock = 0;
  std::uint8_t m_contiguous = 0;
  std::uint8_t m_nextInterleaved = 0;
  std::uint8_t m_stillTime = 0;
  CDynArray<std::uint32_t> m_vobus;
  CDynArray<CSectorPair> m_segments;
  // Caches of VOBU 0 and of the last VOBU, null until read; shared with the copies of the cell.
  mutable std::shared_ptr<const CNavRecords> m_first;
  mutable std::shared_ptr<const CNavRecords> m_last;
};

// One cell of one VOB of a data set.
class CVobCell : public CDvdNode, private CVobCellFields {
public:
  // Record version 11 writes the VOBU, segment and button set counts in 32 bits; 10 and older in 16.
  static constexpr std::uint8_t kVersion = 11;

  // A cell over the first piece of a cell's C_ADT entries and that piece's VOBU sectors.
  CVobCell(CVobData* data, const CCellAddress& address, const CVobuAddressList& vobus, CDvdNode* parent);
  // Copy with the source's flags and serial; the data set gains a reference.
  CVobCell(const CVobCell& source, CDvdNode* parent);
  // An empty cell for a project load.
  explicit CVobCell(CDvdNode* parent);
  CVobCell(const CVobCell&) = delete;
  CVobCell& operator=(const CVobCell&) = delete;
  // Releases the data-set reference and the still-frame source.
  ~CVobCell() override;

  int IndexOfChild(const CDvdNode* child) const override;
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void InvalidateCache() override;
  // The angle block the cell belongs to (null for a cell outside a block, as in a data pool).
  CAngleBlock* GetAngleBlock() const;

  // Appends a further piece of the cell and its VOBUs.
  void AddSegment(const CCellAddress& address, const CVobuAddressList& vobus);

  CVobData* GetVobData() const { return m_vobData; }
  std::uint16_t GetVobId() const { return m_vobId; }
  void SetVobId(std::uint16_t v) { m_vobId = v; }
  std::uint8_t GetCellId() const { return m_cellId; }
  void SetCellId(std::uint8_t v) { m_cellId = v; }
  bool IsStock() const { return m_stock != 0; }
  void SetStock(bool stock) { m_stock = stock ? 1 : 0; }
  std::uint16_t GetSequenceNumber() const { return m_sequence; }
  std::uint32_t GetCutAtStart() const { return m_cutStart; }
  std::uint32_t GetCutAtEnd() const { return m_cutEnd; }

  const CDynArray<std::uint32_t>& GetVobuSectors() const { return m_vobus; }
  std::uint32_t GetVobuCount() const { return m_vobus.GetCount(); }
  const CDynArray<CSectorPair>& GetSegments() const { return m_segments; }
  // Output lists, rebuilt by every export. Until an export (or a caller through the writable
  // forms) made them, the output sectors and pieces are the source ones and there are no times: a
  // cell holds no copies of its lists for that.
  CDynArray<std::uint32_t>& GetOutputVobuSectors() { return Output().vobus; }
  const CDynArray<std::uint32_t>& GetOutputVobuSectors() const { return m_output ? m_output->vobus : m_vobus; }
  CDynArray<CSectorPair>& GetOutputSegments() { return Output().segments; }
  const CDynArray<CSectorPair>& GetOutputSegments() const { return m_output ? m_output->segments : m_segments; }
  CDynArray<std::uint32_t>& GetOutputStartTimes() { return Output().startTimes; }
  CDynArray<std::uint32_t>& GetOutputEndTimes() { return Output().endTimes; }
  const CDynArray<std::uint32_t>& GetOutputStartTimes() const;
  const CDynArray<std::uint32_t>& GetOutputEndTimes() const;

  // NAV packets of a VOBU. A sector that cannot be read (or an index outside the cell) gives an
  // all-zero record and an error through the sink when one is given; such a record is not cached.
  // The PCI of the first and the last VOBU comes from the cell's records of them; the whole DSI is
  // read from the NAV pack each time.
  CPci ReadPci(int vobu, CMessageSink* sink = nullptr) const;
  CDsi ReadDsi(int vobu, CMessageSink* sink = nullptr) const;
  // The whole NAV pack of a VOBU; false (sector zeroed) when it cannot be read.
  // The error names the VOB file and why: the file cut or overwritten since it was opened, or the read
  // failing.
  bool ReadNavSector(int vobu, std::uint8_t sector[kSectorSize], CMessageSink* sink = nullptr) const;
  // From the cell's records of its first and last VOBU (CNavRecords: the DSI without its search and
  // synchronous information).
  CPci GetFirstPci() const;
  CPci GetLastPci() const;
  CDsi GetFirstDsi() const;
  // True when the first VOBU's NAV pack has a zero system clock reference (the cell starts a new
  // clock), or cannot be read. Answered from the cached records, without a read.
  bool FirstVobuStartsClock() const;
  // From the non-seamless angle table of the first PCI, else the seamless table of the first DSI.
  std::uint32_t GetAngleCount() const override;

  std::uint64_t GetSectorCount() const;
  std::uint64_t GetOutputSectorCount() const;
  std::uint32_t GetFirstVobuSector() const;
  std::uint32_t GetLastVobuSector() const;
  std::uint32_t GetLastSector() const;
  bool IsInterleaved() const;
  std::uint32_t GetFirstIlvuEnd() const;
  // Export size in bytes with the streams the export keeps of its block's domain (every stream for a
  // cell outside a block).
  std::uint64_t GetExportSize() const;
  // Export size in bytes keeping the audio and sub-picture streams whose mask bit is set.
  std::uint64_t GetExportSize(std::uint8_t audioMask, std::uint32_t subpictureMask) const;
  std::uint64_t GetAudioStreamSize(int stream, bool* exact) const;
  std::uint64_t GetSubpictureStreamSize(int stream, bool* exact) const;
  // Index of the last VOBU that starts at or before the byte offset; -1 before the first one.
  int FindVobuAtOffset(std::uint64_t offset) const;

  bool HasButtonProperty() const;
  // The colour table of the first PGC that plays the cell's angle block; all zero when none does.
  void GetCellPalette(CClut& palette) const;
  std::uint16_t GetUsedRegisterMask() const;
  std::uint32_t GetCommandFlags() const;
  std::uint32_t GetUserOperations() const { return m_userOps; }
  void SetUserOperations(std::uint32_t v) { m_userOps = v; }

  // Export settings.
  void SetContiguous(bool v) { m_contiguous = v ? 1 : 0; }
  bool IsContiguous() const { return m_contiguous != 0; }
  void SetNextInterleaved(bool v) { m_nextInterleaved = v ? 1 : 0; }
  bool IsNextInterleaved() const { return m_nextInterleaved != 0; }
  void SetVobPtmRange(std::uint32_t start, std::uint32_t end) {
    m_vobStartTime = start;
    m_vobEndTime = end;
  }
  std::uint32_t GetVobStartTime() const { return m_vobStartTime; }
  std::uint32_t GetVobEndTime() const { return m_vobEndTime; }
  void SetStillTime(std::uint8_t v) { m_stillTime = v; }
  std::uint8_t GetStillTime() const { return m_stillTime; }
  std::uint16_t GetThumbnailVobu() const { return m_thumbnail; }
  void SetThumbnailVobu(std::uint16_t v) { m_thumbnail = v; }

  // Button sets: the highlight search over the cell's VOBUs.
  bool ParseButtonSets(CMessageSink& sink, bool forceSingleStep, CProgressSink* progress);
  const COwningArray<CButtonSet>& GetButtonSets() const { return m_buttonSets; }
  COwningArray<CButtonSet>& GetButtonSets() { return m_buttonSets; }

  // Cuts at VOBU boundaries.
  bool CanCutAt(int k) const;
  bool CanCutAfter(int k) const;
  bool CanSplitAt(int k) const;
  void CutAfterVobu(int k) { KeepFirstVobus(k + 1); }
  void CutFromVobu(int k) { KeepFirstVobus(k); }
  void KeepFirstVobus(int n);
  void DropVobusBefore(int k);

  // Stills.
  CStillFrameSource* GetStillSource() const { return m_still.get(); }
  bool MakeStill();
  bool ReplaceWithStill(const CVobCell& source, int vobu);
  // Whether a still cuts the cell short: it keeps the button set with the most buttons alone, and
  // the VOBUs of the others go.
  bool IsCutByStill() const { return m_buttonSets.GetCount() > 1; }

  // Export: hands source segment s of the cell to the writer VOBU by VOBU, every NAV pack patched,
  // the packs of streams whose mask bit is clear left out. Appends the segment's C_ADT entry and its
  // output VOBU sectors. Returns the bytes handed over; 0 on failure or cancel.
  std::uint32_t Export(CMessageSink& sink, CDiskVobFile& writer, int s, std::uint8_t audioMask,
                       std::uint32_t subpictureMask, CCellAddressList& cells, CVobuAddressList& vobus,
                       CProgressSink* progress);

  // Project record; vobDataList is the project's list of saved data sets, the key the index in it.
  bool Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList) const;
  bool Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList, CProgressSink* progress);
  // The rules the load keeps, also kept by every edit (DVD/tree/EditLimits.h). The tables: the
  // pieces lie inside the data set's files one after the other and the VOBUs ascend, each inside a
  // piece (what a record must hold before the cell reads anything through it). The button sets: one
  // after the other from the first VOBU, each of at least one VOBU, together every VOBU.
  bool TablesFitVobData() const;
  bool ButtonSetsCoverVobus() const;

private:
  // The NAV records of a VOBU: the cached ones of the first and the last VOBU, else those the data
  // set's table test kept, else read from the NAV pack; kept when the VOBU is the first or the last.
  // Null (nothing kept) when the NAV pack cannot be read.
  std::shared_ptr<const CNavRecords> GetNavRecords(int vobu, CMessageSink* sink) const;
  // The PCI the highlight search looks at, read into scratch: of the first and the last VOBU from
  // the cached records, of another VOBU from its NAV pack. Null when it cannot be read.
  const CPci* GetSearchPci(int vobu, CPci& scratch, CMessageSink* sink) const;
  void SetVobData(CVobData* data);
  // The first step of an export: the output lists sized (VobCellExport.cpp).
  void StartOutputTables();
  // The output lists, made from the source lists when there are none yet.
  CVobCellOutput& Output();
  void ReleaseStill();
  void ClearCaches();
  // Index of the button set holding VOBU k, -1 when none.
  int FindButtonSet(int k) const;
  int FindLargestButtonSet() const;

  // Owned or shared apart from the plain fields: a copy takes its own reference, sets, still and
  // output lists.
  CVobData* m_vobData = nullptr;
  COwningArray<CButtonSet> m_buttonSets;
  std::unique_ptr<CStillFrameSource> m_still;
  std::unique_ptr<CVobCellOutput> m_output;  // null: the source lists, no times
};
