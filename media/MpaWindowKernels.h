#pragma once
// The windowing step of the MPEG audio synthesis filter bank: sample j of a time slot sums the 16
// newest matrixing vectors, the even ages at j and the odd ones at j + 32, each weighted by its part
// of the window, and is rounded to the nearest integer (ties to even) and saturated to 16 bits.
// Each variant is registered with the instruction set it needs; the decoder uses the last one the
// processor can run, and every variant forms the same products and sums in the same order, so all
// give exactly the same samples.
#include <cstdint>
#include <vector>

// newest[-a] is the vector of age a (0..15); window is the 512-value window D scaled to 16 bits.
using MpaWindowFn = void (*)(const float (*newest)[64], const float* window, std::int16_t* out);

struct CMpaWindowKernel {
  const char* name;
  std::uint32_t needs;  // feature bits of g_cpuFeatures the variant needs
  MpaWindowFn window;

  // Every variant in registration order: "SSE2", "AVX".
  static const std::vector<CMpaWindowKernel>& AllVariants();
  // The variants a processor with this feature word runs.
  static std::vector<const CMpaWindowKernel*> ForProcessor(std::uint32_t cpuFeatures);
  // The variant the decoders use: the last the running processor can run.
  static const CMpaWindowKernel& Selected();
};
