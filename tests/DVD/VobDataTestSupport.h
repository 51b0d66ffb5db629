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
#include <thread>
#include <tuple>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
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

}  // namespace vobtest
