#include "DVD/vob/DiskVobFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "DVD/vob/NavPack.h"
#include "Shared/StringHelpers.h"
#include "DVD/ifo/TimeCode.h"
#include "platform/File.h"

namespace {

// Copies go through buffers of this size: near the speed of a plain file copy.
constexpr std::size_t kCopyBufferSize = std::size_t(1) << 20;
// Bytes of one copy inside the system: a cancel or a failure is seen after at most this many.
constexpr std::uint64_t kCopyInSystemBytes = std::uint64_t(64) << 20;

std::uint64_t ScrOfPack(const std::uint8_t* pack) {
  return ReadScrBase(pack + 4) * 300 + ReadScrExtension(pack + 4);
}

}  // namespace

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
  if (m_menu) {
    platform::RemoveFileQuietly(m_folder + PartName(m_titleSet, 0));
    return;
  }
  // Every numbered part, also past a missing one: a stale part after a gap would join the new set.
  for (int part = 1; part <= 99; ++part) {
    const std::string path = m_folder + PartName(m_titleSet, part);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) platform::RemoveFileQuietly(path);
  }
}

bool CDiskVobFile::OpenNextPart(CMessageSink& sink) {
  platform::CloseHandleIfSet(m_fd);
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
  const std::string path = m_folder + PartName(m_titleSet, part);
  m_fd = platform::CreateNewFile(path, platform::AccessHint::Sequential);
  if (m_fd < 0) {
    sink.Error(FormatText("%s: %s", path.c_str(), GetLastErrorText().GetText()));
    return false;
  }
  ++m_partCounter;
  m_partWritten = 0;
  return true;
}

void CDiskVobFile::RemoveParts() {
  if (m_titleSet == kClosedTitleSet) return;
  if (m_menu) {
    if (m_partCounter > 0) platform::RemoveFileQuietly(m_folder + PartName(m_titleSet, 0));
    return;
  }
  for (int part = 1; part <= m_partCounter; ++part) platform::RemoveFileQuietly(m_folder + PartName(m_titleSet, part));
}

void CDiskVobFile::Close() {
  platform::CloseHandleIfSet(m_fd);
  // A domain cut short (cancelled, a write failed, never finished) leaves no parts behind.
  if (!m_finished || m_abandoned) RemoveParts();
  m_finished = false;
  m_abandoned = false;
  m_lastScr = 0;
  m_lastVobId = 0;
  m_lastStillCell = false;
  m_copyInSystem = true;
  m_queue.clear();
  m_queuedBytes = 0;
  m_totalWritten = 0;
  m_partWritten = 0;
  m_partCounter = 0;
  m_menu = false;
  m_titleSet = kClosedTitleSet;
}

bool CDiskVobFile::Write(CMessageSink& sink, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (m_fd < 0 || m_partWritten >= kMaxPartBytes) {
      if (!OpenNextPart(sink)) return false;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxPartBytes - m_partWritten));
    m_finished = false;
    if (WritePart(m_fd, bytes, n, m_partWritten) != static_cast<std::int64_t>(n)) {
      const int error = errno != 0 ? errno : ENOSPC;
      m_abandoned = true;
      const int part = m_menu ? 0 : m_partCounter;
      sink.Error(FormatText("Can't write %s%s: %s", m_folder.c_str(), PartName(m_titleSet, part).c_str(),
                            GetErrorText(error).GetText()));
      return false;
    }
    m_partWritten += n;
    m_totalWritten += n;
    bytes += n;
    count -= n;
  }
  return true;
}

std::int64_t CDiskVobFile::WritePart(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  return platform::WriteAt(fd, bytes, count, offset);
}

std::uint64_t CDiskVobFile::GetQueuedBytes() const { return m_queuedBytes; }

bool CDiskVobFile::QueueVobu(CMessageSink& sink, std::unique_ptr<std::uint8_t[]> navPack, bool stillCell) {
  m_finished = false;
  auto vobu = std::make_unique<QueuedVobu>();
  vobu->stillCell = stillCell;
  CPci pci;
  pci.ReadFromPack(navPack.get());
  CDsi dsi;
  dsi.ReadFromPack(navPack.get());
  vobu->furthest = std::max(pci.GetFurthestAngleReference(), dsi.GetFurthestReference());
  vobu->nav = std::move(navPack);
  m_queuedBytes += vobu->bytes;
  m_queue.push_back(std::move(vobu));
  while (WriteQueuedVobu(sink, false)) {
  }
  if (sink.m_canceled) m_abandoned = true;
  return !sink.m_canceled && !sink.m_error;
}

void CDiskVobFile::AddDataRange(const CDataRange& range, bool asIs) {
  if (m_queue.empty() || range.GetLength() == 0) return;
  QueuedVobu& vobu = *m_queue.back();
  vobu.bytes += range.GetLength();
  m_queuedBytes += range.GetLength();
  if (!vobu.ranges.empty() && vobu.ranges.back().asIs == asIs && vobu.ranges.back().range.Append(range)) return;
  vobu.ranges.push_back(QueuedRange{range, asIs});
}

bool CDiskVobFile::WriteQueuedVobu(CMessageSink& sink, bool forced) {
  if (m_queue.empty() || m_fd < 0) return false;
  QueuedVobu& vobu = *m_queue.front();
  std::uint8_t* nav = vobu.nav.get();
  m_sectorMap.SeekTo(GetBigEndian32(nav + navpack::kPciOffset));
  if (!forced) {
    if (m_queue.size() == 1) return false;
    // The sectors handed in after this NAV pack (queued ones plus those left out) must reach its
    // furthest reference.
    const std::int64_t known = m_sectorMap.SkippedAfterCursor() + std::int64_t((m_queuedBytes + kSectorSize - 1) / kSectorSize);
    if (std::int64_t(vobu.furthest) > known) return false;
  }
  const std::uint32_t outSector = static_cast<std::uint32_t>((m_totalWritten + kSectorSize - 1) / kSectorSize);
  CPci pci;
  pci.ReadFromPack(nav);
  CDsi dsi;
  dsi.ReadFromPack(nav);
  pci.SetLbn(outSector);
  dsi.SetLbn(outSector);
  pci.RelocateAngles(m_sectorMap);
  dsi.Relocate(m_sectorMap);
  pci.WriteToPack(nav);
  dsi.WriteToPack(nav);

  // The VOBUs of a still cell after its first one go on from where its picture packs left the clock.
  const std::uint16_t vobId = dsi.GetVobId();
  const bool rising = vobu.stillCell && m_lastStillCell && vobId == m_lastVobId;
  std::uint64_t clock = PlacePack(nav, ScrOfPack(nav), rising);
  m_lastVobId = vobId;
  m_lastStillCell = vobu.stillCell;
  if (!Write(sink, nav, kSectorSize)) return false;
  clock += CPackClock::kTicksPerPack;
  for (const QueuedRange& queued : vobu.ranges) {
    CDataRange rest = queued.range;
    if (queued.asIs && !vobu.stillCell) {
      // Packs written as they are read keep their own clock values: only the clock moves on.
      std::uint64_t copied = 0;
      if (!CopyRangeInSystem(sink, rest, copied)) return false;
      clock += copied / kSectorSize * CPackClock::kTicksPerPack;
      rest = CDataRange::SubRange(rest, copied, rest.GetLength() - copied);
    }
    if (rest.GetLength() > 0 && !WriteRange(sink, rest, clock, vobu.stillCell)) return false;
  }
  m_queuedBytes -= vobu.bytes;
  m_queue.pop_front();
  return true;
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
  return from.CopyTo(fromOffset, fd, offset, count);
}

bool CDiskVobFile::CopyRangeInSystem(CMessageSink& sink, const CDataRange& range, std::uint64_t& copied) {
  std::uint64_t done = 0;
  // The pack clock of the last pack written is only asked for by a still cell's VOBUs, which are
  // never copied this way, after a NAV pack that sets it again.
  bool opened = true;
  while (m_copyInSystem && range.GetFile() && done < range.GetLength()) {
    if (m_fd < 0 || m_partWritten >= kMaxPartBytes) {
      if (!(opened = OpenNextPart(sink))) break;
    }
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>({range.GetLength() - done, kMaxPartBytes - m_partWritten, kCopyInSystemBytes}));
    m_finished = false;
    const std::int64_t moved = CopyPart(m_fd, *range.GetFile(), range.GetOffset() + done, n, m_partWritten);
    if (moved <= 0) {
      m_copyInSystem = false;
      break;
    }
    m_partWritten += std::uint64_t(moved);
    m_totalWritten += std::uint64_t(moved);
    done += std::uint64_t(moved);
    if (std::uint64_t(moved) < n) m_copyInSystem = false;  // cut short: the write path finds out why
  }
  // A copy cut inside a pack is taken up again from the pack's start, which is written once more.
  const std::uint64_t partial = done % kSectorSize;
  m_partWritten -= partial;
  m_totalWritten -= partial;
  copied = done - partial;
  return opened;
}

bool CDiskVobFile::WriteRange(CMessageSink& sink, const CDataRange& range, std::uint64_t& clock, bool stillCell) {
  if (m_buffer.size() < kCopyBufferSize) m_buffer.resize(kCopyBufferSize);
  std::uint64_t offset = range.GetOffset();
  std::uint64_t left = range.GetLength();
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBufferSize));
    if (!range.GetFile() || range.GetFile()->ReadAt(m_buffer.data(), offset, n) != n) {
      sink.Error(FormatText("Can't read %s", range.GetFile() ? range.GetFile()->GetPath().c_str() : "?"));
      return false;
    }
    // Packs made here (the still picture) carry SCR 0; they get times that go on from the NAV pack.
    // Copied packs keep theirs, except in a still cell where one would not follow the pack before.
    for (std::size_t p = 0; p + kSectorSize <= n; p += kSectorSize) {
      std::uint8_t* pack = m_buffer.data() + p;
      const bool made = IsVideoPack(pack) && ReadScrBase(pack + 4) == 0;
      const std::uint64_t own = ScrOfPack(pack);
      PlacePack(pack, made ? clock : own, stillCell);
      clock += CPackClock::kTicksPerPack;
    }
    if (!Write(sink, m_buffer.data(), n)) return false;
    offset += n;
    left -= n;
  }
  return true;
}

bool CDiskVobFile::Finish(CMessageSink& sink) {
  if (sink.m_canceled) m_abandoned = true;
  while (WriteQueuedVobu(sink, true)) {
  }
  if (!m_queue.empty()) {
    sink.Error("Not all vobus are written");
    return false;
  }
  m_sectorMap.Reset();
  m_finished = m_fd >= 0;
  return true;
}
