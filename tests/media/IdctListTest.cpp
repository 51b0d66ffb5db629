// The inverse DCT registry and the choice of the installed variant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/CpuFeatures.h"
#include "media/IdctList.h"
#include "tests/media/IdctTestSupport.h"

namespace {

using idcttest::CInstalledIdctGuard;

// Keeps registry order, so comparing two results checks the sequence as well as the members. The
// sequence matters because ChooseFastest lets the earlier of two close times win.
std::vector<std::string> Names(const CIdctList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(list[i].name);
  return names;
}

}  // namespace

TEST(IdctListTest, RegistryOfEachKindOfProcessor) {
  struct Case {
    const char* name;
    std::uint32_t features;
    std::vector<std::string> variants;
  };
  const Case cases[] = {
      {"MMX, SSE and SSE2 without 3DNow!", 0x3F,
       {"AMD_x87_iDCT", "FAST_iDCT", "MMX_iDCT", "Ref_iDCT", "Fast_SSE2_iDCT", "RefLow_SSE2_iDCT"}},
      {"no CPUID", 0, {"AMD_x87_iDCT", "FAST_iDCT", "Ref_iDCT"}},
      {"MMX extensions alone qualify nothing", 0x0B, {"AMD_x87_iDCT", "FAST_iDCT", "Ref_iDCT"}},
      {"an old AMD processor with 3DNow!", 0xCF,
       {"AMD_x87_iDCT", "AMD_3D_NOW_iDCT", "FAST_iDCT", "MMX_iDCT", "Ref_iDCT"}},
      {"SSE refused by the system", 0x0F, {"AMD_x87_iDCT", "FAST_iDCT", "MMX_iDCT", "Ref_iDCT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The feature bits are passed in, so the expected lists do not depend on the machine running
    // the test. Going from 0x0B to 0x0F adds MMX_iDCT, and from 0x0F to 0x3F the two SSE2
    // variants.
    EXPECT_EQ(Names(CIdctList::ForProcessor(c.features)), c.variants);
  }
}

TEST(IdctListTest, GlobalRegistryIsTheRunningProcessors) {
  EXPECT_EQ(Names(CIdctList::Global()), Names(CIdctList::ForProcessor(DetectCpuFeatures())));
  EXPECT_NE(CIdctList::Global().Find("Ref_iDCT"), nullptr);
  EXPECT_EQ(CIdctList::Global().Find("No_iDCT"), nullptr);
  const CIdctEntry& ref = *CIdctList::Global().Find("Ref_iDCT");
  EXPECT_EQ(ref.flags, 0xC0u);
  EXPECT_EQ(ref.transform, &Ref_iDCT);
}

TEST(IdctListTest, ChoiceByTime) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
    int chosen;
  };
  // The result is an index into the times, or -1 when none is usable; a negative time marks a
  // failed variant. The earliest time within a tenth of the fastest wins: for {0.74, 0.8, 0.7} the
  // bound is 0.77, so index 0 is taken, while in {1.0, 0.95, 0.7} both earlier times exceed it.
  const Case cases[] = {
      {"the fastest", {3.0, 1.0, 2.0}, 1},
      {"equal times: the earlier", {2.0, 1.0, 1.0}, 1},
      {"within a tenth of the fastest: the earlier", {1.05, 1.0, 1.2}, 0},
      {"more than a tenth slower is no tie", {1.0, 0.95, 0.7}, 2},
      {"close to the fastest", {0.74, 0.8, 0.7}, 0},
      {"a variant that failed is never chosen", {-1, 2.0, 3.0}, 1},
      {"nothing timed", {-1, -1}, -1},
      {"empty", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CIdctList::ChooseFastest(c.seconds), c.chosen);
  }
}

TEST(IdctListTest, NamedVariantIsInstalledWithoutTiming) {
  CInstalledIdctGuard guard;
  // SelectIdct leaves an installed transform alone, so the pointer is cleared first; the guard
  // restores the globals for later tests.
  g_idctTransform = nullptr;
  SelectIdct("FAST_iDCT");
  EXPECT_EQ(g_idctTransform, &FAST_iDCT);
  EXPECT_EQ(g_idctInit, &FAST_iDCT_Init);
  // Installed once: a later call keeps it.
  SelectIdct("Ref_iDCT");
  EXPECT_EQ(g_idctTransform, &FAST_iDCT);
  EXPECT_FALSE(InstallIdct("AMD_3D_NOW_iDCT_missing"));
}

TEST(IdctListTest, TimedSelectionInstallsARegisteredVariant) {
  CInstalledIdctGuard guard;
  g_idctTransform = nullptr;
  // An unknown name falls back to timing. The winner depends on the machine, so the test only asks
  // that it be a registered transform.
  SelectIdct("no such variant");
  ASSERT_NE(g_idctTransform, nullptr);
  bool registered = false;
  for (int i = 0; i < CIdctList::Global().GetCount(); ++i) registered |= CIdctList::Global()[i].transform == g_idctTransform;
  EXPECT_TRUE(registered);
  // The installed transform works on its own tables.
  std::int16_t block[64] = {80};
  // A lone DC of 80 gives exactly 80 / 8 = 10 in each sample, so rounding differences between the
  // variants cannot matter.
  g_idctTransform(block);
  EXPECT_EQ(block[63], 10);
}

TEST(IdctListTest, TimingBlocksAreFreshAndSparse) {
  const std::vector<std::int16_t> a = CIdctList::MakeTimingBlocks(100), b = CIdctList::MakeTimingBlocks(100);
  EXPECT_EQ(a, b);
  int zeros = 0;
  // Each comparison adds 0 or 1; more than 3200 of the 6400 coefficients must be zero.
  for (std::int16_t v : a) zeros += v == 0;
  EXPECT_GT(zeros, 100 * 64 / 2);
  const std::vector<double> seconds = CIdctList::Global().TimeVariants(1);
  ASSERT_EQ(static_cast<int>(seconds.size()), CIdctList::Global().GetCount());
  for (double s : seconds) EXPECT_GE(s, 0);
}
