// VOB cells: construction, NAV packet reads with the first/last VOBU cache, queries of the writers
// and views, the highlight search that builds the button sets, and the project records.
#include "DVD/vob/VobCell.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "VDS/MPEGVideoParser.h"
#include "VDS/MPEGVideoSource.h"

// ParseButtonSets takes 0 and negative values alike as single steps.
int g_shortestBovDuration = kDefaultShortestBovDuration;

namespace {

// Sequence numbers of cells read from records that did not keep one.
std::uint16_t g_legacyCellSequence = 0;

// A field the cell record still carries from an earlier layout: written as 12, ignored when read.
constexpr CRecordFiller<std::uint32_t> kCellFiller{12};

// Compares what the highlight search compares: button count, status, the three times and the used
// part of the button table. The count is cut to the table's 36 entries.
bool SameHighlight(const CHighlightInfo& h, const CHighlightInfo& current) {
  if (h.GetButtonCount() != current.GetButtonCount()) return false;
  // The test is not symmetric: h is the VOBU under test, current the highlight of the open set.
  // Status 0 or 2 in h passes whatever current holds, while 1 or 3 must be equal.
  int status = h.GetStatus() & 3;
  if (status != 0 && status != 2 && status != (current.GetStatus() & 3)) return false;
  if (h.GetStartPtm() != current.GetStartPtm() || h.GetEndPtm() != current.GetEndPtm() ||
      h.GetSelectEndPtm() != current.GetSelectEndPtm())
    return false;
  // Without the cut, a count such as 63 would compare bytes behind the end of the button table.
  std::size_t n = std::min<std::size_t>(h.GetButtonCount(), CHighlightInfo::kMaxButtons);
  return std::memcmp(h.GetBytes() + CHighlightInfo::kButtonTableOffset,
                     current.GetBytes() + CHighlightInfo::kButtonTableOffset, n * CButtonInfo::kSize) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CVobCell: construction

CVobCell::CVobCell(CVobData* data, const CCellAddress& address, const CVobuAddressList& vobus, CDvdNode* parent)
    : CDvdNode(NODE_VOB_CELL, parent) {
  m_vobId = address.m_vobId;
  m_cellId = address.m_cellId;
  ClearCaches();
  AddSegment(address, vobus);
  SetVobData(data);
  if (data) m_sequence = data->NextCellSequence();
  // Works only after AddSegment and SetVobData, because the read needs the VOBU list and the data
  // set. It also fills m_first, unless the NAV pack cannot be read.
  m_userOps = GetFirstPci().GetUopCtl();
}

CVobCell::CVobCell(const CVobCell& source, CDvdNode* parent)
    : CDvdNode(source), CVobCellFields(source) {
  SetParent(parent);
  // m_vobData is not among the copied plain fields and is still null here, so this adds a
  // reference and releases none.
  SetVobData(source.m_vobData);
  for (const CButtonSet* set : source.m_buttonSets)
    if (set) m_buttonSets.Add(std::make_unique<CButtonSet>(*set, this));
  if (source.m_still) m_still = std::make_unique<CStillFrameSource>(*source.m_still);
  if (source.m_output) m_output = std::make_unique<CVobCellOutput>(*source.m_output);
}

CVobCell::CVobCell(CDvdNode* parent) : CDvdNode(NODE_VOB_CELL, parent) { ClearCaches(); }

// Drops only this cell's hold on the records; copies of the cell that share them keep theirs.
void CVobCell::ClearCaches() {
  m_first.reset();
  m_last.reset();
}

CVobCell::~CVobCell() {
  ReleaseStill();
  m_buttonSets.Clear();
  // Gives back the reference taken by the constructor or by Load; without it the data set's count
  // would stay one too high.
  SetVobData(nullptr);
}

// The one place here where the cell's reference changes hands. The new data set gains its
// reference before the old one loses its own, and setting the same one again leaves the count
// alone.
void CVobCell::SetVobData(CVobData* data) {
  if (data == m_vobData) return;
  if (data) data->AddRef();
  if (m_vobData) m_vobData->Release();
  m_vobData = data;
}

void CVobCell::ReleaseStill() { m_still.reset(); }

// Makes all the lists at once, so that a caller who writes to one of them finds the output sectors
// and pieces filled; the time lists start empty. From then on they are separate from the source
// lists.
CVobCellOutput& CVobCell::Output() {
  if (!m_output) {
    m_output = std::make_unique<CVobCellOutput>();
    m_output->vobus = m_vobus;
    m_output->segments = m_segments;
  }
  return *m_output;
}

namespace {
// Gives the read-only getters something to return by reference while there is no output.
const CDynArray<std::uint32_t> kNoTimes;
}  // namespace

const CDynArray<std::uint32_t>& CVobCell::GetOutputStartTimes() const {
  return m_output ? m_output->startTimes : kNoTimes;
}

const CDynArray<std::uint32_t>& CVobCell::GetOutputEndTimes() const { return m_output ? m_output->endTimes : kNoTimes; }

void CVobCell::AddSegment(const CCellAddress& address, const CVobuAddressList& vobus) {
  const CSectorPair pair{address.m_firstSector, address.m_lastSector};
  m_segments.Add(pair);
  // The cell's last VOBU is another one now.
  m_last.reset();
  // m_first may stay: appending does not change an existing VOBU 0, and a cell that was empty has
  // nothing cached.
  const std::uint32_t before = m_vobus.GetCount();
  const std::uint32_t n = vobus.GetCount();
  m_vobus.SetSize(static_cast<std::int32_t>(before + n));
  for (std::uint32_t i = 0; i < n; ++i) m_vobus[before + i] = vobus[i];
  // Output() copies the source lists only once, so lists that already exist must be extended here
  // too, with the source sectors.
  if (m_output) {
    m_output->segments.Add(pair);
    for (std::uint32_t i = 0; i < n; ++i) m_output->vobus.Add(vobus[i]);
  }
}

// ---------------------------------------------------------------------------------------------
// Node services

int CVobCell::IndexOfChild(const CDvdNode* child) const { return IndexOfNode(m_buttonSets, child); }

bool CVobCell::IsModified() const { return CDvdNode::IsModified() || AnyNodeModified(m_buttonSets); }

void CVobCell::ClearModified() {
  CDvdNode::ClearModified();
  ClearNodesModified(m_buttonSets);
}

bool CVobCell::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool result = visitor.Visit(CFieldRef(this), problems);
  // AcceptNodes stands on the left so that the button sets are visited even when the visit of the
  // cell gave true; the other way round, the short circuit would skip them.
  return AcceptNodes(m_buttonSets, visitor, problems) || result;
}

void CVobCell::InvalidateCache() {
  ClearCaches();
  for (CButtonSet* set : m_buttonSets)
    if (set) set->InvalidateCache();
}

// ---------------------------------------------------------------------------------------------
// NAV packets

namespace {

// Why the NAV pack of a VOBU at that sector of the set could not be read, naming the file: what the read
// brought, the file's size now, or the system's reason.
std::string NavSectorFault(const CVobData& data, std::uint32_t setSector, std::size_t bytesRead,
                           const std::uint8_t* sector, int readError) {
  // Sector numbers of the cell count through the whole data set. Locate turns the byte position
  // into one file and the offset inside it, so the message can name the sector within that file.
  const CDataRange range = data.GetFiles().Locate(std::uint64_t(setSector) * kSectorSize, kSectorSize);
  if (!range.GetFile() || range.GetLength() == 0)
    return FormatText("The sector lies beyond the VOB files of %s.", data.GetFolder().c_str());
  const std::string& file = range.GetFile()->GetPath();
  const auto fileSector = static_cast<unsigned long long>(range.GetOffset() / kSectorSize);
  // A complete read that still ended up here failed the NAV pack test, so the content is reported
  // and not a read error.
  if (bytesRead == kSectorSize) {
    const bool zeros = std::all_of(sector, sector + kSectorSize, [](std::uint8_t b) { return b == 0; });
    return FormatText("VOB file %s holds %s at its sector %llu, where the cell's VOBU map puts a NAV pack: the file "
                      "was overwritten, or the map is wrong.",
                      file.c_str(), zeros ? "only zeros" : "no NAV pack", fileSector);
  }
  return ReadFaultText(*range.GetFile(), range.GetOffset(), readError);
}

}  // namespace

bool CVobCell::ReadNavSector(int vobu, std::uint8_t sector[kSectorSize], CMessageSink* sink) const {
  // Cleared first, so that the early way out hands back zeros and not the caller's old bytes. The
  // second clearing further down wipes a sector that was partly read or is no NAV pack.
  std::memset(sector, 0, kSectorSize);
  if (vobu < 0 || static_cast<std::uint32_t>(vobu) >= m_vobus.GetCount() || !m_vobData) {
    if (sink)
      sink->Error(FormatText("Can't read NAV pack: vob id=%d, cell id=%d, vobu=%d (not in the cell).", m_vobId,
                             m_cellId, vobu));
    return false;
  }
  std::uint32_t s = m_vobus[static_cast<std::uint32_t>(vobu)];
  // Cleared before the read and saved right after it: an older error must not be taken for this
  // one, and the calls that build the message could change errno.
  errno = 0;
  // The sector number is widened before the multiplication; a 32-bit product would wrap at 4 GiB,
  // which is sector 2097152.
  std::size_t n = m_vobData->GetFiles().ReadAt(sector, std::uint64_t(s) * kSectorSize, kSectorSize);
  const int readError = errno;
  if (n != kSectorSize || !navpack::IsNavPack(sector)) {
    if (sink)
      sink->Error(FormatText("Can't read NAV pack: vob id=%d, cell id=%d, vobu=%d, sector=%u. %s", m_vobId, m_cellId,
                             vobu, s, NavSectorFault(*m_vobData, s, n, sector, readError).c_str()));
    std::memset(sector, 0, kSectorSize);
    return false;
  }
  return true;
}

std::shared_ptr<const CNavRecords> CVobCell::GetNavRecords(int vobu, CMessageSink* sink) const {
  // This is -1 for a cell without VOBUs. No index then passes the range test below, and
  // ReadNavSector reports the failure.
  const int last = static_cast<int>(m_vobus.GetCount()) - 1;
  if (vobu == 0 && m_first) return m_first;
  // In a cell of one VOBU, index 0 is also the last; the test for vobu > 0 keeps such a cell on
  // m_first alone.
  if (vobu == last && vobu > 0 && m_last) return m_last;
  std::shared_ptr<const CNavRecords> records;
  if (vobu >= 0 && vobu <= last && m_vobData)
    records = m_vobData->FindTestedNavRecords(m_vobus[static_cast<std::uint32_t>(vobu)]);
  // The first VOBU's DSI is read from its records: records kept of the PCI alone do not serve.
  if (records && vobu == 0 && !records->HoldsDsi()) records.reset();
  if (!records) {
    std::uint8_t sector[kSectorSize];
    // Returns before anything is cached, so the next call tries the read again.
    if (!ReadNavSector(vobu, sector, sink)) return nullptr;
    records = CNavRecords::Make(sector);
  }
  // VOBU 0 is tested first, so that a single VOBU goes to m_first, where GetLastPci looks for it.
  // Records of the VOBUs in between are returned but not kept by the cell.
  if (vobu == 0)
    m_first = records;
  else if (vobu == last)
    m_last = records;
  return records;
}

const CPci* CVobCell::GetSearchPci(int vobu, CPci& scratch, CMessageSink* sink) const {
  const int last = static_cast<int>(m_vobus.GetCount()) - 1;
  if (vobu == 0 || vobu == last) {
    const std::shared_ptr<const CNavRecords> records = GetNavRecords(vobu, sink);
    if (!records) return nullptr;
    // Copied, so that the result lives as long as the caller's buffer and does not depend on the
    // cached records.
    scratch = records->GetPci();
    return &scratch;
  }
  std::uint8_t sector[kSectorSize];
  if (!ReadNavSector(vobu, sector, sink)) return nullptr;
  scratch.ReadFromPack(sector);
  return &scratch;
}

CPci CVobCell::ReadPci(int vobu, CMessageSink* sink) const {
  const std::shared_ptr<const CNavRecords> records = GetNavRecords(vobu, sink);
  return records ? records->GetPci() : CPci();
}

CDsi CVobCell::ReadDsi(int vobu, CMessageSink* sink) const {
  std::uint8_t sector[kSectorSize];
  CDsi dsi;
  if (ReadNavSector(vobu, sector, sink)) dsi.ReadFromPack(sector);
  return dsi;
}

CPci CVobCell::GetFirstPci() const {
  const std::shared_ptr<const CNavRecords> records = GetNavRecords(0, nullptr);
  return records ? records->GetPci() : CPci();
}

CDsi CVobCell::GetFirstDsi() const {
  const std::shared_ptr<const CNavRecords> records = GetNavRecords(0, nullptr);
  return records ? records->GetDsi() : CDsi();
}

CPci CVobCell::GetLastPci() const {
  // An empty cell gives -1 and takes the next way out too, which ends in an empty record.
  const int last = static_cast<int>(m_vobus.GetCount()) - 1;
  if (last <= 0) return GetFirstPci();  // a one-VOBU cell caches its only VOBU as the first
  const std::shared_ptr<const CNavRecords> records = GetNavRecords(last, nullptr);
  return records ? records->GetPci() : CPci();
}

bool CVobCell::FirstVobuStartsClock() const {
  const std::shared_ptr<const CNavRecords> records = GetNavRecords(0, nullptr);
  return !records || records->StartsClock();
}

std::uint32_t CVobCell::GetAngleCount() const {
  const CPci& pci = GetFirstPci();
  // The highest slot in use decides, not the number of slots in use: addresses in slots 0 and 2
  // alone give 3 angles.
  for (int i = CPci::kAngles - 1; i >= 0; --i)
    if (pci.GetRawAngleAddress(i) != 0) return static_cast<std::uint32_t>(i + 1);
  return static_cast<std::uint32_t>(GetFirstDsi().GetSeamlessAngles().GetCount());
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {
std::uint64_t SumSegments(const CDynArray<CSectorPair>& segments) {
  std::uint64_t n = 0;
  // Both ends count: a piece from 100 to 149 has 50 sectors. A pair whose last lies below its
  // first adds nothing, where the unsigned difference would wrap to a huge number.
  for (const CSectorPair& p : segments)
    if (p.last >= p.first) n += std::uint64_t(p.last) - p.first + 1;
  return n;
}
}  // namespace

std::uint64_t CVobCell::GetSectorCount() const { return SumSegments(m_segments); }
std::uint64_t CVobCell::GetOutputSectorCount() const { return SumSegments(GetOutputSegments()); }

std::uint32_t CVobCell::GetFirstVobuSector() const {
  // In a const method the read-only overload is chosen, so this query never creates output lists.
  // The result 0 can mean an empty list as well as a real sector 0.
  const CDynArray<std::uint32_t>& vobus = GetOutputVobuSectors();
  return vobus.IsEmpty() ? 0 : vobus[0];
}

std::uint32_t CVobCell::GetLastVobuSector() const {
  const CDynArray<std::uint32_t>& vobus = GetOutputVobuSectors();
  return vobus.IsEmpty() ? 0 : vobus[vobus.GetCount() - 1];
}

std::uint32_t CVobCell::GetLastSector() const {
  const CDynArray<CSectorPair>& segments = GetOutputSegments();
  return segments.IsEmpty() ? 0 : segments[segments.GetCount() - 1].last;
}

bool CVobCell::IsInterleaved() const {
  // The export setting outweighs the flag in the source's DSI and spares the look at it.
  if (m_contiguous) return false;
  return GetFirstDsi().IsInterleaved();
}

std::uint32_t CVobCell::GetFirstIlvuEnd() const {
  if (!IsInterleaved()) return 0;
  CDsi dsi = ReadDsi(0);
  if (!dsi.IsInterleaved()) return 0;
  // The DSI only decides whether there is an interleaved unit; its end is taken from the first
  // output piece.
  const CDynArray<CSectorPair>& segments = GetOutputSegments();
  return segments.IsEmpty() ? 0 : segments[0].last;
}

std::uint64_t CVobCell::GetExportSize() const {
  // All bits set keep every stream. This stays so unless the cell has an angle block, which can
  // narrow the masks.
  std::uint8_t audio = 0xFF;
  std::uint32_t subpictures = 0xFFFFFFFFu;
  if (const CAngleBlock* block = GetAngleBlock()) block->GetStreamMasks(audio, subpictures);
  return GetExportSize(audio, subpictures);
}

std::uint64_t CVobCell::GetExportSize(std::uint8_t audioMask, std::uint32_t subpictureMask) const {
  // A stock cell without a still counts in full, whatever the masks say.
  if (m_stock && !m_still) return GetSectorCount() * kSectorSize;
  std::uint32_t audio[kMaxAudioStreams] = {};
  std::uint32_t subpictures[kMaxSubpictureStreams] = {};
  if (m_vobData) m_vobData->GetStreamSectors(m_vobus, audio, subpictures);
  std::uint64_t kept = 0;
  std::uint64_t dropped = 0;
  // The condition picks the sum that the stream's sectors go to, so each stream counts as either
  // kept or dropped.
  for (std::uint32_t i = 0; i < kMaxAudioStreams; ++i) ((audioMask >> i) & 1 ? kept : dropped) += audio[i];
  for (std::uint32_t i = 0; i < kMaxSubpictureStreams; ++i)
    ((subpictureMask >> i) & 1 ? kept : dropped) += subpictures[i];
  std::uint64_t sectors;
  if (m_still) {
    // A still is summed from its parts: the picture packs, one sector for each VOBU and the kept
    // streams. The sectors of the replaced video do not count.
    sectors = std::uint64_t(m_still->GetPicturePacks()) + m_vobus.GetCount() + kept;
  } else {
    sectors = GetSectorCount();
    // A cell of 1000 sectors with 200 in dropped streams gives 800. The comparison stops the
    // unsigned subtraction from wrapping when the stream counts exceed the cell's sectors.
    sectors = dropped < sectors ? sectors - dropped : 0;
  }
  return sectors * kSectorSize;
}

std::uint64_t CVobCell::GetAudioStreamSize(int stream, bool* exact) const {
  std::uint32_t audio[kMaxAudioStreams] = {};
  std::uint32_t subpictures[kMaxSubpictureStreams] = {};
  bool all = m_vobData ? m_vobData->GetStreamSectors(m_vobus, audio, subpictures) : false;
  // Set before the range test, so the caller gets an answer for a stream number out of range too;
  // without a data set it is false.
  if (exact) *exact = all;
  if (stream < 0 || stream >= static_cast<int>(kMaxAudioStreams)) return 0;
  return std::uint64_t(audio[stream]) * kSectorSize;
}

std::uint64_t CVobCell::GetSubpictureStreamSize(int stream, bool* exact) const {
  std::uint32_t audio[kMaxAudioStreams] = {};
  std::uint32_t subpictures[kMaxSubpictureStreams] = {};
  bool all = m_vobData ? m_vobData->GetStreamSectors(m_vobus, audio, subpictures) : false;
  if (exact) *exact = all;
  if (stream < 0 || stream >= static_cast<int>(kMaxSubpictureStreams)) return 0;
  return std::uint64_t(subpictures[stream]) * kSectorSize;
}

int CVobCell::FindVobuAtOffset(std::uint64_t offset) const {
  std::uint32_t n = m_vobus.GetCount();
  if (n == 0 || offset < std::uint64_t(m_vobus[0]) * kSectorSize) return -1;
  const std::uint32_t* begin = m_vobus.begin();
  const std::uint32_t* end = m_vobus.end();
  std::uint64_t sector = offset / kSectorSize;
  // Finds the first VOBU that starts after the sector; the one before it is the answer. With VOBUs
  // at 100, 120 and 150, sector 130 stops at index 2 and gives 1. An offset behind the cell gives
  // the last VOBU. The list must ascend, as TablesFitVobData demands.
  const std::uint32_t* it = std::upper_bound(begin, end, sector, [](std::uint64_t s, std::uint32_t v) { return s < v; });
  return static_cast<int>(it - begin) - 1;
}

CAngleBlock* CVobCell::GetAngleBlock() const { return NodeOfClass<CAngleBlock>(m_parent); }

void CVobCell::GetCellPalette(CClut& palette) const {
  palette = CClut{};
  if (!m_parent) return;
  CDynArray<CPgcBlock*> users;
  m_parent->CollectUsers(users);
  // Null users and users without a palette are passed over, so the first palette found wins even
  // if an earlier PGC has none.
  for (const CPgcBlock* user : users)
    if (const CClut* clut = user ? user->GetPalette() : nullptr) {
      palette = *clut;
      return;
    }
}

bool CVobCell::HasButtonProperty() const {
  for (const CButtonSet* set : m_buttonSets)
    for (const CMenuButton* b : set->GetButtons())
      if (b->HasJumpCommand()) return true;
  return false;
}

std::uint16_t CVobCell::GetUsedRegisterMask() const {
  std::uint16_t mask = 0;
  for (const CButtonSet* set : m_buttonSets)
    for (const CMenuButton* b : set->GetButtons()) mask = static_cast<std::uint16_t>(mask | b->GetUsedRegisterMask());
  return mask;
}

std::uint32_t CVobCell::GetCommandFlags() const {
  std::uint32_t flags = 0;
  for (const CButtonSet* set : m_buttonSets)
    for (const CMenuButton* b : set->GetButtons()) flags |= b->GetUsedSystemRegisterMask();
  return flags;
}

int CVobCell::FindButtonSet(int k) const {
  for (std::uint32_t i = 0; i < m_buttonSets.GetCount(); ++i) {
    const CButtonSet* set = m_buttonSets[i];
    // The range is half open: a set that starts at 12 with 5 VOBUs holds 12 to 16, and 17 belongs
    // to the next one.
    if (k >= set->GetFirstVobu() && k < set->GetFirstVobu() + set->GetVobuCount()) return static_cast<int>(i);
  }
  return -1;
}

int CVobCell::FindLargestButtonSet() const {
  int best = -1;
  // Only a greater count replaces the best, so the earliest set wins a tie. Without sets the
  // result is -1.
  for (std::uint32_t i = 0; i < m_buttonSets.GetCount(); ++i)
    if (best < 0 || m_buttonSets[i]->GetButtonCount() > m_buttonSets[static_cast<std::uint32_t>(best)]->GetButtonCount())
      best = static_cast<int>(i);
  return best;
}

// ---------------------------------------------------------------------------------------------
// The highlight search

bool CVobCell::ParseButtonSets(CMessageSink& sink, bool forceSingleStep, CProgressSink* progress) {
  // Probes the VOBUs in strides of step. A probe that matches the open set extends it over the
  // VOBUs passed; a differing one starts a back-scan for the first VOBU that changed. With 20
  // VOBUs, step 6 and a change at 8, the probes are 0, 6, 12, 18 and 19. Probe 12 differs, the
  // scan finds 8, and the sets become 0 to 7 and 8 to 19. A highlight shorter than the step can be
  // passed over.
  m_buttonSets.Clear();
  const int count = static_cast<int>(m_vobus.GetCount());
  int step = g_shortestBovDuration;
  if (step <= 0 || forceSingleStep) step = 1;

  CHighlightInfo current;
  current.Clear();
  current.SetButtonCount(63);  // never equal to a real highlight's count
  // Where the next back-scan begins; it moves up to each probe and, during a scan, to each VOBU
  // that still matched.
  int lastChecked = 0;
  int i = 0;
  // Every NAV pack is read once, and of a VOBU between the first and the last only its PCI: the
  // first and the last VOBU come from the caches (which the reads fill), and the back-scan starts at
  // the VOBU read in the step before. The PCIs are looked at where they lie; of the VOBUs not cached,
  // the present and the previous step's alternate between two buffers, the back-scan reads into a
  // third.
  CPci stepPci[2];
  int slot = 0;
  CPci scanned;
  const CPci* previous = nullptr;
  int previousIndex = -1;

  while (i < count) {
    const CPci* pci = GetSearchPci(i, stepPci[slot], &sink);
    if (!pci) return false;  // reported by the read
    // Adds the bits of each probed VOBU to what the word already held; VOBUs read only by the
    // back-scan add none.
    m_userOps |= pci->GetUopCtl();
    if (!m_buttonSets.IsEmpty() && SameHighlight(pci->GetHli(), current)) {
      CButtonSet* last = m_buttonSets[m_buttonSets.GetCount() - 1];
      // The count includes VOBU i and those stepped over since the last probe, which are taken to
      // match without being read.
      last->SetVobuCount(i - last->GetFirstVobu() + 1);
    } else {
      for (int j = lastChecked; j <= i; ++j) {
        const CPci* pj = pci;
        if (j == previousIndex)
          pj = previous;
        else if (j != i && !(pj = GetSearchPci(j, scanned, &sink)))
          return false;
        // VOBU i is not compared again: the test above has shown that it differs, or there is no
        // set yet. So the scan opens a set at i at the latest.
        if (j < i && !m_buttonSets.IsEmpty() && SameHighlight(pj->GetHli(), current)) {
          lastChecked = j;
          if (progress) progress->Advance(0);
          continue;
        }
        if (!m_buttonSets.IsEmpty()) {
          CButtonSet* last = m_buttonSets[m_buttonSets.GetCount() - 1];
          // Ends the former set just before j. In the example it had 7 VOBUs after probe 6 and now
          // gets 8 - 0 = 8.
          last->SetVobuCount(j - last->GetFirstVobu());
        }
        CButtonSet* set = new CButtonSet(j, pj->GetHli(), pj->GetVobuStartPtm(), this, &sink);
        // Reaches up to the probe at once: a change found at 8 from probe 12 gives 12 - 8 + 1 = 5
        // VOBUs, and later probes extend it.
        set->SetVobuCount(i - j + 1);
        m_buttonSets.Add(set);
        current = pj->GetHli();
        break;
      }
    }
    if (progress) {
      progress->Advance(static_cast<std::uint64_t>(i - lastChecked));
      // A false return, here or after a failed read, leaves the sets found so far in the cell;
      // they need not cover all its VOBUs.
      if (progress->IsCancelled()) {
        sink.Canceled();
        return false;
      }
    }
    previous = pci;
    previousIndex = i;
    // The next read goes to the other buffer; otherwise it would overwrite the PCI that previous
    // points to.
    slot ^= 1;
    int left = count - 1 - i;
    // The last stride is cut so that a probe lands exactly on the last VOBU: from 18 of 20 VOBUs
    // it goes to 19 and not to 24.
    int h = std::min(step, left);
    // At the last VOBU nothing is left; a stride of 1 then makes the test below end the loop.
    if (h == 0) h = 1;
    lastChecked = i;
    if (i + h >= count) break;
    i += h;
  }

  bool ok = true;
  // Checks the result: each set must end where the next begins, the last one at the end of the
  // cell, and none may be empty. The loop goes on after an error, so all faults are reported. A
  // cell without VOBUs has no sets, a total of 0, and passes.
  std::int64_t total = 0;
  for (std::uint32_t s = 0; s < m_buttonSets.GetCount(); ++s) {
    const CButtonSet* set = m_buttonSets[s];
    std::int32_t expected = s + 1 < m_buttonSets.GetCount() ? m_buttonSets[s + 1]->GetFirstVobu() : count;
    if (set->GetFirstVobu() + set->GetVobuCount() != expected) {
      sink.Error(FormatText("buttons parsing: vob id=%d, cell id=%d, i=%d, first=%d, amount=%d, last=%d\n", m_vobId,
                            m_cellId, static_cast<int>(s), set->GetFirstVobu(), set->GetVobuCount(), expected));
      ok = false;
    }
    if (set->GetVobuCount() == 0) {
      sink.Error(FormatText("empty btn set: vob id=%d, cell id=%d, i=%d, first=%d", m_vobId, m_cellId,
                            static_cast<int>(s), set->GetFirstVobu()));
      ok = false;
    }
    total += set->GetVobuCount();
  }
  if (total != count) {
    sink.Error(FormatText("button sets do not cover whole cell: vob id=%d, cell id=%d, cnt=%d, tot=%d", m_vobId,
                          m_cellId, static_cast<int>(total), count));
    ok = false;
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Project records

bool CVobCell::Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList) const {
  // The record names the data set by its index in this list, so the load must be given a list in
  // which the same index means the same data set.
  std::int32_t key = vobDataList.Find(m_vobData);
  if (!m_vobData || key < 0) {
    sink.Error("Can't find source data");
    return false;
  }
  // The order and width of the writes from here on are the record's layout. A change needs a
  // higher kVersion and a branch in Load, which must go on reading the older layouts.
  out.TransferValue(kVersion);
  out.TransferValue(m_flags);
  out.TransferValue(static_cast<std::uint16_t>(key));
  out.TransferValue(m_vobId);
  out.TransferValue(m_cellId);
  out.TransferFiller(kCellFiller);
  out.TransferValue(m_stock);
  out.TransferValue(m_vobus.GetCount());
  for (std::uint32_t s : m_vobus) out.TransferValue(s);
  out.TransferValue(m_segments.GetCount());
  for (const CSectorPair& p : m_segments) {
    out.TransferValue(p.first);
    out.TransferValue(p.last);
  }
  out.TransferValue(m_buttonSets.GetCount());
  for (const CButtonSet* set : m_buttonSets) set->Save(out);
  WriteBigEndian32(out, m_userOps);
  out.TransferValue(m_cutStart);
  out.TransferValue(m_cutEnd);
  out.TransferValue(m_sequence);
  // The flag byte tells Load whether a still record follows.
  out.TransferValue(std::uint8_t(m_still ? 1 : 0));
  if (m_still && !m_still->Save(sink, out, vobDataList)) return false;
  // The single writes are not tested one by one; the stream's state answers for them here.
  return out.m_ok;
}

bool CVobCell::TablesFitVobData() const {
  // Without a data set there are 0 sectors, so every piece fails the range test.
  const std::uint64_t sectors = m_vobData ? m_vobData->GetSectorCount() : 0;
  // The pieces lie inside the files, one after the other.
  for (std::uint32_t i = 0; i < m_segments.GetCount(); ++i) {
    const CSectorPair& p = m_segments[i];
    if (p.first > p.last || p.last >= sectors) return false;
    // Pieces may touch but not share a sector: after 100 to 149, a piece may start at 150 but not
    // at 149.
    if (i > 0 && p.first <= m_segments[i - 1].last) return false;
  }
  // The VOBUs ascend, each inside a piece.
  std::uint32_t piece = 0;
  for (std::uint32_t i = 0; i < m_vobus.GetCount(); ++i) {
    if (i > 0 && m_vobus[i] <= m_vobus[i - 1]) return false;
    while (piece < m_segments.GetCount() && m_segments[piece].last < m_vobus[i]) ++piece;
    // The piece index only moves forward, which works because both lists ascend. With pieces 100
    // to 149 and 200 to 249, VOBU 160 passes over the first and is refused, as it lies before 200.
    if (piece == m_segments.GetCount() || m_vobus[i] < m_segments[piece].first) return false;
  }
  return true;
}

bool CVobCell::ButtonSetsCoverVobus() const {
  std::int64_t next = 0;
  for (const CButtonSet* set : m_buttonSets) {
    // The start must equal the sum of the counts so far, which rules out gaps and overlaps. Sets
    // of 8 and 12 VOBUs starting at 0 and 8 fill a cell of 20.
    if (set->GetFirstVobu() != next || set->GetVobuCount() <= 0) return false;
    next += set->GetVobuCount();
  }
  // A cell without button sets is accepted too, whatever its VOBU count.
  return m_buttonSets.IsEmpty() || next == static_cast<std::int64_t>(m_vobus.GetCount());
}

// Reads what Save writes and the layouts of all earlier versions, taking a field only from the
// version that brought it or else giving it a replacement value. After a false return the cell may
// be partly filled.
bool CVobCell::Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList,
                    CProgressSink* progress) {
  // The default argument is evaluated at each call, so the error carries the place of the check
  // that failed and not that of this lambda.
  auto fail = [&](std::source_location where = std::source_location::current()) {
    sink.Error(kUnexpectedArchiveContent, where);
    return false;
  };
  std::uint8_t version = 0;
  in.TransferValue(version);
  if (!in.m_ok || version == 0 || version > kVersion) return fail();
  if (version >= 10) in.TransferValue(m_flags);
  std::uint16_t key = 0;
  in.TransferValue(key);
  if (!in.m_ok || key >= vobDataList.GetCount() || !vobDataList[key]) return fail();

  // A load starts from an empty cell.
  m_vobus.RemoveAll();
  m_segments.RemoveAll();
  m_buttonSets.Clear();
  ReleaseStill();
  // Records cached from former sectors would otherwise be returned for the new first and last
  // VOBU.
  ClearCaches();
  SetVobData(vobDataList[key]);

  in.TransferValue(m_vobId);
  in.TransferValue(m_cellId);
  in.TransferFiller(kCellFiller);
  in.TransferValue(m_stock);
  // The byte is read to keep the position in the stream, but a version 1 record does not decide
  // the stock flag.
  if (version == 1) m_stock = 0;

  // Counts are 16 bits up to version 10, 32 bits from version 11.
  auto readCount = [&]() -> std::uint32_t {
    if (version >= 11) {
      std::uint32_t wide = 0;
      in.TransferValue(wide);
      return wide;
    }
    std::uint16_t narrow = 0;
    in.TransferValue(narrow);
    return narrow;
  };
  std::uint32_t vobuCount = readCount();
  // Tested before the list is sized, so that a damaged count cannot ask for a huge allocation. The
  // product is 64 bits wide, because 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits.
  if (!in.m_ok || !in.HasBytesLeft(std::uint64_t(vobuCount) * 4)) return fail();
  m_vobus.SetSize(static_cast<std::int32_t>(vobuCount));
  for (std::uint32_t i = 0; i < vobuCount; ++i) in.TransferValue(m_vobus[i]);
  std::uint32_t segmentCount = readCount();
  // A piece takes 8 bytes, two sector numbers of 32 bits each.
  if (!in.m_ok || !in.HasBytesLeft(std::uint64_t(segmentCount) * 8)) return fail();
  m_segments.SetSize(static_cast<std::int32_t>(segmentCount));
  for (CSectorPair& p : m_segments) {
    in.TransferValue(p.first);
    in.TransferValue(p.last);
  }
  if (!in.m_ok || !TablesFitVobData()) return fail();
  // Output lists of a former export belong to the old tables; without them the read-only getters
  // fall back on the lists just read.
  m_output.reset();

  std::uint32_t setCount = readCount();
  if (!in.m_ok) return fail();
  for (std::uint32_t i = 0; i < setCount; ++i) {
    auto owned = std::make_unique<CButtonSet>(this);
    if (!owned->Load(sink, in) || sink.m_canceled) return fail();
    // The pointer stays good after the move, since only the ownership passes to the array.
    CButtonSet* set = owned.get();
    m_buttonSets.Add(std::move(owned));
    if (version < 9) {
      // Old records did not keep the times: they come from the set's first NAV pack again.
      std::uint8_t nav[kSectorSize];
      if (!ReadNavSector(set->GetFirstVobu(), nav, &sink)) return false;
      CPci pci;
      pci.ReadFromPack(nav);
      set->SetFromHli(pci.GetHli(), pci.GetVobuStartPtm());
    }
  }
  // The sets of these records are read only to get past them. They are then searched again from
  // the NAV packs, at every VOBU and not in strides.
  if (version < 4) {
    m_buttonSets.Clear();
    if (!ParseButtonSets(sink, true, nullptr)) return false;
  }
  // The two legacy parts must be read to reach the fields behind them; the readers get only the
  // sink and the stream, not the cell.
  if (version < 5) {
    std::uint8_t hasSource = 0;
    in.TransferValue(hasSource);
    if (hasSource != 0 && !ReadLegacyVideoSource(sink, in)) return false;
    std::uint8_t hasParser = 0;
    in.TransferValue(hasParser);
    if (hasParser != 0 && !ReadLegacyVideoParser(sink, in)) return false;
  }
  // Comes after the search above, whose probes add bits to m_userOps; this value replaces them.
  if (version >= 3)
    m_userOps = ReadBigEndian32(in);
  else
    m_userOps = GetFirstPci().GetUopCtl();
  if (version >= 6) {
    in.TransferValue(m_cutStart);
    in.TransferValue(m_cutEnd);
  } else {
    m_cutStart = m_cutEnd = 0;
  }
  if (version >= 7)
    in.TransferValue(m_sequence);
  else
    m_sequence = g_legacyCellSequence++;
  std::uint8_t hasStill = 0;
  // Older records have no such byte, and the flag stays 0.
  if (version >= 8) in.TransferValue(hasStill);
  if (hasStill != 0) {
    if (!in.m_ok) return fail();
    m_still = std::make_unique<CStillFrameSource>();
    if (!m_still->Load(sink, in, vobDataList)) {
      // A still that failed to load must not stay, since a non-null m_still marks the cell as a
      // still.
      ReleaseStill();
      return false;
    }
  }
  if (!in.CheckOk(sink)) return false;
  // Tested last, so that it covers the sets read from the record as well as those searched again.
  if (!ButtonSetsCoverVobus()) return fail();
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}
