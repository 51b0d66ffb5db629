#include "media/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

std::uint32_t g_cpuFeatures = 0;
bool g_cpuHasMmx = false;
bool g_cpuHasMmxExt = false;

namespace {

// The features are known before any other initialiser of the media layer asks for them.
[[maybe_unused]] const bool g_cpuFeaturesReady = [] {
  SetCpuFeatureFlags(DetectCpuFeatures());
  return true;
}();

constexpr std::uint32_t kExtendedLeafBase = 0x80000000u;

}  // namespace

CCpuIdReadings ReadCpuId() {
  CCpuIdReadings r;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid_max also makes the ID-flag test that tells whether CPUID exists (always on x86-64).
  r.maxLeaf = __get_cpuid_max(0, nullptr);
  r.hasCpuid = r.maxLeaf != 0 || __get_cpuid(0, &a, &b, &c, &d);
  if (r.maxLeaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
    r.leaf1Edx = d;
    r.leaf1Ecx = c;
    // XGETBV exists when the system has turned on OSXSAVE; XCR0 bits 1 and 2 are the SSE and AVX state.
    if (c & (1u << 27)) {
      unsigned low = 0, high = 0;
      __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
      r.systemRunsAvx = (low & 6u) == 6u;
    }
  }
  r.maxExtendedLeaf = __get_cpuid_max(kExtendedLeafBase, nullptr);
  if (r.maxExtendedLeaf >= kExtendedLeafBase + 1 && __get_cpuid(kExtendedLeafBase + 1, &a, &b, &c, &d))
    r.extendedLeaf1Edx = d;
#endif
  return r;
}

std::uint32_t ComputeCpuFeatures(const CCpuIdReadings& r) {
  if (!r.hasCpuid) return 0;
  std::uint32_t word = kCpuHasCpuid;
  if (r.maxLeaf == 0) return word;
  if (r.leaf1Edx & (1u << 23)) word |= kCpuMmx;
  if (r.leaf1Edx & (1u << 25)) word |= kCpuMmxExt | kCpuSse;
  if (r.leaf1Edx & (1u << 26)) word |= kCpuSse2;
  if (r.maxExtendedLeaf >= kExtendedLeafBase + 1) {
    if (r.extendedLeaf1Edx & (1u << 31)) word |= kCpu3DNow;
    if (r.extendedLeaf1Edx & (1u << 30)) word |= kCpu3DNowExt;
    if (r.extendedLeaf1Edx & (1u << 22)) word |= kCpuMmxExt;
  }
  // AVX needs the processor's bit, OSXSAVE and a system that saves the 256-bit registers.
  const std::uint32_t avxAndOsxsave = (1u << 28) | (1u << 27);
  if ((word & kCpuSse2) && (r.leaf1Ecx & avxAndOsxsave) == avxAndOsxsave && r.systemRunsAvx) word |= kCpuAvx;
  // A system that does not save the SSE registers refuses the instructions; the MMX-extension bit
  // stays, the processor still has those.
  if (!r.systemRunsSse) word &= ~(kCpuSse | kCpuSse2 | kCpuAvx);
  return word;
}

std::uint32_t DetectCpuFeatures() {
  g_cpuFeatures = ComputeCpuFeatures(ReadCpuId());
  if (g_cpuFeatures & (kCpuSse | kCpuSse2)) return CheckSseSupport();
  return g_cpuFeatures;
}

std::uint32_t CheckSseSupport() {
  if (!ReadCpuId().systemRunsSse) g_cpuFeatures &= ~(kCpuSse | kCpuSse2 | kCpuAvx);
  return g_cpuFeatures;
}

void SetCpuFeatureFlags(std::uint32_t word) {
  g_cpuHasMmx = (word & kCpuMmx) != 0;
  g_cpuHasMmxExt = (word & kCpuMmxExt) != 0;
}
