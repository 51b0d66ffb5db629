// quillmoor-bench project-save [CELLS]: the project save's last guard at real size. A generated title
// set of CELLS cells (65,535: a domain at its block limit; one VOBU of two sectors each, PGCs of 255
// cells) is written once into $XDG_CACHE_HOME/quillmoor-bench/project-save-CELLS. Then, in rounds
// taken in turns, a fresh process (`quillmoor-bench project-save-round`) imports it and saves the
// project once as the program saves it (the first save of a session): written beside the old file,
// synced and renamed over it, as it stands (the anchor) or read back through the project reader
// while it is written and synced, before the rename. Only the save is timed. Prints the spread of both and of the
// rounds' ratios:
//   save S s (min to max), with read-back S s (min to max); ratio median R (min to max)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "bench/Bench.h"
#include "bench/GeneratedTitleSet.h"
#include "bench/PrintingSink.h"
#include "bench/QuietStdout.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 11;
constexpr const char* kReadBack = "read-back";

fs::path DiscFolder(std::uint32_t cells) { return BenchCacheFolder() / ("project-save-" + std::to_string(cells)); }

// One save of the disc over the project file, read back while it is written when readBack is set;
// its seconds, or a negative number when it failed.
double TimeSave(const CDvd& dvd, const std::string& project, bool readBack) {
  CPrintingSink sink;
  std::string error;
  const BenchClock::time_point start = BenchClock::now();
  bool readsBack = true;
  std::string readError;
  const auto check = [&](const platform::CGrowingFile& newFile) {
    CArchiveInStream in;
    CMessageSink reader;
    readsBack = in.Open(newFile, &readError) && dvd.ReadsBack(reader, in, nullptr);
  };
  // Gone before what its reading back writes to.
  CArchiveOutStream out;
  if (!out.Open(project, &error)) {
    std::printf("save failed: %s\n", error.c_str());
    return -1;
  }
  if (readBack) out.Follow(check);
  if (!dvd.Save(sink, out, nullptr) || !out.Finish(&error)) {
    std::printf("save failed: %s\n", error.c_str());
    return -1;
  }
  if (!readsBack) {
    std::printf("read-back failed: %s\n", readError.c_str());
    return -1;
  }
  if (!out.Commit(&error)) {
    std::printf("save failed: %s\n", error.c_str());
    return -1;
  }
  return SecondsSince(start);
}

// The seconds a round's process printed last ("seconds S"), or a negative number.
double RoundSeconds(const fs::path& log) {
  std::ifstream said(log);
  double seconds = -1;
  for (std::string line; std::getline(said, line);)
    if (line.rfind("seconds ", 0) == 0) seconds = std::atof(line.c_str() + 8);
  return seconds;
}

}  // namespace

// project-save-round CELLS plain|read-back FOLDER: imports the cached disc, saves it once into FOLDER
// and prints "seconds S", the save's time.
int RunProjectSaveRound(const BenchArgs& args) {
  if (args.size() != 3) return 2;
  const std::uint32_t cells = static_cast<std::uint32_t>(std::atoi(args[0].c_str()));
  CVobData::CreateStockMaterial();
  CDvd dvd;
  {
    CPrintingSink sink;
    const CQuietStdout quiet;
    if (!dvd.ImportFolder(sink, (DiscFolder(cells) / "VIDEO_TS").string(), nullptr)) {
      std::printf("import failed\n");
      return 1;
    }
  }
  benchtitles::WaitForScans(dvd);
  const double seconds = TimeSave(dvd, (fs::path(args[2]) / "disc.qvp").string(), args[1] == kReadBack);
  if (seconds < 0) return 1;
  std::printf("seconds %.6f\n", seconds);
  return 0;
}

int RunProjectSaveBench(const BenchArgs& args) {
  const std::uint32_t cells = args.empty() ? 65535 : std::clamp(std::atoi(args[0].c_str()), 1, 65535);
  if (!benchtitles::MakeCachedDisc(DiscFolder(cells), 1, cells, 255, 1, 2)) return 1;
  const benchtitles::CScratchFolder scratch(platform::GetTempFolder(), "quillmoor-project-save");
  if (scratch.Path().empty()) return 1;
  const fs::path log = scratch.Path() / "round.log";
  PrintLoad("before");
  std::vector<double> plain, checked;
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const bool readBack = (round + k) % 2 == 1;  // the plain save first in even rounds
      std::error_code ec;
      fs::remove(log, ec);
      const CProcessRun run = RunProcess({SelfPath(), "project-save-round", std::to_string(cells),
                                          readBack ? kReadBack : "plain", scratch.Path().string()},
                                         log.string());
      const double seconds = RoundSeconds(log);
      if (!run.Ok() || seconds < 0) {
        std::printf("round %d failed:\n", round + 1);
        std::ifstream said(log);
        for (std::string line; std::getline(said, line);) std::printf("  %s\n", line.c_str());
        return 1;
      }
      (readBack ? checked : plain).push_back(seconds);
    }
  }
  PrintLoad("after");
  std::error_code ec;
  const CSpread p = SpreadOf(plain), c = SpreadOf(checked), r = SpreadOf(Ratios(checked, plain));
  std::printf("project of %u title cells, %.2f MB; %d rounds in turns, each save the first of a fresh process\n",
              cells, double(fs::file_size(scratch.Path() / "disc.qvp", ec)) / 1048576.0, kRounds);
  std::printf("save %.4f s (%.4f to %.4f), with read-back %.4f s (%.4f to %.4f); ratio median %.2f (%.2f to %.2f)\n",
              p.median, p.min, p.max, c.median, c.min, c.max, r.median, r.min, r.max);
  return 0;
}
