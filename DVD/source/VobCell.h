#pragma once
// VOB cells and their button sets.
//
// A VOB cell names the sectors of a VOB data set that make up one cell of one VOB (one angle of an
// angle block): its pieces, the first sector of every VOBU, and what the editor changed (VOBUs cut
// away at either end, the user-operation word, the still time, a still frame that replaces the video,
// the highlight buttons). The buttons are grouped into button sets, one per run of consecutive VOBUs
// that share the same highlight information.
//
// A cell can also be turned into a still: CStillFrameSource names the VOBU whose first reference
// picture is the still and builds the one-picture VOBU the export writes in place of the video.
#include <cstddef>
#include <cstdint>

#include "DVD/source/AddressTables.h"
#include "DVD/source/DVDTypes.h"
#include "DVD/source/DvdNode.h"
#include "DVD/source/DynArray.h"
#include "DVD/source/NavPack.h"
#include "DVD/source/button.h"

class CVobData;
class CVobCell;
class CMessageSink;
class CProgressSink;
class CInStream;
class COutStream;

// The shortest button-over-video duration, in VOBUs (half seconds): the step of the highlight search
// over a cell's VOBUs. 0 means single steps.
extern int g_shortestBovDuration;

// One piece of a cell: first and last sector, inclusive.
struct CSectorPair {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// The highlight of a run of VOBUs of one cell, with at most 36 buttons.
class CButtonSet : public CDvdNode {
public:
  static constexpr std::uint8_t kVersion = 3;
  static constexpr int kMaxButtons = 36;
  static constexpr int kColorTableSize = 24;

  // An empty set (a project load fills it).
  explicit CButtonSet(CDvdNode* parent);
  // The set found at VOBU firstVobu: the colour table, times and numbers of the highlight information
  // and one button per entry. t is the start time (vobu_s_ptm) of that VOBU. A button count beyond
  // what the button table holds for its group count is cut to it, with a warning through the sink
  // when one is given.
  CButtonSet(std::int32_t firstVobu, const CHighlightInfo& hli, std::uint32_t t, CDvdNode* parent,
             CMessageSink* sink = nullptr);
  // Copies every field and the buttons (the copies have this set as parent); flags and serial stay.
  CButtonSet(const CButtonSet& source, CDvdNode* parent);
  CButtonSet(const CButtonSet&) = delete;
  CButtonSet& operator=(const CButtonSet&) = delete;
  ~CButtonSet() override;

  int IndexOfChild(const CDvdNode* child) const override;
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;

  // Times relative to t (the start time of the set's first VOBU), the button offset, the numerically
  // selectable count and the forced buttons from the highlight information.
  void SetFromHli(const CHighlightInfo& hli, std::uint32_t t);
  // Writes the set into a PCI's highlight information (the status word is left alone).
  void WriteHli(CHighlightInfo& hli, std::uint32_t t, bool still) const;

  // Takes ownership; returns the button's index.
  int AddButton(CMenuButton* button);
  void SetButtons(const COwningArray<CMenuButton>& buttons);
  void SetColorTable(const std::uint8_t table[kColorTableSize]);
  // Moves button index by delta positions, keeping every link and forced button pointed at the same
  // buttons.
  void MoveButton(int index, int delta);
  // Removes button a, relinking its neighbours; with hide the button stays as a tiny hidden button.
  void RemoveButton(int a, bool hide);

  std::int32_t GetFirstVobu() const { return m_firstVobu; }
  void SetFirstVobu(std::int32_t v) { m_firstVobu = v; }
  std::int32_t GetVobuCount() const { return m_vobuCount; }
  void SetVobuCount(std::int32_t v) { m_vobuCount = v; }
  std::uint32_t GetButtonCount() const { return m_buttons.GetCount(); }
  CMenuButton* GetButton(std::uint32_t i) const { return m_buttons[i]; }
  const COwningArray<CMenuButton>& GetButtons() const { return m_buttons; }
  const std::uint8_t* GetColorTable() const { return m_colorTable; }
  std::int32_t GetHighlightStart() const { return m_highlightStart; }
  void SetHighlightStart(std::int32_t v) { m_highlightStart = v; }
  std::int32_t GetHighlightEnd() const { return m_highlightEnd; }
  void SetHighlightEnd(std::int32_t v) { m_highlightEnd = v; }
  std::int32_t GetSelectEnd() const { return m_selectEnd; }
  void SetSelectEnd(std::int32_t v) { m_selectEnd = v; }
  std::int32_t GetButtonOffset() const { return m_buttonOffset; }
  void SetButtonOffset(std::int32_t v) { m_buttonOffset = v; }
  std::int32_t GetNumericButtons() const { return m_numericButtons; }
  void SetNumericButtons(std::int32_t v) { m_numericButtons = v; }
  std::int32_t GetForcedSelect() const { return m_forcedSelect; }
  void SetForcedSelect(std::int32_t v) { m_forcedSelect = v; }
  std::int32_t GetForcedAction() const { return m_forcedAction; }
  void SetForcedAction(std::int32_t v) { m_forcedAction = v; }

  // Project record, version 3.
  void Save(COutStream& out) const;
  bool Load(CMessageSink& sink, CInStream& in);

private:
  void MakeButtons(const CHighlightInfo& hli, CMessageSink* sink);

  std::int32_t m_firstVobu = 0;
  std::int32_t m_vobuCount = 0;
  COwningArray<CMenuButton> m_buttons;
  std::uint8_t m_colorTable[kColorTableSize] = {};
  std::int32_t m_highlightStart = -1;
  std::int32_t m_highlightEnd = -1;
  std::int32_t m_selectEnd = -1;
  std::int32_t m_buttonOffset = 0;
  std::int32_t m_numericButtons = 0;
  std::int32_t m_forcedSelect = -1;
  std::int32_t m_forcedAction = -1;
};

// The frame a still cell shows: the first reference picture of one VOBU of a data set.
class CStillFrameSource {
public:
  static constexpr std::uint8_t kVersion = 1;

  // An empty source (a project load fills it).
  CStillFrameSource() = default;
  // The first reference picture of VOBU vobu of the cell. A frame that cannot be read leaves the
  // picture pack count at 0 and takes no reference.
  CStillFrameSource(const CVobCell& cell, int vobu);
  // Same frame, one more reference on the data set.
  CStillFrameSource(const CStillFrameSource& source);
  CStillFrameSource& operator=(const CStillFrameSource&) = delete;
  ~CStillFrameSource();

  CVobData* GetVobData() const { return m_vobData; }
  std::uint32_t GetNavSector() const { return m_navSector; }
  std::uint32_t GetReferenceEnd() const { return m_referenceEnd; }
  // Packs the picture takes in the built VOBU after the NAV pack; 0 when the frame was not readable.
  std::uint32_t GetPicturePacks() const { return m_picturePacks; }

  // The bytes of the one-picture VOBU: the NAV pack, the video packs of the picture with SCR 0 (the
  // writer renumbers them), the picture's time stamps set to t, a sequence end code after the
  // picture. False when a sector cannot be read.
  bool BuildStillVobu(std::uint32_t t, CDynArray<std::uint8_t>& out) const;

  // Project record; the key is the data set's index in the project's list of saved data sets.
  bool Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList) const;
  bool Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList);

private:
  void SetVobData(CVobData* data);

  CVobData* m_vobData = nullptr;
  std::uint32_t m_navSector = 0;
  std::uint32_t m_referenceEnd = 0;
  std::uint32_t m_picturePacks = 0;
};

// A 32-bit time as a 33-bit PES time stamp (bit 32 = 0) in a 5-byte field; the prefix nibble of
// byte 0 is kept and the marker bits are set.
void WriteTimeStamp33(std::uint8_t field[5], std::uint32_t time);
// The low 32 bits of such a stamp.
std::uint32_t ReadTimeStamp33(const std::uint8_t field[5]);

// One cell of one VOB of a data set.
class CVobCell : public CDvdNode {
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
  void InvalidateCache() override;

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
  const COwningArray<CSectorPair>& GetSegments() const { return m_segments; }
  // Output lists, rebuilt by every export.
  CDynArray<std::uint32_t>& GetOutputVobuSectors() { return m_outVobus; }
  const CDynArray<std::uint32_t>& GetOutputVobuSectors() const { return m_outVobus; }
  COwningArray<CSectorPair>& GetOutputSegments() { return m_outSegments; }
  const COwningArray<CSectorPair>& GetOutputSegments() const { return m_outSegments; }
  CDynArray<std::uint32_t>& GetOutputStartTimes() { return m_outStartTimes; }
  CDynArray<std::uint32_t>& GetOutputEndTimes() { return m_outEndTimes; }
  const CDynArray<std::uint32_t>& GetOutputStartTimes() const { return m_outStartTimes; }
  const CDynArray<std::uint32_t>& GetOutputEndTimes() const { return m_outEndTimes; }

  // NAV packets of a VOBU. A sector that cannot be read (or an index outside the cell) gives an
  // all-zero record and an error through the sink when one is given; such a record is not cached.
  CPci ReadPci(int vobu, CMessageSink* sink = nullptr) const;
  CDsi ReadDsi(int vobu, CMessageSink* sink = nullptr) const;
  // The whole NAV pack of a VOBU; false (sector zeroed) when it cannot be read.
  bool ReadNavSector(int vobu, std::uint8_t sector[navpack::kSectorSize], CMessageSink* sink = nullptr) const;
  const CPci& GetFirstPci() const;
  const CPci& GetLastPci() const;
  const CDsi& GetFirstDsi() const;
  // The 6-byte SCR and the first two bytes of the mux rate of the first VOBU's NAV pack.
  bool GetFirstPackScr(std::uint8_t bytes[8]) const;
  // From the non-seamless angle table of the first PCI, else the seamless table of the first DSI.
  std::uint32_t GetAngleCount() const override;

  std::uint64_t GetSectorCount() const;
  std::uint64_t GetOutputSectorCount() const;
  std::uint32_t GetFirstVobuSector() const;
  std::uint32_t GetLastVobuSector() const;
  std::uint32_t GetLastSector() const;
  bool IsInterleaved() const;
  std::uint32_t GetFirstIlvuEnd() const;
  // Export size in bytes with every stream kept.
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
  CStillFrameSource* GetStillSource() const { return m_still; }
  bool MakeStill();
  bool ReplaceWithStill(const CVobCell& source, int vobu);

  // Project record; vobDataList is the project's list of saved data sets, the key the index in it.
  bool Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList) const;
  bool Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList, CProgressSink* progress);

private:
  // Reads both NAV records of a VOBU and keeps them when it is the first or the last.
  void ReadNavRecords(int vobu, CPci& pci, CDsi& dsi, CMessageSink* sink) const;
  void SetVobData(CVobData* data);
  void ReleaseStill();
  void ClearCaches();
  // Index of the button set holding VOBU k, -1 when none.
  int FindButtonSet(int k) const;
  int FindLargestButtonSet() const;

  std::uint32_t m_cutEnd = 0;
  std::uint32_t m_cutStart = 0;
  std::uint16_t m_vobId = 0;
  std::uint8_t m_cellId = 0;
  std::uint8_t m_stock = 0;
  std::uint32_t m_userOps = 0;
  CDynArray<std::uint32_t> m_vobus;
  COwningArray<CSectorPair> m_segments;
  CDynArray<std::uint32_t> m_outVobus;
  COwningArray<CSectorPair> m_outSegments;
  CDynArray<std::uint32_t> m_outStartTimes;
  CDynArray<std::uint32_t> m_outEndTimes;
  std::uint8_t m_contiguous = 0;
  std::uint8_t m_nextInterleaved = 0;
  std::uint32_t m_vobStartTime = 0;
  std::uint32_t m_vobEndTime = 0;
  std::uint8_t m_stillTime = 0;
  CVobData* m_vobData = nullptr;
  std::uint16_t m_sequence = 0;
  COwningArray<CButtonSet> m_buttonSets;
  CStillFrameSource* m_still = nullptr;
  std::uint16_t m_thumbnail = 0;
  mutable std::uint8_t m_firstCached = 0;
  mutable CPci m_firstPci;
  mutable CDsi m_firstDsi;
  mutable std::uint8_t m_lastCached = 0;
  mutable CPci m_lastPci;
  mutable CDsi m_lastDsi;
};
