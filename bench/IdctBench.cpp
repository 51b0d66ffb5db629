// quillmoor-bench idct [rounds]: times every inverse DCT variant on the same fresh blocks in one run
// and prints its speed relative to Ref_iDCT, and the variant start-up would install.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Bench.h"
#include "media/CpuFeatures.h"
#include "media/IdctList.h"

int RunIdctBench(const BenchArgs& args) {
  const int rounds = args.empty() ? 200 : std::max(1, std::atoi(args[0].c_str()));
  // The 3DNow! variant is portable code here, so it is timed too.
  const CIdctList list = CIdctList::ForProcessor(DetectCpuFeatures() | kCpu3DNow);
  const std::vector<double> seconds = list.TimeVariants(rounds);
  double reference = 0;
  for (int i = 0; i < list.GetCount(); ++i)
    if (std::string(list[i].name) == "Ref_iDCT") reference = seconds[i];
  std::printf("inverse DCT, 512 blocks, best of %d rounds; speed relative to Ref_iDCT\n", rounds);
  for (int i = 0; i < list.GetCount(); ++i) {
    const double ratio = seconds[i] > 0 ? reference / seconds[i] : 0;
    std::printf("  %-18s %9.1f ns/block  %6.2fx\n", list[i].name, seconds[i] * 1e9 / 512, ratio);
  }
  const int chosen = CIdctList::ChooseFastest(CIdctList::Global().TimeVariants(5));
  std::printf("start-up would install: %s\n", chosen >= 0 ? CIdctList::Global()[chosen].name : "(none timed)");
  return 0;
}
