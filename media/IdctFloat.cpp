// The four floating-point inverse DCT variants: separable products with the cosine matrix.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/Idct.h"

namespace {

// c[u][x]; each variant keeps its own copy in its own precision, built by its init.
double g_x87Matrix[8][8];
double g_refMatrix[8][8];
float g_3DNowMatrix[8][8];
alignas(16) float g_refLowMatrix[8][8];

template <typename T>
void BuildMatrix(T (&c)[8][8]) {
  for (int u = 0; u < 8; ++u) {
    const long double k = u == 0 ? 0.3535533905932737622L : 0.5L;
    for (int x = 0; x < 8; ++x) c[u][x] = static_cast<T>(k * std::cos(u * (x + 0.5L) * 0.39269908169872414L));
  }
}

int Clamp256(long v) { return static_cast<int>(std::clamp(v, -256L, 255L)); }

// The separable product in T: t[v][x] = sum_u c[u][x] F[v][u], then f[y][x] = sum_v c[v][y] t[v][x],
// each sum in order of its index.
template <typename T, typename Round>
void MatrixIdct(const T (&c)[8][8], std::int16_t* block, Round round) {
  T t[8][8];
  for (int v = 0; v < 8; ++v)
    for (int x = 0; x < 8; ++x) {
      T sum = 0;
      for (int u = 0; u < 8; ++u) sum += c[u][x] * static_cast<T>(block[8 * v + u]);
      t[v][x] = sum;
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      T sum = 0;
      for (int v = 0; v < 8; ++v) sum += c[v][y] * t[v][x];
      block[8 * y + x] = static_cast<std::int16_t>(Clamp256(round(sum)));
    }
}

}  // namespace

void AMD_x87_iDCT_Init() { BuildMatrix(g_x87Matrix); }
void AMD_x87_iDCT(std::int16_t* block) {
  MatrixIdct(g_x87Matrix, block, [](double s) { return std::lrint(s); });
}

void AMD_3D_NOW_iDCT_Init() { BuildMatrix(g_3DNowMatrix); }
void AMD_3D_NOW_iDCT(std::int16_t* block) {
  MatrixIdct(g_3DNowMatrix, block, [](float s) {
    const float r = s + 0.5f;
    return std::fabs(r) < 2147483520.0f ? static_cast<long>(r) : (r < 0 ? -256L : 255L);
  });
}

void Ref_iDCT_Init() { BuildMatrix(g_refMatrix); }
void Ref_iDCT(std::int16_t* block) {
  MatrixIdct(g_refMatrix, block, [](double s) { return static_cast<long>(std::floor(s + 0.5)); });
}

void RefLow_SSE2_iDCT_Init() { BuildMatrix(g_refLowMatrix); }
void RefLow_SSE2_iDCT_Scalar(std::int16_t* block) {
  MatrixIdct(g_refLowMatrix, block, [](float s) { return std::lrint(s); });
}

#if defined(__SSE2__)
// Eight columns in two registers: each row of t is the sum over u of F[v][u] times row u of c, each
// output row the sum over v of c[v][y] times row v of t, in the scalar twin's order.
void RefLow_SSE2_iDCT(std::int16_t* block) {
  __m128 t[8][2];
  for (int v = 0; v < 8; ++v) {
    __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
    for (int u = 0; u < 8; ++u) {
      const __m128 f = _mm_set1_ps(static_cast<float>(block[8 * v + u]));
      lo = _mm_add_ps(lo, _mm_mul_ps(_mm_load_ps(&g_refLowMatrix[u][0]), f));
      hi = _mm_add_ps(hi, _mm_mul_ps(_mm_load_ps(&g_refLowMatrix[u][4]), f));
    }
    t[v][0] = lo;
    t[v][1] = hi;
  }
  const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(255);
  for (int y = 0; y < 8; ++y) {
    __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
    for (int v = 0; v < 8; ++v) {
      const __m128 c = _mm_set1_ps(g_refLowMatrix[v][y]);
      lo = _mm_add_ps(lo, _mm_mul_ps(c, t[v][0]));
      hi = _mm_add_ps(hi, _mm_mul_ps(c, t[v][1]));
    }
    // Nearest with ties to even (the default rounding), saturated to 16 bits, then clamped.
    __m128i row = _mm_packs_epi32(_mm_cvtps_epi32(lo), _mm_cvtps_epi32(hi));
    row = _mm_min_epi16(_mm_max_epi16(row, low), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * y), row);
  }
}
#else
void RefLow_SSE2_iDCT(std::int16_t* block) { RefLow_SSE2_iDCT_Scalar(block); }
#endif
