// The video decoder's sample loops: every vector variant gives exactly the samples of the plain C
// set, and the set in use is one the processor runs.
#include "media/MpegVideoKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "media/CpuFeatures.h"

namespace {

// Each row needs up to 18 samples here: predictions start one sample in and may read one past a
// 16-wide block. The remaining columns stay comparable, so a write outside the block shows up as a
// mismatch.
constexpr int kStride = 48;  // room for 16 samples plus the half-sample neighbours, field strides

// About a third of the samples are 0 or 255 with equal odds, and the rest are spread over the full
// byte range.
std::vector<std::uint8_t> RandomSamples(std::mt19937& random, std::size_t count) {
  std::vector<std::uint8_t> v(count);
  // Mostly extremes, so rounding and saturation are exercised.
  for (auto& s : v) s = static_cast<std::uint8_t>(random() % 3 == 0 ? (random() & 1) * 255 : random() & 0xFF);
  return v;
}

}  // namespace

TEST(MpegVideoKernelsTest, EveryVariantPredictsLikeThePlainLoops) {
  const CMpegVideoKernels plain = MakePlainVideoKernels();
  // The fixed seed gives the same samples on each run with the same list of variants, so a
  // mismatch can be reproduced.
  std::mt19937 random(7);
  for (const CMpegVideoKernels* k : CMpegVideoKernels::ForProcessor(DetectCpuFeatures())) {
    for (int width = 0; width < 2; ++width)
      for (int mode = 0; mode < 4; ++mode)
        for (bool average : {false, true})
          for (int h : {4, 8, 16}) {
            SCOPED_TRACE(std::string(k->name) + " width " + (width ? "8" : "16") + " mode " + std::to_string(mode) +
                         (average ? " averaged" : "") + " height " + std::to_string(h));
            for (int round = 0; round < 20; ++round) {
              // 17 rows for at most 16 predicted ones: the extra row serves modes that read the
              // line below.
              const std::vector<std::uint8_t> source = RandomSamples(random, kStride * 17);
              std::vector<std::uint8_t> expected = RandomSamples(random, kStride * 16);
              // Both outputs start from the same random bytes because averaging also reads the
              // destination. Comparing the whole buffer then catches writes outside the block too.
              std::vector<std::uint8_t> actual = expected;
              (average ? plain.average : plain.predict)[width][mode](expected.data(), source.data() + 1, kStride, h);
              (average ? k->average : k->predict)[width][mode](actual.data(), source.data() + 1, kStride, h);
              ASSERT_EQ(actual, expected);
            }
          }
  }
}

TEST(MpegVideoKernelsTest, EveryVariantStoresBlocksLikeThePlainLoops) {
  const CMpegVideoKernels plain = MakePlainVideoKernels();
  std::mt19937 random(11);
  // Small values, values around the saturation points, and the 16-bit extremes some transforms give.
  const int ranges[] = {40, 300, 32768};
  for (const CMpegVideoKernels* k : CMpegVideoKernels::ForProcessor(DetectCpuFeatures())) {
    for (int range : ranges)
      for (bool intra : {true, false}) {
        SCOPED_TRACE(std::string(k->name) + (intra ? " intra" : " inter") + " values within " + std::to_string(range));
        for (int round = 0; round < 200; ++round) {
          std::int16_t block[64];
          // Gives -range to range - 1, so 40 means -40..39 and 32768 fills the 16-bit type
          // exactly. The cast to int comes before the subtraction, which would otherwise be done
          // unsigned.
          for (auto& v : block) v = static_cast<std::int16_t>(static_cast<int>(random() % (2u * range)) - range);
          std::vector<std::uint8_t> expected = RandomSamples(random, kStride * 8);
          std::vector<std::uint8_t> actual = expected;
          (intra ? plain.putIntra : plain.addInter)(expected.data(), kStride, block);
          (intra ? k->putIntra : k->addInter)(actual.data(), kStride, block);
          ASSERT_EQ(actual, expected);
        }
      }
  }
}

TEST(MpegVideoKernelsTest, ChoosesTheLastVariantTheProcessorRuns) {
  struct Case {
    const char* name;
    std::uint32_t features;
    const char* last;
  } cases[] = {
      {"no vector instructions", kCpuHasCpuid, "C"},
      {"SSE without SSE2", kCpuHasCpuid | kCpuMmx | kCpuMmxExt | kCpuSse, "C"},
      {"SSE2", kCpuHasCpuid | kCpuMmx | kCpuMmxExt | kCpuSse | kCpuSse2, "SSE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto variants = CMpegVideoKernels::ForProcessor(c.features);
    // Stops the test here, since front() and back() on an empty vector are undefined.
    ASSERT_FALSE(variants.empty());
    EXPECT_STREQ(variants.front()->name, "C");
    EXPECT_STREQ(variants.back()->name, c.last);
  }
  const auto running = CMpegVideoKernels::ForProcessor(DetectCpuFeatures());
  // Compares addresses, not contents: Selected() must return the very object that ForProcessor
  // lists last for this processor.
  EXPECT_EQ(&CMpegVideoKernels::Selected(), running.back());
}
