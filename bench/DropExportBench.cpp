// quillmoor-bench drop-export [DISC [DST]]: a disc of two audio streams imported, its audio track 2
// deleted and exported (`quillmoor-bench copy-disc DISC DST 2`), against what the same bytes cost to
// copy (`cp -r` of that export's output followed by `sync` of what it wrote) and against the unedited
// export of the same disc (`copy-disc DISC DST`), time per byte written. Each run is a fresh process,
// in rounds taken in turns (the order turned round every round); before and after each run the folder
// it writes is removed and every dirty page flushed (untimed), so that no run pays for another's
// writes. Without DISC a disc of two AC-3 streams and about 1.1 GB (23 chapters of a one-minute
// clip, MPEG-2 at 6 Mbit/s) is made once with ffmpeg and dvdauthor into
// $XDG_CACHE_HOME/quillmoor-bench/two-audio and reused. DST defaults to a folder beside it. The
// figures are the medians and spreads of the wall times and of the two ratios round by round, and
// the load of the machine before and after. Exits with 1 when a run fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kChapters = 23;

// The one-minute clip of two audio streams (AC-3 0x80 and 0x81) authored kChapters times into one
// title; the clip is named once a chapter (dvdauthor writes a file it was given twice only once).
bool MakeTwoAudioDisc(const fs::path& disc) {
  const fs::path work = disc / "work";
  std::error_code ec;
  fs::remove_all(disc, ec);
  fs::create_directories(work, ec);
  if (ec) return false;
  const std::string log = (disc / "make.log").string();
  const std::string clip = (work / "clip.mpg").string();
  std::printf("making a disc of two audio streams in %s (ffmpeg, dvdauthor)\n", disc.c_str());
  const CProcessRun encoded = RunProcess(
      {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
       "testsrc2=size=720x576:rate=25:duration=60,noise=alls=12:allf=t", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=60", "-f", "lavfi", "-i",
       "sine=frequency=660:sample_rate=48000:duration=60", "-map", "0:v", "-map", "1:a", "-map", "2:a", "-target",
       "pal-dvd", "-b:v", "6000k", "-c:a", "ac3", "-b:a", "192k", "-ac", "2", "-ar", "48000", clip},
      log);
  if (!encoded.Ok()) return false;
  std::string xml = "<dvdauthor><vmgm/><titleset><titles><audio lang=\"en\"/><audio lang=\"fr\"/><pgc>\n";
  for (int c = 1; c <= kChapters; ++c) {
    const fs::path chapter = work / ("chapter" + std::to_string(c) + ".mpg");
    fs::create_symlink("clip.mpg", chapter, ec);
    if (ec) return false;
    xml += "<vob file=\"" + chapter.string() + "\" chapters=\"0\"/>\n";
  }
  xml += "</pgc></titles></titleset></dvdauthor>\n";
  const fs::path xmlPath = work / "disc.xml";
  std::ofstream(xmlPath) << xml;
  ::setenv("VIDEO_FORMAT", "PAL", 1);  // for the VMG, which has no material of its own
  const bool authored = RunProcess({"dvdauthor", "-o", disc.string(), "-x", xmlPath.string()}, log).Ok();
  fs::remove_all(work, ec);
  return authored && fs::exists(disc / "VIDEO_TS" / "VTS_01_1.VOB");
}

}  // namespace

int RunDropExportBench(const BenchArgs& args) {
  if (args.size() > 2) {
    std::fprintf(stderr, "usage: quillmoor-bench drop-export [DISC [DST]]\n");
    return 2;
  }
  fs::path disc = args.size() > 0 ? fs::path(args[0]) : BenchCacheFolder() / "two-audio";
  if (args.empty() && !fs::exists(disc / "VIDEO_TS" / "VTS_01_1.VOB") && !MakeTwoAudioDisc(disc)) {
    std::fprintf(stderr, "quillmoor-bench drop-export: cannot make the disc; see %s/make.log\n", disc.c_str());
    return 1;
  }
  const fs::path base = args.size() > 1 ? fs::path(args[1]) : BenchCacheFolder() / "drop-export-out";
  std::error_code ec;
  fs::create_directories(base, ec);
  const std::string log = (base / "copy-disc.log").string();
  const std::string source = VideoTsOf(disc).string();
  // The output of the export with the track deleted, kept as what cp copies.
  const fs::path reference = base / "reference";
  CCommandRuns runs[] = {
      {{SelfPath(), "copy-disc", source, (base / "dropped").string(), "2"}, base / "dropped", "dropped"},
      {{SelfPath(), "copy-disc", source, (base / "unedited").string()}, base / "unedited", "unedited"},
      // sync with names puts those files and the folder on the disk.
      {{"sh", "-c", "cp -r \"$1\" \"$2\" && exec sync \"$2\" \"$2\"/*", "sh", (reference / "VIDEO_TS").string(),
        (base / "cp-r-sync").string()},
       base / "cp-r-sync",
       "cp -r+sync"},
  };
  constexpr std::size_t kCommands = std::size(runs);

  // Untimed first runs: the reference output, the bytes each export writes, and every timed run
  // reads the disc from the page cache.
  fs::remove(log, ec);
  RemoveAndSync(reference);
  if (!RunProcess({SelfPath(), "copy-disc", source, reference.string(), "2"}, log).Ok()) {
    std::printf("copy-disc with audio track 2 deleted failed; its output is in %s\n", log.c_str());
    return 1;
  }
  const double droppedBytes = double(FolderBytes(reference / "VIDEO_TS"));
  double uneditedBytes = 0;
  for (CCommandRuns& r : runs) {
    RemoveAndSync(r.folder);
    if (!RunProcess(r.command, log).Ok()) {
      std::printf("%s failed; its output is in %s\n", r.name, log.c_str());
      return 1;
    }
    if (&r == &runs[1]) uneditedBytes = double(FolderBytes(r.folder / "VIDEO_TS"));
    RemoveAndSync(r.folder);
  }
  fs::remove(log, ec);

  PrintLoad("before");
  if (!RunInTurns(runs, kCommands, kRounds, log)) return 1;
  PrintLoad("after");
  RemoveAndSync(reference);

  std::printf("disc %s, %d rounds in turns, each run a fresh process after rm -rf and sync\n", source.c_str(),
              kRounds);
  std::printf("output: %.1f MB with audio track 2 deleted, %.1f MB unedited\n", droppedBytes / 1048576.0,
              uneditedBytes / 1048576.0);
  for (const CCommandRuns& r : runs) {
    const CSpread w = SpreadOf(r.wall);
    std::printf("  %-10s wall %.3f s (%.3f to %.3f)\n", r.name, w.median, w.min, w.max);
  }
  // The same bytes copied: the export with the track deleted against cp -r and sync of its output.
  const CSpread copy = SpreadOf(Ratios(runs[0].wall, runs[2].wall));
  std::printf("  dropped / cp -r+sync of the same bytes: median %.2f (%.2f to %.2f)\n", copy.median, copy.min,
              copy.max);
  // Time per byte against the unedited export of the same disc.
  std::vector<double> perByte;
  for (double w : runs[0].wall) perByte.push_back(w / droppedBytes);
  std::vector<double> uneditedPerByte;
  for (double w : runs[1].wall) uneditedPerByte.push_back(w / uneditedBytes);
  const CSpread unedited = SpreadOf(Ratios(perByte, uneditedPerByte));
  std::printf("  dropped / unedited, time per byte: median %.2f (%.2f to %.2f)\n", unedited.median, unedited.min,
              unedited.max);
  std::ifstream said(log);
  for (std::string line; std::getline(said, line);) std::printf("  copy-disc 2: %s\n", line.c_str());
  fs::remove(log, ec);
  return 0;
}
