// CVobCell::Export: a cell's VOBUs written into the VOB files of an exported domain.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "DVD/vob/DiskVobFile.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/StillFrameSource.h"
#include "Shared/StringHelpers.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MpegProgramStream.h"
#include "Shared/DvdSector.h"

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

// A cell written as one contiguous run has no interleaved unit and no angle to change to, and its
// search distances stop at the cell's edges. When an interleaved cell follows, the last three VOBUs
// announce it in the seamless category: 0xA0, 0x80 and 0x90 from the third last to the last.
void ClearInterleaving(CPci& pci, CDsi& dsi, std::uint32_t vobusToCellEnd, bool nextInterleaved,
                       std::uint32_t sectorsToCellEnd, std::uint32_t sectorsFromCellStart) {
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
  dsi.GetSearchInfo().CutForwardAt(sectorsToCellEnd);
  dsi.GetSearchInfo().CutBackwardAt(sectorsFromCellStart);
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

// Hands bytes of a file set to the writer, one range per file they lie in.
void AddFileRanges(CDiskVobFile& writer, const CDataAccessSet& from, std::uint64_t at, std::uint64_t left, bool asIs) {
  while (left > 0) {
    const CDataRange piece = from.Locate(at, left);
    if (piece.GetLength() == 0) break;
    writer.AddDataRange(piece, asIs);
    at += piece.GetLength();
    left -= piece.GetLength();
  }
}

// The packs of one VOBU after its NAV pack, handed to the writer: consecutive kept packs as one
// range of the source, dropped packs as skipped sectors. A still cell keeps no video of its own: the
// first VOBU's video packs give way to the still picture, the others' are left out.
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
PacksWritten WriteVobuPacks(CDiskVobFile& writer, const CDataAccessSet& files, const VobuPacks& vobu,
                            std::uint8_t audioMask, std::uint32_t subpictureMask, bool stillCell,
                            StillPlan* stillPicture) {
  PacksWritten written;
  std::uint32_t runStart = 0;  // first kept pack of the run being collected
  std::uint32_t runLength = 0;
  // The writer gives a video pack without a clock value the next one; every other pack of a cell
  // that is no still cell is written as it is read.
  bool runAsIs = !stillCell;
  auto flush = [&]() {
    if (runLength)
      AddFileRanges(writer, files, vobu.base + std::uint64_t(runStart) * kSectorSize, std::uint64_t(runLength) * kSectorSize,
                    runAsIs);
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
    if (IsVideoPack(pack) && ReadScrBase(pack + 4) == 0) runAsIs = false;
    written.bytes += kSectorSize;
  }
  flush();
  return written;
}

}  // namespace

std::uint32_t CVobCell::Export(CMessageSink& sink, CDiskVobFile& writer, int s, std::uint8_t audioMask,
                               std::uint32_t subpictureMask, CCellAddressList& cells, CVobuAddressList& vobus,
                               CProgressSink* progress) {
  if (!m_vobData || s < 0 || static_cast<std::uint32_t>(s) >= m_segments.GetCount() || m_vobus.IsEmpty()) {
    sink.Error("Bad index");
    return 0;
  }
  const std::uint32_t vobuCount = m_vobus.GetCount();
  const std::uint32_t segmentCount = m_segments.GetCount();
  if (s == 0) {
    m_outSegments.SetSize(static_cast<std::int32_t>(segmentCount), true);
    m_outVobus.SetSize(static_cast<std::int32_t>(vobuCount), true);
    m_outStartTimes.SetSize(static_cast<std::int32_t>(vobuCount), true);
    m_outEndTimes.SetSize(static_cast<std::int32_t>(vobuCount), true);
    const std::uint32_t first0 = m_segments[0].first;
    if (m_cutStart > 0 && m_cutStart <= first0) writer.AddSkippedRange({first0 - m_cutStart, first0 - 1, 0});
  }
  const CSectorPair segment = m_segments[static_cast<std::uint32_t>(s)];
  const std::uint32_t cellFirst = m_segments[0].first;
  const std::uint32_t cellLast = m_segments[segmentCount - 1].last;

  // Output sector = source sector + offset; the offset shrinks by every sector left out.
  std::int64_t offset = std::int64_t(writer.GetWrittenBytes() / kSectorSize) - segment.first;
  auto address = std::make_unique<CCellAddress>();
  address->m_vobId = m_vobId;
  address->m_cellId = m_cellId;
  address->m_firstSector = static_cast<std::uint32_t>(segment.first + offset);
  CCellAddress* entry = address.get();
  cells.Add(std::move(address));
  m_outSegments[static_cast<std::uint32_t>(s)].first = entry->m_firstSector;

  // Copies: a later read of another VOBU's NAV records may replace the cell's cached ones.
  const CPci firstPci = GetFirstPci();
  const CDsi& firstDsi = GetFirstDsi();
  const CTimeCode cellStartTime = firstPci.GetCellElapsedTime();
  const bool clearInterleaving = !firstDsi.IsInterleaved() || m_contiguous != 0;
  const bool pal = m_vobData->GetStreamSet().m_video.GetStandard() == 1;
  const std::uint32_t setCount = m_buttonSets.GetCount();
  std::uint32_t set = 0;
  const CDataAccessSet& files = m_vobData->GetFiles();
  std::vector<std::uint8_t> buffer;
  std::uint32_t result = 0;
  StillPlan still;
  // A disc's own packs, every stream kept, pass on unread: none is left out, and every one carries
  // the clock value it was authored with (only packs this program makes lack one). Any other cell's
  // packs are read and looked at one by one.
  const bool passOnUnread =
      !m_still && audioMask == 0xFF && subpictureMask == 0xFFFFFFFFu && m_vobData->HoldsDiscPacks();

  for (std::uint32_t i = static_cast<std::uint32_t>(FindVobu(m_vobus, segment.first));
       i < vobuCount && m_vobus[i] <= segment.last; ++i) {
    const std::uint32_t o = m_vobus[i];
    if (o < segment.first) continue;
    const std::uint32_t outSector = static_cast<std::uint32_t>(o + offset);
    vobus.Add(outSector);
    m_outVobus[i] = outSector;

    // Cells without button sets (never searched for highlights) keep the highlight they have.
    if (setCount > 0 && !AdvanceToButtonSet(m_buttonSets, i, set)) {
      sink.Error(FormatText("ops: vobid=%d, cellid=%d, segmentIdx=%d, vobuIdx=%d, btnSegmentIdx=%d\n", m_vobId,
                            m_cellId, s, int(i), int(set)));
      return 0;
    }

    // The packs after the NAV pack up to the VOBU's end, read at once.
    std::uint32_t end = i + 1 < vobuCount ? m_vobus[i + 1] - 1 : cellLast;
    end = std::min(end, segment.last);
    VobuPacks packs;
    packs.count = end > o ? end - o : 0;
    packs.firstSector = o + 1;
    packs.base = (std::uint64_t(o) + 1) * kSectorSize;
    const std::size_t packBytes = std::size_t(packs.count) * kSectorSize;
    buffer.resize(passOnUnread ? 0 : packBytes);
    packs.packs = buffer.data();
    const bool held = passOnUnread ? packs.base + packBytes <= files.GetSize()
                                   : files.ReadAt(buffer.data(), packs.base, packBytes) == packBytes;
    if (packs.count > 0 && !held) {
      sink.Error(FormatText("Can't read sectors %u to %u of %s", o + 1, end, m_vobData->GetFolder().c_str()));
      return 0;
    }

    auto nav = std::make_unique<std::uint8_t[]>(kSectorSize);
    if (!ReadNavSector(static_cast<int>(i), nav.get(), &sink)) return 0;
    // The writer leaves the source's copy in place where a cell passed on unread keeps it unchanged.
    std::unique_ptr<std::uint8_t[]> asRead;
    if (passOnUnread) {
      asRead = std::make_unique_for_overwrite<std::uint8_t[]>(kSectorSize);
      std::memcpy(asRead.get(), nav.get(), kSectorSize);
    }
    CPci pci;
    pci.ReadFromPack(nav.get());
    CDsi dsi;
    dsi.ReadFromPack(nav.get());
    pci.SetLbn(o);
    dsi.SetLbn(o);

    if (setCount > 0) {
      const CButtonSet& buttons = *m_buttonSets[set];
      WriteVobuHighlight(pci, buttons, ReadPci(buttons.GetFirstVobu()).GetVobuStartPtm(),
                         set + 1 == setCount && m_stillTime != 0, i == 0, setCount == 1);
    }
    dsi.SetCellId(m_cellId);
    dsi.SetVobId(m_vobId);
    pci.SetUopCtl(m_userOps);
    dsi.DropAudioStreams(audioMask);
    dsi.DropSubpictureStreams(subpictureMask);
    if (clearInterleaving) ClearInterleaving(pci, dsi, vobuCount - i, m_nextInterleaved, cellLast - o, o - cellFirst);

    // A still cell shows one picture: its first VOBU carries it in place of the video, the others
    // carry no video at all, and no VOBU refers to pictures of its own any longer.
    if (m_still) {
      if (i == 0 && !PlanStillPicture(sink, *m_still, packs.packs, packs.count, firstPci.GetVobuStartPtm(), still))
        return 0;
      MarkStillVobu(pci, dsi, i == 0, still.lastVideo + 1, pal);
    }

    CTimeCode elapsed = pci.GetCellElapsedTime();
    elapsed.Subtract(cellStartTime);
    pci.SetCellElapsedTime(elapsed);
    dsi.SetVobStartPtm(m_vobStartTime);
    dsi.SetVobEndPtm(m_vobEndTime);
    m_outStartTimes[i] = pci.GetVobuStartPtm();
    m_outEndTimes[i] = pci.GetVobuEndPtm();
    pci.WriteToPack(nav.get());
    dsi.WriteToPack(nav.get());

    if (!writer.QueueVobu(sink, std::move(nav), m_still != nullptr, std::move(asRead))) return 0;
    result += kSectorSize;
    if (!AdvanceUnlessCancelled(progress, kSectorSize, sink, writer)) return 0;

    if (packs.count > 0) {
      if (passOnUnread) {
        AddFileRanges(writer, files, packs.base, packBytes, true);
        result += static_cast<std::uint32_t>(packBytes);
      } else {
        const PacksWritten written = WriteVobuPacks(writer, files, packs, audioMask, subpictureMask,
                                                    m_still != nullptr, i == 0 ? &still : nullptr);
        result += written.bytes;
        offset -= written.skipped;
      }
      if (!AdvanceUnlessCancelled(progress, packBytes, sink, writer)) return 0;
    }
  }

  entry->m_lastSector = static_cast<std::uint32_t>(segment.last + offset);
  m_outSegments[static_cast<std::uint32_t>(s)].last = entry->m_lastSector;
  if (static_cast<std::uint32_t>(s) + 1 == segmentCount && m_cutEnd > 0)
    writer.AddSkippedRange({segment.last + 1, segment.last + m_cutEnd, 0});
  return result;
}
