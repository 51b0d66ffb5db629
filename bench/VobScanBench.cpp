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

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"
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

// The exact stream scan of a data set against a plain sequential read of the same files, both warm;
// each is timed five times, interleaved, and the fastest of each counts, with the median of the
// rounds' ratios (the machine's load changes less within a round). False when the set does not open.
bool MeasureScan(const CTitleSet& large, std::uint32_t vobuSectors) {
  constexpr int kRounds = 5;
  std::vector<double> ratios;
  // The packs of a VOBU as the generator lays them out.
  std::uint64_t audioPacks = 0, subpicturePacks = 0;
  for (std::uint32_t k = 1; k < vobuSectors; ++k) {
    if (k % 8 == 0)
      ++audioPacks;
    else if (k % 29 == 0)
      ++subpicturePacks;
  }
  ReadSequentially(large);
  double read = -1, scan = -1;
  std::uint64_t bytes = 0;
  bool counted = true;
  for (int round = 0; round < kRounds; ++round) {
    BenchClock::time_point start = BenchClock::now();
    bytes = ReadSequentially(large);
    const double r = SecondsSince(start);
    read = read < 0 ? r : std::min(read, r);

    CVobData* data = OpenTitles(large);
    if (!data) {
      std::fprintf(stderr, "quillmoor-bench vob-scan: the large title set does not open\n");
      return false;
    }
    start = BenchClock::now();
    data->StartExactScan();
    while (!(data->IsScanned() && data->GetExactScanPosition() == static_cast<std::int32_t>(data->GetVobuCount())))
      ::usleep(200);
    const double s = SecondsSince(start);
    scan = scan < 0 ? s : std::min(scan, s);
    if (r > 0) ratios.push_back(s / r);
    std::uint32_t audio[kMaxAudioStreams], subpictures[kMaxSubpictureStreams];
    const bool exact = data->GetStreamSectors(data->GetVobuSectors(), audio, subpictures);
    const std::uint64_t vobus = large.vobus.size();
    counted = counted && exact && audio[0] == audioPacks * vobus && subpictures[0] == subpicturePacks * vobus;
    data->StopScan();
    CVobData::ReleaseUnused();
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("exact scan of %.0f MB in %zu parts, %zu VOBUs: %.3f s, sequential read %.3f s: %.2f x read "
              "(median of the rounds %.2f x)%s\n",
              double(bytes) / 1048576.0, large.parts.size(), large.vobus.size(), scan, read,
              read > 0 ? scan / read : 0.0, ratios.empty() ? 0.0 : ratios[ratios.size() / 2],
              counted ? "" : " (WRONG COUNTS)");
  return true;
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

  // Long cells of 100 VOBUs: of 256 sectors (half a megabyte, as a film's) and of 50 sectors (as
  // short menus' and stills').
  constexpr std::uint32_t kVobusPerCell = 100;
  for (const std::uint32_t vobuSectors : {256u, 50u}) {
    const std::uint32_t longCells =
        static_cast<std::uint32_t>((megabytes << 20) / (std::uint64_t(vobuSectors) * kSectorSize * kVobusPerCell)) + 1;
    CTitleSet large;
    std::printf("writing %u cells of %u VOBUs of %u sectors (%.0f MB) into %s\n", longCells, kVobusPerCell,
                vobuSectors, double(longCells) * kVobusPerCell * vobuSectors * kSectorSize / 1048576.0, root.c_str());
    const fs::path folder = root / ("large" + std::to_string(vobuSectors));
    if (!MakeTitleSet(large, folder, longCells, kVobusPerCell, vobuSectors)) {
      std::fprintf(stderr, "quillmoor-bench vob-scan: cannot write the title sets\n");
      return 1;
    }
    if (!MeasureScan(large, vobuSectors)) return 1;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::printf("writing %u and %u one-VOBU cells into %s\n", cellCount, 2 * cellCount, root.c_str());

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
