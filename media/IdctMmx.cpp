// MMX_iDCT: the inverse DCT as a fixed-point matrix product with 16-bit multiply-adds into 32-bit
// sums: every row, transpose, every row again, transpose back. The multiply-adds run in SSE2
// registers (the same arithmetic as the MMX form, twice as wide); the scalar twin does the same
// wrapping 32-bit sums, shifts and 16-bit saturation one value at a time.
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/Idct.h"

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

constexpr std::int32_t kRound1 = 2048, kShift1 = 12;
constexpr std::int32_t kRound2 = 262144, kShift2 = 19;

std::int16_t Saturate16(std::int32_t v) {
  return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// One pass of the scalar twin: every row multiplied with the table, then the block transposed.
void PassScalar(std::int16_t* block, std::int32_t round, int shift) {
  std::int16_t out[64];
  for (int row = 0; row < 8; ++row) {
    const std::int16_t* f = block + 8 * row;
    for (int x = 0; x < 8; ++x) {
      std::uint32_t sum = 0;  // 32-bit sums wrap as the vector additions do
      for (int i = 0; i < 4; ++i)
        sum += static_cast<std::uint32_t>(f[2 * i] * kTable[2 * i][x] + f[2 * i + 1] * kTable[2 * i + 1][x]);
      sum += static_cast<std::uint32_t>(round);
      out[8 * x + row] = Saturate16(static_cast<std::int32_t>(sum) >> shift);
    }
  }
  for (int i = 0; i < 64; ++i) block[i] = out[i];
}

#if defined(__SSE2__)
// Multiply-add operands: for the pair of coefficients (2i, 2i + 1) and the outputs 4h..4h+3, the
// table entries of the pair interleaved.
struct alignas(16) CPairTable {
  std::int16_t v[4][2][8];
};
constexpr CPairTable MakePairTable() {
  CPairTable p{};
  for (int i = 0; i < 4; ++i)
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 4; ++k) {
        p.v[i][h][2 * k] = kTable[2 * i][4 * h + k];
        p.v[i][h][2 * k + 1] = kTable[2 * i + 1][4 * h + k];
      }
  return p;
}
constexpr CPairTable kPairs = MakePairTable();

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
  const auto* table = reinterpret_cast<const __m128i*>(&kPairs.v[0][0][0]);
  for (int row = 0; row < 8; ++row) {
    const __m128i f = r[row];
    const __m128i p0 = _mm_shuffle_epi32(f, 0x00), p1 = _mm_shuffle_epi32(f, 0x55);
    const __m128i p2 = _mm_shuffle_epi32(f, 0xAA), p3 = _mm_shuffle_epi32(f, 0xFF);
    __m128i lo = _mm_madd_epi16(p0, _mm_load_si128(table + 0));
    __m128i hi = _mm_madd_epi16(p0, _mm_load_si128(table + 1));
    lo = _mm_add_epi32(lo, _mm_madd_epi16(p1, _mm_load_si128(table + 2)));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(p1, _mm_load_si128(table + 3)));
    lo = _mm_add_epi32(lo, _mm_madd_epi16(p2, _mm_load_si128(table + 4)));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(p2, _mm_load_si128(table + 5)));
    lo = _mm_add_epi32(lo, _mm_madd_epi16(p3, _mm_load_si128(table + 6)));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(p3, _mm_load_si128(table + 7)));
    lo = _mm_srai_epi32(_mm_add_epi32(lo, rounding), kShift);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, rounding), kShift);
    r[row] = _mm_packs_epi32(lo, hi);
  }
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
