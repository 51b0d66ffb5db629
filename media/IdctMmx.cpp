// MMX_iDCT: the inverse DCT as a fixed-point matrix product with 16-bit multiply-adds into 32-bit
// sums: every row, transpose, every row again, transpose back. The multiply-adds run in SSE2
// registers (the same arithmetic as the MMX form, twice as wide); the scalar twin does the same
// wrapping 32-bit sums, shifts and 16-bit saturation one value at a time.
#include <array>
#include <cstdint>

#include "media/Idct.h"
#include "media/IdctRowProduct.h"

namespace {

// round(16384 sqrt(2) cos(k pi / 16)) for k = 0..8.
constexpr std::int16_t kCos[9] = {23170, 22725, 21407, 19266, 16384, 12873, 8867, 4520, 0};

// T[u][x] = round(16384 sqrt(2) k'(u) cos((2x + 1) u pi / 16)), k'(0) = 1 / sqrt(2), else 1.
constexpr std::array<std::array<std::int16_t, 8>, 8> MakeTable() {
  std::array<std::array<std::int16_t, 8>, 8> t{};
  for (int x = 0; x < 8; ++x) {
    t[0][x] = 16384;
    for (int u = 1; u < 8; ++u) {
      int m = ((2 * x + 1) * u) % 32;  // the angle in units of pi / 16
      if (m > 16) m = 32 - m;          // cos(2 pi - a) = cos a
      t[u][x] = m > 8 ? static_cast<std::int16_t>(-kCos[16 - m]) : kCos[m];
    }
  }
  return t;
}
constexpr auto kTable = MakeTable();
static_assert(idctrow::IsMirrored(kTable));

constexpr std::int32_t kRound1 = 2048, kShift1 = 12;
constexpr std::int32_t kRound2 = 262144, kShift2 = 19;

// One pass of the scalar twin: every row multiplied with the table, written transposed.
void PassScalar(std::int16_t* block, std::int32_t round, int shift) {
  std::int16_t out[64];
  for (int row = 0; row < 8; ++row) idctrow::RowScalar(block + 8 * row, kTable, round, shift, out + row, 8);
  for (int i = 0; i < 64; ++i) block[i] = out[i];
}

#if defined(__SSE2__)
constexpr idctrow::CPairTable kPairs = idctrow::Interleave(kTable);

void Transpose(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

template <int kShift>
void PassSse2(__m128i r[8], std::int32_t round) {
  const __m128i rounding = _mm_set1_epi32(round);
  for (int row = 0; row < 8; ++row) r[row] = idctrow::RowSse2<kShift>(r[row], kPairs, rounding);
  Transpose(r);
}
#endif

}  // namespace

void MMX_iDCT_Scalar(std::int16_t* block) {
  PassScalar(block, kRound1, kShift1);
  PassScalar(block, kRound2, kShift2);
}

#if defined(__SSE2__)
void MMX_iDCT(std::int16_t* block) {
  __m128i r[8];
  auto* rows = reinterpret_cast<__m128i*>(block);
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(rows + i);
  PassSse2<kShift1>(r, kRound1);
  PassSse2<kShift2>(r, kRound2);
  for (int i = 0; i < 8; ++i) _mm_storeu_si128(rows + i, r[i]);
}
#else
void MMX_iDCT(std::int16_t* block) { MMX_iDCT_Scalar(block); }
#endif
