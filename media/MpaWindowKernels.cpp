/*
 * Turns 16 matrixing vectors and the window into 32 output samples, once with four lanes and once
 * with eight. Both kernels sum in floating point and share ToSamples for rounding and saturation.
 * Selected picks between them by the processor's features, on its first call only.
 */
#include "media/MpaWindowKernels.h"

#include <immintrin.h>

#include "media/CpuFeatures.h"

namespace {

// The sums of eight lanes each go through four-lane halves for the conversion: the sums are
// clamped first so that huge values cannot turn into the integer minimum.
inline __m128i ToSamples(__m128 a, __m128 b) {
  const __m128 high = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32768.0f);
  // Clamping has to come before the conversion: 40000 becomes 32767 here. The operand order
  // matters for a NaN too, since the minimum then returns its second operand, 32767.
  return _mm_packs_epi32(_mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(a, high), low)),
                         _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(b, high), low)));
}

// The loads are aligned, so the vectors and the window must lie on 16-byte boundaries. Fifteen
// vectors must precede newest, as i = 7 reads newest[-14] and newest[-15].
void WindowSse2(const float (*newest)[64], const float* d, std::int16_t* out) {
  __m128 sums[8];
  for (__m128& s : sums) s = _mm_setzero_ps();
  for (int i = 0; i < 8; ++i) {
    const float* even = newest[-2 * i];
    const float* odd = newest[-2 * i - 1] + 32;
    const float* window = d + i * 64;
    for (int q = 0; q < 8; ++q) {
      const __m128 e = _mm_mul_ps(_mm_load_ps(even + 4 * q), _mm_load_ps(window + 4 * q));
      const __m128 o = _mm_mul_ps(_mm_load_ps(odd + 4 * q), _mm_load_ps(window + 32 + 4 * q));
      sums[q] = _mm_add_ps(sums[q], _mm_add_ps(e, o));
    }
  }
  for (int q = 0; q < 8; q += 2)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * q), ToSamples(sums[q], sums[q + 1]));
}

// The attribute allows AVX instructions in this function alone, so it may run only where kCpuAvx
// is present. Each even and odd product pair is added before it joins the sum, as in WindowSse2;
// another grouping could round differently.
[[gnu::target("avx")]] void WindowAvx(const float (*newest)[64], const float* d, std::int16_t* out) {
  __m256 sums[4];
  for (__m256& s : sums) s = _mm256_setzero_ps();
  for (int i = 0; i < 8; ++i) {
    const float* even = newest[-2 * i];
    const float* odd = newest[-2 * i - 1] + 32;
    const float* window = d + i * 64;
    for (int q = 0; q < 4; ++q) {
      const __m256 e = _mm256_mul_ps(_mm256_loadu_ps(even + 8 * q), _mm256_loadu_ps(window + 8 * q));
      const __m256 o = _mm256_mul_ps(_mm256_loadu_ps(odd + 8 * q), _mm256_loadu_ps(window + 32 + 8 * q));
      sums[q] = _mm256_add_ps(sums[q], _mm256_add_ps(e, o));
    }
  }
  for (int q = 0; q < 4; ++q)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * q),
                     ToSamples(_mm256_castps256_ps128(sums[q]), _mm256_extractf128_ps(sums[q], 1)));
}

}  // namespace

const std::vector<CMpaWindowKernel>& CMpaWindowKernel::AllVariants() {
  // SSE2 is part of x86-64: the first variant needs nothing more.
  static const std::vector<CMpaWindowKernel> variants = {{"SSE2", 0, WindowSse2}, {"AVX", kCpuAvx, WindowAvx}};
  return variants;
}

std::vector<const CMpaWindowKernel*> CMpaWindowKernel::ForProcessor(std::uint32_t cpuFeatures) {
  return RunnableVariants(AllVariants(), cpuFeatures);
}

const CMpaWindowKernel& CMpaWindowKernel::Selected() {
  // Taking the last entry makes the registration order a ranking, and back() needs a list that is
  // not empty; the SSE2 entry, which needs no feature, is there for that.
  static const CMpaWindowKernel* const selected = ForProcessor(DetectCpuFeatures()).back();
  return *selected;
}
