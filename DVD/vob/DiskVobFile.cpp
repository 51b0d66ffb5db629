#include "DVD/vob/DiskVobFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "platform/File.h"
#include "platform/WriteBack.h"

namespace {

// Copies through memory go through buffers of this size: near the speed of a plain file copy.
constexpr std::size_t kCopyBufferSize = std::size_t(1) << 20;
// A run of packs copied file to file is written once it is this long, and one copy inside the system
// moves at most this many bytes: the copies are few and long, and a cancel or a failure is seen
// after at most this many bytes. The disk is asked to write the bytes of the copies and of the
// writes of packs held as read in stretches of this length too: asked run by run where packs left
// out cut the runs short, it writes a few kilobytes at a time and the export takes several times a
// plain copy.
constexpr std::uint64_t kCopyInSystemBytes = std::uint64_t(64) << 20;
// A run written for its length is cut at an offset of its part that is a multiple of this: the next
// run then starts there, and a copy that starts at such an offset fills whole large pages of the
// page cache where one that starts between them fills them piece by piece (about a third slower).
constexpr std::uint64_t kCopyAlignment = std::uint64_t(2) << 20;

std::uint64_t ScrOfPack(const std::uint8_t* pack) {
  return ReadScrBase(pack + 4) * 300 + ReadScrExtension(pack + 4);
}

CDiskVobFile::SettingAheadHook g_beforeSettingAhead = nullptr;

}  // namespace

void CDiskVobFile::SetBeforeSettingAhead(SettingAheadHook hook) { g_beforeSettingAhead = hook; }

CDiskVobFile::~CDiskVobFile() { Close(); }

bool CDiskVobFile::CheckDomainSize(CMessageSink& sink, bool menu, std::uint64_t bytes) {
  if (bytes <= MaxDomainBytes(menu)) return true;
  sink.Error(menu ? "Bad index" : "Too large VTS. Max 9 VOB files are allowed.");
  return false;
}

std::string CDiskVobFile::PartName(std::uint8_t titleSet, int part) {
  if (titleSet == 0) return "VIDEO_TS.VOB";
  return FormatText("VTS_%02d_%d.VOB", int(titleSet), part);
}

bool CDiskVobFile::Open(CMessageSink& sink, const std::string& folder, std::uint8_t titleSet, bool menu) {
  Close();
  m_folder = folder;
  m_titleSet = titleSet;
  m_menu = menu || titleSet == 0;
  // The files' names, not the folder: a layout and a write of one domain are handed the same.
  m_digest = CDigest();
  m_digestMaterials.clear();
  m_digestFiles.clear();
  m_digest.Add(m_titleSet);
  m_digest.Add(m_menu);
  if (m_folder.size() + 12 > kMaxPathLength) {
    sink.Error(FormatText("The folder name is too long: %s", folder.c_str()));
    Close();
    return false;
  }
  DeleteOldFiles();
  if (!OpenNextPart(sink)) {
    Close();
    return false;
  }
  return true;
}

bool CDiskVobFile::Reopen(CMessageSink& sink, const std::string& folder, std::uint8_t titleSet, bool menu) {
  const bool finished = Finish(sink);
  Close();
  return finished && Open(sink, folder, titleSet, menu);
}

void CDiskVobFile::DeleteOldFiles() {
  if (m_layoutOnly) return;
  if (m_menu) {
    platform::RemoveFileQuietly(m_folder + PartName(m_titleSet, 0));
    return;
  }
  // Every numbered part, also past a missing one: a stale part after a gap would join the new set.
  for (int part = 1; part <= kMaxOldParts; ++part) {
    const std::string path = m_folder + PartName(m_titleSet, part);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) platform::RemoveFileQuietly(path);
  }
}

bool CDiskVobFile::OpenNextPart(CMessageSink& sink) {
  int part = 0;
  if (m_menu) {
    if (m_partCounter > 0) {
      sink.Error("Bad index");
      return false;
    }
  } else {
    // A tenth part makes a file set that players reject: refused, not written.
    if (m_partCounter >= kMaxTitleParts) {
      sink.Error("Too large VTS. Max 9 VOB files are allowed.");
      return false;
    }
    part = m_partCounter + 1;
  }
  if (m_layoutOnly) {
    m_fds.push_back(-1);
    ++m_partCounter;
    return true;
  }
  const std::string path = m_folder + PartName(m_titleSet, part);
  const int fd = platform::CreateNewFile(path, platform::AccessHint::Sequential);
  if (fd < 0) {
    sink.Error(FormatText("%s: %s", path.c_str(), GetLastErrorText().GetText()));
    return false;
  }
  m_fds.push_back(fd);
  ++m_partCounter;
  return true;
}

void CDiskVobFile::RemoveParts() {
  if (m_layoutOnly || m_titleSet == kClosedTitleSet) return;
  if (m_menu) {
    if (m_partCounter > 0) platform::RemoveFileQuietly(m_folder + PartName(m_titleSet, 0));
    return;
  }
  for (int part = 1; part <= m_partCounter; ++part) platform::RemoveFileQuietly(m_folder + PartName(m_titleSet, part));
}

void CDiskVobFile::Close() {
  for (int& fd : m_fds) platform::CloseHandleIfSet(fd);
  m_fds.clear();
  for (auto& source : m_sources) platform::CloseHandleIfSet(source.second);
  m_sources.clear();
  // A domain cut short (cancelled, a write failed, never finished) leaves no parts behind.
  if (!m_finished || m_abandoned) RemoveParts();
  m_finished = false;
  m_abandoned = false;
  m_lastScr = 0;
  m_lastVobId = 0;
  m_lastStillCell = false;
  m_clock = 0;
  m_copyInSystem = true;
  m_queue.clear();
  m_ahead = 0;
  m_aheadAt = 0;
  m_aheadNav.reset();
  m_aheadPlaces = {};
  m_aheadAsked = 0;
  m_settingAhead = false;
  m_deferredAt = m_deferredEnd = 0;
  m_pending.clear();
  m_pieces.clear();
  m_run = CopyRun{};
  m_writeBackLength = 0;
  m_sectorMap.Reset();
  m_forecastThrough = -1;
  m_forecast.clear();
  m_forecastBrokenAt = -1;
  m_material = nullptr;
  m_covered = -1;
  m_handedIn = 0;
  m_partCounter = 0;
  m_menu = false;
  m_titleSet = kClosedTitleSet;
}

std::string CDiskVobFile::PartPath(std::size_t part) const {
  return m_folder + PartName(m_titleSet, m_menu ? 0 : static_cast<int>(part) + 1);
}

bool CDiskVobFile::FindPart(CMessageSink& sink, std::uint64_t position, std::size_t& part, std::uint64_t& offset) {
  part = static_cast<std::size_t>(position / kMaxPartBytes);
  offset = position % kMaxPartBytes;
  while (m_fds.size() <= part)
    if (!OpenNextPart(sink)) return false;
  return true;
}

bool CDiskVobFile::LayOut(CMessageSink& sink, std::uint64_t position, std::uint64_t count) {
  std::size_t part;
  std::uint64_t offset;
  return count == 0 || FindPart(sink, position + count - 1, part, offset);
}

bool CDiskVobFile::WriteAt(CMessageSink& sink, const std::uint8_t* bytes, std::size_t count, std::uint64_t position) {
  const platform::WritePiece piece{bytes, count};
  return WritePieces(sink, &piece, 1, position);
}

bool CDiskVobFile::WritePieces(CMessageSink& sink, const platform::WritePiece* pieces, std::size_t count,
                               std::uint64_t position) {
  std::vector<platform::WritePiece> inPart;
  std::size_t next = 0;  // the first piece not written, of which `taken` bytes were
  std::size_t taken = 0;
  while (next < count && pieces[next].count == 0) ++next;
  while (next < count) {
    std::size_t part;
    std::uint64_t offset;
    if (!FindPart(sink, position, part, offset)) return false;
    // The pieces, or what is left of them, up to the end of the part.
    const std::uint64_t room = kMaxPartBytes - offset;
    std::uint64_t n = 0;
    inPart.clear();
    while (next < count && n < room) {
      const std::size_t left = pieces[next].count - taken;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, room - n));
      inPart.push_back({static_cast<const std::uint8_t*>(pieces[next].bytes) + taken, take});
      n += take;
      taken += take;
      if (taken == pieces[next].count) {
        ++next;
        taken = 0;
      }
    }
    m_finished = false;
    if (!m_layoutOnly && WritePart(m_fds[part], inPart.data(), inPart.size(), offset) != static_cast<std::int64_t>(n)) {
      const int error = errno != 0 ? errno : ENOSPC;
      m_abandoned = true;
      sink.Error(FormatText("Can't write %s: %s", PartPath(part).c_str(), GetErrorText(error).GetText()));
      return false;
    }
    position += n;
  }
  return true;
}

bool CDiskVobFile::Write(CMessageSink& sink, const std::uint8_t* bytes, std::size_t count) {
  m_digest.Add('W');
  m_digest.AddBytes(bytes, count);
  if (!WritePending(sink) || !FlushRun(sink) || !WriteAt(sink, bytes, count, m_handedIn)) return false;
  m_handedIn += count;
  return true;
}

std::int64_t CDiskVobFile::WritePart(int fd, const platform::WritePiece* pieces, std::size_t count,
                                     std::uint64_t offset) {
  return platform::WriteGatheredAt(fd, pieces, count, offset);
}

bool CDiskVobFile::QueueVobu(CMessageSink& sink, std::unique_ptr<std::uint8_t[]> navPack, bool stillCell,
                             std::unique_ptr<std::uint8_t[]> asRead) {
  m_finished = false;
  // A NAV pack is never left out: no range told left out may reach its sector.
  ConfirmForecastBefore(std::int64_t(GetBigEndian32(navPack.get() + navpack::kPciOffset)) + 1);
  if (!CheckForecast(sink)) return false;
  m_digest.Add('Q');
  m_digest.Add(stillCell);
  m_digest.AddBytes(navPack.get(), kSectorSize);
  // The packs of the VOBU before come first: a still cell's next NAV pack goes on from their clock.
  if (!WritePending(sink)) return false;
  auto vobu = std::make_unique<QueuedVobu>();
  CDsi dsi;
  dsi.ReadFromPack(navPack.get());
  vobu->furthest = navpack::FurthestReference(navPack.get());
  // The VOBUs of a still cell after its first one go on from where its picture packs left the clock.
  const std::uint16_t vobId = dsi.GetVobId();
  const bool rising = stillCell && m_lastStillCell && vobId == m_lastVobId;
  m_clock = PlacePack(navPack.get(), ScrOfPack(navPack.get()), rising) + CPackClock::kTicksPerPack;
  m_lastVobId = vobId;
  m_lastStillCell = stillCell;
  vobu->nav = std::move(navPack);
  vobu->asRead = std::move(asRead);
  vobu->position = m_handedIn;
  m_handedIn += kSectorSize;
  m_queue.push_back(std::move(vobu));
  while (WriteQueuedVobu(sink, false)) {
  }
  if (sink.m_canceled) m_abandoned = true;
  return !sink.m_canceled && !sink.m_error;
}

void CDiskVobFile::AddDataRange(const CDataRange& range, bool asIs, const std::uint8_t* held) {
  if (m_queue.empty() || range.GetLength() == 0) return;
  m_digest.Add('D');
  m_digest.Add(asIs);
  DigestRange(range);
  const std::uint64_t position = m_handedIn;
  m_handedIn += range.GetLength();
  if (!asIs) held = nullptr;
  if (!m_pending.empty()) {
    PendingRange& last = m_pending.back();
    // Held bytes join the range before only where they follow its bytes in the caller's memory too.
    const bool heldGoesOn = held ? last.held && last.held + last.range.GetLength() == held : !last.held;
    if (last.asIs == asIs && heldGoesOn && last.range.Append(range)) return;
  }
  m_pending.push_back(PendingRange{range, position, asIs, held});
}

bool CDiskVobFile::WritePending(CMessageSink& sink) {
  // The pending packs are the newest VOBU's: m_lastStillCell is still its cell's.
  bool written = true;
  for (std::size_t i = 0; written && i < m_pending.size(); ++i) {
    const PendingRange& p = m_pending[i];
    if (p.asIs && !m_lastStillCell && p.held) {
      // The packs held as read that follow each other go in one write, after the run before them.
      std::size_t end = i + 1;
      while (end < m_pending.size() && m_pending[end].asIs && m_pending[end].held) ++end;
      written = FlushRun(sink) && WriteHeld(sink, i, end);
      i = end - 1;
    } else if (p.asIs && !m_lastStillCell) {
      // Packs written as they are read keep their own clock values: only the clock moves on.
      written = JoinRun(sink, p.range, p.position);
      m_clock += p.range.GetLength() / kSectorSize * CPackClock::kTicksPerPack;
    } else {
      written = FlushRun(sink) && CopyThroughMemory(sink, p.range, p.position, true, m_lastStillCell);
    }
  }
  m_pending.clear();
  return written;
}

bool CDiskVobFile::WriteHeld(CMessageSink& sink, std::size_t first, std::size_t end) {
  const std::uint64_t position = m_pending[first].position;
  std::uint64_t bytes = 0;
  m_pieces.clear();
  for (std::size_t i = first; i < end; ++i) {
    m_pieces.push_back({m_pending[i].held, static_cast<std::size_t>(m_pending[i].range.GetLength())});
    bytes += m_pending[i].range.GetLength();
  }
  if (!WritePieces(sink, m_pieces.data(), m_pieces.size(), position)) return false;
  AddToWriteBack(position, bytes);
  // Packs written as they are read keep their own clock values: only the clock moves on.
  m_clock += bytes / kSectorSize * CPackClock::kTicksPerPack;
  return true;
}

bool CDiskVobFile::JoinRun(CMessageSink& sink, const CDataRange& range, std::uint64_t position) {
  CopyRun& run = m_run;
  const std::uint64_t sourceEnd = run.from + run.length;
  const std::uint64_t outputEnd = run.to + run.length;
  const bool sameFile = run.length > 0 && run.file == range.GetFile();
  if (sameFile && range.GetOffset() == sourceEnd && position == outputEnd) {
    run.length += range.GetLength();
  } else if (sameFile && range.GetOffset() == sourceEnd + kSectorSize && position == outputEnd + kSectorSize &&
             !m_queue.empty() && m_queue.back()->position == outputEnd) {
    // The source's NAV pack between them goes along; the patched one is written over it later.
    run.length += kSectorSize + range.GetLength();
    m_queue.back()->inRun = true;
  } else {
    if (!FlushRun(sink)) return false;
    run = CopyRun{range.GetFile(), range.GetOffset(), position, range.GetLength()};
  }
  return run.length < kCopyInSystemBytes || FlushRun(sink, true);
}

bool CDiskVobFile::FlushRun(CMessageSink& sink, bool keepUnalignedEnd) {
  if (m_run.length == 0) return true;
  CopyRun run = m_run;
  m_run = CopyRun{};
  if (keepUnalignedEnd) {
    const std::uint64_t past = (run.to + run.length) % kMaxPartBytes % kCopyAlignment;
    if (past < run.length) {
      run.length -= past;
      m_run = CopyRun{run.file, run.from + run.length, run.to + run.length, past};
    }
  }
  std::uint64_t copied = 0;
  if (!CopyRunInSystem(sink, run, copied)) return false;
  if (copied == run.length) return true;
  return CopyThroughMemory(sink, CDataRange(run.file, run.from + copied, run.length - copied), run.to + copied, false,
                           false);
}

bool CDiskVobFile::WriteQueuedVobu(CMessageSink& sink, bool forced) {
  if (m_fds.empty()) return false;
  if (m_ahead > 0) {
    // The NAV packs held come after those written ahead, and the sector map goes forward only: they
    // wait, unless they are too many.
    if (SetWrittenAhead(sink, forced)) return true;
    return !forced && !sink.m_error && m_queue.size() > m_heldNavPacks && WriteAhead(sink);
  }
  if (m_queue.empty()) return false;
  QueuedVobu& vobu = *m_queue.front();
  std::uint8_t* nav = vobu.nav.get();
  m_sectorMap.SeekTo(GetBigEndian32(nav + navpack::kPciOffset));
  if (!forced) {
    // The newest VOBU takes the packs handed in next.
    if (m_queue.size() == 1) return false;
    // A layout writes no NAV pack: only its place counts.
    if (!m_layoutOnly && !ReachesFurthest(vobu.position, vobu.furthest))
      return m_queue.size() > m_heldNavPacks && WriteAhead(sink);
  }
  // The VOBU ends where its packs end in the output: before the next NAV pack, or with the last pack
  // handed in (a source cut short inside its last VOBU holds fewer packs than its NAV pack says).
  const std::uint64_t end = m_queue.size() > 1 ? m_queue[1]->position : m_handedIn;
  Relocate(nav, vobu.position, static_cast<std::uint32_t>((end - vobu.position) / kSectorSize - 1));
  // Where a run takes the source's NAV pack along and the patched pack is the same, the run's copy
  // is the pack: nothing is written, and the run goes on.
  const bool inPlace = vobu.inRun && vobu.asRead && std::memcmp(vobu.asRead.get(), nav, kSectorSize) == 0;
  if (!inPlace && !WriteNavPack(sink, nav, vobu.position)) return false;
  m_queue.pop_front();
  return true;
}

bool CDiskVobFile::ReachesFurthest(std::uint64_t position, std::uint32_t furthest) const {
  // The layout told ahead holds every sector up to its end.
  if (std::int64_t(m_sectorMap.GetBase()) + furthest <= m_forecastThrough) return true;
  // The sectors handed in after the NAV pack (queued ones plus those left out). Ranges told left out
  // ahead lie between the last sector handed in and the end of that layout: counted here, they never
  // reach past it.
  const std::int64_t known =
      m_sectorMap.SkippedAfterCursor() + std::int64_t((m_handedIn - position + kSectorSize - 1) / kSectorSize);
  return std::int64_t(furthest) <= known;
}

void CDiskVobFile::AddSkippedRange(const CSectorRange& range) {
  m_digest.Add('S');
  m_digest.Add(range.first);
  m_digest.Add(range.last);
  m_digest.Add(range.written);
  ConfirmForecastBefore(range.first);
  if (std::int64_t(range.first) > m_forecastThrough) {
    m_sectorMap.Append(range);
    return;
  }
  // Inside the layout told ahead, the map holds the range already: it must be what comes next of
  // the ranges told left out.
  if (m_forecast.empty() || m_forecast.front().first != range.first || m_forecast.front().last < range.last ||
      range.written != 0) {
    if (m_forecastBrokenAt < 0) m_forecastBrokenAt = range.first;
    return;
  }
  if (m_forecast.front().last == range.last)
    m_forecast.pop_front();
  else
    m_forecast.front().first = range.last + 1;
}

void CDiskVobFile::ForecastSkipped(std::uint32_t first, std::uint32_t last) {
  const std::uint32_t count = m_sectorMap.GetCount();
  // Told out of order (not past every sector known), the layout cannot be held to.
  if (last < first || std::int64_t(first) <= std::max(m_forecastThrough, m_covered) ||
      (count > 0 && m_sectorMap.GetAt(count - 1).last >= first)) {
    if (m_forecastBrokenAt < 0) m_forecastBrokenAt = first;
    return;
  }
  if (!m_forecast.empty() && std::int64_t(m_forecast.back().last) + 1 == first)
    m_forecast.back().last = last;
  else
    m_forecast.push_back({first, last, 0});
  m_sectorMap.Append({first, last, 0});
  m_forecastThrough = last;
}

void CDiskVobFile::ConfirmForecastBefore(std::int64_t sector) {
  // A range told left out that starts before a sector handed in was handed in after all.
  if (!m_forecast.empty() && std::int64_t(m_forecast.front().first) < sector && m_forecastBrokenAt < 0)
    m_forecastBrokenAt = m_forecast.front().first;
}

void CDiskVobFile::EndForecastAt(std::int64_t covered) {
  // Every sector of the layout told ahead was to be handed in or left out as told by now.
  ConfirmForecastBefore(covered + 1);
  if (m_forecastThrough > covered && m_forecastBrokenAt < 0) m_forecastBrokenAt = covered + 1;
}

bool CDiskVobFile::CheckForecast(CMessageSink& sink) {
  if (m_forecastBrokenAt < 0) return true;
  m_abandoned = true;
  sink.Error(FormatText("The source's sector %lld is not what it was when the export read ahead: the VOB files "
                        "changed during the export.",
                        static_cast<long long>(m_forecastBrokenAt)));
  return false;
}

void CDiskVobFile::Relocate(std::uint8_t* nav, std::uint64_t position, std::uint32_t vobuEnd) {
  const std::uint32_t outSector = static_cast<std::uint32_t>((position + kSectorSize - 1) / kSectorSize);
  CPci pci;
  pci.ReadFromPack(nav);
  CDsi dsi;
  dsi.ReadFromPack(nav);
  pci.SetLbn(outSector);
  dsi.SetLbn(outSector);
  pci.RelocateAngles(m_sectorMap);
  dsi.Relocate(m_sectorMap);
  dsi.SetVobuEnd(vobuEnd);
  pci.WriteToPack(nav);
  dsi.WriteToPack(nav);
}

bool CDiskVobFile::WriteNavPack(CMessageSink& sink, const std::uint8_t* nav, std::uint64_t position) {
  // A run that holds the pack's place is written first, and the pack over it.
  if (m_run.length > 0 && position >= m_run.to && position < m_run.to + m_run.length && !FlushRun(sink)) return false;
  return WriteAt(sink, nav, kSectorSize, position);
}

bool CDiskVobFile::WriteAhead(CMessageSink& sink) {
  QueuedVobu& vobu = *m_queue.front();
  std::uint8_t* nav = vobu.nav.get();
  // The PCI's sector field keeps the source sector, the DSI's holds the VOBU's length until the
  // distances are set: what is read back then is all that is needed.
  CDsi dsi;
  dsi.ReadFromPack(nav);
  dsi.SetLbn(static_cast<std::uint32_t>((m_queue[1]->position - vobu.position) / kSectorSize - 1));
  dsi.WriteToPack(nav);
  if (!WriteNavPack(sink, nav, vobu.position)) return false;
  // Places are kept while every NAV pack written ahead before has its own kept.
  if (m_aheadPlaces.size() == m_ahead && m_ahead < kAheadPlaces) m_aheadPlaces.push_back(vobu.position);
  if (m_ahead++ == 0) {
    m_aheadAt = vobu.position;
    m_aheadFurthest = vobu.furthest;
    m_aheadNav = std::move(vobu.nav);
  }
  m_queue.pop_front();
  return true;
}

bool CDiskVobFile::SetWrittenAhead(CMessageSink& sink, bool forced) {
  std::uint8_t* nav = m_aheadNav.get();
  m_sectorMap.SeekTo(GetBigEndian32(nav + navpack::kPciOffset));
  if (!forced && !ReachesFurthest(m_aheadAt, m_aheadFurthest)) return false;
  if (!m_settingAhead) {
    m_settingAhead = true;
    if (g_beforeSettingAhead) g_beforeSettingAhead(m_fds);
  }
  CDsi dsi;
  dsi.ReadFromPack(nav);
  const std::uint32_t vobuEnd = dsi.GetLbn();
  Relocate(nav, m_aheadAt, vobuEnd);
  if (!WriteAt(sink, nav, kSectorSize, m_aheadAt)) return false;
  m_aheadAt += (std::uint64_t(vobuEnd) + 1) * kSectorSize;
  if (!m_aheadPlaces.empty()) {
    m_aheadPlaces.pop_front();
    if (m_aheadAsked > 0) --m_aheadAsked;
  }
  if (--m_ahead == 0) {
    m_aheadNav.reset();
    m_aheadPlaces = {};
    m_aheadAsked = 0;
    m_settingAhead = false;
  }
  StartDeferredWriteBack();
  if (m_ahead == 0) return true;
  if (!ReadBack(sink, nav, m_aheadAt)) return false;
  m_aheadFurthest = navpack::FurthestReference(nav);
  return true;
}

bool CDiskVobFile::ReadBack(CMessageSink& sink, std::uint8_t* nav, std::uint64_t position) {
  // One sector read after the other would wait for the disk each time where the output is no longer
  // in memory: the next ones are asked for together, well before they are read.
  if (m_aheadAsked < std::min(m_aheadPlaces.size(), kReadAheadNavPacks / 2)) {
    const std::size_t end = std::min(m_aheadPlaces.size(), kReadAheadNavPacks);
    for (; m_aheadAsked < end; ++m_aheadAsked) {
      const std::uint64_t at = m_aheadPlaces[m_aheadAsked];
      const std::size_t part = static_cast<std::size_t>(at / kMaxPartBytes);
      if (part < m_fds.size()) StartReading(m_fds[part], at % kMaxPartBytes, kSectorSize);
    }
  }
  std::size_t done = 0;
  int error = 0;
  while (done < kSectorSize) {
    std::size_t part;
    std::uint64_t offset;
    if (!FindPart(sink, position + done, part, offset)) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSectorSize - done, kMaxPartBytes - offset));
    errno = 0;
    const std::int64_t got = ReadPart(m_fds[part], nav + done, n, offset);
    if (got < 0) error = errno != 0 ? errno : EIO;
    if (got > 0) done += std::size_t(got);
    if (got != static_cast<std::int64_t>(n)) break;
  }
  if (done == kSectorSize) return true;
  m_abandoned = true;
  const std::size_t part = static_cast<std::size_t>((position + done) / kMaxPartBytes);
  sink.Error(FormatText("Can't read %s: %s", PartPath(part).c_str(), GetErrorText(error != 0 ? error : EIO).GetText()));
  return false;
}

std::int64_t CDiskVobFile::ReadPart(int fd, std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  return platform::ReadAt(fd, bytes, count, offset);
}

void CDiskVobFile::StartReading(int fd, std::uint64_t offset, std::uint64_t count) {
  platform::StartReading(fd, offset, count);
}

std::uint64_t CDiskVobFile::PlacePack(std::uint8_t* pack, std::uint64_t clock, bool stillCell) {
  std::uint64_t scr = ScrOfPack(pack);
  if (stillCell && scr <= m_lastScr) {
    scr = m_lastScr + CPackClock::kTicksPerPack;
    CPackClock(scr).WriteScr(pack + 4);
  } else if (scr != clock) {
    CPackClock(clock).WriteScr(pack + 4);
    scr = clock;
  }
  m_lastScr = scr;
  return scr;
}

std::int64_t CDiskVobFile::CopyPart(int fd, CDataAccess& from, std::uint64_t fromOffset, std::size_t count,
                                    std::uint64_t offset) {
  auto source = std::find_if(m_sources.begin(), m_sources.end(), [&](const auto& s) { return s.first == &from; });
  if (source == m_sources.end())
    source = m_sources.insert(m_sources.end(), {&from, from.OpenReadDescriptor(platform::AccessHint::Sequential)});
  if (source->second < 0) return from.CopyTo(fromOffset, fd, offset, count);
  return platform::CopyAt(source->second, fromOffset, fd, offset, count);
}

bool CDiskVobFile::CopyRunInSystem(CMessageSink& sink, const CopyRun& run, std::uint64_t& copied) {
  if (m_layoutOnly) {
    copied = run.length;
    return LayOut(sink, run.to, run.length);
  }
  std::uint64_t done = 0;
  bool opened = true;
  while (m_copyInSystem && run.file && done < run.length) {
    std::size_t part;
    std::uint64_t offset;
    if (!(opened = FindPart(sink, run.to + done, part, offset))) break;
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>({run.length - done, kMaxPartBytes - offset, kCopyInSystemBytes}));
    m_finished = false;
    const std::int64_t moved = CopyPart(m_fds[part], *run.file, run.from + done, n, offset);
    if (moved <= 0) {
      m_copyInSystem = false;
      break;
    }
    // The export syncs its files before it ends: the disk writes what was copied while the copy
    // goes on, instead of all of it at the end.
    AddToWriteBack(run.to + done, std::uint64_t(moved));
    done += std::uint64_t(moved);
    if (std::uint64_t(moved) < n) m_copyInSystem = false;  // cut short: the write path finds out why
  }
  // A copy cut inside a pack is taken up again from the pack's start, which is written once more.
  copied = done - done % kSectorSize;
  return opened;
}

void CDiskVobFile::StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count) {
  platform::StartWriteBack(fd, offset, count);
}

void CDiskVobFile::AddToWriteBack(std::uint64_t position, std::uint64_t count) {
  const std::uint64_t end = m_writeBackAt + m_writeBackLength;
  if (m_writeBackLength > 0 && (position < end || position > end + kSectorSize)) StartWriteBackOfStretch();
  if (m_writeBackLength == 0) m_writeBackAt = position;
  m_writeBackLength = position + count - m_writeBackAt;
  if (m_writeBackLength >= kCopyInSystemBytes) StartWriteBackOfStretch();
}

void CDiskVobFile::StartWriteBackOfStretch() {
  std::uint64_t at = m_writeBackAt, left = m_writeBackLength;
  m_writeBackLength = 0;
  // What lies past the oldest NAV pack written ahead is written over there once more when its
  // distances are set: the disk is asked to write it after that, so that it writes it once.
  if (m_ahead > 0 && at + left > m_aheadAt) {
    const std::uint64_t from = std::max(at, m_aheadAt);
    if (m_deferredEnd == m_deferredAt) m_deferredAt = from;
    m_deferredAt = std::min(m_deferredAt, from);
    m_deferredEnd = std::max(m_deferredEnd, at + left);
    left = from - at;
  }
  StartWriteBackOf(at, left);
}

void CDiskVobFile::StartDeferredWriteBack() {
  const std::uint64_t end = m_ahead > 0 ? std::min(m_aheadAt, m_deferredEnd) : m_deferredEnd;
  if (end <= m_deferredAt || (m_ahead > 0 && end - m_deferredAt < kCopyInSystemBytes)) return;
  StartWriteBackOf(m_deferredAt, end - m_deferredAt);
  m_deferredAt = end;
  if (m_deferredAt == m_deferredEnd) m_deferredAt = m_deferredEnd = 0;
}

void CDiskVobFile::StartWriteBackOf(std::uint64_t at, std::uint64_t left) {
  // Part by part: a stretch may go on into the next part.
  while (left > 0) {
    const std::size_t part = static_cast<std::size_t>(at / kMaxPartBytes);
    const std::uint64_t offset = at % kMaxPartBytes;
    const std::uint64_t n = std::min(left, kMaxPartBytes - offset);
    if (part < m_fds.size() && m_fds[part] >= 0) StartWriteBack(m_fds[part], offset, n);
    at += n;
    left -= n;
  }
}

bool CDiskVobFile::CopyThroughMemory(CMessageSink& sink, const CDataRange& range, std::uint64_t position,
                                     bool placeClocks, bool stillCell) {
  if (m_layoutOnly) return LayOut(sink, position, range.GetLength());
  if (m_buffer.size() < kCopyBufferSize) m_buffer.resize(kCopyBufferSize);
  std::uint64_t offset = range.GetOffset();
  std::uint64_t left = range.GetLength();
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBufferSize));
    errno = 0;
    const std::size_t got = range.GetFile() ? range.GetFile()->ReadAt(m_buffer.data(), offset, n) : 0;
    if (got != n) {
      const int readError = errno;
      sink.Error("Can't read the source: " +
                 (range.GetFile() ? ReadFaultText(*range.GetFile(), offset + got / kSectorSize * kSectorSize, readError)
                                  : std::string("no file holds the packs to be copied.")));
      return false;
    }
    // Packs made here (the still picture) carry SCR 0; they get times that go on from the NAV pack.
    // Copied packs keep theirs, except in a still cell where one would not follow the pack before.
    for (std::size_t p = 0; placeClocks && p + kSectorSize <= n; p += kSectorSize) {
      std::uint8_t* pack = m_buffer.data() + p;
      const bool made = IsVideoPack(pack) && ReadScrBase(pack + 4) == 0;
      const std::uint64_t own = ScrOfPack(pack);
      PlacePack(pack, made ? m_clock : own, stillCell);
      m_clock += CPackClock::kTicksPerPack;
    }
    if (!WriteAt(sink, m_buffer.data(), n, position)) return false;
    offset += n;
    position += n;
    left -= n;
  }
  return true;
}

void CDiskVobFile::DigestRange(const CDataRange& range) {
  const CDataAccess* file = range.GetFile();
  auto known = std::find_if(m_digestFiles.begin(), m_digestFiles.end(), [&](const auto& f) { return f.first == file; });
  if (known == m_digestFiles.end()) {
    std::optional<platform::FileIdentity> identity;
    if (file && file->GetOpenedIdentity()) {
      identity = file->GetIdentity();
      if (!identity) identity = file->GetOpenedIdentity();
    }
    known = m_digestFiles.insert(m_digestFiles.end(), {file, identity});
  }
  if (const std::optional<platform::FileIdentity>& identity = known->second) {
    m_digest.Add(identity->device);
    m_digest.Add(identity->inode);
    m_digest.Add(identity->size);
    m_digest.Add(identity->modifiedNs);
    m_digest.Add(range.GetOffset());
    m_digest.Add(range.GetLength());
    return;
  }
  // Made by this program, and known only by its bytes.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(range.GetLength(), kCopyBufferSize)));
  for (std::uint64_t done = 0; range.GetFile() && done < range.GetLength();) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(range.GetLength() - done, bytes.size()));
    const std::size_t got = range.GetFile()->ReadAt(bytes.data(), range.GetOffset() + done, n);
    m_digest.AddBytes(bytes.data(), got);
    if (got != n) break;
    done += n;
  }
}

bool CDiskVobFile::BeginSourceRange(CMessageSink& sink, const CVobData* material, std::uint32_t first) {
  auto known = std::find(m_digestMaterials.begin(), m_digestMaterials.end(), material);
  if (known == m_digestMaterials.end()) known = m_digestMaterials.insert(m_digestMaterials.end(), material);
  m_digest.Add('B');
  m_digest.Add(known - m_digestMaterials.begin());
  m_digest.Add(first);
  EndForecastAt(m_covered);
  if (!CheckForecast(sink)) return false;
  if (material == m_material && m_covered >= 0 && first > m_covered) {
    if (first > m_covered + 1) m_sectorMap.Append({static_cast<std::uint32_t>(m_covered + 1), first - 1, 0});
    return true;
  }
  if (!EndMaterial(sink)) return false;
  m_material = material;
  // A NAV pack's distance past the material's end is no distance to translate.
  if (material) m_sectorMap.SetMaterialSectors(material->GetSectorCount());
  // Nothing before the range is written after it either.
  if (first > 0) m_sectorMap.Append({0, first - 1, 0});
  return true;
}

bool CDiskVobFile::EndMaterial(CMessageSink& sink) {
  if (sink.m_canceled) m_abandoned = true;
  EndForecastAt(m_covered);
  if (!CheckForecast(sink)) return false;
  if (WritePending(sink)) {
    if (m_covered >= 0 && m_covered < std::int64_t(std::numeric_limits<std::uint32_t>::max()))
      m_sectorMap.Append({static_cast<std::uint32_t>(m_covered + 1), std::numeric_limits<std::uint32_t>::max(), 0});
    while (WriteQueuedVobu(sink, true)) {
    }
  }
  if (!m_queue.empty() || m_ahead > 0) {
    sink.Error("Not all vobus are written");
    return false;
  }
  m_sectorMap.Reset();
  m_forecastThrough = -1;
  m_forecast.clear();
  m_material = nullptr;
  m_covered = -1;
  return true;
}

bool CDiskVobFile::Finish(CMessageSink& sink) {
  if (!EndMaterial(sink) || !FlushRun(sink)) return false;
  StartWriteBackOfStretch();
  m_finished = !m_fds.empty();
  return true;
}
