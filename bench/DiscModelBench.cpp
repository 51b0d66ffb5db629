// quillmoor-bench disc-model [FOLDER [CELLS [SETS [VOBU_SECTORS [VOBUS]]]]]: the disc model at real
// size. A generated disc (SETS title sets of CELLS cells in all, each cell VOBUS VOBUs (two) of
// VOBU_SECTORS sectors with NAV, video, AC-3 and sub-picture packs; a VMG made over them by
// `dvdauthor -T`) is written once into FOLDER and reused. Without FOLDER three discs are measured, made in
// $XDG_CACHE_HOME/quillmoor-bench/disc-CELLS-SETS-VOBU_SECTORS: CELLS cells (10,000) in one title set
// and spread over four, and a quarter of them in one title set, so that the snapshot's time per cell
// shows at two sizes. For each disc, in one run:
//   - our import as a fresh process (`quillmoor-bench import`) against libdvdread opening every IFO
//     and reading the NAV pack of every VOBU as a fresh process (`quillmoor-bench dvdread-nav`), in
//     rounds taken in turns: wall and CPU time and peak memory, their spread and the spread of the
//     rounds' ratios;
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
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "bench/Bench.h"
#include "bench/GeneratedTitleSet.h"
#include "bench/PrintingSink.h"
#include "bench/QuietStdout.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;
using namespace benchtitles;

// VOBUs of every cell unless the command line gives another number.
constexpr std::uint32_t kVobusPerCell = 2;

std::size_t HeapInUse() { return mallinfo2().uordblks; }

double Best(double a, double b) { return a < 0 ? b : std::min(a, b); }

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

constexpr int kRounds = 5;

// The default place of a generated disc.
fs::path CacheFolderOf(std::uint32_t cells, std::uint32_t sets, std::uint32_t vobuSectors) {
  return BenchCacheFolder() /
         ("disc-" + std::to_string(cells) + "-" + std::to_string(sets) + "-" + std::to_string(vobuSectors));
}

// Spread of the rounds' figures of ours and theirs, and of their ratios round by round.
void PrintAgainst(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs,
                  const char* unit) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
  const CSpread o = SpreadOf(ours), t = SpreadOf(theirs), r = SpreadOf(ratios);
  std::printf("  %-5s ours %.4f %s (%.4f to %.4f), libdvdread %.4f %s (%.4f to %.4f); ratio median %.2f (%.2f to %.2f)\n",
              what, o.median, unit, o.min, o.max, t.median, unit, t.min, t.max, r.median, r.min, r.max);
}

// One generated disc: its import as a fresh process (`quillmoor-bench import`) against libdvdread
// reading the IFOs and every VOBU's NAV pack as a fresh process (`quillmoor-bench dvdread-nav`), in
// rounds taken in turns; then, imported once in this process, the undo snapshot. The imported disc
// stays in dvd for the steps after.
bool MeasureDisc(const fs::path& folder, std::unique_ptr<CDvd>& dvd) {
  const fs::path videoTs = folder / "VIDEO_TS";
  // The disc's bytes once, untimed, so that every figure reads from the page cache.
  const std::uint64_t bytes = ReadAllBytes(videoTs);
  const std::vector<std::string> ours = {SelfPath(), "import", folder.string()};
  const std::vector<std::string> theirs = {SelfPath(), "dvdread-nav", folder.string()};
  std::vector<double> wall[2], cpu[2], peak[2];
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;  // ours first in even rounds
      const CProcessRun r = RunProcess(which == 0 ? ours : theirs);
      if (!r.Ok()) {
        std::printf("%s failed (exit %d)\n", which == 0 ? "import" : "dvdread-nav", r.status);
        return false;
      }
      wall[which].push_back(r.wall);
      cpu[which].push_back(r.cpu);
      peak[which].push_back(r.peakMb);
    }
  }
  dvd = std::make_unique<CDvd>();
  {
    CPrintingSink sink;
    const CQuietStdout quiet;
    if (!dvd->ImportFolder(sink, videoTs.string(), nullptr)) {
      std::printf("import failed\n");
      return false;
    }
  }
  benchtitles::WaitForScans(*dvd);
  const std::uint32_t cellCount = CountCells(*dvd);
  std::printf("disc %s: %.1f MB, %u title sets, %u title cells; %d rounds in turns, each a fresh process\n",
              folder.c_str(), double(bytes) / 1048576.0, dvd->GetVtsCount(), cellCount, kRounds);
  std::printf(" import against libdvdread reading the IFOs and every VOBU's NAV pack:\n");
  PrintAgainst("wall", wall[0], wall[1], "s");
  PrintAgainst("cpu", cpu[0], cpu[1], "s");
  PrintAgainst("peak", peak[0], peak[1], "MB");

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
  const std::uint32_t vobuSectors = args.size() > 3 ? std::max(1, std::atoi(args[3].c_str())) : 50;
  const std::uint32_t vobusPerCell = args.size() > 4 ? std::max(1, std::atoi(args[4].c_str())) : kVobusPerCell;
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
    if (!MakeCachedDisc(disc.folder, disc.sets, disc.cells, 255, vobusPerCell, vobuSectors)) return 1;
  CVobData::CreateStockMaterial();

  std::unique_ptr<CDvd> first;
  for (std::size_t d = 0; d < discs.size(); ++d) {
    std::unique_ptr<CDvd> dvd;
    if (!MeasureDisc(discs[d].folder, dvd)) return 1;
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
    benchtitles::WaitForScans(loaded);
  }
  std::printf("project of %.2f MB: save %.4f s, load %.4f s\n", double(projectBytes) / 1048576.0, save, load);
  return 0;
}
