// The windowing variants of the MPEG audio synthesis: each one the processor runs gives exactly the
// samples of the SSE2 variant, and a variant the processor lacks is never chosen.
#include "media/MpaWindowKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "media/CpuFeatures.h"
#include "media/MpegAudioTables.h"

TEST(MpaWindowKernelsTest, EveryVariantTheProcessorRunsGivesTheSameSamples) {
  const std::vector<const CMpaWindowKernel*> runnable = CMpaWindowKernel::ForProcessor(ComputeCpuFeatures(ReadCpuId()));
  ASSERT_FALSE(runnable.empty());
  ASSERT_STREQ(runnable.front()->name, "SSE2");
  const float* window = MpegAudioTables().synthesisWindow;
  struct Case {
    const char* name;
    float scale;  // the vectors' values lie within +-scale
  };
  // Quiet, ordinary, and loud enough to saturate, where ties and clamping decide the samples.
  const Case cases[] = {{"quiet", 0.001f}, {"ordinary", 0.5f}, {"saturating", 40.0f}, {"silent", 0.0f}};
  std::mt19937 random(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<float> value(-c.scale, c.scale);
    alignas(32) float history[16][64];
    for (int round = 0; round < 20; ++round) {
      for (auto& vector : history)
        for (float& v : vector) v = value(random);
      std::int16_t expected[32];
      runnable.front()->window(history + 15, window, expected);
      for (const CMpaWindowKernel* kernel : runnable) {
        SCOPED_TRACE(kernel->name);
        std::int16_t samples[32];
        std::memset(samples, 0x55, sizeof samples);
        kernel->window(history + 15, window, samples);
        EXPECT_EQ(std::memcmp(samples, expected, sizeof samples), 0);
      }
    }
  }
}

TEST(MpaWindowKernelsTest, TheLastVariantTheProcessorRunsIsChosen) {
  struct Case {
    std::uint32_t word;
    const char* chosen;
  };
  for (const Case& c : {Case{0, "SSE2"}, Case{0x3F, "SSE2"}, Case{0x3F | kCpuAvx, "AVX"}, Case{kCpuAvx, "AVX"}}) {
    SCOPED_TRACE(c.word);
    const std::vector<const CMpaWindowKernel*> runnable = CMpaWindowKernel::ForProcessor(c.word);
    ASSERT_FALSE(runnable.empty());
    EXPECT_STREQ(runnable.back()->name, c.chosen);
  }
  EXPECT_EQ(CMpaWindowKernel::AllVariants().size(), 2u);
  const std::vector<const CMpaWindowKernel*> here = CMpaWindowKernel::ForProcessor(ComputeCpuFeatures(ReadCpuId()));
  EXPECT_EQ(&CMpaWindowKernel::Selected(), here.back());
}
