// quillmoor-bench disc-model [FOLDER [CELLS [SETS [VOBU_SECTORS]]]]: the disc model at real size. A
// generated disc (SETS title sets of CELLS cells in all, each cell two VOBUs of VOBU_SECTORS sectors
// with NAV, video, AC-3 and sub-picture packs; a VMG made over them by `dvdauthor -T`) is written once
// into FOLDER (by default $XDG_CACHE_HOME/quillmoor-bench/disc-CELLS-SETS-VOBU_SECTORS) and reused.
// In one run it times, each the best of three:
//   - our import against libdvdread opening every IFO (ifoOpen) and reading the first NAV pack of
//     every cell, or the NAV pack of every VOBU, and against reading every byte of the disc once;
//   - the undo snapshot (a whole copy of the disc) with the heap it adds, and one edit with its begin
//     and end notices answered as the project document answers them (a snapshot on the begin);
//   - the project save into a file and its load.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "DVD/tree/AngleBlock.h"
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

}  // namespace

int RunDiscModelBench(const BenchArgs& args) {
  const std::uint32_t cells = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 10000;
  const std::uint32_t sets = args.size() > 2 ? std::clamp(std::atoi(args[2].c_str()), 1, 99) : 4;
  const std::uint32_t vobuSectors = args.size() > 3 ? std::max(2, std::atoi(args[3].c_str())) : 50;
  fs::path folder;
  if (!args.empty()) {
    folder = args[0];
  } else {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = cache && *cache ? fs::path(cache) : home && *home ? fs::path(home) / ".cache"
                                                                            : fs::path(platform::GetTempFolder());
    folder = base / "quillmoor-bench" /
             ("disc-" + std::to_string(cells) + "-" + std::to_string(sets) + "-" + std::to_string(vobuSectors));
  }
  if (!MakeDisc(folder, cells, sets, vobuSectors)) return 1;
  const fs::path videoTs = folder / "VIDEO_TS";
  CVobData::CreateStockMaterial();

  // The disc's bytes once, untimed, so that every figure reads from the page cache.
  const std::uint64_t bytes = ReadAllBytes(videoTs);
  const double megabytes = double(bytes) / 1048576.0;

  double read = -1, dvdread = -1, dvdreadVobus = -1, import = -1;
  std::unique_ptr<CDvd> dvd;
  for (int round = 0; round < 3; ++round) {
    BenchClock::time_point start = BenchClock::now();
    ReadAllBytes(videoTs);
    read = Best(read, SecondsSince(start));
    const double theirs = OpenWithDvdRead(folder, sets, false);
    if (theirs >= 0) dvdread = Best(dvdread, theirs);
    const double everyNav = OpenWithDvdRead(folder, sets, true);
    if (everyNav >= 0) dvdreadVobus = Best(dvdreadVobus, everyNav);
    dvd.reset();
    CVobData::ReleaseUnused();
    dvd = std::make_unique<CDvd>();
    CPrintingSink sink;
    start = BenchClock::now();
    if (!dvd->ImportFolder(sink, videoTs.string(), nullptr)) {
      std::printf("import failed\n");
      return 1;
    }
    import = Best(import, SecondsSince(start));
    WaitForScans(*dvd);
  }
  const std::uint32_t cellCount = CountCells(*dvd);
  std::printf("disc: %.1f MB, %u title sets, %u title cells\n", megabytes, dvd->GetVtsCount(), cellCount);
  std::printf("import %.4f s; libdvdread IFOs and cell NAV packs %.4f s, import/libdvdread %.2f; with every VOBU's "
              "NAV pack %.4f s, import/libdvdread %.2f; read of every byte %.4f s (%.0f MB/s), import/read %.3f\n",
              import, dvdread, dvdread > 0 ? import / dvdread : 0.0, dvdreadVobus,
              dvdreadVobus > 0 ? import / dvdreadVobus : 0.0, read, read > 0 ? megabytes / read : 0.0,
              read > 0 ? import / read : 0.0);

  // The undo snapshot: a whole copy, its time the best of three, the heap it adds.
  double snapshot = -1;
  std::size_t added = 0;
  for (int round = 0; round < 3; ++round) {
    const std::size_t before = HeapInUse();
    const BenchClock::time_point start = BenchClock::now();
    auto copy = std::make_unique<CDvd>(*dvd);
    snapshot = Best(snapshot, SecondsSince(start));
    added = HeapInUse() - before;
  }
  std::printf("undo snapshot %.2f ms, %.2f MB added (%.0f bytes a cell)\n", snapshot * 1000.0,
              double(added) / 1048576.0, cellCount ? double(added) / cellCount : 0.0);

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
  std::printf("one edit with its begin and end notices and the snapshot %.2f ms\n", edit * 1000.0);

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
