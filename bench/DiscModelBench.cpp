// quillmoor-bench disc-model [FOLDER [CELLS [SETS [VOBU_SECTORS]]]]: the disc model at real size. A
// generated disc (SETS title sets of CELLS cells in all, each cell two VOBUs of VOBU_SECTORS sectors
// with NAV, video, AC-3 and sub-picture packs; a VMG made over them by `dvdauthor -T`) is written once
// into FOLDER and reused. Without FOLDER three discs are measured, made in
// $XDG_CACHE_HOME/quillmoor-bench/disc-CELLS-SETS-VOBU_SECTORS: CELLS cells (10,000) in one title set
// and spread over four, and a quarter of them in one title set, so that the snapshot's time per cell
// shows at two sizes. For each disc, in one run:
//   - our import against libdvdread opening every IFO (ifoOpen) and reading the first NAV pack of
//     every cell, or the NAV pack of every VOBU, and against reading every byte of the disc once, in
//     interleaved rounds: the best times, and the median of the rounds' ratios, in wall and in CPU
//     time (the process's, so the import's own threads count);
//   - the undo snapshot (a whole copy of the disc) with the heap it adds, and its time per cell;
// and for the first disc one edit with its begin and end notices answered as the project document
// answers them (a snapshot on the begin), and the project save into a file and its load.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "DVD/vob/AngleBlock.h"
#include "Shared/DataStream.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/vob/VobData.h"
#include "bench/Bench.h"
#include "bench/GeneratedTitleSet.h"
#include "bench/PrintingSink.h"
#include "bench/QuietStdout.h"
#include "platform/File.h"

#ifdef QUILLMOOR_HAVE_DVDREAD
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace benchtitles;

constexpr std::uint32_t kVobusPerCell = 2;

std::size_t HeapInUse() { return mallinfo2().uordblks; }

double Best(double a, double b) { return a < 0 ? b : std::min(a, b); }

// The generated disc in folder, made when the folder does not hold it yet. False when it cannot be.
bool MakeDisc(const fs::path& folder, std::uint32_t cells, std::uint32_t sets, std::uint32_t vobuSectors) {
  const fs::path stamp = folder / "generated";
  std::error_code ec;
  if (fs::exists(stamp, ec)) return true;
  fs::remove_all(folder, ec);
  std::printf("generating the disc in %s ...\n", folder.c_str());
  std::fflush(stdout);
  for (std::uint32_t s = 1; s <= sets; ++s) {
    CTitleSet t;
    const std::uint32_t n = cells / sets + (s <= cells % sets ? 1 : 0);
    if (!MakeTitleSet(t, folder, n, kVobusPerCell, vobuSectors, s)) {
      std::fprintf(stderr, "can't write title set %u in %s\n", s, folder.c_str());
      return false;
    }
  }
  const std::string command = "VIDEO_FORMAT=PAL dvdauthor -o '" + folder.string() + "' -T >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fs::exists(folder / "VIDEO_TS" / "VIDEO_TS.IFO", ec)) {
    std::fprintf(stderr, "dvdauthor -T could not make the VMG in %s\n", folder.c_str());
    return false;
  }
  std::ofstream(stamp) << cells << ' ' << sets << ' ' << vobuSectors << '\n';
  return true;
}

// Every byte of every file of the folder, read once front to back.
std::uint64_t ReadAllBytes(const fs::path& videoTs) {
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(videoTs, ec)) {
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += std::uint64_t(n);
    ::close(fd);
  }
  return total;
}

// libdvdread: every IFO opened, and the first NAV pack of every cell of every title set read, or
// with everyVobu the NAV pack of every VOBU of the VOBU address map (as our import reads them for the
// button sets). -1 on failure or without libdvdread.
double OpenWithDvdRead(const fs::path& disc, std::uint32_t sets, bool everyVobu) {
#ifdef QUILLMOOR_HAVE_DVDREAD
  const CQuietStdout quiet;
  const BenchClock::time_point start = BenchClock::now();
  dvd_reader_t* dvd = DVDOpen(disc.c_str());
  bool ok = dvd != nullptr;
  for (std::uint32_t s = 0; ok && s <= sets; ++s) {
    ifo_handle_t* ifo = ifoOpen(dvd, static_cast<int>(s));
    ok = ifo != nullptr;
    if (ok && s > 0) {
      dvd_file_t* vob = DVDOpenFile(dvd, static_cast<int>(s), DVD_READ_TITLE_VOBS);
      ok = vob && ifo->vts_c_adt;
      unsigned char sector[DVD_VIDEO_LB_LEN];
      if (everyVobu) {
        const vobu_admap_t* map = ifo->vts_vobu_admap;
        ok = ok && map;
        const std::size_t n = ok ? (map->last_byte + 1 - VOBU_ADMAP_SIZE) / sizeof(std::uint32_t) : 0;
        for (std::size_t i = 0; i < n && ok; ++i)
          ok = DVDReadBlocks(vob, static_cast<int>(map->vobu_start_sectors[i]), 1, sector) == 1;
      } else {
        const std::size_t n = ok ? (ifo->vts_c_adt->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t) : 0;
        for (std::size_t i = 0; i < n && ok; ++i)
          ok = DVDReadBlocks(vob, static_cast<int>(ifo->vts_c_adt->cell_adr_table[i].start_sector), 1, sector) == 1;
      }
      if (vob) DVDCloseFile(vob);
    }
    if (ifo) ifoClose(ifo);
  }
  if (dvd) DVDClose(dvd);
  return ok ? SecondsSince(start) : -1;
#else
  (void)disc, (void)sets, (void)everyVobu;
  return -1;
#endif
}

// Waits until the background scans of every data set of the disc are done, so that nothing else
// runs while a figure is taken.
void WaitForScans(const CDvd& dvd) {
  CDynArray<CVobData*> sets;
  dvd.CollectVobData(sets);
  for (CVobData* data : sets)
    while (!data->IsScanned() || data->GetScanState() != kScanIdle) ::usleep(1000);
}

std::uint32_t CountCells(const CDvd& dvd) {
  std::uint32_t cells = 0;
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    const CAngleBlockList& blocks = dvd.GetVts(i)->GetTitleBlocks();
    for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b) cells += blocks.GetBlock(b)->GetAngleCount();
  }
  return cells;
}

// Answers the begin notice as the project document does: a snapshot of the disc, the oldest of ten
// dropped.
class CSnapshotTaker : public CCallback<CDvdChange*> {
public:
  explicit CSnapshotTaker(const CDvd& dvd) : m_dvd(dvd) {}
  std::int64_t Invoke(CDvdChange* change) override {
    if (change->kind == CHANGE_BEGIN) {
      if (m_revisions.size() == 10) m_revisions.erase(m_revisions.begin());
      m_revisions.push_back(std::make_unique<CDvd>(m_dvd));
    }
    return 0;
  }

private:
  const CDvd& m_dvd;
  std::vector<std::unique_ptr<CDvd>> m_revisions;
};

// The process's CPU time in seconds: every thread's, so that work an import leaves to its threads counts.
double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and CPU seconds of one measured step.
struct CTimes {
  double wall = -1;
  double cpu = -1;
};

template <typename Step>
CTimes Measure(Step step) {
  const double cpu = ProcessCpuSeconds();
  const BenchClock::time_point start = BenchClock::now();
  if (!step()) return {};
  return {SecondsSince(start), ProcessCpuSeconds() - cpu};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The best of the rounds' times and the median of their ratios to the anchor's times of the same rounds.
struct CAgainst {
  std::vector<double> ours, theirs;
  void Add(double a, double b) {
    if (a <= 0 || b <= 0) return;
    ours.push_back(a);
    theirs.push_back(b);
  }
  double BestOurs() const { return ours.empty() ? -1 : *std::min_element(ours.begin(), ours.end()); }
  double BestTheirs() const { return theirs.empty() ? -1 : *std::min_element(theirs.begin(), theirs.end()); }
  double MedianRatio() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < ours.size(); ++i) r.push_back(ours[i] / theirs[i]);
    return Median(r);
  }
  void Print(const char* what) const {
    if (ours.empty()) {
      std::printf("  against %s: no figure\n", what);
      return;
    }
    std::printf("  against %s: ours %.4f s, theirs %.4f s; ratio of the best %.2f, median of the rounds %.2f\n", what,
                BestOurs(), BestTheirs(), BestOurs() / BestTheirs(), MedianRatio());
  }
};

constexpr int kRounds = 5;

// The default place of a generated disc.
fs::path CacheFolderOf(std::uint32_t cells, std::uint32_t sets, std::uint32_t vobuSectors) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const fs::path base = cache && *cache ? fs::path(cache) : home && *home ? fs::path(home) / ".cache"
                                                                          : fs::path(platform::GetTempFolder());
  return base / "quillmoor-bench" /
         ("disc-" + std::to_string(cells) + "-" + std::to_string(sets) + "-" + std::to_string(vobuSectors));
}

// One generated disc: the import in interleaved rounds against libdvdread and a read of every byte,
// then the undo snapshot. The imported disc stays in dvd for the steps after.
bool MeasureDisc(const fs::path& folder, std::uint32_t sets, std::unique_ptr<CDvd>& dvd) {
  const fs::path videoTs = folder / "VIDEO_TS";
  // The disc's bytes once, untimed, so that every figure reads from the page cache.
  const std::uint64_t bytes = ReadAllBytes(videoTs);
  CAgainst cellNavWall, cellNavCpu, everyNavWall, everyNavCpu, readWall;
  for (int round = 0; round < kRounds; ++round) {
    const CTimes read = Measure([&] { return ReadAllBytes(videoTs) > 0; });
    const CTimes theirs = Measure([&] { return OpenWithDvdRead(folder, sets, false) >= 0; });
    const CTimes every = Measure([&] { return OpenWithDvdRead(folder, sets, true) >= 0; });
    dvd.reset();
    CVobData::ReleaseUnused();
    dvd = std::make_unique<CDvd>();
    CPrintingSink sink;
    const CQuietStdout quiet;
    const CTimes import = Measure([&] { return dvd->ImportFolder(sink, videoTs.string(), nullptr); });
    if (import.wall < 0) {
      std::printf("import failed\n");
      return false;
    }
    WaitForScans(*dvd);
    cellNavWall.Add(import.wall, theirs.wall);
    cellNavCpu.Add(import.cpu, theirs.cpu);
    everyNavWall.Add(import.wall, every.wall);
    everyNavCpu.Add(import.cpu, every.cpu);
    readWall.Add(import.wall, read.wall);
  }
  const std::uint32_t cellCount = CountCells(*dvd);
  std::printf("disc %s: %.1f MB, %u title sets, %u title cells; %d interleaved rounds\n", folder.c_str(),
              double(bytes) / 1048576.0, dvd->GetVtsCount(), cellCount, kRounds);
  std::printf(" import, wall time:\n");
  everyNavWall.Print("libdvdread reading the IFOs and every VOBU's NAV pack");
  cellNavWall.Print("libdvdread reading the IFOs and every cell's first NAV pack");
  readWall.Print("a read of every byte of the disc");
  std::printf(" import, CPU time of the process:\n");
  everyNavCpu.Print("libdvdread reading the IFOs and every VOBU's NAV pack");
  cellNavCpu.Print("libdvdread reading the IFOs and every cell's first NAV pack");

  // The undo snapshot: a whole copy, its time the best of the rounds, the heap it adds.
  double snapshot = -1;
  std::size_t added = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::size_t before = HeapInUse();
    const BenchClock::time_point start = BenchClock::now();
    auto copy = std::make_unique<CDvd>(*dvd);
    snapshot = Best(snapshot, SecondsSince(start));
    added = HeapInUse() - before;
  }
  std::printf(" undo snapshot %.2f ms (%.3f us a cell), %.2f MB added (%.0f bytes a cell)\n", snapshot * 1000.0,
              cellCount ? snapshot * 1e6 / cellCount : 0.0, double(added) / 1048576.0,
              cellCount ? double(added) / cellCount : 0.0);
  return true;
}

}  // namespace

int RunDiscModelBench(const BenchArgs& args) {
  const std::uint32_t cells = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 10000;
  const std::uint32_t sets = args.size() > 2 ? std::clamp(std::atoi(args[2].c_str()), 1, 99) : 4;
  const std::uint32_t vobuSectors = args.size() > 3 ? std::max(2, std::atoi(args[3].c_str())) : 50;
  struct CDisc {
    fs::path folder;
    std::uint32_t cells, sets;
  };
  std::vector<CDisc> discs;
  if (!args.empty()) {
    discs.push_back({args[0], cells, sets});
  } else {
    discs.push_back({CacheFolderOf(cells, 1, vobuSectors), cells, 1});
    discs.push_back({CacheFolderOf(cells, 4, vobuSectors), cells, 4});
    const std::uint32_t quarter = std::max<std::uint32_t>(1, cells / 4);
    discs.push_back({CacheFolderOf(quarter, 1, vobuSectors), quarter, 1});
  }
  for (const CDisc& disc : discs)
    if (!MakeDisc(disc.folder, disc.cells, disc.sets, vobuSectors)) return 1;
  CVobData::CreateStockMaterial();

  std::unique_ptr<CDvd> first;
  for (std::size_t d = 0; d < discs.size(); ++d) {
    std::unique_ptr<CDvd> dvd;
    if (!MeasureDisc(discs[d].folder, discs[d].sets, dvd)) return 1;
    if (d == 0) first = std::move(dvd);
  }
  CDvd* dvd = first.get();

  // One edit with its notices, answered by a snapshot on the begin.
  CSnapshotTaker taker(*dvd);
  dvd->SetChangeListener(&taker);
  double edit = -1;
  CPgc* pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
  for (int round = 0; pgc && round < 3; ++round) {
    const BenchClock::time_point start = BenchClock::now();
    {
      CScopedChange change(pgc, "Change User Operations");
      pgc->SetProhibitedOperations(static_cast<std::uint32_t>(round + 1));
    }
    edit = Best(edit, SecondsSince(start));
  }
  dvd->SetChangeListener(nullptr);
  std::printf("first disc: one edit with its begin and end notices and the snapshot %.2f ms\n", edit * 1000.0);

  // Project save into a file and load from it.
  const CScratchFolder scratch(platform::GetTempFolder(), "quillmoor-project");
  const std::string project = (scratch.Path() / "disc.qlp").string();
  double save = -1, load = -1;
  std::uint64_t projectBytes = 0;
  for (int round = 0; round < 3; ++round) {
    CPrintingSink sink;
    std::string error;
    BenchClock::time_point start = BenchClock::now();
    CArchiveOutStream out;
    if (!out.Open(project, &error) || !dvd->Save(sink, out, nullptr) || !out.Commit(&error)) {
      std::printf("save failed: %s\n", error.c_str());
      return 1;
    }
    save = Best(save, SecondsSince(start));
    std::error_code ec;
    projectBytes = fs::file_size(project, ec);
    start = BenchClock::now();
    CArchiveInStream in;
    CDvd loaded;
    if (!in.Open(project, &error) || !loaded.Load(sink, in, nullptr)) {
      std::printf("load failed: %s\n", error.c_str());
      return 1;
    }
    load = Best(load, SecondsSince(start));
    WaitForScans(loaded);
  }
  std::printf("project of %.2f MB: save %.4f s, load %.4f s\n", double(projectBytes) / 1048576.0, save, load);
  return 0;
}
