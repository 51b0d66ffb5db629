// The inverse DCT variants: the IEEE 1180 accuracy measurement of every variant (statistics
// printed), each vector variant against its scalar twin, and the edges of each arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <random>
#include <utility>

#include "media/IdctAccuracy.h"
#include "media/IdctList.h"
#include "media/Ieee1180Random.h"

namespace {

// Every variant's tables, built as SelectIdct would.
void InitAll() {
  // The init pointer may be null, so it is tested before the call.
  for (const CIdctEntry& e : CIdctList::AllVariants())
    if (e.init) e.init();
}

using Block = std::array<std::int16_t, 64>;

// The block is taken by value: the transform works in place on the copy, and the caller can feed
// the same input to a second transform.
Block Transformed(IdctTransformFn transform, Block block) {
  transform(block.data());
  return block;
}

// The variants that meet IEEE 1180; AMD_3D_NOW_iDCT's truncation toward zero of negative sums
// biases its mean error beyond the limits.
bool IsAccurate(const std::string& name) { return name != "AMD_3D_NOW_iDCT"; }

}  // namespace

// Ranges -256..255, -5..5 and -300..300, each also negated, 10,000 blocks each.
class IdctAccuracyTest : public ::testing::TestWithParam<std::pair<long, long>> {};

TEST_P(IdctAccuracyTest, Ieee1180OfEveryVariant) {
  InitAll();
  const auto [low, high] = GetParam();
  for (bool negate : {false, true}) {
    // Made once per range and sign, so all variants are measured on the same input.
    const CIdctReferenceBlocks blocks = CIdctReferenceBlocks::Make(low, high, negate, 10000);
    for (const CIdctEntry& e : CIdctList::AllVariants()) {
      SCOPED_TRACE(::testing::Message() << e.name << " range -" << low << ".." << high << (negate ? " negated" : ""));
      const CIdctAccuracy a = CIdctAccuracy::Measure(e.transform, blocks);
      std::cout << e.name << " -" << low << ".." << high << (negate ? " negated: " : ": ") << a.Format() << "\n";
      // A variant outside the limits is still measured and printed; only the pass requirement is
      // dropped for it.
      if (IsAccurate(e.name)) {
        EXPECT_TRUE(a.Passes()) << a.Format();
      }
    }
  }
}

// The first number is the magnitude of the lower bound, so (256, 255) stands for -256..255.
INSTANTIATE_TEST_SUITE_P(Ranges, IdctAccuracyTest,
                         ::testing::Values(std::make_pair(256L, 255L), std::make_pair(5L, 5L), std::make_pair(300L, 300L)));

TEST(IdctTest, BenchmarkGeneratorGivesTheKnownFirstSamples) {
  CIeee1180Random random(1);
  // Each call advances the generator, so the samples must match in this order from seed 1.
  for (long expected : {1052L, 360L, 632L, 1095L, 1941L}) EXPECT_EQ(random.Next(0, 2048), expected);
}

TEST(IdctTest, VectorVariantsEqualTheirScalarTwins) {
  InitAll();
  struct Pair {
    const char* name;
    IdctTransformFn vector, scalar;
  };
  const Pair pairs[] = {
      {"MMX_iDCT", MMX_iDCT, MMX_iDCT_Scalar},
      {"Fast_SSE2_iDCT", Fast_SSE2_iDCT, Fast_SSE2_iDCT_Scalar},
      {"RefLow_SSE2_iDCT", RefLow_SSE2_iDCT, RefLow_SSE2_iDCT_Scalar},
  };
  // A fixed seed makes a failing block number reproducible.
  std::mt19937 rng(7);
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    for (int i = 0; i < 20000; ++i) {
      Block block;
      // Coefficients of valid streams, and some over the whole 16-bit range (saturation).
      const int limit = i % 10 == 0 ? 32767 : i % 2 ? 2047 : 300;
      // The extra 1 extends the full-range case down to -32768, which has no positive counterpart
      // in 16 bits.
      std::uniform_int_distribution<int> value(-limit - (limit == 32767), limit);
      std::uniform_int_distribution<int> keep(0, 3);
      // Every third block is filled densely; in the others about one coefficient in four is drawn
      // and the rest stay zero. Block 0, and every 30th after it, is both dense and full range.
      for (auto& v : block) v = static_cast<std::int16_t>(i % 3 == 0 || keep(rng) == 0 ? value(rng) : 0);
      ASSERT_EQ(Transformed(p.vector, block), Transformed(p.scalar, block)) << "block " << i;
    }
  }
}

TEST(IdctTest, TransformAndStoreEqualsTransformThenStore) {
  // Prediction samples near both ends, blocks from flat to saturating.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> sample(0, 255), coefficient(-2048, 2047), keep(0, 5);
  // Wider than the 8 samples written per row, so comparing the whole buffer also catches a write
  // into the 12 bytes between rows.
  constexpr int kStride = 20;
  for (int i = 0; i < 5000; ++i) {
    Block block{};
    for (auto& v : block) v = static_cast<std::int16_t>(keep(rng) == 0 ? coefficient(rng) : 0);
    const Block values = Transformed(Fast_SSE2_iDCT, block);
    for (bool add : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "block " << i << (add ? " added" : " put"));
      std::uint8_t samples[8 * kStride];
      // Every fourth block uses only 0 and 255 as prediction, where the slightest residual in the
      // wrong direction must clip.
      for (auto& s : samples) s = static_cast<std::uint8_t>(i % 4 == 0 ? (sample(rng) & 1) * 255 : sample(rng));
      std::uint8_t expected[8 * kStride];
      std::memcpy(expected, samples, sizeof(samples));
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
          // Storing adds 128 to the transform's output, adding uses the prediction sample instead;
          // both then clamp. A value of -200 put gives -72 and is stored as 0; 10 added to 250
          // gives 260 and is stored as 255.
          const int v = values[8 * r + c] + (add ? expected[r * kStride + c] : 128);
          expected[r * kStride + c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      // The same block serves both the put and the add pass, so neither call may alter its
      // coefficients.
      const Block given = block;
      (add ? Fast_SSE2_iDCT_Add : Fast_SSE2_iDCT_Put)(block.data(), samples, kStride);
      ASSERT_EQ(0, std::memcmp(samples, expected, sizeof(samples)));
      ASSERT_EQ(block, given);
    }
  }
}

TEST(IdctTest, DcOnlyBlocks) {
  InitAll();
  struct Case {
    const char* name;
    IdctTransformFn transform;
    std::int16_t dc;
    std::int16_t flat;
  };
  // A lone DC gives dc / 8 in all samples, so each row isolates rounding and clamping. FAST_iDCT
  // rounds halves upward: 100 gives 832 >> 6 = 13 and -100 gives -768 >> 6 = -12. The negative
  // case multiplies by 8 because left-shifting a negative value was undefined before C++20. DC
  // 2047 is 255.875, which rounds to 256 where nothing clamps it.
  const Case cases[] = {
      {"FAST_iDCT", FAST_iDCT, 100, ((100 << 3) + 32) >> 6},
      {"FAST_iDCT negative", FAST_iDCT, -100, ((-100 * 8) + 32) >> 6},
      {"Ref_iDCT", Ref_iDCT, 98, 12},  // 12.25
      {"Ref_iDCT negative", Ref_iDCT, -98, -12},
      {"AMD_x87_iDCT", AMD_x87_iDCT, -98, -12},
      {"RefLow_SSE2_iDCT", RefLow_SSE2_iDCT, -98, -12},
      {"AMD_3D_NOW_iDCT", AMD_3D_NOW_iDCT, 98, 12},
      {"AMD_3D_NOW_iDCT: -12.25 + 0.5 truncates to -11", AMD_3D_NOW_iDCT, -98, -11},
      {"AMD_3D_NOW_iDCT: -2.75 + 0.5 truncates to -2", AMD_3D_NOW_iDCT, -22, -2},
      {"Ref_iDCT: -2.75 gives -3", Ref_iDCT, -22, -3},
      {"DC 2047 clamps to 255", Ref_iDCT, 2047, 255},
      {"DC 2047 clamps to 255 (FAST)", FAST_iDCT, 2047, 255},
      {"DC 2047 gives 256 unclamped (MMX)", MMX_iDCT, 2047, 256},
      {"DC 2047 (AP-922)", Fast_SSE2_iDCT, 2047, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block block{};
    block[0] = c.dc;
    const Block out = Transformed(c.transform, block);
    for (std::int16_t v : out) ASSERT_EQ(v, c.flat);
  }
}

TEST(IdctTest, MmxFirstPassOfTheLargestDc) {
  // 16384 x 2047 + 2048 >> 12 = 8188 after the first pass; the second gives 256.
  Block block{};
  block[0] = 2047;
  // The second pass leaves 8188 / 32 = 255.875, which rounds to 256: this variant does not clamp
  // to 255.
  EXPECT_EQ(Transformed(MMX_iDCT_Scalar, block)[0], 256);
}

TEST(IdctTest, VariantsAgreeOnRealisticBlocks) {
  InitAll();
  const std::vector<std::int16_t> blocks = CIdctList::MakeTimingBlocks(200);
  for (const CIdctEntry& e : CIdctList::AllVariants()) {
    if (!IsAccurate(e.name)) continue;
    SCOPED_TRACE(e.name);
    int differing = 0;
    for (std::size_t b = 0; b < blocks.size(); b += 64) {
      Block reference, tested;
      std::memcpy(reference.data(), blocks.data() + b, sizeof reference);
      tested = reference;
      CIdctAccuracy::ReferenceIdct(reference.data());
      e.transform(tested.data());
      for (int i = 0; i < 64; ++i) {
        // Only the tested value is clamped, because some variants may return 256 where the limit
        // is 255. After that, a difference of one is allowed.
        ASSERT_LE(std::abs(std::clamp<int>(tested[i], -256, 255) - reference[i]), 1) << i;
        // Counts against the unclamped output, so a 256 facing a 255 passes the check above but
        // still counts here.
        differing += tested[i] != reference[i];
      }
    }
    // Fewer than 640 of the 12,800 samples, or 5 percent, may differ, so a variant that is
    // constantly off by one fails even though each sample is within tolerance.
    EXPECT_LT(differing, 200 * 64 / 20);
  }
}
