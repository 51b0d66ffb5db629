#pragma once
// The processor's instruction sets, probed at start-up: the inverse DCT registry enters only the
// variants the processor can run, and the colour conversion ends its vector code by the flags.
//
// The feature word:
//   0x03  the CPUID instruction is available (both bits together)
//   0x04  MMX
//   0x08  MMX extensions: the processor has SSE, or reports AMD's extended MMX
//   0x10  SSE (cleared when the system refuses SSE instructions)
//   0x20  SSE2 (cleared together with SSE)
//   0x40  3DNow!
//   0x80  extended 3DNow!
//   0x100 AVX, with the system saving the 256-bit registers
#include <cstdint>
#include <vector>

constexpr std::uint32_t kCpuHasCpuid = 0x03;
constexpr std::uint32_t kCpuMmx = 0x04;
constexpr std::uint32_t kCpuMmxExt = 0x08;
constexpr std::uint32_t kCpuSse = 0x10;
constexpr std::uint32_t kCpuSse2 = 0x20;
constexpr std::uint32_t kCpu3DNow = 0x40;
constexpr std::uint32_t kCpu3DNowExt = 0x80;
constexpr std::uint32_t kCpuAvx = 0x100;

extern std::uint32_t g_cpuFeatures;
extern bool g_cpuHasMmx;     // bit 0x04
extern bool g_cpuHasMmxExt;  // bit 0x08

// What the processor answers: the inputs of the feature word, so every kind of processor can be
// described in a test.
struct CCpuIdReadings {
  bool hasCpuid = false;
  std::uint32_t maxLeaf = 0;          // CPUID leaf 0, EAX
  std::uint32_t leaf1Edx = 0;         // CPUID leaf 1, EDX
  std::uint32_t maxExtendedLeaf = 0;  // CPUID leaf 0x80000000, EAX
  std::uint32_t extendedLeaf1Edx = 0; // CPUID leaf 0x80000001, EDX
  bool systemRunsSse = true;          // the operating system saves the SSE registers
  std::uint32_t leaf1Ecx = 0;         // CPUID leaf 1, ECX
  bool systemRunsAvx = false;         // XCR0 says the system saves the SSE and 256-bit registers
};

// The running processor's readings. On x86-64 every system saves the SSE registers, so the feature
// bits themselves say whether SSE instructions run.
CCpuIdReadings ReadCpuId();
// The feature word the readings give.
std::uint32_t ComputeCpuFeatures(const CCpuIdReadings& readings);

// Probes the processor again, stores the word in g_cpuFeatures and returns it.
std::uint32_t DetectCpuFeatures();

// The variants of a kernel registry (each with its `needs` word) that a processor of the feature
// word runs, in registration order: the last is the one to choose.
template <class Variant>
std::vector<const Variant*> RunnableVariants(const std::vector<Variant>& variants, std::uint32_t cpuFeatures) {
  std::vector<const Variant*> runnable;
  for (const Variant& v : variants)
    if ((v.needs & cpuFeatures) == v.needs) runnable.push_back(&v);
  return runnable;
}
// Clears SSE and SSE2 in g_cpuFeatures when the system does not run SSE instructions; returns the
// word.
std::uint32_t CheckSseSupport();
// Sets g_cpuHasMmx and g_cpuHasMmxExt from the word.
void SetCpuFeatureFlags(std::uint32_t word);
