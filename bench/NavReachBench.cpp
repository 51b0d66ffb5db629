// quillmoor-bench nav-reach [VOBUS [DST]]: the export of a disc whose NAV packs point far ahead,
// against the same disc as generated, whose NAV packs point nowhere past their own VOBU. Both discs
// are made once by the generator of disc-model (one title set of one cell of VOBUS VOBUs (60,000)
// of two sectors; in the far one every NAV pack's next-video and 19 forward search entries point
// at the cell's last VOBU) into $XDG_CACHE_HOME/quillmoor-bench/nav-near-VOBUS and nav-far-VOBUS.
// Each is imported and exported (`quillmoor-bench copy-disc DISC DST`) as a fresh process, in
// rounds taken in turns (the order turned round every round), the folder it writes removed and
// every dirty page flushed before and after each run (untimed). The figures: the wall time and
// the peak resident set of each, the far disc's time as a ratio to the near one's round by round,
// and its peak less the near one's, with the load of the machine before and after. Exits with 1
// when a run fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "bench/GeneratedTitleSet.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr std::uint32_t kDefaultVobus = 60000;
constexpr std::uint32_t kVobuSectors = 2;

}  // namespace

int RunNavReachBench(const BenchArgs& args) {
  if (args.size() > 2) {
    std::fprintf(stderr, "usage: quillmoor-bench nav-reach [VOBUS [DST]]\n");
    return 2;
  }
  const std::uint32_t vobus = args.size() > 0 ? std::uint32_t(std::max(2, std::atoi(args[0].c_str()))) : kDefaultVobus;
  const fs::path nearDisc = BenchCacheFolder() / ("nav-near-" + std::to_string(vobus));
  const fs::path farDisc = BenchCacheFolder() / ("nav-far-" + std::to_string(vobus));
  if (!benchtitles::MakeCachedDisc(nearDisc, 1, 1, 1, vobus, kVobuSectors) ||
      !benchtitles::MakeCachedDisc(farDisc, 1, 1, 1, vobus, kVobuSectors, true))
    return 1;
  const fs::path base = args.size() > 1 ? fs::path(args[1]) : BenchCacheFolder() / "nav-reach-out";
  std::error_code ec;
  fs::create_directories(base, ec);
  const std::string log = (base / "copy-disc.log").string();
  CCommandRuns runs[] = {
      {{SelfPath(), "copy-disc", (farDisc / "VIDEO_TS").string(), (base / "far").string()}, base / "far", "far"},
      {{SelfPath(), "copy-disc", (nearDisc / "VIDEO_TS").string(), (base / "near").string()}, base / "near", "near"},
  };
  // Untimed first runs: both work, write the same bytes, and every timed run reads its disc from the
  // page cache.
  fs::remove(log, ec);
  std::uint64_t bytes[2] = {};
  for (std::size_t k = 0; k < std::size(runs); ++k) {
    CCommandRuns& r = runs[k];
    RemoveAndSync(r.folder);
    if (!RunProcess(r.command, log).Ok()) {
      std::printf("%s failed; its output is in %s\n", r.name, log.c_str());
      return 1;
    }
    bytes[k] = FolderBytes(r.folder / "VIDEO_TS");
    RemoveAndSync(r.folder);
  }
  fs::remove(log, ec);

  PrintLoad("before");
  if (!RunInTurns(runs, std::size(runs), kRounds, log)) return 1;
  PrintLoad("after");

  std::printf("one cell of %u VOBUs of %u sectors, imported and exported (copy-disc), %d rounds in turns,\n", vobus,
              kVobuSectors, kRounds);
  std::printf("each run a fresh process after rm -rf and sync; output %.1f MB (far), %.1f MB (near)\n",
              double(bytes[0]) / 1048576.0, double(bytes[1]) / 1048576.0);
  for (const CCommandRuns& r : runs) {
    const CSpread w = SpreadOf(r.wall);
    const CSpread p = SpreadOf(r.peak);
    std::printf("  %-5s wall %.3f s (%.3f to %.3f), peak %.1f MB (%.1f to %.1f)\n", r.name, w.median, w.min, w.max,
                p.median, p.min, p.max);
  }
  const CSpread time = SpreadOf(Ratios(runs[0].wall, runs[1].wall));
  std::printf("  far / near, wall time: median %.2f (%.2f to %.2f)\n", time.median, time.min, time.max);
  std::vector<double> more;
  for (std::size_t i = 0; i < runs[0].peak.size() && i < runs[1].peak.size(); ++i)
    more.push_back(runs[0].peak[i] - runs[1].peak[i]);
  const CSpread peak = SpreadOf(more);
  std::printf("  far - near, peak: median %+.1f MB (%+.1f to %+.1f)\n", peak.median, peak.min, peak.max);
  std::ifstream said(log);
  for (std::string line; std::getline(said, line);) std::printf("  copy-disc: %s\n", line.c_str());
  fs::remove(log, ec);
  return 0;
}
