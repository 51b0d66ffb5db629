// Stream scanning: each data set counts the audio and sub-picture sectors of its VOBUs on its own
// thread; the scheduler lets one data set at a time run its preliminary scan.
#include <algorithm>
#include <cstring>
#include <limits>

#include "DVD/source/AngleBlock.h"
#include "DVD/source/DataStream.h"
#include "DVD/source/MessageSink.h"
#include "DVD/source/ProgressSink.h"
#include "platform/ThreadPriority.h"
#include "DVD/source/VobCell.h"
#include "DVD/source/VobData.h"
#include "Shared/source/MpegProgramStream.h"

namespace {

// Stops at 65535 instead of wrapping, so the count of a long VOBU can fall short but does not
// start again from 0.
void Increment(std::uint16_t& word) {
  if (word != std::numeric_limits<std::uint16_t>::max()) ++word;
}

// Sectors read at a time by a scan.
constexpr std::uint32_t kScanReadSectors = 32;

}  // namespace

// ---- Counter table ----

CStreamCounterTable::CStreamCounterTable() {
  m_entries.SetGrowStep(1000);
  // 255 marks a track whose coding is not known yet; GetAudioCoding returns the same value for a
  // track number out of range.
  std::memset(m_audioCodings, 255, sizeof m_audioCodings);
}

void CStreamCounterTable::Reset() {
  std::memset(m_audioCodings, 255, sizeof m_audioCodings);
  for (CStreamCounterEntry& entry : m_entries) entry = CStreamCounterEntry();
  m_audioSeen = 0;
  m_subpictureSeen = 0;
  m_lastCounted = -1;
}

// Entries that survive the resize are cleared too: an index may now stand for another VOBU, and a
// leftover nonzero m_words[0] would make ScanVobu skip it.
void CStreamCounterTable::SetEntryCount(std::uint32_t n) {
  m_entries.SetSize(static_cast<std::int32_t>(n));
  for (CStreamCounterEntry& entry : m_entries) entry = CStreamCounterEntry();
}

// Writes only the streams seen so far, in the order in which Load reads them. With 2 audio and 3
// sub-picture streams an entry takes 2 + 4 + 6 = 12 bytes. The state of the stream is tested once,
// after the last value.
bool CStreamCounterTable::Save(CMessageSink& sink, COutStream& out) const {
  std::uint8_t version = kVersion;
  std::uint8_t audio = m_audioSeen;
  std::uint8_t subpictures = m_subpictureSeen;
  out.TransferValue(version);
  out.TransferValue(audio);
  out.TransferValue(subpictures);
  for (std::uint8_t i = 0; i < audio; ++i) {
    std::uint8_t coding = m_audioCodings[i];
    out.TransferValue(coding);
  }
  std::uint32_t n = m_entries.GetCount();
  out.TransferValue(n);
  for (const CStreamCounterEntry& entry : m_entries) {
    std::uint16_t sectors = entry.m_words[0];
    out.TransferValue(sectors);
    for (std::uint8_t i = 0; i < audio; ++i) {
      std::uint16_t w = entry.m_words[CStreamCounterEntry::kAudioWord + i];
      out.TransferValue(w);
    }
    for (std::uint8_t i = 0; i < subpictures; ++i) {
      std::uint16_t w = entry.m_words[CStreamCounterEntry::kSubpictureWord + i];
      out.TransferValue(w);
    }
  }
  std::int32_t last = m_lastCounted.load();
  out.TransferValue(last);
  if (!out.m_ok) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  return true;
}

// The table is cleared first and the stream counts are set only after the last value has been
// read, so a record that breaks off leaves no streams seen.
bool CStreamCounterTable::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress,
                               std::uint32_t maxEntries) {
  Reset();
  std::uint8_t version = 0;
  in.TransferValue(version);
  if (!in.CheckOk(sink)) return false;
  if (version != 1 && version != 2) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  std::uint8_t audio = 0;
  std::uint8_t subpictures = 0;
  in.TransferValue(audio);
  in.TransferValue(subpictures);
  if (!in.CheckOk(sink)) return false;
  if (audio > kMaxAudioStreams || subpictures > kMaxSubpictureStreams) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  for (std::uint8_t i = 0; i < audio; ++i) in.TransferValue(m_audioCodings[i]);
  std::uint32_t n = 0;
  if (version >= 2) {
    in.TransferValue(n);
  } else {
    std::uint16_t narrow = 0;
    in.TransferValue(narrow);
    n = narrow;
  }
  if (!in.CheckOk(sink)) return false;
  // In 64 bits the product with a 32-bit count cannot wrap. 1000 entries of 12 bytes need 12000
  // bytes left in the stream, or the record is refused before the table is resized.
  const std::uint64_t entryBytes = 2 + 2 * std::uint64_t(audio) + 2 * std::uint64_t(subpictures);
  if (entryBytes * n > in.BytesLeft()) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  // An entry takes 82 bytes in memory against as few as 2 in the record: a count beyond the VOBUs
  // the table can belong to is passed over unread rather than allocated (the caller then finds the
  // table of another size and clears it).
  if (n > maxEntries) {
    if (!in.Skip(entryBytes * n)) return in.CheckOk(sink);
    n = 0;
  }
  SetEntryCount(n);
  for (CStreamCounterEntry& entry : m_entries) {
    in.TransferValue(entry.m_words[0]);
    for (std::uint8_t i = 0; i < audio; ++i) in.TransferValue(entry.m_words[CStreamCounterEntry::kAudioWord + i]);
    for (std::uint8_t i = 0; i < subpictures; ++i)
      in.TransferValue(entry.m_words[CStreamCounterEntry::kSubpictureWord + i]);
  }
  std::int32_t last = -1;
  in.TransferValue(last);
  // Entries already read would pass for counted VOBUs, so they are cleared when the record ends
  // early.
  if (!in.CheckOk(sink)) {
    Reset();
    return false;
  }
  m_audioSeen = audio;
  m_subpictureSeen = subpictures;
  m_lastCounted = last;
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}

// ---- Scanning ----

void CVobData::ResetCounters() {
  CCritSecLock lock(m_objectLock);
  m_counters.Reset();
  m_counters.SetEntryCount(m_vobus.GetCount());
}

// Commands are looked for before each unit of work, so a scan is interrupted between units, not
// inside one. With no command and no scan to do, the thread kicks the scheduler, which may pick
// another data set, and then sleeps.
int CVobData::Run() {
  m_scanState = kScanIdle;
  platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
  for (;;) {
    CWorkerCommand command;
    if (GetCommand(command)) {
      switch (command.type) {
        case kWorkerCommandQuit:
          ReplyCommand(command, 0);
          return 0;
        case kScanCommandStop:
          m_scanState = kScanIdle;
          // Without this, a later preliminary scan would end by resuming the exact scan that was
          // stopped.
          m_exactWanted = false;
          break;
        case kScanCommandPreliminary: m_scanState = kScanPreliminary; break;
        case kScanCommandExact:
          m_scanState = kScanExact;
          m_exactWanted = true;
          break;
        default: break;
      }
      ReplyCommand(command, 0);
    } else if (m_scanState == kScanIdle) {
      CVobDataScheduler::Kick();
      WaitForWork();
      continue;
    }
    DoScanUnit();
  }
}

// One unit is a whole block for the preliminary scan (the first kPreliminaryScanVobus VOBUs of
// each angle's cell) and a single VOBU for the exact scan. The lock is held throughout, so
// GetStreamSectors waits for the unit to end and sees no half-counted entry.
void CVobData::DoScanUnit() {
  CCritSecLock lock(m_objectLock);
  switch (m_scanState.load()) {
    case kScanPreliminary: {
      const std::int32_t b = m_blocksPreScanned.load();
      if (b < static_cast<std::int32_t>(m_sourceList->GetBlockCount())) {
        const CAngleBlock* block = m_sourceList->GetBlock(static_cast<std::uint32_t>(b));
        for (std::uint32_t a = 0; a < block->GetAngleCount(); ++a) {
          const CVobCell* cell = block->GetCell(a);
          if (!cell) continue;
          const CDynArray<std::uint32_t>& sectors = cell->GetVobuSectors();
          const std::uint32_t n = std::min(sectors.GetCount(), kPreliminaryScanVobus);
          // The entry after the last match is tried before a search. With m_vobus = {0, 300, 650}
          // and sectors 300 and 650, the first is searched for and gives 1, the second is reached
          // by stepping to 2. After a negative index, which ScanVobu ignores, the next sector is
          // searched for again.
          int index = -1;
          for (std::uint32_t k = 0; k < n; ++k) {
            if (index >= 0 && static_cast<std::uint32_t>(index) + 1 < m_vobus.GetCount() &&
                m_vobus[static_cast<std::uint32_t>(index) + 1] == sectors[k])
              ++index;
            else
              index = FindVobuIndex(sectors[k]);
            ScanVobu(index);
          }
        }
        m_blocksPreScanned = b + 1;
      } else {
        m_scanned = true;
        // An exact scan that the preliminary one interrupted goes on where it stopped.
        m_scanState = m_exactWanted ? kScanExact : kScanIdle;
      }
      break;
    }
    case kScanExact: {
      const std::int32_t next = m_exactNext.load();
      if (next < static_cast<std::int32_t>(m_vobus.GetCount())) {
        ScanVobu(next);
        m_exactNext = next + 1;
      } else {
        m_exactWanted = false;
        m_scanState = kScanIdle;
      }
      break;
    }
    default: break;
  }
}

// m_words[0], the length of the VOBU in sectors, doubles as the mark that it has been counted, so
// it is written last and must not end up 0. The caller holds m_objectLock.
void CVobData::ScanVobu(std::int32_t index) {
  if (index < 0 || static_cast<std::uint32_t>(index) >= m_counters.m_entries.GetCount() ||
      static_cast<std::uint32_t>(index) >= m_vobus.GetCount())
    return;
  CStreamCounterEntry& entry = m_counters.m_entries[static_cast<std::uint32_t>(index)];
  if (entry.m_words[0] != 0) return;
  const std::uint64_t total = GetSectorCount();
  const std::uint64_t start = m_vobus[static_cast<std::uint32_t>(index)];
  std::uint64_t end = static_cast<std::uint32_t>(index) + 1 < m_vobus.GetCount()
                          ? m_vobus[static_cast<std::uint32_t>(index) + 1]
                          : total;
  if (end > total) end = total;
  // At least one sector, even when the start lies at or past the end: start 500 and end 500 give
  // end 501, nothing is read, and the entry is still marked with length 1.
  if (end <= start) end = start + 1;

  static thread_local std::uint8_t buffer[kScanReadSectors * 2048];
  // The first sector, where a VOBU has its navigation pack, is not read but does count in the
  // length. A VOBU at 1000 with the next at 1070 reads 1001 to 1069 as 32 + 32 + 5 sectors and
  // gets length 70.
  for (std::uint64_t sector = start + 1; sector < end;) {
    const std::uint64_t count = std::min<std::uint64_t>(kScanReadSectors, end - sector);
    const std::size_t want = static_cast<std::size_t>(count * 2048);
    // A short read leaves packs of an earlier read in the rest of the buffer; that part is zeroed
    // so that they are not counted a second time.
    const std::size_t got = m_files.ReadAt(buffer, sector * 2048, want);
    // A read error counts whatever the buffer holds.
    if (got < want) std::memset(buffer + got, 0, want - got);
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint8_t* pack = buffer + k * 2048;
      const std::size_t at = mpegps::FirstPacketOffset(pack);
      CountPack(index, pack + at, 2048 - at);
    }
    sector += count;
  }
  const std::uint64_t sectors = end - start;
  // Clipped rather than cut to 16 bits: 65536 would become 0 and mark the VOBU as not counted.
  entry.m_words[0] = static_cast<std::uint16_t>(std::min<std::uint64_t>(sectors, 0xFFFF));
  m_counters.m_lastCounted = index;
}

// Counts a pack for one stream at most. 255 means that the packet is not audio, and only then is
// it tested for a sub-picture; an audio track number past the limit is dropped without that test.
void CVobData::CountPack(std::int32_t index, const std::uint8_t* packet, std::size_t size) {
  if (index < 0 || static_cast<std::uint32_t>(index) >= m_counters.m_entries.GetCount()) return;
  CStreamCounterEntry& entry = m_counters.m_entries[static_cast<std::uint32_t>(index)];
  std::uint8_t coding = 255;
  const std::uint8_t audio = AudioTrackOfPacket(packet, size, &coding);
  if (audio != 255) {
    if (audio < kMaxAudioStreams) {
      m_counters.m_audioCodings[audio] = coding;
      Increment(entry.m_words[CStreamCounterEntry::kAudioWord + audio]);
      // The highest track number plus one, not the number of tracks met: if only track 2 occurs
      // the value is 3, and tracks 0 and 1 are saved and summed as well.
      m_counters.m_audioSeen = std::max<std::uint8_t>(m_counters.m_audioSeen, audio + 1);
    }
    return;
  }
  const std::uint8_t sub = SubpictureTrackOfPacket(packet, size);
  if (sub < kMaxSubpictureStreams) {
    Increment(entry.m_words[CStreamCounterEntry::kSubpictureWord + sub]);
    m_counters.m_subpictureSeen = std::max<std::uint8_t>(m_counters.m_subpictureSeen, sub + 1);
  }
}

// A sector listed twice counts twice. True means that nothing was extrapolated: an empty list
// gives zeros and true, a list with nothing counted yet gives zeros and false.
bool CVobData::GetStreamSectors(const CDynArray<std::uint32_t>& vobus, std::uint32_t audio[kMaxAudioStreams],
                                std::uint32_t subpictures[kMaxSubpictureStreams]) {
  CCritSecLock lock(m_objectLock);
  std::uint64_t audioSum[kMaxAudioStreams] = {};
  std::uint64_t subSum[kMaxSubpictureStreams] = {};
  const std::uint32_t audioSeen = m_counters.m_audioSeen;
  const std::uint32_t subSeen = m_counters.m_subpictureSeen;
  std::uint64_t counted = 0;
  std::uint64_t missing = 0;
  int index = -1;
  for (std::uint32_t sector : vobus) {
    if (index >= 0 && static_cast<std::uint32_t>(index) + 1 < m_vobus.GetCount() &&
        m_vobus[static_cast<std::uint32_t>(index) + 1] == sector)
      ++index;
    else
      index = FindVobuIndex(sector);
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_counters.m_entries.GetCount() ||
        m_counters.m_entries[static_cast<std::uint32_t>(index)].m_words[0] == 0) {
      ++missing;
      continue;
    }
    const CStreamCounterEntry& entry = m_counters.m_entries[static_cast<std::uint32_t>(index)];
    for (std::uint32_t i = 0; i < audioSeen; ++i) audioSum[i] += entry.m_words[CStreamCounterEntry::kAudioWord + i];
    for (std::uint32_t i = 0; i < subSeen; ++i) subSum[i] += entry.m_words[CStreamCounterEntry::kSubpictureWord + i];
    ++counted;
  }
  // Extrapolation over the VOBUs not counted yet, in 64 bits (a long cell overflows 32).
  if (missing > 0 && counted > 0) {
    // 800 sectors in 4 counted VOBUs out of 10 give 800 + 800 * 6 / 4 = 2000.
    for (std::uint32_t i = 0; i < audioSeen; ++i) audioSum[i] += audioSum[i] * missing / counted;
    for (std::uint32_t i = 0; i < subSeen; ++i) subSum[i] += subSum[i] * missing / counted;
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  for (std::uint32_t i = 0; i < kMaxAudioStreams; ++i)
    audio[i] = static_cast<std::uint32_t>(std::min(audioSum[i], kMax));
  for (std::uint32_t i = 0; i < kMaxSubpictureStreams; ++i)
    subpictures[i] = static_cast<std::uint32_t>(std::min(subSum[i], kMax));
  return missing == 0;
}

std::uint8_t CVobData::GetAudioCoding(int i) const {
  if (i < 0 || i >= static_cast<int>(kMaxAudioStreams)) return 255;
  CCritSecLock lock(const_cast<CCritSec&>(m_objectLock));
  return m_counters.m_audioCodings[i];
}

// Returns a copy, since the scan thread may change the entry itself once the lock is released.
CStreamCounterEntry CVobData::GetCounterEntry(std::uint32_t vobu) {
  CCritSecLock lock(m_objectLock);
  if (vobu >= m_counters.m_entries.GetCount()) return CStreamCounterEntry();
  return m_counters.m_entries[vobu];
}

void CVobData::StopScan() { SendCommand(kScanCommandStop, 0); }

// ---- Scheduler ----

CVobDataScheduler::~CVobDataScheduler() { Shutdown(); }

void CVobDataScheduler::Kick() { g_vobDataScheduler.PostCommand(kCommandPick, 0); }

// The pick is requested after the data set is in the list and the lock is released, so the
// scheduler's walk can find it.
void CVobDataScheduler::Enqueue(CVobData* data) {
  // The thread is started here, on the interface thread; scan threads only post to it.
  g_vobDataScheduler.Start();
  {
    CCritSecLock lock(g_vobDataScheduler.m_objectLock);
    g_vobDataSets.Add(data);
  }
  Kick();
}

void CVobDataScheduler::ClearStockCells() {
  CCritSecLock lock(g_vobDataScheduler.m_objectLock);
  g_stockCells.RemoveAll();
  g_stockCreated = false;
}

// The thread is stopped first, since its loop walks g_vobDataSets; only then are the shared lists
// emptied.
void CVobDataScheduler::Shutdown() {
  if (HasThread()) {
    if (IsRunning()) SendCommand(kCommandPause, 0);
    StopThread();
  }
  ClearStockCells();
  g_memoryVobData.Clear();
  {
    CCritSecLock lock(m_objectLock);
    for (std::uint32_t i = g_vobDataSets.GetCount(); i-- > 0;) g_vobDataSets.RemoveAt(i);
  }
  g_movedPaths.Clear();
}

// Each pick starts the first data set in list order that is not scanned yet, then the state
// returns to idle. The next pick comes from Kick, when a data set is added or a scan thread runs
// out of work.
int CVobDataScheduler::Run() {
  m_state = kIdle;
  platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
  for (;;) {
    CWorkerCommand command;
    if (GetCommand(command)) {
      if (command.type == kWorkerCommandQuit) {
        ReplyCommand(command, 0);
        return 0;
      }
      if (command.type == kCommandPause) m_state = kIdle;
      if (command.type == kCommandPick) m_state = kPicking;
      ReplyCommand(command, 0);
    } else if (m_state == kIdle) {
      WaitForWork();
      continue;
    }
    if (m_state == kPicking) {
      CCritSecLock lock(m_objectLock);
      for (CVobData* data : g_vobDataSets) {
        if (!data->IsScanned()) {
          SendStartCommand(data);
          break;
        }
      }
      m_state = kIdle;
    }
  }
}
