// Stream masks, stream sizes and scan control of blocks.
//
// A domain's PGCs select streams through tracks: audio track t plays the stream its audio control
// entry names, sub-picture track t the streams its entry names per display mode. The track maps of a
// list say, per track, which streams some PGC of the domain selects. The domain's stream masks are
// what every export of it keeps: every stream but those an edit took away from the PGCs (selected
// as the disc was read, selected by no track now); a block's masks are its list's. The sizes,
// codings and presence masks read the counters of the VOB data sets behind the cells, which their
// scan threads fill; a value read here may be one unit of scanning behind.
#include "DVD/vob/AngleBlock.h"

#include <algorithm>
#include <vector>

#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"

namespace {

// The PGC lists that play a list's blocks: the PGC list of a title domain, or every language unit of
// a menu domain.
std::vector<const CPgcList*> PgcListsOf(const CDvdNode* container) {
  std::vector<const CPgcList*> lists;
  if (!container) return lists;
  if (container->GetType() == NODE_LANGUAGE_UNITS) {
    const auto* units = static_cast<const CLanguageUnitList*>(container);
    for (std::uint32_t u = 0; u < units->GetCount(); ++u) lists.push_back(units->GetUnit(u));
  } else if (container->GetType() == NODE_PGC_LIST) {
    lists.push_back(static_cast<const CPgcList*>(container));
  }
  return lists;
}

// The distinct data sets of the block's angle cells, in angle order.
void CollectCellData(const CAngleBlock& block, std::vector<CVobData*>& out) {
  for (const CVobCell* cell : block.GetCells())
    if (CVobData* data = cell ? cell->GetVobData() : nullptr; data && std::find(out.begin(), out.end(), data) == out.end())
      out.push_back(data);
}

// The sum of one size over the cells. A cell answers for itself whether its counts are exact: one
// exact cell must not hide an earlier estimate, so exact is only ever cleared.
template <typename SizeOf>
std::uint64_t SumOverCells(const COwningArray<CVobCell>& cells, bool& exact, SizeOf sizeOf) {
  std::uint64_t size = 0;
  for (const CVobCell* cell : cells) {
    bool counted = true;
    size += sizeOf(*cell, &counted);
    if (!counted) exact = false;
  }
  return size;
}

std::uint32_t LowBits(std::uint32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

}  // namespace

// ---- CAngleBlock ----------------------------------------------------------------------------------

bool CAngleBlock::GetStreamMasks(std::uint8_t& audio, std::uint32_t& subpicture) const {
  if (!m_streamMasksValid) {
    if (const CAngleBlockList* list = GetList()) {
      m_audioMask = list->GetAudioStreamMask();
      m_subpictureMask = list->GetSubpictureStreamMask();
    } else {
      m_audioMask = 0xFF;
      m_subpictureMask = 0xFFFFFFFFu;
    }
    m_streamMasksValid = true;
  }
  audio = m_audioMask;
  subpicture = m_subpictureMask;
  return true;
}

std::uint64_t CAngleBlock::GetExportSize() const {
  std::uint8_t audio = 0;
  std::uint32_t subpicture = 0;
  GetStreamMasks(audio, subpicture);
  return GetExportSize(audio, subpicture);
}

std::uint64_t CAngleBlock::GetAudioStreamSize(int stream, bool& exact) const {
  return SumOverCells(m_cells, exact, [stream](const CVobCell& cell, bool* counted) {
    return cell.GetAudioStreamSize(stream, counted);
  });
}

std::uint64_t CAngleBlock::GetSubpictureStreamSize(int stream, bool& exact) const {
  return SumOverCells(m_cells, exact, [stream](const CVobCell& cell, bool* counted) {
    return cell.GetSubpictureStreamSize(stream, counted);
  });
}

void CAngleBlock::GetAudioCodings(std::uint8_t codings[kMaxAudioStreams]) const {
  for (const CVobCell* cell : m_cells) {
    const CVobData* data = cell->GetVobData();
    if (!data) continue;
    for (int j = 0; j < static_cast<int>(kMaxAudioStreams); ++j)
      if (const std::uint8_t coding = data->GetAudioCoding(j); coding != 255) codings[j] = coding;
  }
}

std::uint32_t CAngleBlock::GetSubpictureStreamsPresent() const {
  if (!m_subpicturePresenceValid) {
    std::uint32_t mask = 0;
    for (const CVobCell* cell : m_cells) {
      CVobData* data = cell->GetVobData();
      if (!data) continue;
      std::uint32_t audio[kMaxAudioStreams] = {};
      std::uint32_t subpictures[kMaxSubpictureStreams] = {};
      data->GetStreamSectors(cell->GetVobuSectors(), audio, subpictures);
      for (std::uint32_t n = 0; n < kMaxSubpictureStreams; ++n)
        if (subpictures[n] != 0) mask |= 1u << n;
    }
    // Kept even while the counts are estimates: the view asks again after the next change.
    m_subpicturePresence = mask;
    m_subpicturePresenceValid = true;
  }
  return m_subpicturePresence;
}

void CAngleBlock::StartExactScan() {
  std::vector<CVobData*> sets;
  CollectCellData(*this, sets);
  for (CVobData* data : sets) data->StartExactScan();
}

void CAngleBlock::StopScan() {
  std::vector<CVobData*> sets;
  CollectCellData(*this, sets);
  // Posted, not sent: the interface never waits for a scan thread.
  for (CVobData* data : sets) data->PostCommand(kScanCommandStop, 0);
}

bool CAngleBlock::IsExactScanRunning() const {
  return std::any_of(m_cells.begin(), m_cells.end(), [](const CVobCell* cell) {
    return cell->GetVobData() && cell->GetVobData()->GetScanState() == kScanExact;
  });
}

bool CAngleBlock::IsExactScanComplete() const {
  return std::all_of(m_cells.begin(), m_cells.end(), [](const CVobCell* cell) {
    const CVobData* data = cell->GetVobData();
    return !data || data->GetExactScanPosition() >= static_cast<std::int32_t>(data->GetVobuCount());
  });
}

// ---- CAngleBlockList ------------------------------------------------------------------------------

std::uint8_t CAngleBlockList::GetAudioTrackMask() const {
  return static_cast<std::uint8_t>(LowBits(std::min<std::uint32_t>(m_streams.GetAudioCount(), kMaxAudioStreams)));
}

std::uint32_t CAngleBlockList::GetSubpictureTrackMask() const {
  return LowBits(std::min<std::uint32_t>(m_streams.GetSubpictureCount(), kMaxSubpictureStreams));
}

void CAngleBlockList::BuildTrackMaps() const {
  std::fill(std::begin(m_audioTrackMap), std::end(m_audioTrackMap), 0u);
  std::fill(std::begin(m_subpictureTrackMap), std::end(m_subpictureTrackMap), 0u);
  for (const CPgcList* pgcs : PgcListsOf(GetPgcContainer()))
    for (std::uint32_t i = 0; i < pgcs->GetCount(); ++i)
      pgcs->GetPgc(i)->AddTrackStreams(m_audioTrackMap, m_subpictureTrackMap, m_streams.m_video.m_bytes[0]);
  // A player shows a menu's first sub-picture stream (its buttons) and plays its first audio stream
  // whatever the menu PGCs' stream tables say; many discs leave those tables empty.
  if (IsMenuBlocks()) {
    m_audioTrackMap[0] |= 1u;
    m_subpictureTrackMap[0] |= 1u;
  }
  m_trackMapValid = true;
}

std::uint32_t CAngleBlockList::AudioTracksToStreams(std::uint8_t tracks) const {
  // A source list shows the material as found: every stream counts.
  if (!m_parent) return 0xFFFFFFFFu;
  if (!m_trackMapValid) BuildTrackMaps();
  std::uint32_t streams = 0;
  for (std::uint32_t t = 0; t < kMaxAudioStreams; ++t)
    if (tracks & (1u << t)) streams |= m_audioTrackMap[t];
  return streams;
}

std::uint32_t CAngleBlockList::SubpictureTracksToStreams(std::uint32_t tracks) const {
  if (!m_parent) return 0xFFFFFFFFu;
  if (!m_trackMapValid) BuildTrackMaps();
  std::uint32_t streams = 0;
  for (std::uint32_t t = 0; t < kMaxSubpictureStreams; ++t)
    if (tracks & (1u << t)) streams |= m_subpictureTrackMap[t];
  return streams;
}

std::uint32_t CAngleBlockList::SelectedAudioStreams() const {
  return AudioTracksToStreams(static_cast<std::uint8_t>(GetAudioTrackMask() | (IsMenuBlocks() ? 1u : 0u)));
}

std::uint32_t CAngleBlockList::SelectedSubpictureStreams() const {
  return SubpictureTracksToStreams(GetSubpictureTrackMask() | (IsMenuBlocks() ? 1u : 0u));
}

std::uint8_t CAngleBlockList::GetAudioStreamMask() const {
  return static_cast<std::uint8_t>(SelectedAudioStreams() | m_unselectedAudio);
}

std::uint32_t CAngleBlockList::GetSubpictureStreamMask() const {
  return SelectedSubpictureStreams() | m_unselectedSubpictures;
}

void CAngleBlockList::KeepUnselectedStreams() {
  // A domain read without material has no streams to keep: those of material an edit brings follow
  // its PGCs and what the domain declares.
  const bool read = !m_blocks.IsEmpty();
  m_unselectedAudio = read ? static_cast<std::uint8_t>(~SelectedAudioStreams()) : 0;
  m_unselectedSubpictures = read ? ~SelectedSubpictureStreams() : 0;
  m_unselectedKnown = true;
  InvalidateStreamMasks();
}

void CAngleBlockList::KeepUnselectedStreamsOfOlderRecord() {
  if (!m_unselectedKnown) KeepUnselectedStreams();
}

std::vector<const CVobData*> CAngleBlockList::GetMaterial() const {
  std::vector<const CVobData*> material;
  for (const CAngleBlock* block : m_blocks) {
    if (!block) continue;
    for (const CVobCell* cell : block->GetCells()) {
      const CVobData* data = cell && !cell->IsStock() ? cell->GetVobData() : nullptr;
      if (data && std::find(material.begin(), material.end(), data) == material.end()) material.push_back(data);
    }
  }
  return material;
}

void CAngleBlockList::DeclareStreamsOfMaterial(std::uint32_t audioBefore, std::uint32_t subpicturesBefore) {
  const std::vector<const CVobData*> material = GetMaterial();
  const bool menu = IsMenuBlocks();
  CStreamSet declared(this);
  declared.SetMenu(menu);
  if (material.empty()) {
    // Blanks show pictures of the standard the domain declared, to which they were made.
    if (!m_blocks.IsEmpty()) declared.m_video.SetPal(IsPal());
  } else {
    const CStreamSet& first = material.front()->GetStreamSet();
    declared.m_video = first.m_video;
    std::copy(std::begin(first.m_multichannel), std::end(first.m_multichannel), std::begin(declared.m_multichannel));
    std::uint32_t audio = 0;
    std::uint32_t subpictures = 0;
    for (const CVobData* data : material) {
      audio = std::max(audio, data->GetStreamSet().GetAudioCount());
      subpictures = std::max(subpictures, data->GetStreamSet().GetSubpictureCount());
    }
    if (menu) {
      audio = std::min(audio, kMenuFormAudioStreams);
      subpictures = std::min(subpictures, kMenuFormSubpictureStreams);
      audioBefore = std::min(audioBefore, kMenuFormAudioStreams);
      subpicturesBefore = std::min(subpicturesBefore, kMenuFormSubpictureStreams);
    }
    // Tracks the domain was cut to (deleted from the end, or fewer declared than its material held
    // as it was read) stay cut.
    if (m_streams.GetAudioCount() < audioBefore) audio = std::min(audio, m_streams.GetAudioCount());
    if (m_streams.GetSubpictureCount() < subpicturesBefore)
      subpictures = std::min(subpictures, m_streams.GetSubpictureCount());
    declared.SetAudioCount(audio, false);
    declared.SetSubpictureCount(subpictures, false);
    for (std::uint32_t i = 0; i < declared.GetAudioCount(); ++i)
      for (const CVobData* data : material)
        if (const CStreamSet& set = data->GetStreamSet(); i < set.GetAudioCount()) {
          *declared.GetAudio(i) = *set.GetAudio(i);
          break;
        }
    for (std::uint32_t i = 0; i < declared.GetSubpictureCount(); ++i)
      for (const CVobData* data : material)
        if (const CStreamSet& set = data->GetStreamSet(); i < set.GetSubpictureCount()) {
          *declared.GetSubpicture(i) = *set.GetSubpicture(i);
          break;
        }
    // A track the domain declared already keeps its record (its language, as the user may have set
    // it) where the stream is coded as before.
    for (std::uint32_t i = 0; i < std::min(declared.GetAudioCount(), m_streams.GetAudioCount()); ++i) {
      const CAudioAttr& was = *m_streams.GetAudio(i);
      const CAudioAttr& now = *declared.GetAudio(i);
      if (was.GetCodingMode() == now.GetCodingMode() && was.GetChannelCount() == now.GetChannelCount())
        *declared.GetAudio(i) = was;
    }
    for (std::uint32_t i = 0; i < std::min(declared.GetSubpictureCount(), m_streams.GetSubpictureCount()); ++i)
      *declared.GetSubpicture(i) = *m_streams.GetSubpicture(i);
  }
  if (declared.Equals(m_streams) && declared.IsMenu() == m_streams.IsMenu()) return;
  // The node keeps its own serial; only the attributes change.
  m_streams.m_video = declared.m_video;
  m_streams.CopyAudioFrom(declared);
  m_streams.CopySubpicturesFrom(declared);
  m_streams.SetMenu(menu);
  m_streams.SetModified();
  MatchVideoStandard();
  InvalidateStreamMasks();
  SetModified();
}

std::uint64_t CAngleBlockList::GetExportSize() const {
  std::uint64_t size = 0;
  for (const CAngleBlock* block : m_blocks) size += block->GetExportSize();
  return size;
}

std::uint64_t CAngleBlockList::GetAudioStreamSize(int stream, bool& exact) const {
  std::uint64_t size = 0;
  for (const CAngleBlock* block : m_blocks) size += block->GetAudioStreamSize(stream, exact);
  return size;
}

std::uint64_t CAngleBlockList::GetSubpictureStreamSize(int stream, bool& exact) const {
  std::uint64_t size = 0;
  for (const CAngleBlock* block : m_blocks) size += block->GetSubpictureStreamSize(stream, exact);
  return size;
}

void CAngleBlockList::GetAudioCodings(std::uint8_t codings[kMaxAudioStreams]) const {
  std::fill(codings, codings + kMaxAudioStreams, std::uint8_t{255});
  for (const CAngleBlock* block : m_blocks) block->GetAudioCodings(codings);
}

std::uint32_t CAngleBlockList::GetSubpictureStreamsPresent() const {
  std::uint32_t mask = 0;
  for (const CAngleBlock* block : m_blocks) mask |= block->GetSubpictureStreamsPresent();
  return mask;
}

void CAngleBlockList::StartExactScan() {
  std::vector<CVobData*> sets;
  for (const CAngleBlock* block : m_blocks) CollectCellData(*block, sets);
  for (CVobData* data : sets) data->StartExactScan();
}

void CAngleBlockList::StopScan() {
  std::vector<CVobData*> sets;
  for (const CAngleBlock* block : m_blocks) CollectCellData(*block, sets);
  for (CVobData* data : sets) data->PostCommand(kScanCommandStop, 0);
}

bool CAngleBlockList::IsExactScanRunning() const {
  return std::any_of(m_blocks.begin(), m_blocks.end(), [](const CAngleBlock* block) { return block->IsExactScanRunning(); });
}

bool CAngleBlockList::IsExactScanComplete() const {
  return std::all_of(m_blocks.begin(), m_blocks.end(), [](const CAngleBlock* block) { return block->IsExactScanComplete(); });
}

bool CAngleBlockList::IsPreliminaryScanDone() const {
  return std::all_of(m_blocks.begin(), m_blocks.end(), [](const CAngleBlock* block) {
    const CVobCell* cell = block->GetCell(0);
    return !cell || !cell->GetVobData() || cell->GetVobData()->IsScanned();
  });
}
