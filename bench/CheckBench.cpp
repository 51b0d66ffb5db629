// quillmoor-bench check DISC_FOLDER: imports the disc (a folder holding VIDEO_TS/ or the VIDEO_TS
// folder itself), runs the structure checker over the whole disc, prints every problem, and ends with
// one line of figures: the import time, the time of one check (the mean of as many checks as fit in
// about a second, at least three) and the check/import ratio, measured in the same run. Exits with 1
// when the import fails.
#include <cstdio>
#include <filesystem>
#include <string>

#include "DVD/check/DvdChecker.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "bench/Bench.h"
#include "bench/PrintingSink.h"

int RunCheckBench(const BenchArgs& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: quillmoor-bench check DISC_FOLDER\n");
    return 2;
  }
  CVobData::CreateStockMaterial();
  CPrintingSink sink;
  CDvd dvd;
  auto start = BenchClock::now();
  if (!dvd.ImportFolder(sink, VideoTsOf(args[0]).string(), nullptr)) {
    std::printf("import failed\n");
    return 1;
  }
  const double import = SecondsSince(start);

  CDvdChecker checker;
  CProblemList problems;
  int runs = 0;
  start = BenchClock::now();
  do {
    dvd.Accept(checker, &problems);
    ++runs;
  } while (runs < 3 || SecondsSince(start) < 1.0);
  const double check = SecondsSince(start) / runs;

  if (!problems.IsEmpty()) std::printf("%s\n", problems.Format(problems.GetCount()).c_str());
  std::printf("%u problem(s); import %.4f s, check %.6f s (mean of %d), check/import %.4f\n", problems.GetCount(),
              import, check, runs, import > 0 ? check / import : 0.0);
  return 0;
}
