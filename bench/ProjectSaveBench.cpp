// quillmoor-bench project-save [CELLS]: the project save's last guard at real size. A generated title
// set of CELLS cells (65,535: a domain at its block limit; one VOBU of two sectors each, PGCs of 255
// cells) is written once into $XDG_CACHE_HOME/quillmoor-bench/project-save-CELLS and imported. Then,
// in rounds taken in turns, the project is saved as the program saves it: written beside the old
// file, synced and renamed over it, once as it stands (the anchor) and once read back through the
// project reader before the rename. Prints the spread of both and of the rounds' ratios:
//   save S s (min to max), with read-back S s (min to max); ratio median R (min to max)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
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

constexpr int kRounds = 7;

void WaitForScans(const CDvd& dvd) {
  CDynArray<CVobData*> sets;
  dvd.CollectVobData(sets);
  for (CVobData* data : sets)
    while (!data->IsScanned() || data->GetScanState() != kScanIdle) ::usleep(1000);
}

// One save of the disc over the project file, read back before the rename when readBack is set; its
// seconds, or a negative number when it failed.
double TimeSave(const CDvd& dvd, const std::string& project, bool readBack) {
  CPrintingSink sink;
  std::string error;
  const BenchClock::time_point start = BenchClock::now();
  CArchiveOutStream out;
  if (!out.Open(project, &error) || !dvd.Save(sink, out, nullptr) || !out.Finish(&error)) {
    std::printf("save failed: %s\n", error.c_str());
    return -1;
  }
  if (readBack) {
    CArchiveInStream in;
    CMessageSink reader;
    if (!in.Open(out.GetNewFilePath(), &error) || !dvd.ReadsBack(reader, in, nullptr)) {
      std::printf("read-back failed: %s\n", error.c_str());
      return -1;
    }
  }
  if (!out.Commit(&error)) {
    std::printf("save failed: %s\n", error.c_str());
    return -1;
  }
  return SecondsSince(start);
}

}  // namespace

int RunProjectSaveBench(const BenchArgs& args) {
  const std::uint32_t cells = args.empty() ? 65535 : std::clamp(std::atoi(args[0].c_str()), 1, 65535);
  const fs::path folder = BenchCacheFolder() / ("project-save-" + std::to_string(cells));
  if (!benchtitles::MakeCachedDisc(folder, 1, cells, 255, 1, 2)) return 1;
  CVobData::CreateStockMaterial();
  CDvd dvd;
  {
    CPrintingSink sink;
    const CQuietStdout quiet;
    if (!dvd.ImportFolder(sink, (folder / "VIDEO_TS").string(), nullptr)) {
      std::printf("import failed\n");
      return 1;
    }
  }
  WaitForScans(dvd);
  const benchtitles::CScratchFolder scratch(platform::GetTempFolder(), "quillmoor-project-save");
  if (scratch.Path().empty()) return 1;
  const std::string project = (scratch.Path() / "disc.qvp").string();
  if (TimeSave(dvd, project, false) < 0) return 1;  // the file is there before the first round
  std::vector<double> plain, checked;
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const bool readBack = (round + k) % 2 == 1;  // the plain save first in even rounds
      const double seconds = TimeSave(dvd, project, readBack);
      if (seconds < 0) return 1;
      (readBack ? checked : plain).push_back(seconds);
    }
  }
  std::error_code ec;
  const CSpread p = SpreadOf(plain), c = SpreadOf(checked), r = SpreadOf(Ratios(checked, plain));
  std::printf("project of %u title cells, %.2f MB; %d rounds in turns\n", cells,
              double(fs::file_size(project, ec)) / 1048576.0, kRounds);
  std::printf("save %.4f s (%.4f to %.4f), with read-back %.4f s (%.4f to %.4f); ratio median %.2f (%.2f to %.2f)\n",
              p.median, p.min, p.max, c.median, c.min, c.max, r.median, r.min, r.max);
  return 0;
}
