#pragma once
// Helpers of the VOB data set tests: the domains of the test discs (from the shared test support), an
// independent count of the packs of each stream, and hand-made NAV-pack material.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace vobtest {

namespace fs = std::filesystem;

// Polls a background condition for up to a minute.
inline bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 6000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits until the background scans of every data set the block lists play have finished: what a
// project record holds of a data set depends on whether its scan is done.
inline bool WaitForScans(const std::vector<const CAngleBlockList*>& lists) {
  CDynArray<CVobData*> sets;
  for (const CAngleBlockList* list : lists) list->CollectVobData(sets);
  return WaitFor([&] {
    for (CVobData* data : sets)
      if (!data->IsScanned() || data->GetScanState() != kScanIdle) return false;
    return true;
  });
}


// The domains of the test discs and their tables (tests/support/TestDiscs.h).
using Domain = testsupport::DiscDomain;
using testsupport::AllDomains;
using testsupport::CopyDisc;
using testsupport::DomainTables;
using testsupport::OpenDomain;
using testsupport::ReadTables;

// Sorted (VOB id, cell id, first, last) of a cell address table.
using CellKey = std::tuple<int, int, std::uint32_t, std::uint32_t>;
inline std::vector<CellKey> SortedCells(const CCellAddressList& cells) {
  std::vector<CellKey> keys;
  for (const CCellAddress* c : cells) keys.emplace_back(c->m_vobId, c->m_cellId, c->m_firstSector, c->m_lastSector);
  std::sort(keys.begin(), keys.end());
  return keys;
}
inline std::vector<std::uint32_t> Sectors(const CVobuAddressList& list) { return {list.begin(), list.end()}; }

// Packs per stream over whole VOB bytes, by the first packet of each pack: audio tracks 0-7 (AC-3,
// DTS, LPCM sub-streams of private stream 1 and MPEG audio streams), sub-picture streams 0-31.
struct PackCounts {
  std::array<std::uint32_t, 8> audio{};
  std::array<std::uint32_t, 32> subpictures{};
};
// The audio track or sub-picture stream of a pack's first packet; -1 for what is neither.
struct PackStream {
  int audio = -1;
  int subpicture = -1;
};
inline PackStream StreamOfPack(const std::uint8_t* s) {
  PackStream stream;
  if (!mpegps::IsStartCode(s, mpegps::kPackStartCode)) return stream;
  const std::uint8_t* p = s + mpegps::FirstPacketOffset(s);
  if (!mpegps::HasStartCodePrefix(p)) return stream;
  const std::uint8_t id = p[3];
  if (id >= mpegps::kMpegAudioStream && id <= mpegps::kMpegAudioStream + 7) {
    stream.audio = id - mpegps::kMpegAudioStream;
  } else if (id == mpegps::kPrivateStream1) {
    const std::uint8_t sub = p[9 + p[8]];
    if (sub >= 0x80 && sub <= 0x87) stream.audio = sub - 0x80;       // AC-3
    else if (sub >= 0x88 && sub <= 0x8F) stream.audio = sub - 0x88;  // DTS
    else if (sub >= 0xA0 && sub <= 0xA7) stream.audio = sub - 0xA0;  // LPCM
    else if (sub >= 0x20 && sub <= 0x3F) stream.subpicture = sub - 0x20;
  }
  return stream;
}
inline PackCounts CountPacks(const std::vector<std::uint8_t>& vob) {
  PackCounts counts;
  for (std::size_t off = 0; off + 2048 <= vob.size(); off += 2048) {
    const PackStream stream = StreamOfPack(vob.data() + off);
    if (stream.audio >= 0) ++counts.audio[std::size_t(stream.audio)];
    if (stream.subpicture >= 0) ++counts.subpictures[std::size_t(stream.subpicture)];
  }
  return counts;
}

// The packs of a VOB but its NAV packs and those of the streams the masks leave out, in order, and
// how many runs the packs left out cut them into.
struct KeptPacks {
  std::vector<std::uint8_t> bytes;
  std::uint32_t runs = 0;
};
inline KeptPacks KeptPacksOf(const std::vector<std::uint8_t>& vob, std::uint8_t audioMask, std::uint32_t subpictureMask) {
  KeptPacks kept;
  bool inRun = false;
  for (std::size_t at = 0; at + 2048 <= vob.size(); at += 2048) {
    const std::uint8_t* pack = vob.data() + at;
    const PackStream stream = StreamOfPack(pack);
    const bool dropped = (stream.audio >= 0 && !((audioMask >> stream.audio) & 1)) ||
                         (stream.subpicture >= 0 && !((subpictureMask >> stream.subpicture) & 1));
    const bool keptData = !navpack::IsNavPack(pack) && !dropped;
    if (keptData) kept.bytes.insert(kept.bytes.end(), pack, pack + 2048);
    if (keptData && !inRun) ++kept.runs;
    inRun = keptData;
  }
  return kept;
}

// A NAV pack: pack header, system header, PCI and DSI packets, with the fields the tests need.
struct NavFields {
  std::uint32_t lbn = 0;
  std::uint16_t vobId = 1;
  std::uint8_t cellId = 1;
  std::uint8_t frames = 0x40;          // frame byte of the cell elapsed time (0x40: 25 fps)
  bool interleaved = false;            // ILVU bit of the seamless category
  int announcedAngles = 0;             // used entries of the seamless angle table
};
inline void WriteNavPack(std::uint8_t* s, const NavFields& f) {
  std::memset(s, 0, 2048);
  const std::uint8_t pack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
  std::memcpy(s, pack, 14);
  const std::uint8_t system[6] = {0, 0, 1, 0xBB, 0, 18};
  std::memcpy(s + 14, system, 6);
  // PCI packet at 0x26, sub-stream 0 at 0x2C, data from 0x2D.
  const std::uint8_t pci[6] = {0, 0, 1, 0xBF, 0x03, 0xD4};
  std::memcpy(s + 0x26, pci, 6);
  s[0x2C] = 0;
  std::uint8_t* p = s + 0x2D;
  PutBigEndian32(p, f.lbn);
  p[27] = f.frames;
  // DSI packet at 0x400, sub-stream 1 at 0x406, data from 0x407.
  const std::uint8_t dsi[6] = {0, 0, 1, 0xBF, 0x03, 0xFA};
  std::memcpy(s + 0x400, dsi, 6);
  s[0x406] = 1;
  std::uint8_t* d = s + 0x407;
  d[4] = p[0], d[5] = p[1], d[6] = p[2], d[7] = p[3];
  PutBigEndian16(d + 24, f.vobId);
  d[27] = f.cellId;
  if (f.interleaved) d[32] = 0x40;
  // Seamless angle table: 9 entries of a 4-byte address and a 2-byte size, after the 148-byte
  // seamless playback information that starts at DSI byte 32.
  for (int a = 0; a < f.announcedAngles; ++a) {
    std::uint8_t* e = d + 32 + 148 + 6 * a;
    e[3] = 1;  // any non-zero address
  }
}
// A non-NAV pack: a padding packet filling the sector.
inline void WritePaddingPack(std::uint8_t* s) {
  std::memset(s, 0xFF, 2048);
  const std::uint8_t pack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
  std::memcpy(s, pack, 14);
  const std::uint16_t len = 2048 - 14 - 6;
  const std::uint8_t pad[4] = {0, 0, 1, mpegps::kPaddingStream};
  std::memcpy(s + 14, pad, 4);
  PutBigEndian16(s + 18, len);
}

// What CheckNavPointers found in an exported VOB: one line per fault, and what it followed.
struct NavPointerReport {
  std::vector<std::string> faults;
  std::uint32_t navPacks = 0;        // NAV packs of the output found in the source
  std::uint32_t followed = 0;        // sync offsets followed to the pack the source's point to
  std::uint32_t intoOtherCells = 0;  // of those, into another cell than their NAV pack's
  std::uint32_t outOfReach = 0;      // sync offsets to a pack the output does not hold
};

// Every NAV pack of an exported VOB (a domain's parts one after the other) against the source VOB it
// was made from, as a player follows it: its own sector; its VOBU end right before the next NAV pack
// (or the end) and its reference picture ends inside the VOBU; its search entries at NAV packs of
// its cell, the next and previous VOBU entries of a cell that is not interleaved at its neighbours,
// none backward from a cell's first VOBU nor forward from its last;
// its angle addresses at NAV packs; in an interleaved unit, its end right before the NAV pack after
// the unit (of another cell, or the start of a unit) or the end, and the next unit of its angle at
// the start of a unit of its cell, as long as that unit; the PCI's and the DSI's cell elapsed times the same, and 0 in
// a cell's first VOBU; each audio and sub-picture sync offset at the very pack the source's points to (found by its
// bytes, wherever it went), 0 for a stream the masks leave out, and out of reach (0x3FFF, 0x3FFFFFFF) where the output
// holds that pack nowhere. NAV packs the source does not hold (blank stock cells) are checked for their structure only.
inline NavPointerReport CheckNavPointers(const std::vector<std::uint8_t>& source,
                                         const std::vector<std::uint8_t>& output, std::uint8_t audioMask,
                                         std::uint32_t subpictureMask) {
  NavPointerReport report;
  const std::int64_t sourceCount = std::int64_t(source.size() / 2048);
  const std::int64_t count = std::int64_t(output.size() / 2048);
  auto packOf = [](const std::vector<std::uint8_t>& bytes, std::int64_t s) { return bytes.data() + s * 2048; };
  // A pack by its bytes; a NAV pack, whose fields the export rewrites, by its clock and times.
  auto keyOf = [&](const std::vector<std::uint8_t>& bytes, std::int64_t s) {
    return std::string_view(reinterpret_cast<const char*>(packOf(bytes, s)), 2048);
  };
  auto navKey = [&](const std::vector<std::uint8_t>& bytes, std::int64_t s) {
    const std::uint8_t* p = packOf(bytes, s);
    return std::string(reinterpret_cast<const char*>(p + 4), 6) +
           std::string(reinterpret_cast<const char*>(p + navpack::kPciOffset + 12), 8);
  };
  std::unordered_map<std::string_view, std::vector<std::int64_t>> outputPacks;
  std::unordered_map<std::string, std::vector<std::int64_t>> sourceNavs, outputNavs;
  for (std::int64_t s = 0; s < sourceCount; ++s)
    if (navpack::IsNavPack(packOf(source, s))) sourceNavs[navKey(source, s)].push_back(s);
  std::vector<std::int64_t> navs;
  std::vector<std::uint32_t> cellOf(std::size_t(count), 0);
  for (std::int64_t s = 0; s < count; ++s) {
    const std::uint8_t* p = packOf(output, s);
    if (navpack::IsNavPack(p)) {
      navs.push_back(s);
      outputNavs[navKey(output, s)].push_back(s);
      CDsi dsi;
      dsi.ReadFromPack(p);
      cellOf[std::size_t(s)] = (std::uint32_t(dsi.GetVobId()) << 8) | dsi.GetCellId();
    } else {
      outputPacks[keyOf(output, s)].push_back(s);
      if (s > 0) cellOf[std::size_t(s)] = cellOf[std::size_t(s - 1)];
    }
  }
  auto isNav = [&](std::int64_t s) { return s >= 0 && s < count && navpack::IsNavPack(packOf(output, s)); };
  auto fault = [&](std::int64_t s, const std::string& what) {
    report.faults.push_back("NAV pack at " + std::to_string(s) + ": " + what);
  };
  // The output's copies of the source pack at t: those holding its bytes.
  auto copiesOf = [&](std::int64_t t) -> std::vector<std::int64_t> {
    if (navpack::IsNavPack(packOf(source, t))) {
      auto it = outputNavs.find(navKey(source, t));
      return it == outputNavs.end() ? std::vector<std::int64_t>() : it->second;
    }
    auto it = outputPacks.find(keyOf(source, t));
    return it == outputPacks.end() ? std::vector<std::int64_t>() : it->second;
  };
  // One sync offset of the NAV pack at s (at from in the source), its sign at signBit.
  auto checkSync = [&](std::int64_t s, std::int64_t from, const std::string& name, std::uint32_t sourceRaw,
                       std::uint32_t raw, bool dropped, int signBit, std::uint32_t outOfReach, auto isSet) {
    const std::uint32_t sign = std::uint32_t(1) << signBit;
    if (dropped) {
      if (raw != 0) fault(s, name + " of a stream left out is " + std::to_string(raw));
      return;
    }
    if (!isSet(sourceRaw)) {
      if (raw != sourceRaw) fault(s, name + " was " + std::to_string(sourceRaw) + ", is " + std::to_string(raw));
      return;
    }
    const std::int64_t sourceTarget =
        (sourceRaw & sign) ? from - (sourceRaw & (sign - 1)) : from + (sourceRaw & (sign - 1));
    if (sourceTarget < 0 || sourceTarget >= sourceCount) return;
    const std::vector<std::int64_t> copies = copiesOf(sourceTarget);
    if (copies.empty()) {
      ++report.outOfReach;
      if (raw != outOfReach) fault(s, name + " points at a pack the output does not hold: " + std::to_string(raw));
      return;
    }
    if (!isSet(raw)) {
      fault(s, name + " is " + std::to_string(raw) + " where the pack it pointed at is in the output");
      return;
    }
    const std::int64_t target = (raw & sign) ? s - (raw & (sign - 1)) : s + (raw & (sign - 1));
    if (std::find(copies.begin(), copies.end(), target) == copies.end()) {
      fault(s, name + " points at " + std::to_string(target) + ", the pack is at " + std::to_string(copies.front()));
      return;
    }
    ++report.followed;
    if (cellOf[std::size_t(target)] != cellOf[std::size_t(s)]) ++report.intoOtherCells;
  };
  // The last NAV pack of each cell: nothing lies after it for a search.
  std::unordered_map<std::uint32_t, std::int64_t> lastOfCell;
  for (const std::int64_t s : navs) lastOfCell[cellOf[std::size_t(s)]] = s;
  std::vector<std::uint32_t> cellsSeen;
  for (std::size_t n = 0; n < navs.size(); ++n) {
    const std::int64_t s = navs[n];
    const std::int64_t next = n + 1 < navs.size() ? navs[n + 1] : count;
    const std::uint8_t* p = packOf(output, s);
    CPci pci;
    pci.ReadFromPack(p);
    CDsi dsi;
    dsi.ReadFromPack(p);
    if (pci.GetLbn() != s || dsi.GetLbn() != s) fault(s, "its sector is " + std::to_string(pci.GetLbn()));
    if (s + dsi.GetVobuEnd() + 1 != next)
      fault(s, "VOBU end " + std::to_string(s + dsi.GetVobuEnd()) + ", the next NAV pack at " + std::to_string(next));
    for (int r = 0; r < 3; ++r)
      if (dsi.GetReferenceEnd(r) > dsi.GetVobuEnd())
        fault(s, "reference picture " + std::to_string(r) + " past the VOBU");
    const CVobuSearchInfo& search = dsi.GetSearchInfo();
    const bool firstOfCell = std::find(cellsSeen.begin(), cellsSeen.end(), cellOf[std::size_t(s)]) == cellsSeen.end();
    const bool lastOfItsCell = lastOfCell[cellOf[std::size_t(s)]] == s;
    for (int e = 0; e < CVobuSearchInfo::kEntries; ++e) {
      const std::uint32_t v = search.GetEntry(e);
      const bool backward = e > CVobuSearchInfo::kNextVobu;
      if (IsSearchEntryUsed(v) && (backward ? firstOfCell : lastOfItsCell))
        fault(s, "search entry " + std::to_string(e) + " of a cell's " + (backward ? "first" : "last") +
                     " VOBU is in use: " + std::to_string(v));
      if (!IsSearchEntryUsed(v) || CVobuSearchInfo::Distance(v) == 0) continue;
      const std::int64_t t = backward ? s - CVobuSearchInfo::Distance(v) : s + CVobuSearchInfo::Distance(v);
      if (!isNav(t) || cellOf[std::size_t(t)] != cellOf[std::size_t(s)])
        fault(s, "search entry " + std::to_string(e) + " points at " + std::to_string(t) + ", no NAV pack of its cell");
      const bool neighbour = e == CVobuSearchInfo::kNextVobu || e == CVobuSearchInfo::kPreviousVobu;
      if (neighbour && !dsi.IsInterleaved() && t != (backward ? (n > 0 ? navs[n - 1] : -1) : next))
        fault(s, "search entry " + std::to_string(e) + " skips the VOBU next to it");
    }
    for (int a = 0; a < CPci::kAngles; ++a) {
      const std::uint32_t raw = pci.GetRawAngleAddress(a);
      if (raw != 0 && raw != 0x7FFFFFFFu && !isNav(s + pci.GetAngleAddress(a)))
        fault(s, "angle " + std::to_string(a + 1) + " points at no NAV pack");
      const std::uint32_t seamless = dsi.GetSeamlessAngles().GetRawAddress(a);
      if (seamless != 0 && seamless != 0x7FFFFFFFu && !isNav(s + dsi.GetSeamlessAngles().GetAddress(a)))
        fault(s, "seamless angle " + std::to_string(a + 1) + " points at no NAV pack");
    }
    if (dsi.IsInterleaved()) {
      const auto unitStart = [&](std::int64_t t) {
        CDsi at;
        at.ReadFromPack(packOf(output, t));
        return (at.GetSeamlessCategory() >> 8 & CDsi::kCategoryUnitStart) != 0;
      };
      const std::int64_t after = s + std::int64_t(dsi.GetIlvuEnd()) + 1;
      if (after != count && !isNav(after))
        fault(s, "its unit ends at " + std::to_string(after - 1) + ", before no NAV pack");
      else if (after != count && cellOf[std::size_t(after)] == cellOf[std::size_t(s)] && !unitStart(after))
        fault(s, "its unit ends at " + std::to_string(after - 1) + ", inside the unit");
      for (std::size_t k = n + 1; k < navs.size() && navs[k] < after; ++k)
        if (cellOf[std::size_t(navs[k])] != cellOf[std::size_t(s)]) {
          fault(s, "its unit ends at " + std::to_string(after - 1) + ", past another cell's NAV pack");
          break;
        }
      const std::uint32_t start = dsi.GetNextIlvuStart();
      if (start != 0 && start != 0x7FFFFFFFu && start != 0xFFFFFFFFu) {
        const std::int64_t t = s + std::int64_t(start);
        if (!isNav(t) || cellOf[std::size_t(t)] != cellOf[std::size_t(s)] || !unitStart(t)) {
          fault(s, "its next unit at " + std::to_string(t) + " is no unit start of its cell");
        } else {
          CDsi next;
          next.ReadFromPack(packOf(output, t));
          if (dsi.GetNextIlvuSize() != next.GetIlvuEnd() + 1)
            fault(s, "its next unit is " + std::to_string(dsi.GetNextIlvuSize()) + " sectors long, the unit " +
                         std::to_string(next.GetIlvuEnd() + 1));
        }
      }
    }
    if (std::memcmp(pci.GetCellElapsedTime().GetBytes(), dsi.GetCellElapsedTime().GetBytes(), 4) != 0)
      fault(s, "the PCI's elapsed time is " + std::to_string(pci.GetCellElapsedTime().ToFrames()) +
                   " frames, the DSI's " + std::to_string(dsi.GetCellElapsedTime().ToFrames()));
    const std::uint32_t cell = cellOf[std::size_t(s)];
    if (std::find(cellsSeen.begin(), cellsSeen.end(), cell) == cellsSeen.end()) {
      cellsSeen.push_back(cell);
      if (pci.GetCellElapsedTime().ToFrames() != 0) fault(s, "a cell's first VOBU does not start at 0");
    }
    // The source's NAV pack of this VOBU: of those with its clock and times (VOBs made from the same
    // material share them), the one whose VOBU holds the pack that follows this one.
    auto found = sourceNavs.find(navKey(output, s));
    if (found == sourceNavs.end()) continue;
    std::vector<std::int64_t> sources;
    for (const std::int64_t candidate : found->second) {
      CDsi candidateDsi;
      candidateDsi.ReadFromPack(packOf(source, candidate));
      const std::int64_t end = std::min(sourceCount - 1, candidate + std::int64_t(candidateDsi.GetVobuEnd()));
      bool holds = s + 1 >= next;
      for (std::int64_t k = candidate + 1; !holds && k <= end; ++k)
        holds = std::memcmp(packOf(source, k), packOf(output, s + 1), 2048) == 0;
      if (holds) sources.push_back(candidate);
    }
    if (sources.size() != 1) continue;
    ++report.navPacks;
    const std::int64_t from = sources.front();
    CDsi sourceDsi;
    sourceDsi.ReadFromPack(packOf(source, from));
    const CSyncInfo& was = sourceDsi.GetSyncInfo();
    const CSyncInfo& is = dsi.GetSyncInfo();
    for (int i = 0; i < CSyncInfo::kAudioStreams; ++i)
      checkSync(s, from, "audio " + std::to_string(i) + " sync", was.GetRawAudioOffset(i), is.GetRawAudioOffset(i),
                !((audioMask >> i) & 1), 15, CSyncInfo::kAudioOffsetOutOfReach,
                [](std::uint32_t raw) { return CSyncInfo::IsAudioOffsetSet(static_cast<std::uint16_t>(raw)); });
    for (int i = 0; i < CSyncInfo::kSubpictureStreams; ++i)
      checkSync(s, from, "sub-picture " + std::to_string(i) + " sync", was.GetRawSubpictureOffset(i),
                is.GetRawSubpictureOffset(i), !((subpictureMask >> i) & 1), 31, CSyncInfo::kSubpictureOffsetOutOfReach,
                [](std::uint32_t raw) { return CSyncInfo::IsSubpictureOffsetSet(raw); });
  }
  return report;
}

}  // namespace vobtest
