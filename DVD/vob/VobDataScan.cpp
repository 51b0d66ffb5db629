// Stream scanning: each data set counts the audio and sub-picture sectors of its VOBUs on its own
// thread; the scheduler lets one data set at a time run its preliminary scan.
#include <algorithm>
#include <cstring>
#include <limits>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"
#include "Shared/ProgressSink.h"
#include "Shared/SequentialReader.h"
#include "platform/HugePages.h"
#include "platform/ThreadPriority.h"

namespace {

void Increment(std::uint16_t& word) {
  if (word != std::numeric_limits<std::uint16_t>::max()) ++word;
}

}  // namespace

// ---- Counter table ----

CStreamCounterTable::CStreamCounterTable() {
  m_entries.SetGrowStep(1000);
  std::memset(m_audioCodings, 255, sizeof m_audioCodings);
}

void CStreamCounterTable::Reset() {
  std::memset(m_audioCodings, 255, sizeof m_audioCodings);
  for (CStreamCounterEntry& entry : m_entries) entry = CStreamCounterEntry();
  m_audioSeen = 0;
  m_subpictureSeen = 0;
  m_lastCounted = -1;
}

void CStreamCounterTable::SetEntryCount(std::uint32_t n) {
  // Cleared entries in fresh storage: the counters of thousands of VOBUs take memory as the scan
  // fills them, not at once when the data set is made.
  m_entries.SetSizeZeroed(n);
}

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

bool CStreamCounterTable::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress,
                               std::uint32_t maxEntries, bool keepEntries) {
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
  const std::uint64_t entryBytes = 2 + 2 * std::uint64_t(audio) + 2 * std::uint64_t(subpictures);
  if (!in.HasBytesLeft(entryBytes * n)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  // An entry takes 82 bytes in memory against as few as 2 in the record: a count beyond the VOBUs
  // the table can belong to is passed over unread rather than allocated (the caller then finds the
  // table of another size and clears it), and so is a table only judged.
  if (n > maxEntries || !keepEntries) {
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
  PrepareVobuExtents();
}

void CVobData::PrepareVobuExtents() {
  m_pieces.clear();
  m_pieces.reserve(m_cells.GetCount());
  m_tableEnd = 0;
  for (const CCellAddress* cell : m_cells) {
    if (!cell || cell->m_lastSector < cell->m_firstSector) continue;
    m_pieces.emplace_back(cell->m_firstSector, cell->m_lastSector);
    m_tableEnd = std::max<std::uint64_t>(m_tableEnd, std::uint64_t(cell->m_lastSector) + 1);
  }
  std::sort(m_pieces.begin(), m_pieces.end());
  if (!m_vobus.IsEmpty()) m_tableEnd = std::max<std::uint64_t>(m_tableEnd, std::uint64_t(m_vobus[m_vobus.GetCount() - 1]) + 1);
}

std::pair<std::uint64_t, std::uint64_t> CVobData::GetVobuExtent(std::int32_t index) const {
  if (index < 0 || static_cast<std::uint32_t>(index) >= m_vobus.GetCount()) return {0, 0};
  const std::uint32_t i = static_cast<std::uint32_t>(index);
  const std::uint64_t start = m_vobus[i];
  std::uint64_t end = std::min(m_tableEnd, GetSectorCount());
  if (i + 1 < m_vobus.GetCount()) end = std::min<std::uint64_t>(end, m_vobus[i + 1]);
  // The piece that holds the NAV pack: the last one starting at or before it.
  auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), std::make_pair(m_vobus[i], UINT32_MAX));
  if (piece != m_pieces.begin() && start <= std::prev(piece)->second)
    end = std::min<std::uint64_t>(end, std::uint64_t(std::prev(piece)->second) + 1);
  if (end <= start) end = start + 1;
  return {start, end};
}

int CVobData::Run() {
  m_scanState = kScanIdle;
  platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
  for (;;) {
    CWorkerCommand command;
    if (GetCommand(command)) {
      switch (command.type) {
        case kWorkerCommandQuit:
          m_scanReader.reset();
          ReplyCommand(command, 0);
          return 0;
        case kScanCommandStop:
          m_scanState = kScanIdle;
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
      // An idle data set keeps no descriptors of its own open.
      m_scanReader.reset();
      CVobDataScheduler::Kick();
      WaitForWork();
      continue;
    } else if (CVobDataScheduler::ScansPaused()) {
      WaitForWork();  // the end of the pause posts a wake command
      continue;
    }
    DoScanUnit();
  }
}

// One unit of work: one block of the preliminary scan, or one run of VOBUs of the exact scan. The
// source list and the tables do not change while the thread runs, so the unit is chosen and the
// sectors are read without the object lock; only the counts are entered under it, so that the
// interface's queries and a stop never wait for a read.
void CVobData::DoScanUnit() {
  switch (m_scanState.load()) {
    case kScanPreliminary: {
      const std::int32_t b = m_blocksPreScanned.load();
      if (b >= static_cast<std::int32_t>(m_sourceList->GetBlockCount())) {
        CCritSecLock lock(m_objectLock);
        m_scanned = true;
        // An exact scan that the preliminary one interrupted goes on where it stopped.
        m_scanState = m_exactWanted ? kScanExact : kScanIdle;
        break;
      }
      std::vector<std::int32_t> indexes;
      const CAngleBlock* block = m_sourceList->GetBlock(static_cast<std::uint32_t>(b));
      for (std::uint32_t a = 0; a < block->GetAngleCount(); ++a) {
        const CVobCell* cell = block->GetCell(a);
        if (!cell) continue;
        const CDynArray<std::uint32_t>& sectors = cell->GetVobuSectors();
        const std::uint32_t n = std::min(sectors.GetCount(), kPreliminaryScanVobus);
        int index = -1;
        for (std::uint32_t k = 0; k < n; ++k) {
          if (index >= 0 && static_cast<std::uint32_t>(index) + 1 < m_vobus.GetCount() &&
              m_vobus[static_cast<std::uint32_t>(index) + 1] == sectors[k])
            ++index;
          else
            index = FindVobuIndex(sectors[k]);
          indexes.push_back(index);
        }
      }
      const std::size_t done = ScanVobus(indexes.data(), indexes.size(), false);
      CCritSecLock lock(m_objectLock);
      EnterTallies(done);
      // A block cut short by a command is taken up again; its counted VOBUs are not read twice.
      if (done == indexes.size()) m_blocksPreScanned = b + 1;
      break;
    }
    case kScanExact: {
      const std::int32_t next = m_exactNext.load();
      const std::int32_t total = static_cast<std::int32_t>(m_vobus.GetCount());
      if (next >= total) {
        CCritSecLock lock(m_objectLock);
        m_exactWanted = false;
        m_scanState = kScanIdle;
        break;
      }
      // A scan from the first VOBU fills every counter: their pages get their memory at once, not a
      // fault at a time as the scan reaches them (on a virtual machine a fault costs tens of
      // microseconds, and the counters of a 1 GB title set take hundreds of pages).
      if (next == 0 && !m_counters.m_entries.IsEmpty())
        platform::PopulateForWriting(m_counters.m_entries.GetData(),
                                     m_counters.m_entries.GetCount() * sizeof(CStreamCounterEntry));
      // The VOBUs of one unit, at least one VOBU.
      std::vector<std::int32_t> indexes;
      std::uint64_t sectors = 0;
      for (std::int32_t i = next; i < total && (indexes.empty() || sectors < kScanUnitSectors); ++i) {
        const auto [first, end] = GetVobuExtent(i);
        if (!indexes.empty() && sectors + (end - first) > kScanUnitSectors) break;
        indexes.push_back(i);
        sectors += end - first;
      }
      const std::size_t done = ScanVobus(indexes.data(), indexes.size(), true);
      CCritSecLock lock(m_objectLock);
      EnterTallies(done);
      m_exactNext = next + static_cast<std::int32_t>(done);
      break;
    }
    default: break;
  }
}

std::size_t CVobData::ScanVobus(const std::int32_t* indexes, std::size_t count, bool readOn) {
  m_tallies.assign(count, CVobuTally());
  if (!m_scanReader) m_scanReader = std::make_unique<CSequentialReader>(m_files);
  if (m_scanBuffer.empty()) m_scanBuffer.resize(std::size_t(kScanRunSectors) * kSectorSize);
  std::uint8_t* buffer = m_scanBuffer.data();
  m_talliesEntered = 0;
  // Sectors [held, heldEnd) are in the buffer (the files never change: what a unit before read holds).
  std::uint64_t held = m_scanHeld, heldEnd = m_scanHeldEnd;
  for (std::size_t k = 0; k < count; ++k) {
    CVobuTally& tally = m_tallies[k];
    tally.index = indexes[k];
    // Only this thread enters counts, so it may look at them without the lock.
    if (tally.index < 0 || static_cast<std::uint32_t>(tally.index) >= m_counters.m_entries.GetCount() ||
        m_counters.m_entries[static_cast<std::uint32_t>(tally.index)].m_words[0] != 0) {
      tally.skip = true;
      continue;
    }
    const auto [start, end] = GetVobuExtent(tally.index);
    // The NAV pack itself is no part of any stream.
    for (std::uint64_t sector = start + 1; sector < end;) {
      if (sector < held || sector >= heldEnd) {
        if (GetQueuedCount() > 0 || CVobDataScheduler::ScansPaused()) return k;
        // What is counted so far shows before the next read.
        if (m_talliesEntered < k) {
          CCritSecLock lock(m_objectLock);
          EnterTallies(k);
        }
        // Read on through the listed VOBUs that follow without a gap, one buffer at most; past the
        // last of them too when the scan reads on, so that the next unit finds its first sectors
        // read and the reads stay whole buffers.
        std::uint64_t runEnd = end;
        std::size_t j = k + 1;
        for (; j < count && runEnd - sector < kScanRunSectors; ++j) {
          const auto next = GetVobuExtent(indexes[j]);
          if (next.first != runEnd) break;
          runEnd = next.second;
        }
        if (readOn && j == count) runEnd = std::max(runEnd, std::min(m_tableEnd, GetSectorCount()));
        // A read from the NAV pack on starts where the VOBU does, as the page cache holds the files.
        const std::uint64_t from = sector == start + 1 ? start : sector;
        const std::uint64_t sectors = std::min<std::uint64_t>(kScanRunSectors, runEnd - from);
        const std::size_t want = static_cast<std::size_t>(sectors * kSectorSize);
        const std::size_t got = m_scanReader->ReadAt(buffer, from * kSectorSize, want);
        // A read error counts whatever the buffer holds.
        if (got < want) std::memset(buffer + got, 0, want - got);
        held = m_scanHeld = from;
        heldEnd = m_scanHeldEnd = from + sectors;
      }
      const std::uint64_t stop = std::min(end, heldEnd);
      for (; sector < stop; ++sector) {
        const std::uint8_t* pack = buffer + (sector - held) * kSectorSize;
        const std::size_t at = mpegps::FirstPacketOffset(pack);
        CountPack(tally, pack + at, kSectorSize - at);
      }
    }
    tally.entry.m_words[0] = static_cast<std::uint16_t>(std::min<std::uint64_t>(end - start, 0xFFFF));
  }
  return count;
}

void CVobData::EnterTallies(std::size_t count) {
  for (std::size_t k = m_talliesEntered; k < count && k < m_tallies.size(); ++k) {
    const CVobuTally& tally = m_tallies[k];
    if (tally.skip) continue;
    CStreamCounterEntry& entry = m_counters.m_entries[static_cast<std::uint32_t>(tally.index)];
    if (entry.m_words[0] != 0) continue;
    entry = tally.entry;
    for (std::uint32_t a = 0; a < kMaxAudioStreams; ++a) {
      if (!((tally.codingSeen >> a) & 1)) continue;
      m_counters.m_audioCodings[a] = tally.codings[a];
      m_counters.m_audioSeen = std::max<std::uint8_t>(m_counters.m_audioSeen, static_cast<std::uint8_t>(a + 1));
    }
    for (std::uint32_t p = 0; p < kMaxSubpictureStreams; ++p)
      if (entry.m_words[CStreamCounterEntry::kSubpictureWord + p] != 0)
        m_counters.m_subpictureSeen = std::max<std::uint8_t>(m_counters.m_subpictureSeen, static_cast<std::uint8_t>(p + 1));
    m_counters.m_lastCounted = tally.index;
  }
  m_talliesEntered = std::max(m_talliesEntered, count);
}

void CVobData::CountPack(CVobuTally& tally, const std::uint8_t* packet, std::size_t size) {
  CStreamCounterEntry& entry = tally.entry;
  std::uint8_t coding = 255;
  const std::uint8_t audio = AudioTrackOfPacket(packet, size, &coding);
  if (audio != 255) {
    if (audio < kMaxAudioStreams) {
      tally.codings[audio] = coding;
      tally.codingSeen = static_cast<std::uint8_t>(tally.codingSeen | (1u << audio));
      Increment(entry.m_words[CStreamCounterEntry::kAudioWord + audio]);
    }
    return;
  }
  const std::uint8_t sub = SubpictureTrackOfPacket(packet, size);
  if (sub < kMaxSubpictureStreams) Increment(entry.m_words[CStreamCounterEntry::kSubpictureWord + sub]);
}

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

CStreamCounterEntry CVobData::GetCounterEntry(std::uint32_t vobu) {
  CCritSecLock lock(m_objectLock);
  if (vobu >= m_counters.m_entries.GetCount()) return CStreamCounterEntry();
  return m_counters.m_entries[vobu];
}

void CVobData::StopScan() { SendCommand(kScanCommandStop, 0); }

// ---- Scheduler ----

CVobDataScheduler::~CVobDataScheduler() { Shutdown(); }

void CVobDataScheduler::Kick() { g_vobDataScheduler.PostCommand(kCommandPick, 0); }

CVobDataScheduler::CHold::CHold() { ++g_vobDataScheduler.m_holds; }

CVobDataScheduler::CHold::~CHold() {
  if (--g_vobDataScheduler.m_holds == 0 && g_vobDataScheduler.HasThread()) Kick();
}

bool CVobDataScheduler::ScansPaused() { return g_vobDataScheduler.m_pauses.load() > 0; }

CVobDataScheduler::CPause::CPause() { ++g_vobDataScheduler.m_pauses; }

CVobDataScheduler::CPause::~CPause() {
  if (--g_vobDataScheduler.m_pauses > 0) return;
  CCritSecLock lock(g_vobDataScheduler.m_objectLock);
  for (CVobData* data : g_vobDataSets)
    if (data->GetScanState() != kScanIdle) data->PostCommand(kScanCommandWake, 0);
}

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

void CVobDataScheduler::Shutdown() {
  if (HasThread()) {
    if (IsRunning()) SendCommand(kCommandPause, 0);
    StopThread();
  }
  // The copy buffers' blocks hold references on the data sets deleted below: the buffers are made
  // at their first use, after this object, and so are destroyed before it.
  ClearStockCells();
  g_memoryVobData.Clear();
  {
    CCritSecLock lock(m_objectLock);
    for (std::uint32_t i = g_vobDataSets.GetCount(); i-- > 0;) g_vobDataSets.RemoveAt(i);
  }
}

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
      if (m_holds.load() == 0) {
        CCritSecLock lock(m_objectLock);
        for (CVobData* data : g_vobDataSets) {
          if (!data->IsScanned()) {
            SendStartCommand(data);
            break;
          }
        }
      }
      m_state = kIdle;
    }
  }
}
