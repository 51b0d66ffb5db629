/*
 * Plain C++ sample loops, and the choice of the set the decoder runs. Prediction writes or
 * averages reference samples into the destination, and the block loops then store over it or add
 * to it. The choice filters the registered sets by processor features and keeps the last one left.
 */
#include "media/MpegVideoKernels.h"

#include "media/CpuFeatures.h"

namespace {

inline std::uint8_t Saturate(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Modes 1 and 3 read W + 1 samples per line, and modes 2 and 3 read h + 1 lines, so the source
// must extend that far.
template <int W, int Mode, bool Average>
void Predict(std::uint8_t* d, const std::uint8_t* s, int stride, int h) {
  for (int r = 0; r < h; ++r, s += stride, d += stride) {
    for (int i = 0; i < W; ++i) {
      int p;
      // Mode 3 rounds once over all four: 0, 1, 0, 0 gives 3 >> 2 = 0, while averaging rounded
      // pairs would give 1.
      if constexpr (Mode == 0) p = s[i];
      else if constexpr (Mode == 1) p = (s[i] + s[i + 1] + 1) >> 1;
      else if constexpr (Mode == 2) p = (s[i] + s[i + stride] + 1) >> 1;
      else p = (s[i] + s[i + 1] + s[i + stride] + s[i + stride + 1] + 2) >> 2;
      d[i] = static_cast<std::uint8_t>(Average ? (d[i] + p + 1) >> 1 : p);
    }
  }
}

void PutIntra(std::uint8_t* d, int stride, const std::int16_t* block) {
  for (int r = 0; r < 8; ++r, d += stride, block += 8)
    for (int i = 0; i < 8; ++i) d[i] = Saturate(block[i] + 128);
}

// The destination must already hold the prediction; 250 + 10 saturates to 255 instead of wrapping
// to 4.
void AddInter(std::uint8_t* d, int stride, const std::int16_t* block) {
  for (int r = 0; r < 8; ++r, d += stride, block += 8)
    for (int i = 0; i < 8; ++i) d[i] = Saturate(d[i] + block[i]);
}

}  // namespace

CMpegVideoKernels MakePlainVideoKernels() {
  return CMpegVideoKernels{
      "C",
      0,
      {{Predict<16, 0, false>, Predict<16, 1, false>, Predict<16, 2, false>, Predict<16, 3, false>},
       {Predict<8, 0, false>, Predict<8, 1, false>, Predict<8, 2, false>, Predict<8, 3, false>}},
      {{Predict<16, 0, true>, Predict<16, 1, true>, Predict<16, 2, true>, Predict<16, 3, true>},
       {Predict<8, 0, true>, Predict<8, 1, true>, Predict<8, 2, true>, Predict<8, 3, true>}},
      PutIntra,
      AddInter};
}

const std::vector<CMpegVideoKernels>& CMpegVideoKernels::AllVariants() {
  // Order is priority: Selected takes the last runnable entry.
  static const std::vector<CMpegVideoKernels> variants = {MakePlainVideoKernels(), MakeSse2VideoKernels()};
  return variants;
}

std::vector<const CMpegVideoKernels*> CMpegVideoKernels::ForProcessor(std::uint32_t cpuFeatures) {
  return RunnableVariants(AllVariants(), cpuFeatures);
}

const CMpegVideoKernels& CMpegVideoKernels::Selected() {
  // Detection runs once, on the first call; the pointer stays valid because the variants are
  // static.
  static const CMpegVideoKernels* const selected = ForProcessor(DetectCpuFeatures()).back();
  return *selected;
}
