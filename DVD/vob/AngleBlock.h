#pragma once
// Angle blocks and block lists.
//
// An angle block (CAngleBlock) is the unit of material a PGC plays: one VOB cell per angle. A normal
// block has one cell; a multi-angle block has one cell per angle whose material is interleaved on
// disc. A block list (CAngleBlockList) holds the blocks of one domain in disc order together with the
// domain's stream attribute set.
//
// Lists have two roles. Disc lists belong to the VMG (its menus) or to a title set (its menus, its
// titles). Source lists belong to a VOB data set: the blocks exactly as found in its VOB files; they
// have no parent and are never edited. A block copied from a source list remembers per angle the
// source cell it came from (its original), holding a reference on that cell's data set.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "Shared/Digest.h"
#include "Shared/DynArray.h"

class CAngleBlockList;
class CButtonSet;
class CDiskVobFile;
class CInStream;
class CMessageSink;
class COutStream;
class CPgc;
class CProgressSink;
class CVobCell;
class CVobData;
struct CCommandBytes;

// DVD-Video allows at most nine angles per block.
inline constexpr std::uint32_t kMaxAngles = 9;
// The most angle blocks one domain holds: the project record counts them in 16 bits, and the export
// writes no domain past it. Every edit that adds blocks asks CAngleBlockList::CanAddBlocks before
// it changes anything.
inline constexpr std::uint32_t kMaxBlocksInDomain = 0xFFFF;

// Saved-cell map of a project record: every cell of the source lists of the saved VOB data sets gets
// a number from 1 (0 stands for none). The writer looks numbers up by cell, the reader by number.
using CSavedCellMap = std::unordered_map<const CVobCell*, std::uint32_t>;
using CLoadedCellMap = CDynArray<CVobCell*>;  // entry 0 is none

// Result of CAngleBlock::TryAddAngle.
enum AddAngleResult : std::uint8_t {
  ADD_ANGLE_ADDED = 0,
  ADD_ANGLE_DUPLICATE = 1,  // (VOB id, cell id) already an angle of the block
  ADD_ANGLE_TOO_MANY = 2,   // the block holds kMaxAngles angles already
};

class CAngleBlock : public CDvdNode {
public:
  // With a cell: the cell becomes angle 1 (its parent becomes this block), the original (may be null)
  // is added as AddOriginal does, interleaved is taken from the cell's first DSI. Without a cell the
  // block starts empty (before a project load).
  CAngleBlock(CVobCell* cell, CVobCell* original, CAngleBlockList* list);
  // Same flags and serial as the source; copies of its cells. The originals become the source's cells
  // when takeCellsAsOriginals is set (import from a source list), else the source's originals.
  CAngleBlock(const CAngleBlock& source, CAngleBlockList* list, bool takeCellsAsOriginals);
  CAngleBlock(const CAngleBlock&) = delete;
  CAngleBlock& operator=(const CAngleBlock&) = delete;
  ~CAngleBlock() override;

  // Node operations.
  int IndexOfChild(const CDvdNode* child) const override;
  CAngleBlock* Self() override { return this; }
  const CAngleBlock* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void InvalidateCache() override;
  // The streams its list keeps changed: the block's masks are taken from the list again; what it read
  // of its material (the cells' NAV records) stays.
  void InvalidateStreamMasks() { m_streamMasksValid = false; }
  // The number of its angles: of its cells, or of those a block read back only to be judged had
  // (Load).
  std::uint32_t GetAngleCount() const override { return m_cells.IsEmpty() ? m_judgedAngles : m_cells.GetCount(); }

  // Deletes the cells, releases the originals, clears interleaved and the caches.
  void Clear();
  // A copy of the block (its cells copied, the same originals, a new serial number) inserted right
  // behind it in its list; this block is marked modified. Null when the block is in no list.
  CAngleBlock* Duplicate();

  // Block operations (AngleBlockEdit.cpp). They change what the PGCs that play the block see; every
  // one that changes how many cells the block puts into those PGCs first lets the PGCs renumber the
  // button references of their other blocks (a cell-range pass) and then tells them what changed.
  //
  // Modified with every original entry a cell (an empty array counts): Restore can bring them back.
  bool CanRestore() const;
  // The angle cells become copies of the originals (when CanRestore).
  void Restore();
  // The content becomes one blank stock cell of the block's own video standard, with the ids of the
  // former angle 1. A hidden interleaved block cannot be restored; another keeps its originals. False,
  // with nothing changed, when no blank stock cell of that standard exists.
  // users: the PGC blocks that play this block when the caller knows them (none for a copy no PGC
  // plays yet; from one CBlockUserIndex when many blocks are hidden at once); null asks the domain.
  bool Hide(const std::vector<CPgcBlock*>* users = nullptr);
  // True when a blank stock cell of the block's standard exists: what Hide needs.
  bool CanHide() const;
  // Only the given angle stays (blocks of two or more angles); it becomes angle 1.
  void KeepAngle(std::uint32_t angle);
  // Two or more angles whose first cell links no angles: the units of one stream cut apart, which
  // SplitAngles makes blocks of their own (and which become so before one of them is played alone).
  bool HasUnlinkedAngles() const;
  // Every further angle becomes a block of its own, inserted behind this one in angle order; the PGCs
  // play the block of the first angle they played.
  void SplitAngles();
  // Whether the block can be cut in two before VOBU vobu: it has one angle and the VOBU lies strictly
  // inside its cell. The angles of a multi-angle block lie interleaved on disc and point at each
  // other's units, so cutting one of them apart would leave the others pointing into nothing; why
  // (when given) gets the reason such a block is refused.
  bool CanCutAt(int vobu, std::string* why = nullptr) const;
  // Cuts the block (and the private copies the PGCs that disagree on its button references get) in
  // two before the VOBU of its cell; the second parts are inserted behind and played after the first,
  // and take over the cell command and still time of the PGC blocks that played the whole cell. False,
  // with nothing changed, where CanCutAt says no.
  bool SplitAt(int vobu);
  // The blocks SplitAt adds to the domain: the second part of this block and of each private copy
  // its players need, and the private copies the renumbering makes of other blocks whose buttons
  // name the cells that move.
  std::uint32_t CountBlocksACutAdds();
  // The private copies made when this block's players come to play one angle of it (hide, keep one
  // angle, split the angles): blocks whose buttons name the cells that move. 0 for one angle.
  std::uint32_t CountOneAngleCopies();
  // The cells become copies of the source's cells with this block's ids: with the same angle count
  // angle by angle (the originals stay, so Restore brings the former material back), a one-angle
  // source into a block of another count as its only angle. Other combinations change nothing. With
  // takeStreams the list takes the stream set of the source's material unless a block carries one.
  void ReplaceWith(const CAngleBlock* source, bool takeStreams);
  // The PGC blocks that play the block get the command (its highlight button set to button + 1) as
  // their cell command, then the block is hidden. False, with nothing changed, when it cannot be hidden.
  bool BypassMenu(const CCommandBytes& command, std::uint16_t button);
  // Whether it can: the block can be hidden, and each PGC that plays it takes a cell command per PGC
  // block that plays it (kMaxPgcCommands in all, kMaxCellCommandNumber cell commands); why (when
  // given) gets the reason when not.
  bool CanBypassMenu(std::string* why = nullptr);
  // Blank stock material of the other video standard (angle 1, the first original) is swapped for
  // that of the given one.
  void MatchVideoStandard(bool isPal);

  CAngleBlockList* GetList() const;
  CVobCell* GetCell(std::uint32_t angle) const { return angle < m_cells.GetCount() ? m_cells[angle] : nullptr; }
  const COwningArray<CVobCell>& GetCells() const { return m_cells; }
  std::uint32_t GetOriginalCount() const { return m_originals.GetCount(); }
  CVobCell* GetOriginal(std::uint32_t i) const { return i < m_originals.GetCount() ? m_originals[i] : nullptr; }

  // Appends the cell (the block takes it) and its original. When (VOB id, cell id) is already an
  // angle, or the block holds kMaxAngles angles, nothing is added, the caller keeps the cell and 1 is
  // returned. Otherwise returns the new interleaved flag (unless set already, the ILVU bit of the
  // cell's first DSI). Use TryAddAngle to tell the cases apart.
  std::uint8_t AddAngle(CVobCell* cell, CVobCell* original);
  AddAngleResult TryAddAngle(CVobCell* cell, CVobCell* original);
  // Appends an original (may be null) and takes a reference on its data set.
  void AddOriginal(CVobCell* original);
  // Releases the originals from n on and keeps n entries.
  void TruncateOriginals(std::uint32_t n);
  // Orders the angle cells by VOB id (originals stay as they are).
  void SortAngles();
  bool HasCell(std::uint16_t vobId, std::uint8_t cellId) const;
  // Index of the angle with that (VOB id, cell id), -1 when none.
  int FindAngle(std::uint16_t vobId, std::uint8_t cellId) const;

  bool IsInterleaved() const { return m_interleaved != 0; }
  void SetInterleaved(bool interleaved) { m_interleaved = interleaved ? 1 : 0; }

  // The stream set of the owning list (null when the block is in no list).
  CStreamSet* GetStreamSet() const;
  // The stream set read from the IFO that the first original cell came from; false when the first
  // original is none or its data set carries no such set.
  bool GetSourceStreamSet(CStreamSet& out) const;

  // Button commands of the angle cells.
  bool HasButtons() const;
  // Hands every command of every group of every button of every button set of every angle cell to
  // fn, which returns true when it changed the command. A changed command is written back into its
  // button and the button set is marked modified; with markAll every button set that has buttons is
  // marked, changed or not. True when any command changed.
  using CommandTransform = std::function<bool(CCommandBytes& command)>;
  bool TransformCommands(const CommandTransform& fn, bool markAll = false);
  // True when test accepts every such command.
  bool AllCommands(const std::function<bool(const CCommandBytes& command)>& test) const;
  // The merge's rewrite of every button command (CCommandBytes::RemapForMerge), and whether it can
  // run: for mode 2 not when a general register is asked for and a button reads the VMG title
  // register (command flag 0x10).
  bool TransformButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value);
  bool CheckButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value) const;
  // References of the kind from from to to in the button commands move by delta
  // (CCommandBytes::ShiftReferences); with apply every button set with buttons is marked modified.
  // Without apply nothing changes and the answer is whether some button command refers into the range.
  bool RenumberButtonReferences(std::uint8_t kind, std::uint16_t from, int delta, std::uint16_t to, bool apply);
  std::uint16_t GetUsedRegisterMask() const;
  std::uint32_t GetCommandFlags() const;
  // Changes the user-operation word of every angle cell (masked, or whole), marking each cell whose
  // word changed.
  void UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value);
  void SetProhibitedOperations(std::uint32_t word);

  // Sends a change notice to the PGCs of the block's domain (through its title set or the VMG).
  void NotifyUsers(std::uint32_t code, void* p1, void* p2);
  // The PGC blocks that play this block: NOTIFY_COLLECT_USERS with p1 a CDynArray<CPgcBlock*>*.
  void CollectUsers(CDynArray<CPgcBlock*>& users) override;

  // Export sizes and address tables. The table sizes count the source ranges and VOBUs, so they are
  // known before anything is written.
  std::uint32_t GetCellAddressTableSize() const;
  std::uint32_t GetVobuAddressMapSize() const;
  std::uint64_t GetSourceSize() const;
  std::uint64_t GetOutputSize() const;
  std::uint64_t GetExportSize(std::uint8_t audioMask, std::uint32_t subpictureMask) const;
  // The same with the block's stream masks: what the tree shows as the block's size.
  std::uint64_t GetExportSize() const;
  std::uint64_t GetSize() const { return GetExportSize(); }
  // One C_ADT entry per output range of every angle cell, then their output VOBU sectors.
  void AddAddressEntries(CCellAddressList& cells, CVobuAddressList& vobus) const;

  // Stream masks, sizes and scan control (AngleBlockStreams.cpp). The masks are the list's
  // (GetAudioStreamMask, GetSubpictureStreamMask), cached until InvalidateCache.
  bool GetStreamMasks(std::uint8_t& audio, std::uint32_t& subpicture) const;
  // Bytes of one stream in the block's material; exact is cleared (never set) while some cell's counts
  // are estimates.
  std::uint64_t GetAudioStreamSize(int stream, bool& exact) const;
  std::uint64_t GetSubpictureStreamSize(int stream, bool& exact) const;
  // Entry j takes the coding the material's data sets saw for audio stream j (others stay).
  void GetAudioCodings(std::uint8_t codings[kMaxAudioStreams]) const;
  // Bit n: sub-picture stream n occurs in the material (cached until InvalidateCache).
  std::uint32_t GetSubpictureStreamsPresent() const;
  // Posted to the scan threads of the material's data sets; nothing waits.
  void StartExactScan();
  void StopScan();
  bool IsExactScanRunning() const;
  bool IsExactScanComplete() const;

  // Caches kept for the stream masks and sizes of the block's material.
  mutable bool m_subpicturePresenceValid = false;
  mutable std::uint32_t m_subpicturePresence = 0;
  mutable bool m_streamMasksValid = false;
  mutable std::uint8_t m_audioMask = 0;
  mutable std::uint32_t m_subpictureMask = 0;

  // Project record (written version 3, or 4 when an original's number in the saved-cell map does
  // not fit the 16 bits of version 3: version 4 stores the numbers in 32 bits; versions 0 to 4 read).
  // vobDataList: the saved data sets, a cell's key is its position there. A file read back to be
  // judged (CReadBackScope) keeps of a block what later records are judged by, the number of its
  // angles: its cells go once each was judged as it was read.
  bool Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList,
            const CSavedCellMap& cellMap) const;
  bool Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList,
            const CLoadedCellMap& cellMap, CProgressSink* progress);

  static constexpr std::uint8_t kVersion = 3;
  static constexpr std::uint8_t kWideOriginalsVersion = 4;

  // The rules the load keeps, also kept by every edit (DVD/tree/EditLimits.h): a block holds at most
  // kMaxAngles angles, and two of its angles never share (VOB id, cell id).
  static bool HoldsAngles(std::uint64_t count) { return count <= kMaxAngles; }
  bool RepeatsEarlierAngle(std::uint32_t angle) const;

private:
  std::uint8_t AppendAngle(CVobCell* cell, CVobCell* original);
  // Lets the PGCs that play the block register how their cell numbers change when it has newCount
  // angles, and renumbers the button references of the blocks concerned.
  void RunCellRangePass(std::uint8_t newCount);
  // The originals become a single none entry unless there is exactly one.
  void DropOriginalsUnlessOne();
  // The blank stock cell of the standard of angle 1; null when none exists.
  const CVobCell* FindBlankStockCell() const;
  static bool CellIsInterleaved(CVobCell* cell);

  COwningArray<CVobCell> m_cells;
  CDynArray<CVobCell*> m_originals;
  std::uint8_t m_interleaved = 0;
  std::uint8_t m_judgedAngles = 0;  // the cells a block read back to be judged had
};

class CAngleBlockList : public CDvdNode {
public:
  explicit CAngleBlockList(CDvdNode* owner);
  // Starts with a copy of the stream set (the source list of a VOB data set).
  CAngleBlockList(const CStreamSet& set, CDvdNode* owner);
  CAngleBlockList(const CAngleBlockList&) = delete;
  CAngleBlockList& operator=(const CAngleBlockList&) = delete;
  ~CAngleBlockList() override;

  // Node operations.
  int IndexOfChild(const CDvdNode* child) const override;
  CAngleBlockList* Self() override { return this; }
  const CAngleBlockList* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  bool GetWalkSteps(std::vector<CWalkStep>& steps) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void InvalidateCache() override;
  // The streams the domain keeps changed: the track maps and every block's masks are worked out
  // again; what the blocks read of their material (the cells' NAV records) stays.
  void InvalidateStreamMasks();
  // A title set's menu list answers true (the owner sets it with SetMenuList).
  bool IsMenuBlockList() const override { return m_menuList; }
  void SetMenuList(bool menu) { m_menuList = menu; }
  // True for the VMG's list and a title set's menu list.
  bool IsMenuBlocks() const;
  // The PGCs that play the blocks: the language units of the owner for a menu list, its PGC list for
  // a title list; null when the owner has none.
  CDvdNode* GetPgcContainer() const;

  std::uint32_t GetBlockCount() const { return m_blocks.GetCount(); }
  CAngleBlock* GetBlock(std::uint32_t i) const { return i < m_blocks.GetCount() ? m_blocks[i] : nullptr; }
  int FindBlock(const CAngleBlock* block) const { return m_blocks.Find(block); }
  void GetBlocks(CDynArray<CAngleBlock*>& out) const;
  std::uint8_t GetMaxAngleCount() const;
  // The first block with an angle cell of that (VOB id, cell id) and the angle's index.
  CAngleBlock* FindBlockByCell(std::uint16_t vobId, std::uint8_t cellId, std::uint32_t* angle) const;

  // Whether count more blocks fit the domain (kMaxBlocksInDomain); why (when given) gets the reason,
  // naming the limit, when not. The edits that add blocks ask it before they change anything.
  bool CanAddBlocks(std::uint64_t count, std::string* why = nullptr) const;
  // Whether copies of the other list's blocks may come into this domain: no angle block into First
  // Play or a menu, no pictures of the other video standard into a domain that holds material. The
  // rule holds where every edit's step closes (CEditLimits); this greys the commands and words the
  // reason (into why, when given).
  bool CanTakeBlocksOf(const CAngleBlockList& other, std::string* why = nullptr) const;
  // The list holds no more than kMaxBlocksInDomain blocks; otherwise an error naming `domain` and
  // the limit goes to the sink (the export and the project record refuse such a domain).
  bool CheckBlockLimit(CMessageSink& sink, const std::string& domain) const;

  // List maintenance.
  CAngleBlock* AddBlock(CVobCell* cell, CVobCell* original);
  void AppendBlock(CAngleBlock* block);
  // Nothing happens (and the caller keeps the block) when after is not in the list; returns false then.
  // While a CInsertBatch of the list runs, the block waits aside and the list takes it at the end.
  bool InsertAfter(CAngleBlock* after, CAngleBlock* block);
  // Insertions of many blocks at once (a hidden copy of every block a domain's PGCs play): each
  // InsertAfter on its own searches and moves the list, which thousands of copies make quadratic.
  // While the batch lives, InsertAfter on its list keeps the blocks aside; when it goes, every block
  // takes its place after the one it was inserted after, in one pass. Meanwhile the waiting blocks
  // belong to the list but are not among its blocks.
  class CInsertBatch {
  public:
    explicit CInsertBatch(CAngleBlockList& list);
    ~CInsertBatch();
    CInsertBatch(const CInsertBatch&) = delete;
    CInsertBatch& operator=(const CInsertBatch&) = delete;

  private:
    friend class CAngleBlockList;
    CAngleBlockList& m_list;
    CInsertBatch* m_outer;
    std::vector<std::pair<CAngleBlock*, CAngleBlock*>> m_waiting;  // (after, block) in the order given
  };
  void RemoveBlock(std::uint32_t index, bool refresh);
  void MoveBlock(std::uint32_t from, std::uint32_t to);
  // Takes the block out without deleting it; null for a bad index.
  CAngleBlock* DetachBlock(std::uint32_t index);
  void DeleteAllBlocks();
  // Deletes the blocks that no PGC block of the players plays (the PGCs of the domain), in one pass
  // that keeps the others in order. True when any was deleted; the stream set is then refreshed from an empty one.
  bool RemoveUnplayedBlocks(const CDynArray<const CPgc*>& players);

  // Copying.
  // progress moves through the blocks copied (null: none).
  void CopyFrom(const CAngleBlockList& source, bool takeCellsAsOriginals, CProgressSink* progress = nullptr);
  struct CBlockPair {
    CAngleBlock* oldBlock;
    CAngleBlock* newBlock;
  };
  // The old block -> new block pairs of a copy, in the order they were made, with an index by old
  // block so that a copy of a whole domain looks each block up in constant time.
  class CBlockPairs {
  public:
    void Add(const CBlockPair& pair) {
      m_index.emplace(pair.oldBlock, m_pairs.GetCount());  // the first pair of a block wins
      m_pairs.Add(pair);
    }
    void RemoveAll() {
      m_pairs.RemoveAll();
      m_index.clear();
    }
    // The pair of the old block, null when there is none.
    CBlockPair* Find(const CAngleBlock* oldBlock) {
      const auto it = m_index.find(oldBlock);
      return it == m_index.end() ? nullptr : &m_pairs[it->second];
    }
    const CBlockPair* Find(const CAngleBlock* oldBlock) const {
      const auto it = m_index.find(oldBlock);
      return it == m_index.end() ? nullptr : &m_pairs[it->second];
    }
    std::uint32_t GetCount() const { return m_pairs.GetCount(); }
    const CBlockPair& operator[](std::uint32_t i) const { return m_pairs[i]; }
    const CBlockPair* begin() const { return m_pairs.begin(); }
    const CBlockPair* end() const { return m_pairs.end(); }

  private:
    CDynArray<CBlockPair> m_pairs;
    std::unordered_map<const CAngleBlock*, std::uint32_t> m_index;
  };
  void Assign(const CAngleBlockList& source, CBlockPairs& pairs);
  void CopyBlocks(const CDynArray<CAngleBlock*>& blocks, CBlockPairs& pairs);
  // Copies of every block of another domain's list appended (a merge of discs): the streams that list
  // keeps as read stay in this domain's export too, as the material carries them.
  void AppendDomainCopy(const CAngleBlockList& other, CBlockPairs& pairs);
  void MakeBlockIndexMap(std::unordered_map<const CAngleBlock*, std::uint16_t>& pairs) const;
  // The blocks by their number in a project record: the block of number i at index i.
  void MakeIndexBlockMap(std::vector<CAngleBlock*>& blocks) const;

  // Replaces the blocks with copies of the source list's one-angle blocks: mode 1 block by block in
  // order (as many as the shorter list has), mode 2 the block holding each source block's (VOB id, cell
  // id). False for lists with multi-angle blocks and other modes. Different stream sets are warned
  // about through `warnings` (when given); ending the operation is the caller's task.
  bool BulkReplace(const CAngleBlockList& source, int mode, CMessageSink* warnings);
  // Hide, Restore on every block; whether some block can be restored.
  void HideAllBlocks();
  void RestoreAllBlocks();
  bool HasHiddenBlocks() const;
  // The menu edits of a domain: every block without a button is hidden; every one-angle block whose
  // cell is no still yet becomes a still of its own frame when it has buttons and is hidden otherwise.
  void HideTransitions();
  void ConvertMenusToStill();

  // Stream sets. SetStreamSet also swaps the blank stock material of a disc list's blocks for that of
  // the set's video standard.
  void SetStreamSet(const CStreamSet& set);
  bool IsPal() const;
  void MatchVideoStandard();
  CStreamSet& GetStreamSet() { return m_streams; }
  const CStreamSet& GetStreamSet() const { return m_streams; }
  bool GetStreamSetFromBlocks(CStreamSet& out, const CAngleBlock* except) const;
  bool GetStreamSetFromBlocksIn(CStreamSet& out, const CDynArray<CAngleBlock*>& blocks) const;
  bool GetFirstSourceStreamSet(CStreamSet& out, const CAngleBlock* except) const;
  bool GetFirstSourceStreamSetIn(CStreamSet& out, const CDynArray<CAngleBlock*>& blocks) const;
  void RefreshStreamSet(const CStreamSet& set, const CAngleBlock* except);
  // The data sets of the material the blocks play (their cells that are no stock material), each
  // once, in the order of the blocks and their angles.
  std::vector<const CVobData*> GetMaterial() const;
  // The domain declares the streams of all its material: the video attributes of the first data
  // set, and for each stream number the record of the first set that has it, as many as the set with
  // most; a menu domain declares at most what its attribute form holds (the streams past it leave
  // its export as a deleted track does). A list of blanks only declares no streams, in the standard
  // of its blanks. The edit that changes which material a domain holds ends here (CDvd::EndChange),
  // giving the most audio and sub-picture streams of the domain's material before it: tracks the
  // domain was cut to stay cut, and a track declared before keeps its record where its stream is
  // coded as before.
  void DeclareStreamsOfMaterial(std::uint32_t audioBefore = 0, std::uint32_t subpicturesBefore = 0);

  std::uint16_t GetUsedRegisterMask() const;
  // The block forms over every block: OR of the results / AND of the checks.
  bool TransformCommands(const CAngleBlock::CommandTransform& fn, bool markAll = false);
  bool AllCommands(const std::function<bool(const CCommandBytes& command)>& test) const;
  bool TransformButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value);
  bool CheckButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value) const;
  bool RenumberButtonReferences(std::uint8_t kind, std::uint16_t from, int delta, std::uint16_t to, bool apply);
  // The same over the given blocks (a title set renumbers its menu blocks through GetBlocks).
  static bool RenumberButtonReferences(const CDynArray<CAngleBlock*>& blocks, std::uint8_t kind, std::uint16_t from,
                                       int delta, std::uint16_t to);

  // Finds the button sets of every cell (import).
  bool ParseButtonSets(CMessageSink& sink, CProgressSink* progress);

  // Export. The most groups (angles) one VOB id assignment keeps open.
  static constexpr std::uint32_t kMaxVobGroups = 9;
  // Gives the cells the VOB ids and cell ids of the output: cells whose material continues in time
  // share a VOB. The numbering is no edit: it marks no cell modified. False, with an error, for a
  // block of more than nine angles.
  bool AssignVobIds(CMessageSink& sink);
  // Still times, then AssignVobIds: every cell's still time becomes the longest that a PGC block of the
  // players asks of its block (0 when none does).
  bool PrepareForExport(CMessageSink& sink, const CDynArray<const CPgc*>& players);
  // Writes the domain's VOBs block run by block run, keeping the audio and sub-picture streams of the
  // domain's stream masks (as GetExportSize counts them), and fills the C_ADT entries and the VOBU
  // sectors of the output.
  bool WriteVobs(CMessageSink& sink, CDiskVobFile& writer, CCellAddressList& cells, CVobuAddressList& vobus,
                 CProgressSink* progress);
  // Lays the domain's VOBs out as WriteVobs writes them, without touching a file: the cells get the
  // output lists, and the two lists and the bytes (of the VOBs of title set titleSet, menus or
  // titles) are those of a written domain. What an export that leaves the domain's VOBs as the last
  // export wrote them describes them by; it reads what a written domain reads to place its packs,
  // and reports progress and takes a cancel as a written one does. False, with the error, where the
  // writing would fail.
  bool LayOutVobs(CMessageSink& sink, std::uint8_t titleSet, bool menu, CCellAddressList& cells,
                  CVobuAddressList& vobus, std::uint64_t& bytes, CProgressSink* progress);
  // The digest of what the last WriteVobs or LayOutVobs handed its writer: the domain's files as
  // that export writes them (CDiskVobFile::GetDigest).
  CDigestValue GetExportDigest() const { return m_exportDigest; }
  // An export of the modified files (onlyModified) leaves the VOBs of a domain as the last export
  // wrote them, and lays them out instead of writing them, where its update found them the same as
  // the domain would be written now (KeepLastExport); every other domain is written.
  bool KeepsLastExport(bool onlyModified) const { return onlyModified && m_keptLayout != nullptr; }
  // The update keeps the domain, with the tables and size its layout gave; ForgetLastExport undoes it.
  void KeepLastExport(CCellAddressList cells, CVobuAddressList vobus, std::uint64_t bytes);
  void ForgetLastExport() { m_keptLayout.reset(); }
  // The tables and size of the VOBs kept, as the update laid them out: the export lays the domain out
  // once. Called once, by the export of a domain that KeepsLastExport; the progress goes on by the
  // domain's source, as a layout's would.
  void TakeKeptLayout(CCellAddressList& cells, CVobuAddressList& vobus, std::uint64_t& bytes, CProgressSink* progress);
  // The same two lists from the cells' output ranges, without writing.
  void BuildAddressTables(CCellAddressList& cells, CVobuAddressList& vobus) const;
  std::uint32_t GetCellAddressTableSize() const;
  std::uint32_t GetVobuAddressMapSize() const;
  std::uint64_t GetSourceSize() const;
  std::uint64_t GetOutputSize() const;
  std::uint64_t GetExportSize(std::uint8_t audioMask, std::uint32_t subpictureMask) const;
  // The same with the domain's stream masks.
  std::uint64_t GetExportSize() const;

  // Stream masks, sizes and scan control (AngleBlockStreams.cpp). Track masks: bit t for each track
  // the stream set offers. A source list answers every stream for any tracks.
  std::uint8_t GetAudioTrackMask() const;
  std::uint32_t GetSubpictureTrackMask() const;
  std::uint32_t AudioTracksToStreams(std::uint8_t tracks) const;
  std::uint32_t SubpictureTracksToStreams(std::uint32_t tracks) const;
  // The domain's stream masks (bit n: stream n), the streams every VOB writer of the domain keeps and
  // every size of it counts: a stream leaves the export only when an edit took away the last track
  // that played it. Kept are the streams some PGC selects through a track the stream set offers, a
  // menu's first audio and sub-picture stream (players show a menu's buttons and play its sound
  // whatever its attributes and stream tables say), and every stream no PGC selected as the disc
  // was read.
  std::uint8_t GetAudioStreamMask() const;
  std::uint32_t GetSubpictureStreamMask() const;
  // Reading a disc: the streams of the material that no PGC selects now stay in every export (a menu
  // whose attributes declare no sub-picture or audio stream while its VOBs carry its buttons and
  // sound keeps them); a domain read without blocks keeps none.
  void KeepUnselectedStreams();
  // A project saved before the lists kept them: the same, once its PGCs are loaded.
  void KeepUnselectedStreamsOfOlderRecord();
  // The block forms added up (sizes, exact cleared by any block), OR-ed (presence, running), AND-ed
  // (complete), or applied to every block (codings: all 255 first, then block by block).
  std::uint64_t GetAudioStreamSize(int stream, bool& exact) const;
  std::uint64_t GetSubpictureStreamSize(int stream, bool& exact) const;
  void GetAudioCodings(std::uint8_t codings[kMaxAudioStreams]) const;
  std::uint32_t GetSubpictureStreamsPresent() const;
  void StartExactScan();
  void StopScan();
  bool IsExactScanRunning() const;
  bool IsExactScanComplete() const;
  // The data set of the first cell of every block has finished its preliminary scan.
  bool IsPreliminaryScanDone() const;

  // The VOB data sets the blocks use, in the order they are saved.
  void CollectVobData(CDynArray<CVobData*>& out) const;

  // Project record. ownerVobData is set when the list is the source list of that data set. Without
  // keepBlocks the record is read and judged block by block, each one released before the next is
  // read, and the list holds no block after it: for a record that only has to show that it loads.
  bool Save(CMessageSink& sink, COutStream& out, CVobData* ownerVobData) const;
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* ownerVobData,
            bool keepBlocks = true);

  // Version 2 added the streams kept as read (KeepUnselectedStreams).
  static constexpr std::uint8_t kVersion = 2;

  // Track maps (a cache): entry t = mask of the streams that track t selects in the domain's PGCs.
  mutable std::uint32_t m_audioTrackMap[8] = {};
  mutable std::uint32_t m_subpictureTrackMap[32] = {};
  mutable bool m_trackMapValid = false;

private:
  void ClearTrackMaps();
  // The track maps from every PGC of the list's PGC container.
  void BuildTrackMaps() const;

  // The streams the domain's PGCs select: those of its tracks, and a menu's first track always.
  std::uint32_t SelectedAudioStreams() const;
  std::uint32_t SelectedSubpictureStreams() const;

  COwningArray<CAngleBlock> m_blocks;
  CStreamSet m_streams;
  bool m_menuList = false;
  // The export's view of the domain; no copy takes them.
  CDigestValue m_exportDigest;
  struct CKeptLayout {
    CCellAddressList cells;
    CVobuAddressList vobus;
    std::uint64_t bytes = 0;
  };
  std::unique_ptr<CKeptLayout> m_keptLayout;
  // The streams no PGC selected as the disc was read, kept by every export; none for a list made in
  // the program, whose streams follow its PGCs alone. Unknown after loading an older record.
  std::uint8_t m_unselectedAudio = 0;
  std::uint32_t m_unselectedSubpictures = 0;
  bool m_unselectedKnown = true;
};

// Builds the saved-cell maps of a project record from the source lists of the saved data sets: per
// data set in saved order, per block, per angle, numbers from 1. A title set of 65535 cells whose
// blocks also play stock or pool material numbers past 65535: the block records that name such a
// number store it in 32 bits.
void MakeSavedCellMap(const CDynArray<CVobData*>& vobDataList, CSavedCellMap& map);
void MakeLoadedCellMap(const CDynArray<CVobData*>& vobDataList, CLoadedCellMap& map);
