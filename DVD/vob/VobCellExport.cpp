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
  const std::uint32_t setCount = m_buttonSets.GetCount();
  std::uint32_t set = 0;
  const CDataAccessSet& files = m_vobData->GetFiles();
  std::vector<std::uint8_t> buffer;
  std::uint32_t result = 0;
  StillPlan still;

  for (std::uint32_t i = static_cast<std::uint32_t>(FindVobu(m_vobus, segment.first));
       i < vobuCount && m_vobus[i] <= segment.last; ++i) {
    const std::uint32_t o = m_vobus[i];
    if (o < segment.first) continue;
    const std::uint32_t outSector = static_cast<std::uint32_t>(o + offset);
    vobus.Add(outSector);
    m_outVobus[i] = outSector;
    std::int64_t skipped = 0;

    // Cells without button sets (never searched for highlights) keep the highlight they have.
    if (setCount > 0) {
      while (set < setCount && std::int64_t(i) >= std::int64_t(m_buttonSets[set]->GetFirstVobu()) +
                                                     std::int64_t(m_buttonSets[set]->GetVobuCount()))
        ++set;
      if (set >= setCount || std::int64_t(i) < m_buttonSets[set]->GetFirstVobu()) {
        sink.Error(FormatText("ops: vobid=%d, cellid=%d, segmentIdx=%d, vobuIdx=%d, btnSegmentIdx=%d\n", m_vobId,
                              m_cellId, s, int(i), int(set)));
        return 0;
      }
    }

    // The packs after the NAV pack up to the VOBU's end, read at once.
    std::uint32_t end = i + 1 < vobuCount ? m_vobus[i + 1] - 1 : cellLast;
    end = std::min(end, segment.last);
    const std::uint32_t packCount = end > o ? end - o : 0;
    const std::uint64_t base = (std::uint64_t(o) + 1) * kSectorSize;
    buffer.resize(std::size_t(packCount) * kSectorSize);
    if (packCount > 0 && files.ReadAt(buffer.data(), base, buffer.size()) != buffer.size()) {
      sink.Error(FormatText("Can't read sectors %u to %u of %s", o + 1, end, m_vobData->GetFolder().c_str()));
      return 0;
    }

    auto nav = std::make_unique<std::uint8_t[]>(kSectorSize);
    if (!ReadNavSector(static_cast<int>(i), nav.get(), &sink)) return 0;
    CPci pci;
    pci.ReadFromPack(nav.get());
    CDsi dsi;
    dsi.ReadFromPack(nav.get());
    pci.SetLbn(o);
    dsi.SetLbn(o);

    if (setCount > 0) {
      const CButtonSet& buttons = *m_buttonSets[set];
      const CPci setPci = ReadPci(buttons.GetFirstVobu());
      buttons.WriteHli(pci.GetHli(), setPci.GetVobuStartPtm(), set + 1 == setCount && m_stillTime != 0);
      std::uint8_t* status = pci.GetBytes() + (0x8E - navpack::kPciOffset);
      if ((*status & 0x03) == 0 && buttons.GetButtonCount() > 0)
        *status = static_cast<std::uint8_t>((*status & ~0x03) | (i == 0 ? 1 : 2));
      else if (setCount == 1 && buttons.GetButtonCount() == 0)
        *status = static_cast<std::uint8_t>(*status & ~0x03);
    }

    dsi.SetCellId(m_cellId);
    dsi.SetVobId(m_vobId);
    pci.SetUopCtl(m_userOps);
    dsi.DropAudioStreams(audioMask);
    dsi.DropSubpictureStreams(subpictureMask);

    if (clearInterleaving) {
      std::uint8_t category = 0;
      if (m_nextInterleaved) {
        if (i + 3 == vobuCount) category = 0xA0;
        else if (i + 2 == vobuCount) category = 0x80;
        else if (i + 1 == vobuCount) category = 0x90;
      }
      dsi.SetSeamlessCategory(static_cast<std::uint16_t>((std::uint16_t(category) << 8) |
                                                         (dsi.GetSeamlessCategory() & 0xFF)));
      dsi.SetIlvuEnd(0);
      dsi.SetNextIlvuStart(0);
      dsi.SetNextIlvuSize(0);
      dsi.GetSeamlessAngles().Clear();
      for (int a = 0; a < CPci::kAngles; ++a) pci.SetRawAngleAddress(a, 0);
      dsi.GetSearchInfo().CutForwardAt(cellLast - o);
      dsi.GetSearchInfo().CutBackwardAt(o - cellFirst);
    }

    // A still cell shows one picture: its first VOBU carries it in place of the video, the others
    // carry no video at all, and no VOBU refers to pictures of its own any longer.
    if (m_still) {
      std::uint32_t firstReference = 0;
      if (i == 0) {
        std::uint32_t time = firstPci.GetVobuStartPtm();
        still.packs = m_still->GetPicturePacks();
        if (!FindStillPlace(buffer.data(), packCount, still.packs, time, still.lastVideo)) {
          sink.Error("Can't extract frame data");
          return 0;
        }
        CDynArray<std::uint8_t> built;
        if (!m_still->BuildStillVobu(time, built)) {
          sink.Error("Can't extract frame data");
          return 0;
        }
        still.vobu = CVobData::CreateFromMemory(sink, built.GetCount(), built.GetData());
        if (!still.vobu || sink.m_error || sink.m_canceled) return 0;
        firstReference = still.lastVideo + 1;
        const bool pal = m_vobData->GetStreamSet().m_video.GetStandard() == 1;
        pci.SetSequenceEndPtm(static_cast<std::uint32_t>(pci.GetVobuStartPtm() + CTimeCode::TicksPerFrame(pal)));
      }
      dsi.SetReferenceEnd(0, firstReference);
      dsi.SetReferenceEnd(1, 0);
      dsi.SetReferenceEnd(2, 0);
      dsi.GetSearchInfo().SetEndOfCell();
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

    if (!writer.QueueVobu(sink, std::move(nav), m_still != nullptr)) return 0;
    result += kSectorSize;
    if (progress) {
      progress->Advance(kSectorSize);
      if (progress->IsCancelled()) {
        sink.Canceled();
        writer.Abandon();
        return 0;
      }
    }

    if (packCount > 0) {
      std::uint32_t runStart = 0;  // first kept pack of the run being collected
      std::uint32_t runLength = 0;
      // The writer gives a video pack without a clock value the next one; every other pack of a
      // cell that is no still cell is written as it is read.
      bool runAsIs = m_still == nullptr;
      auto add = [&](const CDataAccessSet& from, std::uint64_t at, std::uint64_t left, bool asIs) {
        while (left > 0) {
          const CDataRange piece = from.Locate(at, left);
          if (piece.GetLength() == 0) break;
          writer.AddDataRange(piece, asIs);
          at += piece.GetLength();
          left -= piece.GetLength();
        }
      };
      auto flush = [&]() {
        if (runLength)
          add(files, base + std::uint64_t(runStart) * kSectorSize, std::uint64_t(runLength) * kSectorSize, runAsIs);
        runLength = 0;
        runAsIs = m_still == nullptr;
      };
      for (std::uint32_t k = 0; k < packCount; ++k) {
        const std::uint8_t* pack = buffer.data() + std::size_t(k) * kSectorSize;
        const std::uint32_t sector = o + 1 + k;
        const std::size_t at = mpegps::FirstPacketOffset(pack);
        const std::uint8_t audio = AudioTrackOfPacket(pack + at, kSectorSize - at);
        const std::uint8_t subpicture = SubpictureTrackOfPacket(pack + at, kSectorSize - at);
        const bool drop = (audio < 8 && !(audioMask & (1u << audio))) ||
                          (subpicture < 32 && !(subpictureMask & (1u << subpicture)));
        if (m_still && !drop && IsVideoPack(pack)) {
          flush();
          if (i == 0 && still.added < still.packs && k <= still.lastVideo) {
            // The picture takes this video pack's place; the last one it replaces takes all the
            // picture packs still to come.
            const std::uint32_t count = k == still.lastVideo ? still.packs - still.added : 1;
            add(still.vobu->GetFiles(), std::uint64_t(still.added + 1) * kSectorSize, std::uint64_t(count) * kSectorSize, false);
            if (count > 1) writer.AddSkippedRange({sector, sector, count});
            skipped -= std::int64_t(count) - 1;
            still.added += count;
            result += count * kSectorSize;
          } else {
            // Video the picture does not need is left out, and every distance across it follows.
            writer.AddSkippedRange({sector, sector, 0});
            ++skipped;
          }
          continue;
        }
        if (drop) {
          flush();
          writer.AddSkippedRange({sector, sector, 0});
          ++skipped;
          continue;
        }
        if (!runLength) runStart = k;
        ++runLength;
        if (IsVideoPack(pack) && ReadScrBase(pack + 4) == 0) runAsIs = false;
        result += kSectorSize;
      }
      flush();
      if (progress) {
        progress->Advance(buffer.size());
        if (progress->IsCancelled()) {
          sink.Canceled();
          writer.Abandon();
          return 0;
        }
      }
    }
    offset -= skipped;
  }

  entry->m_lastSector = static_cast<std::uint32_t>(segment.last + offset);
  m_outSegments[static_cast<std::uint32_t>(s)].last = entry->m_lastSector;
  if (static_cast<std::uint32_t>(s) + 1 == segmentCount && m_cutEnd > 0)
    writer.AddSkippedRange({segment.last + 1, segment.last + m_cutEnd, 0});
  return result;
}
