// CVobCell::Export: a cell's VOBUs written into the VOB files of an exported domain.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/StillFrameSource.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"
#include "Shared/ProgressSink.h"
#include "Shared/StringHelpers.h"

namespace {


// Index of the VOBU at sector, else of the last one below it; 0 when none is.
int FindVobu(const CDynArray<std::uint32_t>& vobus, std::uint32_t sector) {
  auto it = std::upper_bound(vobus.begin(), vobus.end(), sector);
  return it == vobus.begin() ? 0 : static_cast<int>(it - vobus.begin() - 1);
}

// The still picture of a still cell's first VOBU: the one-picture VOBU built for it and where it goes.
struct StillPlan {
  CVobData* vobu = nullptr;  // the built VOBU as a data set in memory (its NAV pack is sector 0)
  std::uint32_t packs = 0;   // picture packs after its NAV pack
  std::uint32_t lastVideo = 0;  // index (from the NAV pack's next sector) of the video pack that takes the rest
  std::uint32_t added = 0;      // picture packs handed to the writer so far
};

// Scans the video packs after a still cell's first NAV pack: the picture's presentation time (the
// first video pack's PTS when it has one, else the VOBU's start time) and the pack where the last of
// `picturePacks` picture packs goes (the one that makes the count reach it, else the last video pack).
// False when the VOBU has no video pack to put the picture in.
bool FindStillPlace(const std::uint8_t* packs, std::uint32_t count, std::uint32_t picturePacks, std::uint32_t& time,
                    std::uint32_t& lastVideo) {
  std::uint32_t seen = 0;
  for (std::uint32_t k = 0; k < count && seen < picturePacks; ++k) {
    const std::uint8_t* pack = packs + std::size_t(k) * kSectorSize;
    if (!IsVideoPack(pack)) continue;
    if (seen == 0) {
      const std::size_t pes = mpegps::FirstPacketOffset(pack);
      if (pes + 14 <= kSectorSize && (pack[pes + 7] & 0x80)) time = ReadTimeStamp33(pack + pes + 9);
    }
    ++seen;
    lastVideo = k;
  }
  return seen > 0;
}


// Advances `set` to the button set whose VOBUs include VOBU i (the sets follow each other in VOBU
// order). False when no set covers it: the cell's sets leave a VOBU without a highlight.
bool AdvanceToButtonSet(const COwningArray<CButtonSet>& sets, std::uint32_t i, std::uint32_t& set) {
  const std::uint32_t count = sets.GetCount();
  while (set < count && std::int64_t(i) >= std::int64_t(sets[set]->GetFirstVobu()) +
                                              std::int64_t(sets[set]->GetVobuCount()))
    ++set;
  return set < count && std::int64_t(i) >= sets[set]->GetFirstVobu();
}

// A menu VOBU carries the highlight of its button set, timed from the set's first VOBU; the last set
// of a cell with a still time keeps its highlight without end (`endless`). A VOBU whose source announced no highlight announces the
// set's buttons when there are any: as new buttons in the cell's first VOBU (1), as the same buttons
// in the others (2). A cell of one set without buttons announces none.
void WriteVobuHighlight(CPci& pci, const CButtonSet& buttons, std::uint32_t setStartPtm, bool endless,
                        bool firstVobu, bool onlySetOfCell) {
  buttons.WriteHli(pci.GetHli(), setStartPtm, endless);
  std::uint8_t* status = pci.GetBytes() + (0x8E - navpack::kPciOffset);
  if ((*status & 0x03) == 0 && buttons.GetButtonCount() > 0)
    *status = static_cast<std::uint8_t>((*status & ~0x03) | (firstVobu ? 1 : 2));
  else if (onlySetOfCell && buttons.GetButtonCount() == 0)
    *status = static_cast<std::uint8_t>(*status & ~0x03);
}

// A cell written as one contiguous run has no interleaved unit and no angle to change to. When an
// interleaved cell follows, the last three VOBUs announce it in the seamless category: 0xA0, 0x80 and
// 0x90 from the third last to the last.
void ClearInterleaving(CPci& pci, CDsi& dsi, std::uint32_t vobusToCellEnd, bool nextInterleaved) {
  std::uint8_t category = 0;
  if (nextInterleaved) {
    if (vobusToCellEnd == 3) category = 0xA0;
    else if (vobusToCellEnd == 2) category = 0x80;
    else if (vobusToCellEnd == 1) category = 0x90;
  }
  dsi.SetSeamlessCategory(static_cast<std::uint16_t>((std::uint16_t(category) << 8) | (dsi.GetSeamlessCategory() & 0xFF)));
  dsi.SetIlvuEnd(0);
  dsi.SetNextIlvuStart(0);
  dsi.SetNextIlvuSize(0);
  dsi.GetSeamlessAngles().Clear();
  for (int a = 0; a < CPci::kAngles; ++a) pci.SetRawAngleAddress(a, 0);
}

// The angles from `angles` on are gone from the block (or never were): no angle change leads there,
// whether without seams (the DSI's table) or not (the PCI's).
void ClearAnglesFrom(CPci& pci, CDsi& dsi, std::uint32_t angles) {
  for (int a = static_cast<int>(std::min<std::uint32_t>(angles, CPci::kAngles)); a < CPci::kAngles; ++a) {
    pci.SetRawAngleAddress(a, 0);
    dsi.GetSeamlessAngles().SetRawAddress(a, 0);
    dsi.GetSeamlessAngles().SetSize(a, 0);
  }
}

// The picture of a still cell, built for its first VOBU (`packs` the packs after that VOBU's NAV pack,
// `vobuStartPtm` its start time) and placed by FindStillPlace. False, with "Can't extract frame data"
// or the reader's error, when the VOBU has no video or the picture cannot be built.
bool PlanStillPicture(CMessageSink& sink, const CStillFrameSource& source, const std::uint8_t* packs,
                      std::uint32_t packCount, std::uint32_t vobuStartPtm, StillPlan& plan) {
  std::uint32_t time = vobuStartPtm;
  plan.packs = source.GetPicturePacks();
  CDynArray<std::uint8_t> built;
  if (!FindStillPlace(packs, packCount, plan.packs, time, plan.lastVideo) || !source.BuildStillVobu(time, built)) {
    sink.Error("Can't extract frame data");
    return false;
  }
  plan.vobu = CVobData::CreateFromMemory(sink, built.GetCount(), built.GetData());
  return plan.vobu && !sink.m_error && !sink.m_canceled;
}

// A still cell's VOBU refers to no picture but the still one (only the first VOBU holds it, up to
// `firstReference` packs after the NAV pack) and ends the cell for searches. The first VOBU's
// sequence ends one frame after it starts.
void MarkStillVobu(CPci& pci, CDsi& dsi, bool firstVobu, std::uint32_t firstReference, bool pal) {
  if (firstVobu) pci.SetSequenceEndPtm(static_cast<std::uint32_t>(pci.GetVobuStartPtm() + CTimeCode::TicksPerFrame(pal)));
  dsi.SetReferenceEnd(0, firstVobu ? firstReference : 0);
  dsi.SetReferenceEnd(1, 0);
  dsi.SetReferenceEnd(2, 0);
  dsi.GetSearchInfo().SetEndOfCell();
}

// The progress of an export moves on; false, the export cancelled and the writer abandoned, when the
// user stopped it.
bool AdvanceUnlessCancelled(CProgressSink* progress, std::uint64_t bytes, CMessageSink& sink, CDiskVobFile& writer) {
  if (!progress) return true;
  progress->Advance(bytes);
  if (!progress->IsCancelled()) return true;
  sink.Canceled();
  writer.Abandon();
  return false;
}

// A pack of an audio or sub-picture stream whose mask bit is clear: left out of the export.
bool IsDroppedPack(const std::uint8_t* pack, std::uint8_t audioMask, std::uint32_t subpictureMask) {
  const std::size_t at = mpegps::FirstPacketOffset(pack);
  const std::uint8_t audio = AudioTrackOfPacket(pack + at, kSectorSize - at);
  const std::uint8_t subpicture = SubpictureTrackOfPacket(pack + at, kSectorSize - at);
  return (audio < 8 && !(audioMask & (1u << audio))) || (subpicture < 32 && !(subpictureMask & (1u << subpicture)));
}

// Hands bytes of a file set to the writer, one range per file they lie in; with held, the bytes as
// read from there, which the caller keeps until the writer wrote them.
void AddFileRanges(CDiskVobFile& writer, const CDataAccessSet& from, std::uint64_t at, std::uint64_t left, bool asIs,
                   const std::uint8_t* held = nullptr) {
  while (left > 0) {
    const CDataRange piece = from.Locate(at, left);
    if (piece.GetLength() == 0) break;
    writer.AddDataRange(piece, asIs, held);
    at += piece.GetLength();
    left -= piece.GetLength();
    if (held) held += piece.GetLength();
  }
}

// The packs of one VOBU after its NAV pack, handed to the writer: consecutive kept packs as one
// range of the source (with the bytes read, where they go out as they are), dropped packs as
// skipped sectors. A still cell keeps no video of its own: the first VOBU's video packs give way to
// the still picture, the others' are left out.
struct VobuPacks {
  const std::uint8_t* packs = nullptr;  // read from the source, `count` sectors from `firstSector`
  std::uint32_t count = 0;
  std::uint32_t firstSector = 0;
  std::uint64_t base = 0;  // byte position of the first pack in the source files
};
struct PacksWritten {
  std::uint32_t bytes = 0;  // bytes handed to the writer
  std::int64_t skipped = 0;  // sectors the output has fewer than the source
};
// discPacks: the packs are a disc's own, each with the clock value it was authored with.
PacksWritten WriteVobuPacks(CDiskVobFile& writer, const CDataAccessSet& files, const VobuPacks& vobu,
                            std::uint8_t audioMask, std::uint32_t subpictureMask, bool stillCell, bool discPacks,
                            StillPlan* stillPicture) {
  PacksWritten written;
  std::uint32_t runStart = 0;  // first kept pack of the run being collected
  std::uint32_t runLength = 0;
  // The writer gives a video pack without a clock value (one this program made) the next one; every
  // other pack of a cell that is no still cell is written as it is read.
  bool runAsIs = !stillCell;
  auto flush = [&]() {
    if (runLength)
      AddFileRanges(writer, files, vobu.base + std::uint64_t(runStart) * kSectorSize, std::uint64_t(runLength) * kSectorSize,
                    runAsIs, vobu.packs + std::size_t(runStart) * kSectorSize);
    runLength = 0;
    runAsIs = !stillCell;
  };
  for (std::uint32_t k = 0; k < vobu.count; ++k) {
    const std::uint8_t* pack = vobu.packs + std::size_t(k) * kSectorSize;
    const std::uint32_t sector = vobu.firstSector + k;
    const bool drop = IsDroppedPack(pack, audioMask, subpictureMask);
    if (stillCell && !drop && IsVideoPack(pack)) {
      flush();
      StillPlan* still = stillPicture;
      if (still && still->added < still->packs && k <= still->lastVideo) {
        // The picture takes this video pack's place; the last one it replaces takes all the picture
        // packs still to come.
        const std::uint32_t count = k == still->lastVideo ? still->packs - still->added : 1;
        AddFileRanges(writer, still->vobu->GetFiles(), std::uint64_t(still->added + 1) * kSectorSize,
                      std::uint64_t(count) * kSectorSize, false);
        if (count > 1) writer.AddSkippedRange({sector, sector, count});
        written.skipped -= std::int64_t(count) - 1;
        still->added += count;
        written.bytes += count * kSectorSize;
      } else {
        // Video the picture does not need is left out, and every distance across it follows.
        writer.AddSkippedRange({sector, sector, 0});
        ++written.skipped;
      }
      continue;
    }
    if (drop) {
      flush();
      writer.AddSkippedRange({sector, sector, 0});
      ++written.skipped;
      continue;
    }
    if (!runLength) runStart = k;
    ++runLength;
    if (!discPacks && IsVideoPack(pack) && ReadScrBase(pack + 4) == 0) runAsIs = false;
    written.bytes += kSectorSize;
  }
  flush();
  return written;
}

// The layout of VOBUs ahead is read in pieces of at most this many bytes (or one VOBU).
constexpr std::uint64_t kLookAheadBytes = std::uint64_t(4) << 20;
// Packs read through memory are asked of the disk this many bytes at a time, the next stretch once
// the reads reach the middle of the last one.
constexpr std::uint64_t kReadAheadBytes = std::uint64_t(8) << 20;

// One segment of a cell on its way to the writer: what holds for all its VOBUs, and what moves on
// from VOBU to VOBU (the button set, the sectors left out so far, the bytes handed over).
class SegmentExport {
public:
  SegmentExport(CVobCell& cell, CMessageSink& sink, CDiskVobFile& writer, std::uint32_t s, std::uint8_t audioMask,
                std::uint32_t subpictureMask, CProgressSink* progress)
      : m_cell(cell),
        m_sink(sink),
        m_writer(writer),
        m_progress(progress),
        m_files(cell.GetVobData()->GetFiles()),
        m_audioMask(audioMask),
        m_subpictureMask(subpictureMask),
        m_segment(cell.GetSegments()[s]),
        m_segmentIndex(s),
        m_cellFirst(cell.GetSegments()[0].first),
        m_cellLast(cell.GetSegments()[cell.GetSegments().GetCount() - 1].last),
        m_firstPci(cell.GetFirstPci()),
        m_cellStartTime(m_firstPci.GetCellElapsedTime()),
        m_cellSearchStartTime(cell.GetFirstDsi().GetCellElapsedTime()),
        m_clearInterleaving(!cell.GetFirstDsi().IsInterleaved() || cell.IsContiguous()),
        m_angles(cell.GetAngleBlock() ? cell.GetAngleBlock()->GetAngleCount() : CPci::kAngles),
        m_pal(cell.GetVobData()->GetStreamSet().m_video.IsPal()),
        // A disc's own packs carry the clock values they were authored with (only packs this
        // program makes lack one), so they go out as they lie unless a still picture replaces them.
        m_discPacks(!cell.GetStillSource() && cell.GetVobData()->HoldsDiscPacks()),
        m_keepsEveryStream(audioMask == 0xFF && subpictureMask == 0xFFFFFFFFu),
        m_setCount(cell.GetButtonSets().GetCount()),
        // Output sector = source sector + offset; the offset shrinks by every sector left out.
        m_offset(std::int64_t(writer.GetWrittenBytes() / kSectorSize) - m_segment.first) {}

  const CSectorPair& Segment() const { return m_segment; }
  std::uint32_t OutputSector(std::uint32_t source) const { return static_cast<std::uint32_t>(source + m_offset); }
  std::uint32_t BytesHanded() const { return m_bytes; }

  // VOBU i of the cell, its NAV pack patched and its packs after it, handed to the writer; its output
  // sector appended to vobus. False, the error told, on failure or cancel.
  bool ExportVobu(std::uint32_t i, CVobuAddressList& vobus) {
    const std::uint32_t outSector = OutputSector(m_cell.GetVobuSectors()[i]);
    vobus.Add(outSector);
    m_cell.GetOutputVobuSectors()[i] = outSector;
    VobuPacks packs;
    if (!SelectButtonSet(i) || !ReadPacks(i, packs)) return false;
    auto nav = std::make_unique<std::uint8_t[]>(kSectorSize);
    if (!m_cell.ReadNavSector(static_cast<int>(i), nav.get(), &m_sink)) return false;
    // The writer leaves the source's copy in place where a run of a disc's packs takes it along and
    // the patched pack came out the same.
    std::unique_ptr<std::uint8_t[]> asRead;
    if (m_discPacks) {
      asRead = std::make_unique_for_overwrite<std::uint8_t[]>(kSectorSize);
      std::memcpy(asRead.get(), nav.get(), kSectorSize);
    }
    if (!PatchNavPack(i, packs, nav.get()) || !ForecastLayout(i, nav.get())) return false;
    if (!m_writer.QueueVobu(m_sink, std::move(nav), m_cell.GetStillSource() != nullptr, std::move(asRead))) return false;
    m_bytes += kSectorSize;
    if (!AdvanceUnlessCancelled(m_progress, kSectorSize, m_sink, m_writer)) return false;
    return HandOverPacks(i, packs);
  }

private:
  // Cells without button sets (never searched for highlights) keep the highlight they have; in the
  // others every VOBU lies in a set.
  bool SelectButtonSet(std::uint32_t i) {
    if (m_setCount == 0 || AdvanceToButtonSet(m_cell.GetButtonSets(), i, m_set)) return true;
    m_sink.Error(FormatText("ops: vobid=%d, cellid=%d, segmentIdx=%d, vobuIdx=%d, btnSegmentIdx=%d\n",
                            m_cell.GetVobId(), m_cell.GetCellId(), int(m_segmentIndex), int(i), int(m_set)));
    return false;
  }

  // Whether the data set's counts show that VOBU i, up to its sector last, holds no pack of a stream
  // the masks leave out: its packs then need not be looked at. False when the VOBU was not counted
  // yet or the count covers less than the cell takes of it.
  bool CountedWithoutDroppedPacks(std::uint32_t i, std::uint32_t last) const {
    CVobData& data = *m_cell.GetVobData();
    const std::uint32_t o = m_cell.GetVobuSectors()[i];
    const int index = data.FindVobuIndex(o);
    if (index < 0 || data.GetVobuSectors()[static_cast<std::uint32_t>(index)] != o) return false;
    if (last >= data.GetVobuExtent(index).second) return false;
    const CStreamCounterEntry entry = data.GetCounterEntry(static_cast<std::uint32_t>(index));
    if (entry.m_words[0] == 0) return false;
    for (std::uint32_t a = 0; a < kMaxAudioStreams; ++a)
      if (!((m_audioMask >> a) & 1) && entry.m_words[CStreamCounterEntry::kAudioWord + a] != 0) return false;
    for (std::uint32_t p = 0; p < kMaxSubpictureStreams; ++p)
      if (!((m_subpictureMask >> p) & 1) && entry.m_words[CStreamCounterEntry::kSubpictureWord + p] != 0) return false;
    return true;
  }

  // The last sector of VOBU i that the segment takes.
  std::uint32_t VobuEnd(std::uint32_t i) const {
    const CDynArray<std::uint32_t>& sectors = m_cell.GetVobuSectors();
    const std::uint32_t end = i + 1 < sectors.GetCount() ? sectors[i + 1] - 1 : m_cellLast;
    return std::min(end, m_segment.last);
  }

  // Whether VOBU i, up to its sector end, holds no pack the export leaves out: every stream is kept,
  // or the counts show it holds none of those that are not.
  bool LeavesNoPackOut(std::uint32_t i, std::uint32_t end) const {
    return m_keepsEveryStream || CountedWithoutDroppedPacks(i, end);
  }

  // Where VOBU i's NAV pack (`nav`, patched) points further ahead inside the segment than the
  // writer holds NAV packs for, the segment's layout up to there is read ahead and told to the
  // writer, which then sets every distance in place at once: no NAV pack is written ahead of what
  // it points to and set again later, which costs a read and a write each where the output is no
  // longer in memory. The packs left out are found as HandOverPacks finds them, from the same
  // bytes; VOBUs of which no pack can be left out are not read. A still cell, whose picture takes
  // the place of packs, and a layout that writes nothing are left as they are.
  bool ForecastLayout(std::uint32_t i, const std::uint8_t* nav) {
    if (m_cell.GetStillSource() || !m_writer.WritesFiles()) return true;
    const CDynArray<std::uint32_t>& sectors = m_cell.GetVobuSectors();
    const std::uint64_t target = std::uint64_t(sectors[i]) + navpack::FurthestReference(nav);
    if (target > m_segment.last || std::int64_t(target) <= m_writer.GetForecastThrough()) return true;
    const std::uint32_t reach = static_cast<std::uint32_t>(m_writer.GetForecastReach());
    const std::uint32_t targetVobu = static_cast<std::uint32_t>(FindVobu(sectors, static_cast<std::uint32_t>(target)));
    if (targetVobu < i + reach) return true;
    // Up to the VOBU pointed at, and as far again past it as the writer holds NAV packs for, so that
    // the next ones pointing a little further find their layout told.
    const std::uint32_t last =
        std::min(targetVobu + reach, static_cast<std::uint32_t>(FindVobu(sectors, m_segment.last)));
    std::uint32_t j = i;
    while (j <= last && std::int64_t(sectors[j]) <= m_writer.GetForecastThrough()) ++j;
    while (j <= last) {
      if (LeavesNoPackOut(j, VobuEnd(j))) {
        m_writer.ForecastThrough(VobuEnd(j));
        ++j;
        continue;
      }
      // The VOBUs from j on whose packs are looked at, read in one piece of up to kLookAheadBytes.
      std::uint32_t end = j;
      while (end < last && !LeavesNoPackOut(end + 1, VobuEnd(end + 1)) &&
             std::uint64_t(VobuEnd(end + 1) - sectors[j] + 1) * kSectorSize <= kLookAheadBytes)
        ++end;
      if (m_progress && m_progress->IsCancelled()) {
        m_sink.Canceled();
        m_writer.Abandon();
        return false;
      }
      const std::uint32_t first = sectors[j];
      const std::size_t bytes = std::size_t(VobuEnd(end) - first + 1) * kSectorSize;
      m_lookAhead.resize(bytes);
      // A piece that cannot be read is left for the export to read and name.
      if (m_files.ReadAt(m_lookAhead.data(), std::uint64_t(first) * kSectorSize, bytes) != bytes) return true;
      for (; j <= end; ++j) {
        const std::uint32_t vobuEnd = VobuEnd(j);
        for (std::uint32_t sector = sectors[j] + 1; sector <= vobuEnd; ++sector)
          if (IsDroppedPack(m_lookAhead.data() + std::size_t(sector - first) * kSectorSize, m_audioMask,
                            m_subpictureMask))
            m_writer.ForecastSkipped(sector, sector);
        m_writer.ForecastThrough(vobuEnd);
      }
    }
    return true;
  }

  // The packs read VOBU by VOBU come from files opened for reads in any order, of which the system
  // reads nothing ahead: one small read after the other would wait for the disk each time where
  // the source is not in memory. The segment's next stretch is asked for well before it is read.
  void ReadAheadFrom(std::uint64_t offset) {
    if (offset + kReadAheadBytes / 2 < m_readAheadTo) return;
    const std::uint64_t segmentEnd = (std::uint64_t(m_segment.last) + 1) * kSectorSize;
    const std::uint64_t from = std::max(offset, m_readAheadTo);
    if (from >= segmentEnd) return;
    m_readAheadTo = std::min(segmentEnd, from + kReadAheadBytes);
    m_files.StartReading(from, m_readAheadTo - from);
  }

  // The packs after VOBU i's NAV pack up to the VOBU's end, read at once; only checked to be there
  // when they pass on unread (a disc's packs of which none can be left out: every stream is kept,
  // or the counts show the VOBU holds none of those that are not).
  bool ReadPacks(std::uint32_t i, VobuPacks& packs) {
    const std::uint32_t o = m_cell.GetVobuSectors()[i];
    const std::uint32_t end = VobuEnd(i);
    packs.count = end > o ? end - o : 0;
    packs.firstSector = o + 1;
    packs.base = (std::uint64_t(o) + 1) * kSectorSize;
    m_passOnUnread = m_discPacks && LeavesNoPackOut(i, end);
    const std::size_t packBytes = std::size_t(packs.count) * kSectorSize;
    if (!m_passOnUnread) ReadAheadFrom(packs.base);
    m_buffer.resize(m_passOnUnread ? 0 : packBytes);
    packs.packs = m_buffer.data();
    errno = 0;
    const std::uint64_t got =
        m_passOnUnread ? std::min<std::uint64_t>(packBytes, m_files.GetSize() - std::min(m_files.GetSize(), packs.base))
                       : m_files.ReadAt(m_buffer.data(), packs.base, packBytes);
    const int readError = errno;
    if (packs.count == 0 || got == packBytes) return true;
    // The first sector that did not come names the file and why (cut since it was opened, the
    // system's reason).
    m_sink.Error(FormatText("Can't read sectors %u to %u: %s", o + 1, end,
                            ReadFaultText(m_files, packs.base + got / kSectorSize * kSectorSize, readError).c_str()));
    return false;
  }

  // VOBU i's NAV pack as the output carries it: its own sector, the highlight of its button set, the
  // cell's ids and user operations, only the streams kept, no interleaving where the cell is written
  // as one run, a still cell's marks, times from the cell's start. False when a still cell's picture
  // cannot be built.
  bool PatchNavPack(std::uint32_t i, const VobuPacks& packs, std::uint8_t* nav) {
    const std::uint32_t o = m_cell.GetVobuSectors()[i];
    CPci pci;
    pci.ReadFromPack(nav);
    CDsi dsi;
    dsi.ReadFromPack(nav);
    pci.SetLbn(o);
    dsi.SetLbn(o);
    if (m_setCount > 0) {
      const CButtonSet& buttons = *m_cell.GetButtonSets()[m_set];
      WriteVobuHighlight(pci, buttons, m_cell.ReadPci(buttons.GetFirstVobu()).GetVobuStartPtm(),
                         m_set + 1 == m_setCount && m_cell.GetStillTime() != 0, i == 0, m_setCount == 1);
    }
    dsi.SetCellId(m_cell.GetCellId());
    dsi.SetVobId(m_cell.GetVobId());
    pci.SetUopCtl(m_cell.GetUserOperations());
    dsi.DropAudioStreams(m_audioMask);
    dsi.DropSubpictureStreams(m_subpictureMask);
    if (m_clearInterleaving)
      ClearInterleaving(pci, dsi, m_cell.GetVobuCount() - i, m_cell.IsNextInterleaved());
    else
      ClearAnglesFrom(pci, dsi, m_angles);
    // Searches stop at the cell's edges, also in one angle of an interleaved block: a VOBU a cut took
    // away is no longer there to go to.
    dsi.GetSearchInfo().CutForwardAt(m_cellLast - o);
    dsi.GetSearchInfo().CutBackwardAt(o - m_cellFirst);

    // A still cell shows one picture: its first VOBU carries it in place of the video, the others
    // carry no video at all, and no VOBU refers to pictures of its own any longer.
    if (const CStillFrameSource* still = m_cell.GetStillSource()) {
      if (i == 0 && !PlanStillPicture(m_sink, *still, packs.packs, packs.count, m_firstPci.GetVobuStartPtm(), m_still))
        return false;
      MarkStillVobu(pci, dsi, i == 0, m_still.lastVideo + 1, m_pal);
    }

    // Both elapsed times count from the cell's start: players take theirs from either.
    CTimeCode elapsed = pci.GetCellElapsedTime();
    elapsed.Subtract(m_cellStartTime);
    pci.SetCellElapsedTime(elapsed);
    CTimeCode searchElapsed = dsi.GetCellElapsedTime();
    searchElapsed.Subtract(m_cellSearchStartTime);
    dsi.SetCellElapsedTime(searchElapsed);
    dsi.SetVobStartPtm(m_cell.GetVobStartTime());
    dsi.SetVobEndPtm(m_cell.GetVobEndTime());
    m_cell.GetOutputStartTimes()[i] = pci.GetVobuStartPtm();
    m_cell.GetOutputEndTimes()[i] = pci.GetVobuEndPtm();
    pci.WriteToPack(nav);
    dsi.WriteToPack(nav);
    return true;
  }

  // The packs after VOBU i's NAV pack to the writer: passed on as they lie, or pack by pack, and
  // written before the next VOBU's are read into the same buffer.
  bool HandOverPacks(std::uint32_t i, const VobuPacks& packs) {
    if (packs.count == 0) return true;
    const std::size_t packBytes = std::size_t(packs.count) * kSectorSize;
    if (m_passOnUnread) {
      AddFileRanges(m_writer, m_files, packs.base, packBytes, true);
      m_bytes += static_cast<std::uint32_t>(packBytes);
    } else {
      const PacksWritten written = WriteVobuPacks(m_writer, m_files, packs, m_audioMask, m_subpictureMask,
                                                  m_cell.GetStillSource() != nullptr, m_discPacks,
                                                  i == 0 ? &m_still : nullptr);
      m_bytes += written.bytes;
      m_offset -= written.skipped;
    }
    return m_writer.WritePending(m_sink) && AdvanceUnlessCancelled(m_progress, packBytes, m_sink, m_writer);
  }

  CVobCell& m_cell;
  CMessageSink& m_sink;
  CDiskVobFile& m_writer;
  CProgressSink* m_progress;
  const CDataAccessSet& m_files;
  const std::uint8_t m_audioMask;
  const std::uint32_t m_subpictureMask;
  const CSectorPair m_segment;
  const std::uint32_t m_segmentIndex;
  const std::uint32_t m_cellFirst;
  const std::uint32_t m_cellLast;
  // A copy: a later read of another VOBU's NAV records may replace the cell's cached ones.
  const CPci m_firstPci;
  const CTimeCode m_cellStartTime;
  const CTimeCode m_cellSearchStartTime;  // the DSI's elapsed time of the cell's first VOBU
  const bool m_clearInterleaving;
  const std::uint32_t m_angles;  // the angles of the cell's block
  const bool m_pal;
  const bool m_discPacks;
  const bool m_keepsEveryStream;
  // The packs of the VOBU being exported pass on unread (ReadPacks decides it per VOBU).
  bool m_passOnUnread = false;
  const std::uint32_t m_setCount;
  std::uint32_t m_set = 0;
  std::int64_t m_offset;
  std::uint32_t m_bytes = 0;
  std::vector<std::uint8_t> m_buffer;
  std::vector<std::uint8_t> m_lookAhead;  // VOBUs read ahead for their layout
  std::uint64_t m_readAheadTo = 0;        // the end of the source bytes asked of the disk
  StillPlan m_still;
};

}  // namespace

std::uint32_t CVobCell::Export(CMessageSink& sink, CDiskVobFile& writer, int s, std::uint8_t audioMask,
                               std::uint32_t subpictureMask, CCellAddressList& cells, CVobuAddressList& vobus,
                               CProgressSink* progress) {
  if (!m_vobData || s < 0 || static_cast<std::uint32_t>(s) >= m_segments.GetCount() || m_vobus.IsEmpty()) {
    sink.Error("Bad index");
    return 0;
  }
  const std::uint32_t index = static_cast<std::uint32_t>(s);
  // The sectors cut from the cell or lying between its segments are left out where the writer goes
  // on in the source; what the NAV packs before point to in them is out of reach.
  if (!writer.BeginSourceRange(sink, m_vobData, m_segments[index].first)) return 0;
  if (index == 0) StartOutputTables();
  SegmentExport segment(*this, sink, writer, index, audioMask, subpictureMask, progress);
  const CSectorPair source = segment.Segment();

  auto address = std::make_unique<CCellAddress>();
  address->m_vobId = m_vobId;
  address->m_cellId = m_cellId;
  address->m_firstSector = segment.OutputSector(source.first);
  CCellAddress* entry = address.get();
  cells.Add(std::move(address));
  Output().segments[index].first = entry->m_firstSector;

  for (std::uint32_t i = static_cast<std::uint32_t>(FindVobu(m_vobus, source.first));
       i < m_vobus.GetCount() && m_vobus[i] <= source.last; ++i) {
    if (m_vobus[i] < source.first) continue;
    if (!segment.ExportVobu(i, vobus)) return 0;
  }

  entry->m_lastSector = segment.OutputSector(source.last);
  Output().segments[index].last = entry->m_lastSector;
  writer.EndSourceRange(source.last);
  return segment.BytesHanded();
}

// The output lists sized for the cell's VOBUs and segments, filled by the export of its segments.
void CVobCell::StartOutputTables() {
  const std::uint32_t vobuCount = m_vobus.GetCount();
  CVobCellOutput& output = Output();
  output.segments.SetSize(static_cast<std::int32_t>(m_segments.GetCount()), true);
  output.vobus.SetSize(static_cast<std::int32_t>(vobuCount), true);
  output.startTimes.SetSize(static_cast<std::int32_t>(vobuCount), true);
  output.endTimes.SetSize(static_cast<std::int32_t>(vobuCount), true);
}
