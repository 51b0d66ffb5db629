// quillmoor-bench import-export SRC DST: the import and export of the disc in SRC (a folder holding
// VIDEO_TS/ or the VIDEO_TS folder itself) as a user meets it, against what a user would run instead:
// `quillmoor-bench copy-disc SRC DST/VIDEO_TS` and `cp -r SRC/VIDEO_TS DST/cp-r`, each a fresh process,
// in rounds taken in turns (the order turned round every other round). Before each run the folder it
// writes is removed and every dirty page flushed (`rm -rf`, `sync`; untimed), so that no run pays for
// the writes of the one before. The figures are the whole processes' wall and CPU times and peak
// memory, and the smallest, median and largest of the rounds' ratios; the import and export times
// the command reports of itself are shown beside. Exits with 1 when a run fails.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

std::uint64_t FolderBytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) bytes += entry.file_size(ec);
  return bytes;
}

// The figures of the runs of one command.
struct CRuns {
  std::vector<double> wall, cpu, peak;
  void Add(const CProcessRun& r) {
    wall.push_back(r.wall);
    cpu.push_back(r.cpu);
    peak.push_back(r.peakMb);
  }
};

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  return r;
}

void PrintRow(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs, const char* unit) {
  const CSpread o = SpreadOf(ours), t = SpreadOf(theirs), r = SpreadOf(Ratios(ours, theirs));
  std::printf("  %-5s ours %.3f %s (%.3f to %.3f), cp -r %.3f %s (%.3f to %.3f); ratio median %.2f (%.2f to %.2f)\n",
              what, o.median, unit, o.min, o.max, t.median, unit, t.min, t.max, r.median, r.min, r.max);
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
  const fs::path ours = base / "copy-disc";
  const fs::path theirs = base / "cp-r";
  const std::string log = (base / "copy-disc.log").string();
  const std::vector<std::string> oursCommand = {SelfPath(), "copy-disc", source.string(), ours.string()};
  const std::vector<std::string> theirsCommand = {"cp", "-r", source.string(), theirs.string()};

  // One untimed run of each first, so that every timed one reads the disc from the page cache.
  fs::remove(log, ec);
  for (const auto& [command, folder] : {std::pair{oursCommand, ours}, std::pair{theirsCommand, theirs}}) {
    RemoveAndSync(folder);
    if (!RunProcess(command, log).Ok()) {
      std::printf("%s failed; its output is in %s\n", command[0].c_str(), log.c_str());
      return 1;
    }
  }
  RemoveAndSync(ours);
  RemoveAndSync(theirs);
  fs::remove(log, ec);

  CRuns oursRuns, theirsRuns;
  for (int round = 0; round < kRounds; ++round) {
    auto run = [&](const std::vector<std::string>& command, const fs::path& folder, CRuns& into) {
      RemoveAndSync(folder);
      const CProcessRun r = RunProcess(command, command == oursCommand ? log : "/dev/null");
      RemoveAndSync(folder);
      if (!r.Ok()) {
        std::printf("%s failed (exit %d)\n", command[0].c_str(), r.status);
        return false;
      }
      into.Add(r);
      return true;
    };
    const bool ok = round % 2 == 0 ? run(oursCommand, ours, oursRuns) && run(theirsCommand, theirs, theirsRuns)
                                   : run(theirsCommand, theirs, theirsRuns) && run(oursCommand, ours, oursRuns);
    if (!ok) return 1;
  }
  std::printf("disc of %.1f MB, %d rounds in turns, each run a fresh process after rm -rf and sync\n",
              double(FolderBytes(source)) / 1048576.0, kRounds);
  PrintRow("wall", oursRuns.wall, theirsRuns.wall, "s");
  PrintRow("cpu", oursRuns.cpu, theirsRuns.cpu, "s");
  PrintRow("peak", oursRuns.peak, theirsRuns.peak, "MB");
  // What the command said of its two steps, run by run.
  std::ifstream said(log);
  for (std::string line; std::getline(said, line);) std::printf("  copy-disc: %s\n", line.c_str());
  fs::remove(log, ec);
  return 0;
}
