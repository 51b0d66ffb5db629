// quillmoor-bench vob-scan [folder] [megabytes] [cells]: the speed of the VOB data sets on generated
// title sets of real size. Two title sets are written into a new folder under the given one (the
// temporary folder by default) and removed again:
//   - a title set of the given size (1,100 MB by default, in parts of 1 GiB) of long cells, whose
//     exact stream scan is timed against a plain sequential read of the same files, both warm;
//   - title sets of the given number of one-VOBU cells (4,000 by default) and of twice as many,
//     whose open (IFO tables, table test, blocks and button sets) is timed against libdvdread
//     reading the same IFO tables and the first NAV pack of every cell, and whose cells are copied
//     as an undo revision copies them, to weigh the copy.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "DVD/source/AddressTables.h"
#include "DVD/source/AngleBlock.h"
#include "DVD/source/MessageSink.h"
#include "DVD/source/NavPack.h"
#include "DVD/source/StreamAttributes.h"
#include "DVD/source/VobData.h"
#include "Shared/source/ByteOrder.h"
#include "Shared/source/MpegProgramStream.h"
#include "bench/Bench.h"
#include "platform/File.h"

#ifdef QUILLMOOR_HAVE_DVDREAD
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSector = navpack::kSectorSize;
// A title part ends before it would pass this many bytes.
constexpr std::uint64_t kPartLimit = 0x3FFFF800;
constexpr std::uint8_t kVideoAttributes[2] = {0x53, 0x0C};  // MPEG-2, 625/50, 4:3

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct CCellPiece {
  std::uint16_t vobId;
  std::uint8_t cellId;
  std::uint32_t first, last;
};

// A title set as written: its folder, VOBU sectors, cells and parts.
struct CTitleSet {
  fs::path videoTs;
  std::vector<std::uint32_t> vobus;
  std::vector<CCellPiece> cells;
  std::vector<fs::path> parts;
  std::uint64_t sectors = 0;
};

void PackHeader(std::uint8_t* s) {
  static const std::uint8_t pack[mpegps::kPackHeaderSize] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
  std::memcpy(s, pack, sizeof pack);
}

// A NAV pack of the VOBU at sector lbn of cell (vob, cell), ending at sector end (exclusive).
void NavPack(std::uint8_t* s, std::uint32_t lbn, std::uint32_t end, std::uint16_t vob, std::uint8_t cell) {
  std::memset(s, 0, kSector);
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
  PutBigEndian32(d + 8, end - lbn - 1);  // vobu_ea
  PutBigEndian16(d + 24, vob);
  d[27] = cell;
}

// A pack of one PES packet filling the sector: video, AC-3 audio 0 or sub-picture 0.
void MediaPack(std::uint8_t* s, int kind) {
  PackHeader(s);
  std::uint8_t* p = s + mpegps::kPackHeaderSize;
  p[0] = 0, p[1] = 0, p[2] = 1;
  p[3] = kind == 0 ? mpegps::kVideoStream : mpegps::kPrivateStream1;
  PutBigEndian16(p + 4, static_cast<std::uint16_t>(kSector - mpegps::kPackHeaderSize - 6));
  p[6] = 0x81, p[7] = 0, p[8] = 0;  // MPEG-2 PES header without fields
  if (kind != 0) p[9] = kind == 1 ? 0x80 : 0x20;
  std::memset(p + 10, 0x55, kSector - mpegps::kPackHeaderSize - 10);
}

// Writes the VOB parts of a title set of cells of vobusPerCell VOBUs of vobuSectors sectors.
bool WriteVobs(CTitleSet& t, std::uint32_t cells, std::uint32_t vobusPerCell, std::uint32_t vobuSectors) {
  std::vector<std::uint8_t> vobu(std::size_t(vobuSectors) * kSector);
  for (std::uint32_t k = 1; k < vobuSectors; ++k) MediaPack(vobu.data() + k * kSector, k % 8 == 0 ? 1 : (k % 29 == 0 ? 2 : 0));
  int fd = -1;
  std::uint64_t partBytes = kPartLimit;
  std::uint32_t sector = 0;
  for (std::uint32_t c = 0; c < cells; ++c) {
    const std::uint16_t vob = static_cast<std::uint16_t>(c + 1);
    const std::uint32_t first = sector;
    for (std::uint32_t v = 0; v < vobusPerCell; ++v) {
      if (partBytes + vobu.size() > kPartLimit) {
        if (fd >= 0 && (::fsync(fd) != 0 || ::close(fd) != 0)) return false;
        t.parts.push_back(t.videoTs / ("VTS_01_" + std::to_string(t.parts.size() + 1) + ".VOB"));
        fd = ::open(t.parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        partBytes = 0;
      }
      NavPack(vobu.data(), sector, sector + vobuSectors, vob, 1);
      if (::write(fd, vobu.data(), vobu.size()) != static_cast<ssize_t>(vobu.size())) {
        ::close(fd);
        return false;
      }
      t.vobus.push_back(sector);
      partBytes += vobu.size();
      sector += vobuSectors;
    }
    t.cells.push_back({vob, 1, first, sector - 1});
  }
  t.sectors = sector;
  // On the disk before anything is timed: a write-back running meanwhile would slow the reads.
  return ::fsync(fd) == 0 && ::close(fd) == 0;
}

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> b) {
  b.resize((b.size() + kSector - 1) / kSector * kSector);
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

// VTS_01_0.IFO: one title of PGCs of up to 255 cells (one program each), C_ADT and VOBU_ADMAP.
bool WriteIfo(const CTitleSet& t) {
  std::vector<std::vector<std::uint8_t>> pgcs;
  for (std::size_t at = 0; at < t.cells.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, t.cells.size() - at);
    std::vector<std::uint8_t> pgc(236);
    pgc[2] = static_cast<std::uint8_t>(n), pgc[3] = static_cast<std::uint8_t>(n);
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
  Put16(ptt, 1), Put16(ptt, 0), Put32(ptt, 8 + 4 + 4 * std::uint32_t(pgcs.size()) - 1), Put32(ptt, 12);
  for (std::size_t p = 0; p < pgcs.size(); ++p) Put16(ptt, static_cast<std::uint16_t>(p + 1)), Put16(ptt, 1);
  std::vector<std::uint8_t> pgcit;
  std::uint32_t offset = 8 + 8 * std::uint32_t(pgcs.size());
  std::uint32_t size = offset;
  for (const auto& pgc : pgcs) size += std::uint32_t(pgc.size());
  Put16(pgcit, static_cast<std::uint16_t>(pgcs.size())), Put16(pgcit, 0), Put32(pgcit, size - 1);
  for (std::size_t p = 0; p < pgcs.size(); ++p) {
    pgcit.push_back(p == 0 ? 0x81 : 0x01), pgcit.push_back(0), Put16(pgcit, 0), Put32(pgcit, offset);
    offset += std::uint32_t(pgcs[p].size());
  }
  for (const auto& pgc : pgcs) pgcit.insert(pgcit.end(), pgc.begin(), pgc.end());
  std::vector<std::uint8_t> cadt;
  Put16(cadt, t.cells.back().vobId), Put16(cadt, 0), Put32(cadt, 8 + 12 * std::uint32_t(t.cells.size()) - 1);
  for (const CCellPiece& c : t.cells) Put16(cadt, c.vobId), cadt.push_back(c.cellId), cadt.push_back(0), Put32(cadt, c.first), Put32(cadt, c.last);
  std::vector<std::uint8_t> admap;
  Put32(admap, 4 + 4 * std::uint32_t(t.vobus.size()) - 1);
  for (std::uint32_t v : t.vobus) Put32(admap, v);

  const std::vector<std::uint8_t> tables[] = {Padded(ptt), Padded(pgcit), Padded(cadt), Padded(admap)};
  std::uint32_t address[4];
  std::uint32_t sectors = 1;
  for (int i = 0; i < 4; ++i) address[i] = sectors, sectors += std::uint32_t(tables[i].size() / kSector);
  std::vector<std::uint8_t> ifo(kSector);
  std::memcpy(ifo.data(), "DVDVIDEO-VTS", 12);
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
  for (const auto& table : tables) ifo.insert(ifo.end(), table.begin(), table.end());
  for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
    FILE* f = std::fopen((t.videoTs / name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(ifo.data(), 1, ifo.size(), f) == ifo.size();
    if (std::fclose(f) != 0 || !ok) return false;
  }
  return true;
}

bool MakeTitleSet(CTitleSet& t, const fs::path& folder, std::uint32_t cells, std::uint32_t vobusPerCell,
                  std::uint32_t vobuSectors) {
  t.videoTs = folder / "VIDEO_TS";
  std::error_code ec;
  fs::create_directories(t.videoTs, ec);
  return !ec && WriteVobs(t, cells, vobusPerCell, vobuSectors) && WriteIfo(t);
}

// Reads every part front to back in 1 MiB pieces; the bytes read.
std::uint64_t ReadSequentially(const CTitleSet& t) {
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t total = 0;
  for (const fs::path& part : t.parts) {
    const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += std::uint64_t(n);
    ::close(fd);
  }
  return total;
}

// Our open: the IFO tables read as the title set reader reads them, then the data set made (table
// test, blocks, button sets). Null on failure.
CVobData* OpenOurs(const CTitleSet& t) {
  FILE* f = std::fopen((t.videoTs / "VTS_01_0.IFO").c_str(), "rb");
  if (!f) return nullptr;
  std::vector<std::uint8_t> ifo;
  std::uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) ifo.insert(ifo.end(), chunk, chunk + n);
  std::fclose(f);
  CMessageSink sink;
  CCellAddressList cells;
  CVobuAddressList vobus;
  CStreamSet streams;
  if (!ReadCellAddressTable(sink, ifo.data(), ifo.size(), GetBigEndian32(ifo.data() + 0xE0), cells) ||
      !ReadVobuAddressMap(sink, ifo.data(), ifo.size(), GetBigEndian32(ifo.data() + 0xE4), vobus) ||
      !streams.ReadIfo(ifo.data() + kIfoTitleAttributeBlockOffset, kTitleAttributeBlockSize, false))
    return nullptr;
  CVobData* data = CVobData::OpenTitleSet(sink, nullptr, t.videoTs.string() + "/", 1, false, streams, cells, vobus,
                                          true, nullptr, false);
  if (!data || sink.m_error || sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables.")) {
    for (const CLogMessage* m : sink.GetMessages())
      std::fprintf(stderr, "  %s\n", m->text ? m->text->c_str() : "");
    return nullptr;
  }
  return data;
}

// libdvdread's open: the IFO tables, then the first NAV pack of every cell. -1 on failure.
double OpenWithDvdRead(const CTitleSet& t) {
#ifdef QUILLMOOR_HAVE_DVDREAD
  // libdvdread tells stdout about the missing CSS library at every open.
  std::fflush(stdout);
  const int out = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, 1);
  const Clock::time_point start = Clock::now();
  dvd_reader_t* dvd = DVDOpen(t.videoTs.parent_path().c_str());
  const double opened = Seconds(start);
  std::fflush(stdout);
  if (out >= 0) ::dup2(out, 1);
  if (out >= 0) ::close(out);
  if (null >= 0) ::close(null);
  if (!dvd) return -1;
  const Clock::time_point rest = Clock::now();
  ifo_handle_t* ifo = ifoOpen(dvd, 1);
  dvd_file_t* vob = ifo ? DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS) : nullptr;
  bool ok = ifo && vob && ifo->vts_c_adt;
  if (ok) {
    unsigned char sector[DVD_VIDEO_LB_LEN];
    const c_adt_t* cadt = ifo->vts_c_adt;
    const std::size_t n = (cadt->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
    for (std::size_t i = 0; i < n && ok; ++i)
      ok = DVDReadBlocks(vob, static_cast<int>(cadt->cell_adr_table[i].start_sector), 1, sector) == 1;
  }
  if (vob) DVDCloseFile(vob);
  if (ifo) ifoClose(ifo);
  DVDClose(dvd);
  return ok ? opened + Seconds(rest) : -1;
#else
  (void)t;
  return -1;
#endif
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

struct COpenResult {
  double ours = -1, dvdread = -1;
  double copyBytesPerCell = 0;
};

// Best of three opens each, and the weight of a copy of the cells.
COpenResult MeasureOpen(const CTitleSet& t) {
  COpenResult r;
  for (int round = 0; round < 3; ++round) {
    const Clock::time_point start = Clock::now();
    CVobData* data = OpenOurs(t);
    const double ours = Seconds(start);
    if (!data) return r;
    if (round == 0) {
      // Weighed while the scan thread allocates nothing.
      while (!data->IsScanned() || data->GetScanState() != kScanIdle) ::usleep(1000);
      const std::size_t before = HeapInUse();
      {
        CAngleBlockList copy(nullptr);
        data->CopyBlocksTo(copy);
        r.copyBytesPerCell = double(HeapInUse() - before) / double(t.cells.size());
      }
    }
    data->StopScan();
    CVobData::ReleaseUnused();
    r.ours = r.ours < 0 ? ours : std::min(r.ours, ours);
    const double theirs = OpenWithDvdRead(t);
    if (theirs >= 0) r.dvdread = r.dvdread < 0 ? theirs : std::min(r.dvdread, theirs);
  }
  return r;
}

}  // namespace

int RunVobScanBench(const BenchArgs& args) {
  const fs::path base = args.size() > 0 ? fs::path(args[0]) : fs::path(platform::GetTempFolder());
  const std::uint64_t megabytes = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 1100;
  const std::uint32_t cellCount = args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : 4000;
  std::string pattern = (base / "quillmoor-vob-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "quillmoor-bench vob-scan: cannot make a folder in %s\n", base.c_str());
    return 1;
  }
  const fs::path root = pattern;
  struct CRemove {
    fs::path path;
    ~CRemove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove{root};
  CVobData::CreateStockMaterial();

  // Long cells: 100 VOBUs of 256 sectors (half a megabyte) each.
  constexpr std::uint32_t kVobuSectors = 256, kVobusPerCell = 100;
  const std::uint32_t longCells =
      static_cast<std::uint32_t>((megabytes << 20) / (std::uint64_t(kVobuSectors) * kSector * kVobusPerCell)) + 1;
  CTitleSet large;
  std::printf("writing %u cells of %u VOBUs (%.0f MB) and %u and %u one-VOBU cells into %s\n", longCells,
              kVobusPerCell, double(longCells) * kVobusPerCell * kVobuSectors * kSector / 1048576.0, cellCount,
              2 * cellCount, root.c_str());
  if (!MakeTitleSet(large, root / "large", longCells, kVobusPerCell, kVobuSectors)) {
    std::fprintf(stderr, "quillmoor-bench vob-scan: cannot write the title sets\n");
    return 1;
  }
  // Both warm: the read is timed before and after the scan, the faster counts.
  ReadSequentially(large);
  Clock::time_point start = Clock::now();
  const std::uint64_t bytes = ReadSequentially(large);
  double read = Seconds(start);

  CVobData* data = OpenOurs(large);
  if (!data) {
    std::fprintf(stderr, "quillmoor-bench vob-scan: the large title set does not open\n");
    return 1;
  }
  start = Clock::now();
  data->StartExactScan();
  while (!(data->IsScanned() && data->GetExactScanPosition() == static_cast<std::int32_t>(data->GetVobuCount())))
    ::usleep(1000);
  const double scan = Seconds(start);
  std::uint32_t audio[kMaxAudioStreams], subpictures[kMaxSubpictureStreams];
  const bool exact = data->GetStreamSectors(data->GetVobuSectors(), audio, subpictures);
  start = Clock::now();
  ReadSequentially(large);
  read = std::min(read, Seconds(start));
  // Every VOBU holds 31 audio packs and 7 sub-picture packs.
  const std::uint64_t vobus = large.vobus.size();
  const bool counted = exact && audio[0] == 31 * vobus && subpictures[0] == 7 * vobus;
  std::printf("exact scan of %.0f MB in %zu parts: %.3f s, sequential read %.3f s: %.2f x read%s\n",
              double(bytes) / 1048576.0, large.parts.size(), scan, read, read > 0 ? scan / read : 0.0,
              counted ? "" : " (WRONG COUNTS)");
  CVobData::ReleaseUnused();

  double perCell[2] = {0, 0};
  for (int size = 0; size < 2; ++size) {
    const std::uint32_t n = cellCount << size;
    CTitleSet many;
    if (!MakeTitleSet(many, root / ("cells" + std::to_string(n)), n, 1, 2)) {
      std::fprintf(stderr, "quillmoor-bench vob-scan: cannot write the title sets\n");
      return 1;
    }
    const COpenResult r = MeasureOpen(many);
    if (r.ours < 0) {
      std::fprintf(stderr, "quillmoor-bench vob-scan: the title set of %u cells does not open\n", n);
      return 1;
    }
    perCell[size] = r.ours / n;
    std::printf("open of %u cells: %.1f ms (%.2f us per cell)", n, r.ours * 1e3, perCell[size] * 1e6);
    if (r.dvdread > 0)
      std::printf(", libdvdread %.1f ms: %.2f x libdvdread", r.dvdread * 1e3, r.ours / r.dvdread);
    else
      std::printf(", libdvdread not measured");
    std::printf("; a copy of the cells: %.0f bytes per cell, %.1f MB per 10,000 cells\n", r.copyBytesPerCell,
                r.copyBytesPerCell * 10000 / 1048576.0);
  }
  std::printf("open time per cell at %u cells against %u: %.2f x (1.00 is linear)\n", 2 * cellCount, cellCount,
              perCell[0] > 0 ? perCell[1] / perCell[0] : 0.0);
  return 0;
}
