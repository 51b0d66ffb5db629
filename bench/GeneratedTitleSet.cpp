/*
 * Makes DVD title sets of synthetic material for the measurements and opens them again. The VOB
 * writer lays out the cells VOBU by VOBU and records their sectors and the parts in the CTitleSet;
 * the IFO writer builds its tables from those records, so it has to come second. A cached disc
 * repeats this for each title set, lets dvdauthor add the VMG and writes a stamp file last, which
 * later runs take as the sign of a finished disc. The remaining functions read the parts back,
 * open a title set from its IFO tables and wait for a disc's scans to end.
 */
#include "bench/GeneratedTitleSet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"

namespace benchtitles {

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kVideoAttributes[2] = {0x53, 0x0C};  // MPEG-2, 625/50, 4:3

// Each pack gets the same header bytes, so the clock in them does not advance from pack to pack.
void PackHeader(std::uint8_t* s) {
  static const std::uint8_t pack[mpegps::kPackHeaderSize] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
  std::memcpy(s, pack, sizeof pack);
}

// A NAV pack of the VOBU at sector lbn of cell (vob, cell), ending at sector end (exclusive).
void NavPack(std::uint8_t* s, std::uint32_t lbn, std::uint32_t end, std::uint16_t vob, std::uint8_t cell) {
  // The caller reuses one buffer for each VOBU, so clearing the sector also wipes the search
  // entries left by the VOBU before.
  std::memset(s, 0, kSectorSize);
  PackHeader(s);
  const std::uint8_t system[6] = {0, 0, 1, mpegps::kSystemHeaderStartCode, 0, 18};
  std::memcpy(s + navpack::kSystemHeaderOffset, system, 6);
  const std::uint8_t pci[6] = {0, 0, 1, mpegps::kPrivateStream2, 0x03, 0xD4};
  std::memcpy(s + navpack::kPciPacketOffset, pci, 6);
  s[navpack::kPciSubstreamOffset] = 0;
  std::uint8_t* p = s + navpack::kPciOffset;
  PutBigEndian32(p, lbn);
  p[27] = 0x40;  // 25 frames per second
  const std::uint8_t dsi[6] = {0, 0, 1, mpegps::kPrivateStream2, 0x03, 0xFA};
  std::memcpy(s + navpack::kDsiPacketOffset, dsi, 6);
  s[navpack::kDsiSubstreamOffset] = 1;
  std::uint8_t* d = s + navpack::kDsiOffset;
  PutBigEndian32(d + 4, lbn);
  // The end is counted from the NAV pack itself and is inclusive: a VOBU over sectors 100 to 149
  // has end 150 and stores 49.
  PutBigEndian32(d + 8, end - lbn - 1);  // vobu_ea
  PutBigEndian16(d + 24, vob);
  d[27] = cell;
}

// The search entries of a NAV pack whose cell's last VOBU is toLast sectors ahead (0: it is the
// last): next video and the 19 forward entries at that VOBU, next VOBU at the one after, nextVobu
// sectors ahead.
void PointForwardToLast(std::uint8_t* s, std::uint32_t toLast, std::uint32_t nextVobu) {
  // Works on a pack that NavPack has already filled: the DSI is read out of it, changed and
  // written back, so the other DSI fields have to be there first.
  CDsi dsi;
  dsi.ReadFromPack(s);
  CVobuSearchInfo& search = dsi.GetSearchInfo();
  // The top bit marks an entry as valid and the rest is the distance in sectors: with the last
  // VOBU 100 sectors ahead the entry is 0x80000064.
  for (int e = CVobuSearchInfo::kNextVideo; e <= CVobuSearchInfo::kForwardOne; ++e)
    search.SetEntry(e, toLast > 0                             ? 0x80000000u | toLast
                       : e == CVobuSearchInfo::kNextVideo ? CVobuSearchInfo::kEndOfCellVideo
                                                          : CVobuSearchInfo::kEndOfCell);
  search.SetEntry(CVobuSearchInfo::kNextVobu, toLast > 0 ? nextVobu : CVobuSearchInfo::kEndOfCell);
  dsi.WriteToPack(s);
}

// A pack of one PES packet filling the sector: video, AC-3 audio 0 or sub-picture 0.
void MediaPack(std::uint8_t* s, int kind) {
  PackHeader(s);
  std::uint8_t* p = s + mpegps::kPackHeaderSize;
  p[0] = 0, p[1] = 0, p[2] = 1;
  p[3] = kind == 0 ? mpegps::kVideoStream : mpegps::kPrivateStream1;
  // The PES length leaves out the 6 bytes up to and including the length field: 2048 - 14 - 6 =
  // 2028.
  PutBigEndian16(p + 4, static_cast<std::uint16_t>(kSectorSize - mpegps::kPackHeaderSize - 6));
  p[6] = 0x81, p[7] = 0, p[8] = 0;  // MPEG-2 PES header without fields
  // The header data length is 0, so the payload starts at p[9]. In private stream 1 that first
  // byte is the substream number, which tells AC-3 from sub-picture; video has none.
  if (kind != 0) p[9] = kind == 1 ? 0x80 : 0x20;
  std::memset(p + 10, 0x55, kSectorSize - mpegps::kPackHeaderSize - 10);
}

// "VTS_nn_" of the title set.
std::string TitleSetFilePrefix(const CTitleSet& t) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "VTS_%02u_", t.number);
  return prefix;
}

// Writes the VOB parts of a title set of cells of vobusPerCell VOBUs of vobuSectors sectors.
bool WriteVobs(CTitleSet& t, std::uint32_t cells, std::uint32_t vobusPerCell, std::uint32_t vobuSectors) {
  // One VOBU is built in memory and written again and again. Its media packs never change; only
  // the NAV pack in sector 0 is made anew for each write.
  std::vector<std::uint8_t> vobu(std::size_t(vobuSectors) * kSectorSize);
  // Multiples of 8 are audio, other multiples of 29 sub-picture and the rest video. A VOBU of 50
  // sectors thus has one NAV, 6 audio, 1 sub-picture and 42 video packs.
  for (std::uint32_t k = 1; k < vobuSectors; ++k) MediaPack(vobu.data() + k * kSectorSize, k % 8 == 0 ? 1 : (k % 29 == 0 ? 2 : 0));
  int fd = -1;
  // A title part ends before it would pass the size of a part.
  std::uint64_t partBytes = CDiskVobFile::kMaxPartBytes;
  std::uint32_t sector = 0;
  for (std::uint32_t c = 0; c < cells; ++c) {
    // Each cell is a VOB of its own, numbered from 1, and has cell number 1 within it.
    const std::uint16_t vob = static_cast<std::uint16_t>(c + 1);
    const std::uint32_t first = sector;
    for (std::uint32_t v = 0; v < vobusPerCell; ++v) {
      // The count starts out full, so the first VOBU opens part 1. Testing before the write keeps
      // each VOBU whole within one part.
      if (partBytes + vobu.size() > CDiskVobFile::kMaxPartBytes) {
        if (fd >= 0 && (::fsync(fd) != 0 || ::close(fd) != 0)) return false;
        t.parts.push_back(t.videoTs / (TitleSetFilePrefix(t) + std::to_string(t.parts.size() + 1) + ".VOB"));
        fd = ::open(t.parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        partBytes = 0;
      }
      NavPack(vobu.data(), sector, sector + vobuSectors, vob, 1);
      // The distance shrinks to 0 at the cell's last VOBU: with three VOBUs of 50 sectors it is
      // 100, 50 and 0.
      if (t.forwardToLastVobu) PointForwardToLast(vobu.data(), (vobusPerCell - 1 - v) * vobuSectors, vobuSectors);
      if (::write(fd, vobu.data(), vobu.size()) != static_cast<ssize_t>(vobu.size())) {
        ::close(fd);
        return false;
      }
      t.vobus.push_back(sector);
      partBytes += vobu.size();
      sector += vobuSectors;
    }
    // Both ends are inclusive: with two VOBUs of 50 sectors the first cell covers sectors 0 to 99
    // and the second 100 to 199.
    t.cells.push_back({vob, 1, first, sector - 1});
  }
  t.sectors = sector;
  // On the disk before anything is timed: a write-back running meanwhile would slow the reads.
  return ::fsync(fd) == 0 && ::close(fd) == 0;
}

// The IFO addresses its tables by sector, so each has to fill whole ones: 2049 bytes grow to 4096,
// while 2048 stay as they are.
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> b) {
  b.resize((b.size() + kSectorSize - 1) / kSectorSize * kSectorSize);
  return b;
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, std::uint16_t(v >> 16));
  Put16(b, std::uint16_t(v));
}

// VTS_01_0.IFO: one title of PGCs of up to t.cellsPerPgc (at most 255) cells (one program each), C_ADT
// and VOBU_ADMAP.
bool WriteIfo(const CTitleSet& t) {
  std::vector<std::vector<std::uint8_t>> pgcs;
  // A PGC holds its program and cell counts in one byte each, hence 255; a setting of 0 is taken
  // as 1.
  const std::size_t perPgc = std::clamp<std::size_t>(t.cellsPerPgc, 1, 255);
  for (std::size_t at = 0; at < t.cells.size(); at += perPgc) {
    const std::size_t n = std::min<std::size_t>(perPgc, t.cells.size() - at);
    std::vector<std::uint8_t> pgc(236);
    pgc[2] = static_cast<std::uint8_t>(n), pgc[3] = static_cast<std::uint8_t>(n);
    if (t.audioTrack) pgc[0x0C] = 0x80;  // audio stream 0 available
    // The program map has one byte a cell and is padded to an even length, matching the zero
    // pushed below for an odd n. With 3 cells the playback table starts at 240 and the position
    // table at 240 + 72 = 312.
    const std::uint16_t programMap = 236, playback = static_cast<std::uint16_t>(236 + (n + 1) / 2 * 2);
    const std::uint16_t position = static_cast<std::uint16_t>(playback + 24 * n);
    PutBigEndian16(pgc.data() + 230, programMap);
    PutBigEndian16(pgc.data() + 232, playback);
    PutBigEndian16(pgc.data() + 234, position);
    for (std::size_t i = 0; i < n; ++i) pgc.push_back(static_cast<std::uint8_t>(i + 1));
    if (n % 2) pgc.push_back(0);
    for (std::size_t i = 0; i < n; ++i) {
      const CCellPiece& c = t.cells[at + i];
      Put32(pgc, 0);
      Put32(pgc, 0x00000140);  // playback time 00:00:00, 25 fps
      Put32(pgc, c.first);
      Put32(pgc, 0);
      // Finds the start of the cell's last VOBU, relying on the VOBU list being ascending. With
      // VOBUs at 0, 50, 100 and 150 and a cell ending at 99, the search stops at 100 and the one
      // before it is 50.
      auto last = std::upper_bound(t.vobus.begin(), t.vobus.end(), c.last);
      Put32(pgc, *std::prev(last));
      Put32(pgc, c.last);
    }
    for (std::size_t i = 0; i < n; ++i) {
      Put16(pgc, t.cells[at + i].vobId);
      pgc.push_back(0);
      pgc.push_back(t.cells[at + i].cellId);
    }
    pgcs.push_back(std::move(pgc));
  }
  std::vector<std::uint8_t> ptt;
  // The single title has one chapter per PGC, each pointing to program 1. End addresses in these
  // tables name the last byte, hence the - 1: two PGCs give 8 + 4 + 8 - 1 = 19.
  Put16(ptt, 1), Put16(ptt, 0), Put32(ptt, 8 + 4 + 4 * std::uint32_t(pgcs.size()) - 1), Put32(ptt, 12);
  for (std::size_t p = 0; p < pgcs.size(); ++p) Put16(ptt, static_cast<std::uint16_t>(p + 1)), Put16(ptt, 1);
  std::vector<std::uint8_t> pgcit;
  std::uint32_t offset = 8 + 8 * std::uint32_t(pgcs.size());
  std::uint32_t size = offset;
  for (const auto& pgc : pgcs) size += std::uint32_t(pgc.size());
  Put16(pgcit, static_cast<std::uint16_t>(pgcs.size())), Put16(pgcit, 0), Put32(pgcit, size - 1);
  for (std::size_t p = 0; p < pgcs.size(); ++p) {
    // All PGCs belong to title 1, and the top bit marks the first as its entry. Offsets count from
    // the start of this table, so with two PGCs the first lies at 24.
    pgcit.push_back(p == 0 ? 0x81 : 0x01), pgcit.push_back(0), Put16(pgcit, 0), Put32(pgcit, offset);
    offset += std::uint32_t(pgcs[p].size());
  }
  for (const auto& pgc : pgcs) pgcit.insert(pgcit.end(), pgc.begin(), pgc.end());
  std::vector<std::uint8_t> cadt;
  // The last VOB number is also the number of VOBs, as each cell has its own. The list is not
  // empty here, because WriteVobs fails when it has no cell to write.
  Put16(cadt, t.cells.back().vobId), Put16(cadt, 0), Put32(cadt, 8 + 12 * std::uint32_t(t.cells.size()) - 1);
  for (const CCellPiece& c : t.cells) Put16(cadt, c.vobId), cadt.push_back(c.cellId), cadt.push_back(0), Put32(cadt, c.first), Put32(cadt, c.last);
  std::vector<std::uint8_t> admap;
  Put32(admap, 4 + 4 * std::uint32_t(t.vobus.size()) - 1);
  for (std::uint32_t v : t.vobus) Put32(admap, v);

  const std::vector<std::uint8_t> tables[] = {Padded(ptt), Padded(pgcit), Padded(cadt), Padded(admap)};
  std::uint32_t address[4];
  std::uint32_t sectors = 1;
  // Sector 0 is the attribute block, so the tables start at sector 1, and they must be appended
  // below in this same order.
  for (int i = 0; i < 4; ++i) address[i] = sectors, sectors += std::uint32_t(tables[i].size() / kSectorSize);
  std::vector<std::uint8_t> ifo(kSectorSize);
  std::memcpy(ifo.data(), "DVDVIDEO-VTS", 12);
  // The title set is the IFO, the VOBs and a BUP as long as the IFO. With 6 IFO sectors and 200 of
  // VOBs the last sector is 211, the IFO ends at 5 and the VOBs start at 6.
  PutBigEndian32(ifo.data() + 0x0C, 2 * sectors + std::uint32_t(t.sectors) - 1);
  PutBigEndian32(ifo.data() + 0x1C, sectors - 1);
  ifo[0x21] = 0x11;
  PutBigEndian32(ifo.data() + 0x80, 0x3FF);
  PutBigEndian32(ifo.data() + 0xC4, sectors);
  PutBigEndian32(ifo.data() + 0xC8, address[0]);
  PutBigEndian32(ifo.data() + 0xCC, address[1]);
  PutBigEndian32(ifo.data() + 0xE0, address[2]);
  PutBigEndian32(ifo.data() + 0xE4, address[3]);
  std::memcpy(ifo.data() + 0x100, kVideoAttributes, 2);
  std::memcpy(ifo.data() + 0x200, kVideoAttributes, 2);
  // The AC-3 packs are in the VOBs either way. This setting decides whether the IFO declares them,
  // together with the audio control word of each PGC.
  if (t.audioTrack) {
    ifo[0x203] = 1;     // one audio stream:
    ifo[0x205] = 0x01;  // AC-3, 48 kHz, two channels
  }
  for (const auto& table : tables) ifo.insert(ifo.end(), table.begin(), table.end());
  for (const char* suffix : {"0.IFO", "0.BUP"}) {
    FILE* f = std::fopen((t.videoTs / (TitleSetFilePrefix(t) + suffix)).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(ifo.data(), 1, ifo.size(), f) == ifo.size();
    // Closing comes first so that the file is closed after a short write too; its result counts
    // because buffered bytes may fail only then.
    if (std::fclose(f) != 0 || !ok) return false;
  }
  return true;
}

}  // namespace

CScratchFolder::CScratchFolder(const fs::path& base, const char* prefix) {
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place. On failure the path stays empty, and the destructor then
  // removes nothing.
  if (::mkdtemp(pattern.data())) m_path = pattern;
}

CScratchFolder::~CScratchFolder() {
  std::error_code ec;
  if (!m_path.empty()) fs::remove_all(m_path, ec);
}

// The lists in t are appended to, not reset, so it has to come in without cells, VOBUs or parts
// from an earlier call.
bool MakeTitleSet(CTitleSet& t, const fs::path& folder, std::uint32_t cells, std::uint32_t vobusPerCell,
                  std::uint32_t vobuSectors, std::uint32_t number) {
  t.videoTs = folder / "VIDEO_TS";
  t.number = number;
  std::error_code ec;
  fs::create_directories(t.videoTs, ec);
  return !ec && WriteVobs(t, cells, vobusPerCell, vobuSectors) && WriteIfo(t);
}

// Reads every part front to back in 1 MiB pieces; the bytes read.
bool MakeCachedDisc(const fs::path& folder, std::uint32_t sets, std::uint32_t cells, std::uint32_t cellsPerPgc,
                    std::uint32_t vobusPerCell, std::uint32_t vobuSectors, bool forwardToLastVobu, bool audioTrack) {
  // The stamp is written after everything else has succeeded, so a folder without it is a
  // broken-off attempt and is made anew. Only its existence is tested, not the sizes in it: other
  // sizes need another folder.
  const fs::path stamp = folder / "generated";
  std::error_code ec;
  if (fs::exists(stamp, ec)) return true;
  fs::remove_all(folder, ec);
  std::printf("generating the disc in %s ...\n", folder.c_str());
  std::fflush(stdout);
  for (std::uint32_t s = 1; s <= sets; ++s) {
    CTitleSet t;
    t.cellsPerPgc = cellsPerPgc;
    t.forwardToLastVobu = forwardToLastVobu;
    t.audioTrack = audioTrack;
    // The first sets take the remainder: 10 cells over 4 sets give 3, 3, 2 and 2. There must be at
    // least as many cells as sets, since a set without cells fails.
    const std::uint32_t n = cells / sets + (s <= cells % sets ? 1 : 0);
    if (!MakeTitleSet(t, folder, n, vobusPerCell, vobuSectors, s)) {
      std::fprintf(stderr, "can't write title set %u in %s\n", s, folder.c_str());
      return false;
    }
  }
  // Runs after the loop because dvdauthor -T builds the VMG from the title sets it finds in the
  // folder.
  const std::string command = "VIDEO_FORMAT=PAL dvdauthor -o '" + folder.string() + "' -T >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fs::exists(folder / "VIDEO_TS" / "VIDEO_TS.IFO", ec)) {
    std::fprintf(stderr, "dvdauthor -T could not make the VMG in %s\n", folder.c_str());
    return false;
  }
  std::ofstream(stamp) << cells << ' ' << sets << ' ' << vobuSectors << ' ' << vobusPerCell << ' ' << cellsPerPgc
                       << (forwardToLastVobu ? " forward-to-last" : "") << (audioTrack ? " audio-track" : "") << '\n';
  return true;
}

std::uint64_t ReadSequentially(const CTitleSet& t) {
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t total = 0;
  for (const fs::path& part : t.parts) {
    const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    // A part that cannot be opened is passed over and shows only as a smaller total.
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += std::uint64_t(n);
    ::close(fd);
  }
  return total;
}

// Our open: the IFO tables read as the title set reader reads them, then the data set made (table
// test, blocks, button sets). Null on failure.
CVobData* OpenTitles(const CTitleSet& t) {
  FILE* f = std::fopen((t.videoTs / (TitleSetFilePrefix(t) + "0.IFO")).c_str(), "rb");
  if (!f) return nullptr;
  std::vector<std::uint8_t> ifo;
  std::uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) ifo.insert(ifo.end(), chunk, chunk + n);
  std::fclose(f);
  CMessageSink sink;
  CCellAddressList cells;
  CVobuAddressList vobus;
  CStreamSet streams;
  // The addresses at 0xE0 and 0xE4 are those WriteIfo stored for C_ADT and VOBU_ADMAP. The first
  // reader to fail ends the open.
  if (!ReadCellAddressTable(sink, ifo.data(), ifo.size(), GetBigEndian32(ifo.data() + 0xE0), cells) ||
      !ReadVobuAddressMap(sink, ifo.data(), ifo.size(), GetBigEndian32(ifo.data() + 0xE4), vobus) ||
      !streams.ReadIfo(ifo.data() + kIfoTitleAttributeBlockOffset, kTitleAttributeBlockSize, false))
    return nullptr;
  CVobData* data = CVobData::OpenTitleSet(sink, nullptr, t.videoTs.string() + "/", t.number, false, streams, cells, vobus,
                                          true, nullptr, false);
  // Recovered tables count as a failure too, so that no data set is returned whose written tables
  // did not pass the test.
  if (!data || sink.m_error || sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables.")) {
    for (const CLogMessage* m : sink.GetMessages())
      std::fprintf(stderr, "  %s\n", m->text ? m->text->c_str() : "");
    return nullptr;
  }
  return data;
}

// Looks at each data set once a millisecond until it is both scanned and idle. There is no time
// limit, and a disc without data sets returns at once.
void WaitForScans(const CDvd& dvd) {
  CDynArray<CVobData*> sets;
  dvd.CollectVobData(sets);
  for (CVobData* data : sets)
    while (!data->IsScanned() || data->GetScanState() != kScanIdle) ::usleep(1000);
}

}  // namespace benchtitles
