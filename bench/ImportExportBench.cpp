// quillmoor-bench import-export SRC DST: the import and export of the disc in SRC (a folder holding
// VIDEO_TS/ or the VIDEO_TS folder itself) as a user meets it, against what a user would run instead:
// `quillmoor-bench copy-disc SRC DST/VIDEO_TS` against `cp -r SRC/VIDEO_TS DST/cp-r`, and against the
// same copy followed by `sync` of what it wrote (the export puts its files on the disk before it ends,
// so that a power loss cannot leave a disc whose VOBs are still in the cache; a plain `cp -r` leaves
// that writing to the system, after it has ended). Each run is a fresh process, in rounds taken in
// turns (the order turned round every round). Before each run the folder it writes is removed and every
// dirty page flushed (`rm -rf`, `sync`; untimed), so that no run pays for the writes of the one before.
// The figures are the whole processes' wall and CPU times and peak memory, and the smallest, median
// and largest of the rounds' ratios; the import and export times the command reports of itself are
// shown beside. Exits with 1 when a run fails.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/Bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

void PrintRow(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs,
              const char* theirName, const char* unit) {
  const CSpread o = SpreadOf(ours), t = SpreadOf(theirs), r = SpreadOf(Ratios(ours, theirs));
  std::printf("  %-5s ours %.3f %s (%.3f to %.3f), %s %.3f %s (%.3f to %.3f); ratio median %.2f (%.2f to %.2f)\n",
              what, o.median, unit, o.min, o.max, theirName, t.median, unit, t.min, t.max, r.median, r.min, r.max);
}

}  // namespace

int RunImportExportBench(const BenchArgs& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: quillmoor-bench import-export SRC DST\n");
    return 2;
  }
  const fs::path source = VideoTsOf(args[0]);
  const fs::path base(args[1]);
  std::error_code ec;
  fs::create_directories(base, ec);
  if (ec) {
    std::fprintf(stderr, "can't make %s: %s\n", base.c_str(), ec.message().c_str());
    return 1;
  }
  const std::string log = (base / "copy-disc.log").string();
  const fs::path copied = base / "cp-r-sync";
  CCommandRuns runs[] = {
      {{SelfPath(), "copy-disc", source.string(), (base / "copy-disc").string()}, base / "copy-disc", "ours"},
      {{"cp", "-r", source.string(), (base / "cp-r").string()}, base / "cp-r", "cp -r"},
      // sync with names puts those files and the folder on the disk.
      {{"sh", "-c", "cp -r \"$1\" \"$2\" && exec sync \"$2\" \"$2\"/*", "sh", source.string(), copied.string()},
       copied,
       "cp -r+sync"},
  };
  constexpr std::size_t kCommands = std::size(runs);

  // One untimed run of each first, so that every timed one reads the disc from the page cache.
  fs::remove(log, ec);
  for (const CCommandRuns& r : runs) {
    RemoveAndSync(r.folder);
    if (!RunProcess(r.command, log).Ok()) {
      std::printf("%s failed; its output is in %s\n", r.command[0].c_str(), log.c_str());
      return 1;
    }
    RemoveAndSync(r.folder);
  }
  fs::remove(log, ec);

  if (!RunInTurns(runs, kCommands, kRounds, log)) return 1;
  std::printf("disc of %.1f MB, %d rounds in turns, each run a fresh process after rm -rf and sync\n",
              double(FolderBytes(source)) / 1048576.0, kRounds);
  for (std::size_t k = 1; k < kCommands; ++k) {
    PrintRow("wall", runs[0].wall, runs[k].wall, runs[k].name, "s");
    PrintRow("cpu", runs[0].cpu, runs[k].cpu, runs[k].name, "s");
    PrintRow("peak", runs[0].peak, runs[k].peak, runs[k].name, "MB");
  }
  // What the command said of its two steps, run by run.
  std::ifstream said(log);
  for (std::string line; std::getline(said, line);) std::printf("  copy-disc: %s\n", line.c_str());
  fs::remove(log, ec);
  return 0;
}
