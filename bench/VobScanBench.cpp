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
#include "bench/GeneratedTitleSet.h"
#include "bench/QuietStdout.h"
#include "platform/File.h"

#ifdef QUILLMOOR_HAVE_DVDREAD
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#endif

namespace {

using namespace benchtitles;
namespace fs = std::filesystem;

constexpr std::size_t kSector = navpack::kSectorSize;

// libdvdread's open: the IFO tables, then the first NAV pack of every cell. -1 on failure.
double OpenWithDvdRead(const CTitleSet& t) {
#ifdef QUILLMOOR_HAVE_DVDREAD
  dvd_reader_t* dvd = nullptr;
  double opened = 0;
  {
    const CQuietStdout quiet;
    const BenchClock::time_point start = BenchClock::now();
    dvd = DVDOpen(t.videoTs.parent_path().c_str());
    opened = SecondsSince(start);
  }
  if (!dvd) return -1;
  const BenchClock::time_point rest = BenchClock::now();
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
  return ok ? opened + SecondsSince(rest) : -1;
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
    const BenchClock::time_point start = BenchClock::now();
    CVobData* data = OpenTitles(t);
    const double ours = SecondsSince(start);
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
  const CScratchFolder scratch(base, "quillmoor-vob");
  if (scratch.Path().empty()) {
    std::fprintf(stderr, "quillmoor-bench vob-scan: cannot make a folder in %s\n", base.c_str());
    return 1;
  }
  const fs::path& root = scratch.Path();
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
  BenchClock::time_point start = BenchClock::now();
  const std::uint64_t bytes = ReadSequentially(large);
  double read = SecondsSince(start);

  CVobData* data = OpenTitles(large);
  if (!data) {
    std::fprintf(stderr, "quillmoor-bench vob-scan: the large title set does not open\n");
    return 1;
  }
  start = BenchClock::now();
  data->StartExactScan();
  while (!(data->IsScanned() && data->GetExactScanPosition() == static_cast<std::int32_t>(data->GetVobuCount())))
    ::usleep(1000);
  const double scan = SecondsSince(start);
  std::uint32_t audio[kMaxAudioStreams], subpictures[kMaxSubpictureStreams];
  const bool exact = data->GetStreamSectors(data->GetVobuSectors(), audio, subpictures);
  start = BenchClock::now();
  ReadSequentially(large);
  read = std::min(read, SecondsSince(start));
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
