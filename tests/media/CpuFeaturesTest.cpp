// The processor feature word from what CPUID answers, for processors of every kind.
#include <gtest/gtest.h>

#include "media/CpuFeatures.h"

namespace {

// The MMX, SSE and SSE2 bits are positions in EDX of CPUID leaf 1, while AVX and OSXSAVE belong to
// ECX of that leaf and the three AMD bits to EDX of leaf 0x80000001. A mask is therefore
// meaningful only in the reading of its own register.
constexpr std::uint32_t kMmxBit = 1u << 23, kSseBit = 1u << 25, kSse2Bit = 1u << 26;
constexpr std::uint32_t k3DNowBit = 1u << 31, k3DNowExtBit = 1u << 30, kAmdMmxExtBit = 1u << 22;
constexpr std::uint32_t kAvxBit = 1u << 28, kOsxsaveBit = 1u << 27;
constexpr std::uint32_t kX86_64Edx = kMmxBit | kSseBit | kSse2Bit;

// Restores the global feature word and flags a test changes.
class CCpuFeaturesGuard {
public:
  // Copies the globals on construction, so a test must create the guard before its first call that
  // changes them and keep it as a named local; a temporary would restore them at once.
  CCpuFeaturesGuard() : m_word(g_cpuFeatures), m_mmx(g_cpuHasMmx), m_mmxExt(g_cpuHasMmxExt) {}
  ~CCpuFeaturesGuard() {
    g_cpuFeatures = m_word;
    g_cpuHasMmx = m_mmx;
    g_cpuHasMmxExt = m_mmxExt;
  }

private:
  std::uint32_t m_word;
  bool m_mmx, m_mmxExt;
};

}  // namespace

TEST(CpuFeaturesTest, WordFromReadings) {
  struct Case {
    const char* name;
    // Rows that stop after six values leave the AVX readings at their defaults.
    CCpuIdReadings readings;
    std::uint32_t word;
  };
  // The words the cases expect: CPUID and MMX, then the MMX extensions, then SSE and SSE2.
  constexpr std::uint32_t kMmxWord = kCpuHasCpuid | kCpuMmx;
  constexpr std::uint32_t kMmxExtWord = kMmxWord | kCpuMmxExt;
  constexpr std::uint32_t kSse2Word = kMmxExtWord | kCpuSse | kCpuSse2;
  // Several rows set bits that must not count: with a highest leaf of 0 the MMX bit is ignored,
  // and with a highest extended leaf of 0x80000000 the 3DNow! bit is. Refusing SSE also removes
  // AVX, but keeps the MMX extensions that the SSE bit implies.
  const Case cases[] = {
      {"no CPUID", {false, 0, kMmxBit | kSseBit, 0, 0, true}, 0},
      {"CPUID without leaf 1", {true, 0, kMmxBit, 0x80000001u, k3DNowBit, true}, kCpuHasCpuid},
      {"MMX only", {true, 1, kMmxBit, 0, 0, true}, kMmxWord},
      {"MMX, SSE, SSE2, no extended leaves", {true, 2, kMmxBit | kSseBit | kSse2Bit, 0x80000000u, k3DNowBit, true},
       kSse2Word},
      {"SSE refused by the system keeps the MMX extensions",
       {true, 2, kMmxBit | kSseBit | kSse2Bit, 0x80000008u, 0, false}, kMmxExtWord},
      {"AMD with 3DNow! and extended MMX",
       {true, 1, kMmxBit, 0x80000001u, k3DNowBit | k3DNowExtBit | kAmdMmxExtBit, true},
       kMmxExtWord | kCpu3DNow | kCpu3DNowExt},
      {"SSE without SSE2", {true, 1, kMmxBit | kSseBit, 0x80000001u, 0, true}, kMmxExtWord | kCpuSse},
      {"AVX saved by the system", {true, 13, kX86_64Edx, 0x80000008u, 0, true, kAvxBit | kOsxsaveBit, true},
       kSse2Word | kCpuAvx},
      {"AVX the system does not save", {true, 13, kX86_64Edx, 0x80000008u, 0, true, kAvxBit | kOsxsaveBit, false},
       kSse2Word},
      {"AVX without OSXSAVE", {true, 13, kX86_64Edx, 0x80000008u, 0, true, kAvxBit, true}, kSse2Word},
      {"AVX with SSE refused", {true, 13, kX86_64Edx, 0x80000008u, 0, false, kAvxBit | kOsxsaveBit, true},
       kMmxExtWord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComputeCpuFeatures(c.readings), c.word);
  }
}

TEST(CpuFeaturesTest, FlagsFollowTheWord) {
  CCpuFeaturesGuard guard;
  struct Case {
    std::uint32_t word;
    bool mmx, mmxExt;
  };
  // 0x07 and 0x0B differ only in bits 2 and 3, which shows that 0x04 alone decides the MMX flag
  // and 0x08 the extensions flag, neither implying the other.
  for (const Case& c : {Case{0, false, false}, Case{0x07, true, false}, Case{0x0F, true, true}, Case{0x0B, false, true}}) {
    SCOPED_TRACE(c.word);
    SetCpuFeatureFlags(c.word);
    EXPECT_EQ(g_cpuHasMmx, c.mmx);
    EXPECT_EQ(g_cpuHasMmxExt, c.mmxExt);
  }
}

#if defined(__x86_64__)
TEST(CpuFeaturesTest, EveryX86_64ProcessorHasSse2) {
  CCpuFeaturesGuard guard;
  const std::uint32_t word = DetectCpuFeatures();
  // The mask drops the higher bits, which vary with the processor running the test.
  EXPECT_EQ(word & 0x3F, 0x3Fu);
  EXPECT_EQ(g_cpuFeatures, word);
  EXPECT_EQ(CheckSseSupport(), word);
}
#endif
