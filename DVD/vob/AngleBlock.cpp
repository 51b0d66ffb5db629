/*
 * Keeps the cells of a DVD domain as an ordered list of blocks, each with one cell per angle, and
 * edits, copies, saves and loads them. A block owns its cells and keeps beside them pointers to
 * the source cells they came from, with a reference on the VOB data of each source for as long as
 * it points there. The list owns its blocks and one stream set, which it takes from source
 * material and looks at again as blocks come and go. Edits and questions about button commands fan
 * out from list to block, cell, button set and button. A saved record names source cells by
 * number, so the data sets go before the blocks and saving and loading must walk the cells in the
 * same order.
 */
#include "DVD/vob/AngleBlock.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/PgcIfoRecords.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "Shared/StringHelpers.h"
#include "platform/HugePages.h"

namespace {

// An empty stream set in place, keeping the node's identity.
void ResetStreamSet(CStreamSet& set) {
  set.Clear();
  set.m_menu = 0;
  set.m_video.Clear();
  std::memset(set.m_multichannel, 0, sizeof set.m_multichannel);
}

// A cancel counts as a failure here, so loading, saving and parsing stop on it by the same path as
// on an error, even when the call just made returned true.
bool SinkFailed(const CMessageSink& sink) { return sink.m_canceled || sink.m_error; }

// Skips null and anything already listed. The order of first sight is kept, and that order becomes
// the order of the data sets in a saved record.
void AddOnce(CDynArray<CVobData*>& out, CVobData* data) {
  if (data && out.Find(data) < 0) out.Add(data);
}

// A still frame cell can depend on a second data set, the one its picture was taken from; null
// when the cell is null or has no still source.
CVobData* StillSourceData(const CVobCell* cell) {
  if (!cell) return nullptr;
  const CStillFrameSource* still = cell->GetStillSource();
  return still ? still->GetVobData() : nullptr;
}

}  // namespace

// ---- CAngleBlock ----------------------------------------------------------------------------------

CAngleBlock::CAngleBlock(CVobCell* cell, CVobCell* original, CAngleBlockList* list)
    : CDvdNode(NODE_ANGLE_BLOCK, list) {
  // A null cell makes an empty block, which is how the list creates a block that Load then fills.
  if (cell) {
    AppendAngle(cell, original);
    m_interleaved = CellIsInterleaved(cell) ? 1 : 0;
  }
}

// Cells are copied deeply and get this block as parent, while originals are shared pointers that
// only gain a reference through AddOriginal. The cached presence and stream masks come along with
// their valid flags, so a caller that changes what they depend on must invalidate them.
CAngleBlock::CAngleBlock(const CAngleBlock& source, CAngleBlockList* list, bool takeCellsAsOriginals)
    : CDvdNode(source) {
  m_parent = list;
  m_interleaved = source.m_interleaved;
  m_subpicturePresenceValid = source.m_subpicturePresenceValid;
  m_subpicturePresence = source.m_subpicturePresence;
  m_streamMasksValid = source.m_streamMasksValid;
  m_audioMask = source.m_audioMask;
  m_subpictureMask = source.m_subpictureMask;
  for (CVobCell* cell : source.m_cells)
    if (cell) m_cells.Add(std::make_unique<CVobCell>(*cell, this));
  // With the flag set, the copy points back at the very cells it was made from. Without it, the
  // copy inherits the source's originals, so a copy of a copy still leads to the first source and
  // not to the block in between.
  if (takeCellsAsOriginals) {
    for (CVobCell* cell : source.m_cells) AddOriginal(cell);
  } else {
    for (CVobCell* original : source.m_originals) AddOriginal(original);
  }
}

CAngleBlock::~CAngleBlock() { Clear(); }

// Returns the block to the state of an empty one but leaves its parent, flags and modified mark
// alone. Load relies on this both before reading and after a failure.
void CAngleBlock::Clear() {
  m_cells.Clear();
  // The originals are not owned, but each holds a reference on its VOB data, so they must leave
  // through TruncateOriginals; emptying the array directly would leak those references.
  TruncateOriginals(0);
  m_judgedAngles = 0;
  m_interleaved = 0;
  m_subpicturePresenceValid = false;
  m_subpicturePresence = 0;
  m_streamMasksValid = false;
  m_audioMask = 0;
  m_subpictureMask = 0;
}

int CAngleBlock::IndexOfChild(const CDvdNode* child) const { return IndexOfNode(m_cells, child); }

bool CAngleBlock::IsModified() const { return CDvdNode::IsModified() || AnyNodeModified(m_cells); }

void CAngleBlock::ClearModified() {
  CDvdNode::ClearModified();
  ClearNodesModified(m_cells);
}

// AcceptNodes stands on the left of the || so that the cells are visited even when the block
// itself has already reported something.
bool CAngleBlock::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  return AcceptNodes(m_cells, visitor, problems) || reported;
}

void CAngleBlock::InvalidateCache() {
  m_subpicturePresenceValid = false;
  m_streamMasksValid = false;
  for (CVobCell* cell : m_cells)
    if (cell) cell->InvalidateCache();
}

// The parent's type is tested before the cast, since a block may be detached or sit under another
// kind of node. Callers must expect null.
CAngleBlockList* CAngleBlock::GetList() const {
  if (m_parent && m_parent->GetType() == NODE_ANGLE_BLOCKS) return static_cast<CAngleBlockList*>(m_parent);
  return nullptr;
}

bool CAngleBlock::CellIsInterleaved(CVobCell* cell) {
  if (!cell) return false;
  return cell->GetFirstDsi().IsInterleaved();
}

// Takes ownership of the cell and adds the cell and its original at the same position. It checks
// neither duplicates nor the angle limit: TryAddAngle does so beforehand, and Load tests for a
// repeat afterwards.
std::uint8_t CAngleBlock::AppendAngle(CVobCell* cell, CVobCell* original) {
  cell->SetParent(this);
  m_cells.Add(cell);
  AddOriginal(original);
  return m_interleaved;
}

// The block takes the cell over only when the result is ADD_ANGLE_ADDED. On a duplicate or a full
// block nothing changes and the caller still owns the cell. Two cells are duplicates when both
// their VOB id and cell id agree.
AddAngleResult CAngleBlock::TryAddAngle(CVobCell* cell, CVobCell* original) {
  if (HasCell(cell->GetVobId(), cell->GetCellId())) return ADD_ANGLE_DUPLICATE;
  if (m_cells.GetCount() >= kMaxAngles) return ADD_ANGLE_TOO_MANY;
  AppendAngle(cell, original);
  // One interleaved cell is enough to mark the whole block; a later cell that is not interleaved
  // does not take the mark away.
  if (!m_interleaved) m_interleaved = CellIsInterleaved(cell) ? 1 : 0;
  return ADD_ANGLE_ADDED;
}

std::uint8_t CAngleBlock::AddAngle(CVobCell* cell, CVobCell* original) {
  if (TryAddAngle(cell, original) != ADD_ANGLE_ADDED) return 1;
  return m_interleaved;
}

// A null original is stored too, as a placeholder, so that originals added alongside cells stay at
// the same index as their cells. The reference keeps the data set in existence while the block
// points into it.
void CAngleBlock::AddOriginal(CVobCell* original) {
  m_originals.Add(original);
  if (original)
    if (CVobData* data = original->GetVobData()) data->AddRef();
}

// Shortens the list to n entries and gives back one reference for each entry dropped. The
// references are released before SetSize because the pointers are needed to find the data; an n at
// or above the count does nothing.
void CAngleBlock::TruncateOriginals(std::uint32_t n) {
  std::uint32_t count = m_originals.GetCount();
  if (n >= count) return;
  for (std::uint32_t i = n; i < count; ++i)
    if (CVobCell* original = m_originals[i])
      if (CVobData* data = original->GetVobData()) data->Release();
  m_originals.SetSize(static_cast<std::int32_t>(n));
}

void CAngleBlock::SortAngles() {
  if (m_cells.GetCount() < 2) return;  // nothing to order, and no merge buffer to allocate
  // The sort is stable, so cells with the same VOB id keep the order they had.
  std::stable_sort(m_cells.begin(), m_cells.end(),
                   [](const CVobCell* a, const CVobCell* b) { return a->GetVobId() < b->GetVobId(); });
}

int CAngleBlock::FindAngle(std::uint16_t vobId, std::uint8_t cellId) const {
  for (std::uint32_t i = 0; i < m_cells.GetCount(); ++i) {
    const CVobCell* cell = m_cells[i];
    if (cell && cell->GetVobId() == vobId && cell->GetCellId() == cellId) return static_cast<int>(i);
  }
  return -1;
}

bool CAngleBlock::HasCell(std::uint16_t vobId, std::uint8_t cellId) const { return FindAngle(vobId, cellId) >= 0; }

// FindAngle returns the first match, so an angle that finds an index below its own is a repeat.
// With the pairs (1,1), (2,1), (1,1), angle 2 finds index 0 and is a repeat, while angle 1 finds
// itself and is not.
bool CAngleBlock::RepeatsEarlierAngle(std::uint32_t angle) const {
  const CVobCell* cell = GetCell(angle);
  return cell && FindAngle(cell->GetVobId(), cell->GetCellId()) < static_cast<int>(angle);
}

CStreamSet* CAngleBlock::GetStreamSet() const {
  CAngleBlockList* list = GetList();
  return list ? &list->GetStreamSet() : nullptr;
}

// Only the first angle's original is asked, and only if its data was given a stream set. On false,
// out is left as it was, so callers can keep a default in it.
bool CAngleBlock::GetSourceStreamSet(CStreamSet& out) const {
  if (m_originals.IsEmpty() || !m_originals[0]) return false;
  const CVobData* data = m_originals[0]->GetVobData();
  if (!data || !data->HasGivenStreamSet()) return false;
  out = data->GetStreamSet();
  return true;
}

// Builds a second block with copies of the cells and the same originals, and puts it right after
// this one. The result belongs to the list; null means there was no list, no cell or no place for
// it, and nothing was inserted.
CAngleBlock* CAngleBlock::Duplicate() {
  CAngleBlockList* list = GetList();
  if (!list || m_cells.IsEmpty()) return nullptr;
  auto copy = std::make_unique<CAngleBlock>(new CVobCell(*m_cells[0], nullptr), GetOriginal(0), list);
  for (std::uint32_t i = 1; i < m_cells.GetCount(); ++i) {
    auto cell = std::make_unique<CVobCell>(*m_cells[i], nullptr);
    // Ownership is let go only after the block has accepted the cell; a refused copy is freed at
    // the end of the loop body.
    if (copy->TryAddAngle(cell.get(), GetOriginal(i)) == ADD_ANGLE_ADDED) cell.release();
  }
  // Building the copy derived this value from its cells' DSI, but the source's value can come from
  // a loaded record instead, so it is carried over as it stands.
  copy->m_interleaved = m_interleaved;
  copy->m_subpicturePresenceValid = m_subpicturePresenceValid;
  copy->m_subpicturePresence = m_subpicturePresence;
  // On failure the smart pointer still owns the copy and deletes it. Only after success is it
  // released, because the list then owns it.
  if (!list->InsertAfter(this, copy.get())) return nullptr;
  SetModified();
  return copy.release();
}

bool CAngleBlock::HasButtons() const {
  for (const CVobCell* cell : m_cells) {
    if (!cell) continue;
    for (const CButtonSet* set : cell->GetButtonSets())
      if (set && set->GetButtonCount() > 0) return true;
  }
  return false;
}

// Runs fn over a copy of each button command and writes the copy back only if it changed. With
// markAll, sets that have buttons are marked modified even without a change, yet the return value
// still tells only of real changes.
bool CAngleBlock::TransformCommands(const CommandTransform& fn, bool markAll) {
  bool anyChanged = false;
  for (CVobCell* cell : m_cells) {
    if (!cell) continue;
    for (CButtonSet* set : cell->GetButtonSets()) {
      if (!set) continue;
      bool setChanged = false;
      for (CMenuButton* button : set->GetButtons()) {
        if (!button) continue;
        for (int g = 0; g < button->GetGroupCount(); ++g) {
          CCommandBytes command = button->GetGroup(g).command;
          // Both tests are needed: fn may claim a change that leaves the same bytes, and such a
          // command must not mark its set as modified.
          if (fn(command) && !(command == button->GetGroup(g).command)) {
            button->GetGroup(g).command = command;
            setChanged = true;
          }
        }
      }
      if (setChanged || (markAll && set->GetButtonCount() > 0)) set->SetModified();
      anyChanged |= setChanged;
    }
  }
  return anyChanged;
}

// Stops at the first command that fails the test. A block without buttons passes, so true does not
// mean that there were commands to test.
bool CAngleBlock::AllCommands(const std::function<bool(const CCommandBytes& command)>& test) const {
  for (const CVobCell* cell : m_cells) {
    if (!cell) continue;
    for (const CButtonSet* set : cell->GetButtonSets()) {
      if (!set) continue;
      for (const CMenuButton* button : set->GetButtons())
        for (int g = 0; button && g < button->GetGroupCount(); ++g)
          if (!test(button->GetGroup(g).command)) return false;
    }
  }
  return true;
}

bool CAngleBlock::TransformButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value) {
  return TransformCommands([&](CCommandBytes& command) { return command.RemapForMerge(mode, which, value); });
}

// Changes nothing, so it can be asked before TransformButtonCommands, which edits in place. For
// mode 2 the answer depends on the flags of the whole block; for other modes each command is
// asked.
bool CAngleBlock::CheckButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value) const {
  // A button has no room for the commands that subtract the title offset (which) from the copied
  // title register: a button that reads system register 4 stops the merge's mode 2 unless it is 0.
  if (mode == 2) return !(which != 0 && (GetCommandFlags() & 0x10));
  return AllCommands([&](const CCommandBytes& command) { return command.CanRemapForMerge(mode, which, value); });
}

// The result depends on apply. With it, the references are shifted and true means that some
// command now has other bytes. Without it, nothing is written and true means that ShiftReferences
// would act on at least one command.
bool CAngleBlock::RenumberButtonReferences(std::uint8_t kind, std::uint16_t from, int delta, std::uint16_t to,
                                           bool apply) {
  if (apply)
    return TransformCommands(
        [&](CCommandBytes& command) { return command.ShiftReferences(kind, from, delta, to); }, true);
  // ShiftReferences edits the command it is called on, so the dry run works on a probe. The test
  // passes for commands that need no shift, so AllCommands stops at the first one that does and
  // the outer negation turns that into true.
  return !AllCommands([&](const CCommandBytes& command) {
    CCommandBytes probe = command;
    return !probe.ShiftReferences(kind, from, delta, to);
  });
}

std::uint16_t CAngleBlock::GetUsedRegisterMask() const {
  std::uint16_t mask = 0;
  for (const CVobCell* cell : m_cells)
    if (cell) mask = static_cast<std::uint16_t>(mask | cell->GetUsedRegisterMask());
  return mask;
}

std::uint32_t CAngleBlock::GetCommandFlags() const {
  std::uint32_t flags = 0;
  for (const CVobCell* cell : m_cells)
    if (cell) flags |= cell->GetCommandFlags();
  return flags;
}

// Bits outside mask keep their value in each cell. Cells for which SetMaskedBits reports no change
// are passed over, so that setting the same value again does not mark them modified.
void CAngleBlock::UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value) {
  for (CVobCell* cell : m_cells) {
    if (!cell) continue;
    std::uint32_t word = cell->GetUserOperations();
    if (!SetMaskedBits(word, mask, value & mask)) continue;
    cell->SetUserOperations(word);
    cell->SetModified();
  }
}

// A full mask replaces the whole word, so bits that are clear in it are cleared in the cells as
// well.
void CAngleBlock::SetProhibitedOperations(std::uint32_t word) { UpdateProhibitedOperations(0xFFFFFFFFu, word); }

// A block does not know who plays it, so the message goes to the domain owner, which can reach the
// users. A block outside a domain has no owner and the call does nothing.
void CAngleBlock::NotifyUsers(std::uint32_t code, void* p1, void* p2) {
  if (CDvdNode* owner = GetDomainOwner()) owner->Notify(this, code, p1, p2);
}

// The owner gets the array through the first pointer argument and fills it during the call.
// Without a domain owner the array stays as the caller passed it.
void CAngleBlock::CollectUsers(CDynArray<CPgcBlock*>& users) { NotifyUsers(NOTIFY_COLLECT_USERS, &users, nullptr); }

// Writes version, flags and angle count, then each cell followed by the number of its original,
// and last the interleaved value. The numbers come from cellMap, which must cover the originals in
// use; 0 stands for an angle without one.
bool CAngleBlock::Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList,
                       const CSavedCellMap& cellMap) const {
  std::uint16_t count = static_cast<std::uint16_t>(m_cells.GetCount());
  // The originals' numbers, looked up before anything is written: their width sets the version.
  std::vector<std::uint32_t> numbers(count, 0);
  for (std::uint32_t i = 0; i < count; ++i)
    if (const CVobCell* original = GetOriginal(i)) {
      // An original missing from the map could not be found again on loading. It is refused here,
      // before the first byte of this block is written.
      auto it = cellMap.find(original);
      if (it == cellMap.end()) {
        sink.Error(kUnexpectedArchiveContent);
        return false;
      }
      numbers[i] = it->second;
    }
  // One number above 0xFFFF makes the whole block use the wide form. With originals 12 and 70000
  // both are written in 32 bits, since 70000 would wrap to 4464 in 16; with 12 and 65535 both stay
  // narrow.
  const bool wide = std::any_of(numbers.begin(), numbers.end(), [](std::uint32_t n) { return n > 0xFFFF; });
  std::uint8_t version = wide ? kWideOriginalsVersion : kVersion;
  std::uint8_t flags = m_flags;
  out.TransferValue(version);
  out.TransferValue(flags);
  out.TransferValue(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const CVobCell* cell = m_cells[i];
    if (!cell->Save(sink, out, vobDataList) || SinkFailed(sink)) return false;
    if (wide) {
      out.TransferValue(numbers[i]);
    } else {
      std::uint16_t index = static_cast<std::uint16_t>(numbers[i]);
      out.TransferValue(index);
    }
  }
  std::uint8_t interleaved = m_interleaved;
  out.TransferValue(interleaved);
  return true;
}

// Reads what Save wrote and also older forms: originals are present from version 2, the
// interleaved value from version 3 and 32-bit numbers from kWideOriginalsVersion. A version that
// is too new is refused before the old content is dropped; a later failure leaves the block empty.
bool CAngleBlock::Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList,
                       const CLoadedCellMap& cellMap, CProgressSink* progress) {
  std::uint8_t version = 0;
  in.TransferValue(version);
  if (!in.CheckOk(sink)) return false;
  if (version > kWideOriginalsVersion) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  Clear();
  std::uint8_t flags = 0;
  std::uint16_t count = 0;
  in.TransferValue(flags);
  in.TransferValue(count);
  if (!in.CheckOk(sink)) return false;
  if (GetType() != NODE_ANGLE_BLOCK || !HoldsAngles(count)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  SetFlags(flags);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto cell = std::make_unique<CVobCell>(this);
    bool ok = cell->Load(sink, in, vobDataList, progress) && !SinkFailed(sink);
    CVobCell* original = nullptr;
    if (ok && version >= 2) {
      // The width follows the record's version and not the value, so exactly as many bytes are
      // taken as Save wrote. Reading the wrong width would shift everything after it.
      std::uint32_t index = 0;
      if (version >= kWideOriginalsVersion) {
        in.TransferValue(index);
      } else {
        std::uint16_t narrow = 0;
        in.TransferValue(narrow);
        index = narrow;
      }
      ok = in.CheckOk(sink);
      // An index past the map only occurs in a damaged file.
      if (ok && index >= cellMap.GetCount()) {
        sink.Error(kUnexpectedArchiveContent);
        ok = false;
      }
      // Entry 0 of the map is null, so index 0 passes the range test and gives an angle without an
      // original.
      if (ok) original = cellMap[index];
    }
    // Ownership passes to the block only after cell and original were both read; until then a
    // failure frees the cell here.
    if (ok) AppendAngle(cell.release(), original);
    // The test needs the cell in place, so it runs after the append. A repeated pair of VOB id and
    // cell id would make FindAngle ambiguous; the Clear below removes the cell along with the
    // rest.
    if (ok && RepeatsEarlierAngle(i)) {
      sink.Error(kUnexpectedArchiveContent);
      ok = false;
    }
    if (!ok) {
      Clear();
      return false;
    }
  }
  if (version >= 3) {
    std::uint8_t interleaved = 0;
    in.TransferValue(interleaved);
    if (!in.CheckOk(sink)) {
      Clear();
      return false;
    }
    m_interleaved = interleaved ? 1 : 0;
  } else {
    // Records before version 3 did not store the value, so it is taken from the count: 3 angles
    // give 1, a single angle gives 0.
    m_interleaved = count > 1 ? 1 : 0;
  }
  // During a read-back the record is only judged. The cells are dropped once the whole record has
  // been read, so the stream stands at the next one, and just the angle count is kept.
  if (CReadBackScope::Current()) {
    m_cells.Clear();
    TruncateOriginals(0);
    m_judgedAngles = static_cast<std::uint8_t>(count);
  }
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}

// ---- CAngleBlockList ------------------------------------------------------------------------------

namespace {
// Blocks a list makes room for at a time: a domain of thousands of cells is built without copying
// the list at every block.
constexpr std::uint32_t kBlockListGrowStep = 256;
}  // namespace

CAngleBlockList::CAngleBlockList(CDvdNode* owner) : CDvdNode(NODE_ANGLE_BLOCKS, owner), m_streams(this) {
  m_blocks.SetGrowStep(kBlockListGrowStep);
}

CAngleBlockList::CAngleBlockList(const CStreamSet& set, CDvdNode* owner)
    : CDvdNode(NODE_ANGLE_BLOCKS, owner), m_streams(set, this) {
  m_blocks.SetGrowStep(kBlockListGrowStep);
}

CAngleBlockList::~CAngleBlockList() { DeleteAllBlocks(); }

int CAngleBlockList::IndexOfChild(const CDvdNode* child) const { return IndexOfNode(m_blocks, child); }

bool CAngleBlockList::IsModified() const {
  return CDvdNode::IsModified() || m_streams.IsModified() || AnyNodeModified(m_blocks);
}

// Must reach the same parts that IsModified asks, the node, the streams and the blocks; a part
// left out would keep the list modified after a save.
void CAngleBlockList::ClearModified() {
  CDvdNode::ClearModified();
  m_streams.ClearModified();
  ClearNodesModified(m_blocks);
}

bool CAngleBlockList::Accept(CDvdVisitor& visitor, CProblemList* problems) { return AcceptSteps(visitor, problems); }

bool CAngleBlockList::GetWalkSteps(std::vector<CWalkStep>& steps) {
  steps.push_back({});
  AppendNodeSteps(m_blocks, steps);
  return true;
}

void CAngleBlockList::InvalidateCache() {
  m_trackMapValid = false;
  m_streams.InvalidateCache();
  for (CAngleBlock* block : m_blocks)
    if (block) block->InvalidateCache();
}

// Drops less than InvalidateCache: the stream set's cache stays. The track map goes too, so that
// it is not used beside masks that have been dropped.
void CAngleBlockList::InvalidateStreamMasks() {
  m_trackMapValid = false;
  for (CAngleBlock* block : m_blocks)
    if (block) block->InvalidateStreamMasks();
}

// Zeroing the maps alone is not enough, because the valid flag decides whether a copy takes them
// over.
void CAngleBlockList::ClearTrackMaps() {
  std::memset(m_audioTrackMap, 0, sizeof m_audioTrackMap);
  std::memset(m_subpictureTrackMap, 0, sizeof m_subpictureTrackMap);
  m_trackMapValid = false;
}

// A list under the VMG holds menus by its place in the tree. A title set has one list for titles
// and one for menus under the same parent, so there m_menuList has to tell them apart.
bool CAngleBlockList::IsMenuBlocks() const {
  return (m_parent && m_parent->GetType() == NODE_VMG) || m_menuList;
}

// Looks among the parent's children for the node that holds the PGCs of this domain: the PGC list
// for titles, the language units for menus. Null when the list has no parent or no such child is
// there, as with menus that have no language unit listed yet.
CDvdNode* CAngleBlockList::GetPgcContainer() const {
  if (!m_parent) return nullptr;
  const bool menus = IsMenuBlocks();
  for (int i = 0; i < m_parent->GetChildCount(); ++i) {
    CDvdNode* child = m_parent->GetChild(i);
    if (!child) continue;
    // Title sets and the VMG list their language units one by one: the list is the units' parent.
    if (menus && child->GetType() == NODE_LANGUAGE_UNIT) return child->GetParent();
    if (child->GetType() == (menus ? NODE_LANGUAGE_UNITS : NODE_PGC_LIST)) return child;
  }
  return nullptr;
}

// Gives a snapshot of the pointers, so a caller can go on walking it while the list itself grows
// or is reordered. The blocks still belong to the list.
void CAngleBlockList::GetBlocks(CDynArray<CAngleBlock*>& out) const {
  out.RemoveAll();
  for (CAngleBlock* block : m_blocks) out.Add(block);
}

std::uint8_t CAngleBlockList::GetMaxAngleCount() const {
  std::uint32_t most = 0;
  for (const CAngleBlock* block : m_blocks)
    if (block) most = std::max(most, block->GetAngleCount());
  return static_cast<std::uint8_t>(most);
}

// The first block in list order wins. The angle is written only on a hit and may be null if the
// caller does not need it.
CAngleBlock* CAngleBlockList::FindBlockByCell(std::uint16_t vobId, std::uint8_t cellId, std::uint32_t* angle) const {
  for (CAngleBlock* block : m_blocks) {
    if (!block) continue;
    int index = block->FindAngle(vobId, cellId);
    if (index >= 0) {
      if (angle) *angle = static_cast<std::uint32_t>(index);
      return block;
    }
  }
  return nullptr;
}

// Meant to be asked before an edit: it changes nothing and fills why only on refusal. The sum is
// taken in 64 bits, so a very large count cannot wrap round and pass; a domain filled exactly to
// the limit is accepted.
bool CAngleBlockList::CanAddBlocks(std::uint64_t count, std::string* why) const {
  if (m_blocks.GetCount() + count <= kMaxBlocksInDomain) return true;
  if (why)
    *why = FormatText("A domain holds at most %u blocks; %s has %u, so %llu more do not fit. Nothing was changed.",
                      kMaxBlocksInDomain, GetPath().c_str(), m_blocks.GetCount(),
                      static_cast<unsigned long long>(count));
  return false;
}

// Asks whether the other list's blocks may join this one, first by angle count and then by video
// standard. It does not look at the number of blocks, which is the business of CanAddBlocks.
bool CAngleBlockList::CanTakeBlocksOf(const CAngleBlockList& other, std::string* why) const {
  if (IsMenuBlocks() && other.GetMaxAngleCount() > 1) {
    if (why)
      *why = FormatText("Angle blocks play in title domains only: %s holds First Play and the menus, and the copy "
                        "holds a block of %u angles. Nothing was changed.",
                        GetPath().c_str(), unsigned(other.GetMaxAngleCount()));
    return false;
  }
  // A domain without material has no standard to defend and takes either. Otherwise the first data
  // set speaks for this list, because a domain's pictures all share one standard, while each data
  // set of the other list is compared with it.
  const std::vector<const CVobData*> held = GetMaterial();
  if (held.empty()) return true;
  const bool pal = held.front()->GetStreamSet().m_video.IsPal();
  for (const CVobData* data : other.GetMaterial())
    if (data->GetStreamSet().m_video.IsPal() != pal) {
      if (why)
        *why = FormatText("The pictures of a domain are all of one video standard: %s holds %s pictures, and the "
                          "copy %s ones. Nothing was changed.",
                          GetPath().c_str(), pal ? "PAL" : "NTSC", pal ? "NTSC" : "PAL");
      return false;
    }
  return true;
}

// Unlike CanAddBlocks this judges the list as it already is and reports to the sink, so that Save
// can refuse a domain that has grown past the limit.
bool CAngleBlockList::CheckBlockLimit(CMessageSink& sink, const std::string& domain) const {
  if (m_blocks.GetCount() <= kMaxBlocksInDomain) return true;
  sink.Error(FormatText("%s holds %u blocks; a domain holds at most %u.", domain.c_str(), m_blocks.GetCount(),
                        kMaxBlocksInDomain));
  return false;
}

CAngleBlock* CAngleBlockList::AddBlock(CVobCell* cell, CVobCell* original) {
  CAngleBlock* block = new CAngleBlock(cell, original, this);
  AppendBlock(block);
  return block;
}

// The stream set is settled before the block is added. RefreshStreamSet takes the new set only if
// no block in the list supplies one; with the block already in place it would find the block
// itself and never take the set.
void CAngleBlockList::AppendBlock(CAngleBlock* block) {
  CStreamSet set;
  if (block->GetSourceStreamSet(set)) RefreshStreamSet(set, nullptr);
  block->SetParent(this);
  m_blocks.Add(block);
  SetModified();
}

namespace {
// A copy of a list reports its progress every this many blocks.
constexpr std::uint32_t kCopyProgressStep = 64;
// Blocks copied between two requests for 2 MiB pages for the heap: a heap the allocator adds during
// the copy of a large domain gets them from the next request on.
constexpr std::uint32_t kHugePageRequestStep = 4096;
// The batch of insertions running on this thread, innermost first.
thread_local CAngleBlockList::CInsertBatch* t_insertBatch = nullptr;
}  // namespace

// While a batch exists, insertions into its list on this thread are collected and placed together
// at its end. Batches nest through m_outer, so they must end in the reverse order of their
// creation, as local objects do.
CAngleBlockList::CInsertBatch::CInsertBatch(CAngleBlockList& list) : m_list(list), m_outer(t_insertBatch) {
  t_insertBatch = this;
}

// Gives the order that single insertions would have given, but in one pass over the list. From A,
// B with X after A, then Y after A, then Z after X, the stack yields A, Y, X, Z, B, just as three
// calls of InsertAfter would.
CAngleBlockList::CInsertBatch::~CInsertBatch() {
  t_insertBatch = m_outer;
  if (m_waiting.empty()) return;
  // The blocks inserted after each block, in the order given; a block may follow a waiting one.
  std::unordered_map<const CAngleBlock*, std::vector<CAngleBlock*>> followers;
  for (const auto& [after, block] : m_waiting) followers[after].push_back(block);
  COwningArray<CAngleBlock> placed;
  std::vector<CAngleBlock*> stack;
  // Places a block and everything that hangs on it, directly or through other waiting blocks. An
  // explicit stack is used so that a long chain, each block inserted after the one before, does
  // not become deep recursion.
  auto place = [&](CAngleBlock* first) {
    stack.push_back(first);
    while (!stack.empty()) {
      CAngleBlock* block = stack.back();
      stack.pop_back();
      placed.Add(block);
      const auto found = followers.find(block);
      if (found == followers.end()) continue;
      // The first inserted comes first once placed; a later one is put in front of it, as
      // InsertAfter does, so the last given stands right after the block.
      for (CAngleBlock* next : found->second) stack.push_back(next);
      // Removing the entry marks these followers as placed. What remains after the walk over the
      // list is what had no block to follow.
      followers.erase(found);
    }
  };
  for (CAngleBlock*& block : m_list.m_blocks) {
    CAngleBlock* own = block;
    // Both arrays own their blocks. The slot is emptied so that the old array, which is destroyed
    // after the swap, does not delete blocks that now stand in the new one.
    block = nullptr;
    place(own);
  }
  // A block inserted after one that is in neither list: the list keeps it at its end.
  for (const auto& waiting : m_waiting) {
    // Going through m_waiting and not through the map keeps the order in which the blocks were
    // given, since the order of an unordered map is not fixed. A missing entry means that the
    // group has been placed already.
    const auto found = followers.find(waiting.first);
    if (found == followers.end()) continue;
    // The group is moved out before its entry is erased, because place changes the map while the
    // group is being walked.
    const std::vector<CAngleBlock*> lost = std::move(found->second);
    followers.erase(found);
    for (CAngleBlock* block : lost) place(block);
  }
  m_list.m_blocks.Swap(placed);
  m_list.SetModified();
}

// On true the list owns the block; on false the block is untouched and stays with the caller.
// Inside a batch for this list the answer is true without a look at after, and the block does not
// appear in m_blocks until the batch ends.
bool CAngleBlockList::InsertAfter(CAngleBlock* after, CAngleBlock* block) {
  for (CInsertBatch* batch = t_insertBatch; batch; batch = batch->m_outer)
    if (&batch->m_list == this) {
      block->SetParent(this);
      batch->m_waiting.emplace_back(after, block);
      CStreamSet set;
      if (block->GetSourceStreamSet(set)) RefreshStreamSet(set, block);
      return true;
    }
  int index = m_blocks.Find(after);
  if (index < 0) return false;
  block->SetParent(this);
  m_blocks.InsertAt(static_cast<std::uint32_t>(index) + 1, block);
  CStreamSet set;
  // The block is in the list by now, so it is passed as the exception; otherwise its own stream
  // set would count as one already present and would not be taken over.
  if (block->GetSourceStreamSet(set)) RefreshStreamSet(set, block);
  return true;
}

// Deletes the block, unlike DetachBlock, and ignores an index past the end. A caller that removes
// several blocks can pass refresh as false and settle the stream set once afterwards.
void CAngleBlockList::RemoveBlock(std::uint32_t index, bool refresh) {
  if (index >= m_blocks.GetCount()) return;
  m_blocks.RemoveAt(index);
  if (refresh) {
    CStreamSet set;
    // The set found is only a probe. While some remaining block supplies a stream set, the list
    // keeps the one it has; only when none does is it emptied.
    if (!GetStreamSetFromBlocks(set, nullptr)) ResetStreamSet(m_streams);
  }
  SetModified();
}

// The target index counts after the block has been taken out. In A B C D E, moving 1 to 3 gives A
// C D B E; a target of 9 is cut to 4, the count after the removal, and puts the block at the end.
void CAngleBlockList::MoveBlock(std::uint32_t from, std::uint32_t to) {
  if (from == to || from >= m_blocks.GetCount()) return;
  CAngleBlock* block = m_blocks.Detach(from);
  m_blocks.InsertAt(std::min(to, m_blocks.GetCount()), block);
  SetModified();
}

// Hands the block over to the caller, who must delete it or put it into a list again. The list's
// stream set stays as it is.
CAngleBlock* CAngleBlockList::DetachBlock(std::uint32_t index) {
  if (index >= m_blocks.GetCount()) return nullptr;
  CAngleBlock* block = m_blocks.Detach(index);
  block->SetParent(nullptr);
  SetModified();
  return block;
}

void CAngleBlockList::DeleteAllBlocks() { m_blocks.Clear(); }

// Marks all blocks, clears the mark on those that the given PGCs play and deletes the rest. The
// players must therefore include each PGC that plays a block of this list, or blocks still in use
// are deleted. The result tells whether something was removed.
bool CAngleBlockList::RemoveUnplayedBlocks(const CDynArray<const CPgc*>& players) {
  for (CAngleBlock* block : m_blocks) block->SetFlags(static_cast<std::uint8_t>(block->GetFlags() | NODE_FLAG_SWEEP));
  for (const CPgc* pgc : players)
    for (const CPgcBlock* block : pgc->GetBlocks().GetBlocks())
      if (CAngleBlock* played = block->GetAngleBlock())
        played->SetFlags(static_cast<std::uint8_t>(played->GetFlags() & ~NODE_FLAG_SWEEP));
  // One pass keeps the played blocks in order: closing the gap of each removed block on its own
  // would move the list once per block, thousands of times after an edit of every block.
  bool removed = false;
  COwningArray<CAngleBlock> kept;
  for (CAngleBlock*& block : m_blocks) {
    if (block->GetFlags() & NODE_FLAG_SWEEP) {
      delete block;
      removed = true;
    } else {
      kept.Add(block);
    }
    // The slot is emptied for deleted and kept blocks alike, since the old array owns what it
    // holds and would otherwise delete it a second time after the swap.
    block = nullptr;
  }
  m_blocks.Swap(kept);
  if (!removed) return false;
  SetModified();
  CStreamSet empty(this);
  empty.SetMenu(IsMenuBlocks());
  // Blocks left without material of a stream set of their own (blanks, material replaced over a
  // blank) still show pictures of the standard the domain declares, to which its blanks were made.
  if (!m_blocks.IsEmpty()) empty.m_video.SetPal(IsPal());
  // The empty set takes effect only if no remaining block supplies a stream set; otherwise the
  // present one stays.
  RefreshStreamSet(empty, nullptr);
  return true;
}

// Adds copies of the source's blocks without removing blocks already here, so it is suited to a
// new list; Assign is the one that replaces. With takeCellsAsOriginals the copies point back at
// the source's cells.
void CAngleBlockList::CopyFrom(const CAngleBlockList& source, bool takeCellsAsOriginals, CProgressSink* progress) {
  m_streams = source.m_streams;
  if (progress) progress->Start(source.m_blocks.GetCount());
  std::uint32_t copied = 0;
  for (const CAngleBlock* block : source.m_blocks) {
    if (progress && copied % kCopyProgressStep == 0) progress->SetPosition(copied);
    // The counter goes up before the test, so the request comes just ahead of copies 4096, 8192
    // and so on, and a small list makes none.
    if (++copied % kHugePageRequestStep == 0) platform::PreferHugePagesForThreadHeap();
    if (block) m_blocks.Add(new CAngleBlock(*block, this, takeCellsAsOriginals));
  }
  if (source.m_trackMapValid) {
    std::memcpy(m_audioTrackMap, source.m_audioTrackMap, sizeof m_audioTrackMap);
    std::memcpy(m_subpictureTrackMap, source.m_subpictureTrackMap, sizeof m_subpictureTrackMap);
    m_trackMapValid = true;
  }
}

// Replaces the content with copies and gives back pairs of old and new blocks, with which a caller
// can redirect its references. The source must be another list, because the blocks here are
// deleted before the source's are read.
void CAngleBlockList::Assign(const CAngleBlockList& source, CBlockPairs& pairs) {
  DeleteAllBlocks();
  CDynArray<CAngleBlock*> blocks;
  source.GetBlocks(blocks);
  CopyBlocks(blocks, pairs);
  // Must come after CopyBlocks: appending the copies can set the stream set from their material,
  // and the source's own set has to win.
  m_streams = source.m_streams;
  if (source.m_trackMapValid) {
    std::memcpy(m_audioTrackMap, source.m_audioTrackMap, sizeof m_audioTrackMap);
    std::memcpy(m_subpictureTrackMap, source.m_subpictureTrackMap, sizeof m_subpictureTrackMap);
    m_trackMapValid = true;
  } else {
    m_trackMapValid = false;
  }
  CDvdNode::operator=(source);
  m_menuList = source.m_menuList;
  m_unselectedAudio = source.m_unselectedAudio;
  m_unselectedSubpictures = source.m_unselectedSubpictures;
  m_unselectedKnown = source.m_unselectedKnown;
}

// Appends copies that keep the originals of the old blocks, and starts pairs afresh. Null entries
// are skipped and get no pair.
void CAngleBlockList::CopyBlocks(const CDynArray<CAngleBlock*>& blocks, CBlockPairs& pairs) {
  pairs.RemoveAll();
  for (CAngleBlock* old : blocks) {
    if (!old) continue;
    CAngleBlock* copy = new CAngleBlock(*old, this, false);
    AppendBlock(copy);
    if (CBlockPair* pair = pairs.Find(old))
      pair->newBlock = copy;  // a block listed twice maps to its last copy
    else
      pairs.Add(CBlockPair{old, copy});
  }
}

// Checks neither the block limit nor the video standard; CanAddBlocks and CanTakeBlocksOf answer
// those questions beforehand. The unselected streams of both domains are joined.
void CAngleBlockList::AppendDomainCopy(const CAngleBlockList& other, CBlockPairs& pairs) {
  CDynArray<CAngleBlock*> blocks;
  other.GetBlocks(blocks);
  CopyBlocks(blocks, pairs);
  m_unselectedAudio |= other.m_unselectedAudio;
  m_unselectedSubpictures |= other.m_unselectedSubpictures;
  // The copied blocks brought their masks along as valid, but they now belong to a domain with
  // other unselected streams, so masks and track map have to be found anew.
  InvalidateStreamMasks();
}

// Gives the number by which PGC records name a block; MakeIndexBlockMap is its inverse on loading.
// The 16-bit index holds only for lists within the block limit, and the title set saves its
// blocks, which checks that limit, before the PGCs that use the numbers.
void CAngleBlockList::MakeBlockIndexMap(std::unordered_map<const CAngleBlock*, std::uint16_t>& pairs) const {
  pairs.clear();
  for (std::uint32_t i = 0; i < m_blocks.GetCount(); ++i) pairs[m_blocks[i]] = static_cast<std::uint16_t>(i);
}

void CAngleBlockList::MakeIndexBlockMap(std::vector<CAngleBlock*>& blocks) const {
  blocks.assign(m_blocks.begin(), m_blocks.end());
}

// Accepts the list's own set as argument, in which case only the match of the video standard is
// done again.
void CAngleBlockList::SetStreamSet(const CStreamSet& set) {
  if (&set != &m_streams) m_streams = set;
  MatchVideoStandard();
}

// The first block in list order that has source material with a given stream set decides. The
// exception lets a caller ask what would remain without a certain block.
bool CAngleBlockList::GetStreamSetFromBlocks(CStreamSet& out, const CAngleBlock* except) const {
  for (const CAngleBlock* block : m_blocks)
    if (block && block != except && block->GetSourceStreamSet(out)) return true;
  return false;
}

// Only the first block of the selection is asked, and it must belong to this list; a selection
// from another domain gives false.
bool CAngleBlockList::GetStreamSetFromBlocksIn(CStreamSet& out, const CDynArray<CAngleBlock*>& blocks) const {
  if (blocks.IsEmpty() || !blocks[0] || m_blocks.Find(blocks[0]) < 0) return false;
  return blocks[0]->GetSourceStreamSet(out);
}

namespace {
// Reads the data of the cell itself, where GetSourceStreamSet reads that of the original and wants
// a given set. Stock cells are left out, so they do not decide the streams.
bool FirstCellStreamSet(const CAngleBlock* block, CStreamSet& out) {
  const CVobCell* cell = block ? block->GetCell(0) : nullptr;
  if (!cell || cell->IsStock() || !cell->GetVobData()) return false;
  out = cell->GetVobData()->GetStreamSet();
  return true;
}
}  // namespace

bool CAngleBlockList::GetFirstSourceStreamSet(CStreamSet& out, const CAngleBlock* except) const {
  for (const CAngleBlock* block : m_blocks)
    if (block && block != except && FirstCellStreamSet(block, out)) return true;
  return false;
}

bool CAngleBlockList::GetFirstSourceStreamSetIn(CStreamSet& out, const CDynArray<CAngleBlock*>& blocks) const {
  if (blocks.IsEmpty() || !blocks[0] || m_blocks.Find(blocks[0]) < 0) return false;
  return FirstCellStreamSet(blocks[0], out);
}

// The first material in a domain decides its streams: the new set is taken only if no block other
// than the exception supplies one already. When one does, neither the set nor the modified mark
// changes.
void CAngleBlockList::RefreshStreamSet(const CStreamSet& set, const CAngleBlock* except) {
  CStreamSet found;
  if (GetStreamSetFromBlocks(found, except)) return;
  SetStreamSet(set);
  SetModified();
}

std::uint16_t CAngleBlockList::GetUsedRegisterMask() const {
  std::uint16_t mask = 0;
  for (const CAngleBlock* block : m_blocks)
    if (block) mask = static_cast<std::uint16_t>(mask | block->GetUsedRegisterMask());
  return mask;
}

// The |= evaluates the call for each block, so a change in one does not keep later blocks from
// being transformed.
bool CAngleBlockList::TransformCommands(const CAngleBlock::CommandTransform& fn, bool markAll) {
  bool anyChanged = false;
  for (CAngleBlock* block : m_blocks)
    if (block) anyChanged |= block->TransformCommands(fn, markAll);
  return anyChanged;
}

bool CAngleBlockList::AllCommands(const std::function<bool(const CCommandBytes& command)>& test) const {
  for (const CAngleBlock* block : m_blocks)
    if (block && !block->AllCommands(test)) return false;
  return true;
}

bool CAngleBlockList::TransformButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value) {
  bool changed = false;
  for (CAngleBlock* block : m_blocks)
    if (block) changed |= block->TransformButtonCommands(mode, which, value);
  return changed;
}

// Asks the blocks without changing them. It is useful before TransformButtonCommands, which works
// block by block and has no way back if a later command cannot be remapped.
bool CAngleBlockList::CheckButtonCommands(std::uint8_t mode, std::uint8_t which, std::uint16_t value) const {
  for (const CAngleBlock* block : m_blocks)
    if (block && !block->CheckButtonCommands(mode, which, value)) return false;
  return true;
}

bool CAngleBlockList::RenumberButtonReferences(std::uint8_t kind, std::uint16_t from, int delta, std::uint16_t to,
                                               bool apply) {
  CDynArray<CAngleBlock*> blocks;
  GetBlocks(blocks);
  // The dry run below may stop at the first block with a matching reference, but an applied change
  // has to reach them all, so it goes through the other overload.
  if (apply) return RenumberButtonReferences(blocks, kind, from, delta, to);
  for (CAngleBlock* block : blocks)
    if (block && block->RenumberButtonReferences(kind, from, delta, to, false)) return true;
  return false;
}

// Works on the blocks given and does not test whether they belong to this list.
bool CAngleBlockList::RenumberButtonReferences(const CDynArray<CAngleBlock*>& blocks, std::uint8_t kind,
                                               std::uint16_t from, int delta, std::uint16_t to) {
  bool changed = false;
  for (CAngleBlock* block : blocks)
    if (block) changed |= block->RenumberButtonReferences(kind, from, delta, to, true);
  return changed;
}

// Parses the button sets of the cells one after another and stops at the first failure or cancel.
// An empty list succeeds at once, and the code below relies on there being a first block.
bool CAngleBlockList::ParseButtonSets(CMessageSink& sink, CProgressSink* progress) {
  if (m_blocks.IsEmpty()) return true;
  std::uint64_t total = 0;
  for (const CAngleBlock* block : m_blocks)
    for (const CVobCell* cell : block->GetCells()) total += cell->GetVobuCount();

  // The first cell's data stands for the whole domain and decides whether it is parsed as menus.
  // Without data the number is 0, which counts as a menu domain.
  const CVobCell* first = m_blocks[0]->GetCell(0);
  const CVobData* data = first ? first->GetVobData() : nullptr;
  std::uint8_t number = data ? data->GetVtsNumber() : 0;
  bool menu = data && data->IsMenu();
  bool menuDomain = number == 0 || menu;

  // The caller may be in the middle of a longer operation with the same progress sink, so its
  // total, position and text are kept here and put back after parsing.
  std::uint64_t keptTotal = 0, keptPosition = 0;
  std::string keptText;
  if (progress) {
    keptTotal = progress->GetTotal();
    keptPosition = progress->GetPosition();
    keptText = progress->GetText();
    // DVD-Video numbers title sets from 1 to 99, so a larger number gets the text for a separate
    // vob file. Number 3 with menu data shows "Processing VTS 3 menus information ... ".
    if (number == 0)
      progress->SetText("Processing VMG menus information ... ");
    else if (number > 99)
      progress->SetText("Processing vob file BOV information ... ");
    else
      FormatProgressText(progress, "Processing VTS %d%s information ... ", number, menu ? " menus" : " BOV");
    progress->Start(total);
    progress->Advance(0);
  }
  for (CAngleBlock* block : m_blocks) {
    for (CVobCell* cell : block->GetCells()) {
      bool ok = cell->ParseButtonSets(sink, menuDomain, progress);
      if (!ok || SinkFailed(sink)) return false;
    }
  }
  if (progress) {
    progress->Start(keptTotal);
    progress->SetPosition(keptPosition);
    progress->SetText(keptText);
  }
  return true;
}

// Gathers the data sets that the cells, their still sources, their originals and the still sources
// of those depend on. The originals must be covered, because Save numbers source cells from this
// list and fails on one it cannot find. Data already in out is kept.
void CAngleBlockList::CollectVobData(CDynArray<CVobData*>& out) const {
  for (const CAngleBlock* block : m_blocks) {
    if (!block) continue;
    for (std::uint32_t i = 0; i < block->GetAngleCount(); ++i) {
      const CVobCell* cell = block->GetCell(i);
      AddOnce(out, cell ? cell->GetVobData() : nullptr);
      AddOnce(out, StillSourceData(cell));
      const CVobCell* original = block->GetOriginal(i);
      AddOnce(out, original ? original->GetVobData() : nullptr);
      AddOnce(out, StillSourceData(original));
    }
  }
}

// Numbers the source cells from 1, leaving 0 for no original. Two data sets, one with two blocks
// of one angle and one with a block of three, give 1 and 2, then 3, 4 and 5. MakeLoadedCellMap
// must walk in exactly this order.
void MakeSavedCellMap(const CDynArray<CVobData*>& vobDataList, CSavedCellMap& map) {
  map.clear();
  std::uint32_t number = 1;
  for (CVobData* data : vobDataList) {
    if (!data) continue;
    const CAngleBlockList& list = data->GetSourceList();
    for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b)
      for (const CVobCell* cell : list.GetBlock(b)->GetCells()) map.emplace(cell, number++);
  }
}

// The inverse of MakeSavedCellMap: the position in the array is the saved number. Any change to
// the order of one walk has to be made in the other, or loaded angles point at the wrong
// originals.
void MakeLoadedCellMap(const CDynArray<CVobData*>& vobDataList, CLoadedCellMap& map) {
  map.RemoveAll();
  // Room for a cell a block at once: a data set's blocks are mostly of one angle.
  std::uint32_t blocks = 1;
  for (const CVobData* data : vobDataList)
    if (data) blocks += data->GetSourceList().GetBlockCount();
  map.Reserve(blocks);
  // Fills position 0, the number of an angle without an original, so that the first cell lands at
  // 1.
  map.Add(nullptr);
  for (CVobData* data : vobDataList) {
    if (!data) continue;
    const CAngleBlockList& list = data->GetSourceList();
    for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b)
      for (CVobCell* cell : list.GetBlock(b)->GetCells()) map.Add(cell);
  }
}

// Writes the data sets first, then the stream set, the unselected streams and the blocks, since
// the blocks refer to the data sets and to cells inside them. With ownerVobData the list belongs
// to that data set, which is then not written again from within itself.
bool CAngleBlockList::Save(CMessageSink& sink, COutStream& out, CVobData* ownerVobData) const {
  std::uint8_t version = kVersion;
  std::uint8_t flags = m_flags;
  out.TransferValue(version);
  out.TransferValue(flags);
  CDynArray<CVobData*> vobDataList;
  CSavedCellMap cellMap;
  if (ownerVobData) {
    // The cell map stays empty in this case, so a block that has an original makes the save fail:
    // a data set's own list is the source and has nothing to point back to.
    vobDataList.Add(ownerVobData);
  } else {
    CollectVobData(vobDataList);
    // The count is stored in 16 bits; a larger number is refused, as a wrapped count would make
    // the loader read data sets as something else.
    if (vobDataList.GetCount() > 0xFFFF) {
      sink.Error(kUnexpectedArchiveContent);
      return false;
    }
    std::uint16_t count = static_cast<std::uint16_t>(vobDataList.GetCount());
    out.TransferValue(count);
    for (CVobData* data : vobDataList)
      if (!data->Save(sink, out)) return false;
    MakeSavedCellMap(vobDataList, cellMap);
  }
  if (!m_streams.Save(sink, out)) return false;
  out.TransferValue(m_unselectedAudio);
  out.TransferValue(m_unselectedSubpictures);
  // A domain past the limit is not written with a count that wraps.
  if (!CheckBlockLimit(sink, ownerVobData ? ownerVobData->GetSourceName() : GetPath())) return false;
  std::uint16_t blockCount = static_cast<std::uint16_t>(GetBlockCount());
  out.TransferValue(blockCount);
  for (const CAngleBlock* block : m_blocks)
    if (!block->Save(sink, out, vobDataList, cellMap)) return false;
  return true;
}

// Reads in the order that Save wrote, with the same ownerVobData choice, since the record does not
// say which form it has. With keepBlocks false the blocks are read and checked but the list stays
// empty.
bool CAngleBlockList::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* ownerVobData,
                           bool keepBlocks) {
  std::uint8_t version = 0;
  in.TransferValue(version);
  if (!in.CheckOk(sink)) return false;
  if (version == 0 || version > kVersion) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  // Up to here a refused version leaves the list untouched. From this point the old content is
  // gone, whether or not the load succeeds.
  DeleteAllBlocks();
  ResetStreamSet(m_streams);
  ClearTrackMaps();
  std::uint8_t flags = 0;
  in.TransferValue(flags);
  if (!in.CheckOk(sink)) return false;
  if (GetType() != NODE_ANGLE_BLOCKS) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  SetFlags(flags);

  CDynArray<CVobData*> vobDataList;
  CLoadedCellMap cellMap;
  if (ownerVobData) {
    vobDataList.Add(ownerVobData);
    // The map has just the null entry, so any original number other than 0 fails the range test in
    // CAngleBlock::Load, which matches what Save can write for such a list.
    cellMap.Add(nullptr);
  } else {
    std::uint16_t count = 0;
    in.TransferValue(count);
    if (!in.CheckOk(sink)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      CVobData* data = CVobData::ReadArchive(sink, in, progress);
      if (SinkFailed(sink)) return false;
      // A null result without an error in the sink is reported here, so that a failed load does
      // not end without a message. Skipping the entry would also shift the numbers of later data
      // sets and cells.
      if (!data) {
        sink.Error(kUnexpectedArchiveContent);
        return false;
      }
      vobDataList.Add(data);
    }
    // Possible only now that the data sets are loaded, as the map points at the cells in their
    // source lists.
    MakeLoadedCellMap(vobDataList, cellMap);
  }

  if (!m_streams.Load(sink, in)) return false;
  // An older record kept no streams apart: the disc finds them once every PGC is loaded.
  m_unselectedAudio = 0;
  m_unselectedSubpictures = 0;
  m_unselectedKnown = version >= 2;
  if (m_unselectedKnown) {
    in.TransferValue(m_unselectedAudio);
    in.TransferValue(m_unselectedSubpictures);
    if (!in.CheckOk(sink)) return false;
  }

  std::uint16_t blockCount = 0;
  in.TransferValue(blockCount);
  if (!in.CheckOk(sink)) return false;
  // One scratch block serves for all records when the blocks are not kept: CAngleBlock::Load
  // clears the block before it reads, so nothing carries over from one record to the next.
  std::unique_ptr<CAngleBlock> judged;
  if (keepBlocks)
    m_blocks.Reserve(blockCount);
  else
    judged = std::make_unique<CAngleBlock>(nullptr, nullptr, this);
  for (std::uint32_t i = 0; i < blockCount; ++i) {
    CAngleBlock* block = judged.get();
    // The block joins the list before it is loaded, so if its load fails DeleteAllBlocks frees it
    // together with the others.
    if (keepBlocks) m_blocks.Add(block = new CAngleBlock(nullptr, nullptr, this));
    if (!block->Load(sink, in, vobDataList, cellMap, progress)) {
      // A half-read domain is not left behind: the blocks and stream set read so far are dropped,
      // and the list is marked modified because it no longer matches the record.
      DeleteAllBlocks();
      ResetStreamSet(m_streams);
      SetModified();
      return false;
    }
  }
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}
