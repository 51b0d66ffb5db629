// quillmoor-bench nav-reach [VOBUS [DST]]: the export of a disc whose NAV packs point far ahead,
// against the same disc as generated, whose NAV packs point nowhere past their own VOBU, each as
// it is and with its audio track deleted. Both discs are made once by the generator of disc-model
// (one title set of one cell of VOBUS VOBUs (60,000) of nine sectors: a NAV pack, seven video packs
// and a pack of the one audio track the title declares; in the far one every NAV pack's next-video
// and 19 forward search entries point at the cell's last VOBU) into
// $XDG_CACHE_HOME/quillmoor-bench/nav-near-VOBUS-audio and nav-far-VOBUS-audio. Each is imported
// and exported (`quillmoor-bench copy-disc DISC DST [1]`) as a fresh process, in rounds taken in
// turns (the order turned round every round), the folder it writes removed and every dirty page
// flushed before and after each run (untimed). With the track deleted one pack of every VOBU is
// left out, so that every distance a NAV pack holds is translated across the packs left out up to
// its target. Each pair runs once more with the output dropped from the page cache (`copy-disc ...
// --drop-output`: synced and dropped where the writer starts to set the NAV packs it wrote ahead,
// as where the output no longer fits in memory; the near disc writes none ahead, and the far one
// none either where the export reads its cell's layout ahead, so nothing of them is dropped). The figures: the wall time, the processor time and the peak resident set of each,
// the far disc's time as a ratio to the near one's round by round, and its peak less the near
// one's, as it is and with the track deleted, output cached and dropped, with the load of the
// machine before and after. Exits with 1 when a run fails.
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
constexpr std::uint32_t kVobuSectors = 9;  // the eighth pack after the NAV pack is audio

}  // namespace

int RunNavReachBench(const BenchArgs& args) {
  if (args.size() > 2) {
    std::fprintf(stderr, "usage: quillmoor-bench nav-reach [VOBUS [DST]]\n");
    return 2;
  }
  const std::uint32_t vobus = args.size() > 0 ? std::uint32_t(std::max(2, std::atoi(args[0].c_str()))) : kDefaultVobus;
  const fs::path nearDisc = BenchCacheFolder() / ("nav-near-" + std::to_string(vobus) + "-audio");
  const fs::path farDisc = BenchCacheFolder() / ("nav-far-" + std::to_string(vobus) + "-audio");
  if (!benchtitles::MakeCachedDisc(nearDisc, 1, 1, 1, vobus, kVobuSectors, false, true) ||
      !benchtitles::MakeCachedDisc(farDisc, 1, 1, 1, vobus, kVobuSectors, true, true))
    return 1;
  const fs::path base = args.size() > 1 ? fs::path(args[1]) : BenchCacheFolder() / "nav-reach-out";
  std::error_code ec;
  fs::create_directories(base, ec);
  const std::string log = (base / "copy-disc.log").string();
  const std::string farSource = (farDisc / "VIDEO_TS").string(), nearSource = (nearDisc / "VIDEO_TS").string();
  CCommandRuns runs[] = {
      {{SelfPath(), "copy-disc", farSource, (base / "far").string()}, base / "far", "far"},
      {{SelfPath(), "copy-disc", nearSource, (base / "near").string()}, base / "near", "near"},
      {{SelfPath(), "copy-disc", farSource, (base / "far-deleted").string(), "1"},
       base / "far-deleted",
       "far, track deleted"},
      {{SelfPath(), "copy-disc", nearSource, (base / "near-deleted").string(), "1"},
       base / "near-deleted",
       "near, track deleted"},
      {{SelfPath(), "copy-disc", farSource, (base / "far-dropped").string(), "--drop-output"},
       base / "far-dropped",
       "far, dropped"},
      {{SelfPath(), "copy-disc", nearSource, (base / "near-dropped").string(), "--drop-output"},
       base / "near-dropped",
       "near, dropped"},
      {{SelfPath(), "copy-disc", farSource, (base / "far-deleted-dropped").string(), "1", "--drop-output"},
       base / "far-deleted-dropped",
       "far, deleted, dropped"},
      {{SelfPath(), "copy-disc", nearSource, (base / "near-deleted-dropped").string(), "1", "--drop-output"},
       base / "near-deleted-dropped",
       "near, deleted, dropped"},
  };
  // Untimed first runs: each works, and every timed run reads its disc from the page cache.
  fs::remove(log, ec);
  std::uint64_t bytes[std::size(runs)] = {};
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
  std::printf("each run a fresh process after rm -rf and sync; output %.1f MB (far), %.1f MB (near), %.1f MB and\n",
              double(bytes[0]) / 1048576.0, double(bytes[1]) / 1048576.0, double(bytes[2]) / 1048576.0);
  std::printf("%.1f MB with the audio track deleted\n", double(bytes[3]) / 1048576.0);
  for (const CCommandRuns& r : runs) {
    const CSpread w = SpreadOf(r.wall);
    const CSpread c = SpreadOf(r.cpu);
    const CSpread p = SpreadOf(r.peak);
    std::printf("  %-22s wall %.3f s (%.3f to %.3f), processor %.3f s, peak %.1f MB (%.1f to %.1f)\n", r.name, w.median,
                w.min, w.max, c.median, p.median, p.min, p.max);
  }
  // Far against near, as generated and with the track deleted, output cached and dropped.
  const char* const pairs[] = {"as generated", "track deleted", "as generated, output dropped",
                               "track deleted, output dropped"};
  for (std::size_t k = 0; k < std::size(runs); k += 2) {
    const char* which = pairs[k / 2];
    const CSpread time = SpreadOf(Ratios(runs[k].wall, runs[k + 1].wall));
    std::printf("  far / near, %s, wall time: median %.2f (%.2f to %.2f)\n", which, time.median, time.min, time.max);
    std::vector<double> more;
    for (std::size_t i = 0; i < runs[k].peak.size() && i < runs[k + 1].peak.size(); ++i)
      more.push_back(runs[k].peak[i] - runs[k + 1].peak[i]);
    const CSpread peak = SpreadOf(more);
    std::printf("  far - near, %s, peak: median %+.1f MB (%+.1f to %+.1f)\n", which, peak.median, peak.min, peak.max);
  }
  std::ifstream said(log);
  for (std::string line; std::getline(said, line);) std::printf("  copy-disc: %s\n", line.c_str());
  fs::remove(log, ec);
  return 0;
}
