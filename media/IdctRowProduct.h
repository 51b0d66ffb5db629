#pragma once
// The row product of the fixed-point inverse DCTs (MMX_iDCT, Fast_SSE2_iDCT): a row of eight
// coefficients F times an 8x8 table T of 16-bit constants, output x being
//   saturate16((sum over u of T[u][x] F[u] + round) >> shift)
// with the sum taken pair by pair in 32 bits, wrapping as the vector additions do. The vector form
// multiplies and adds the coefficient pairs (2i, 2i + 1) against the table entries of the pair
// interleaved; the scalar form is its twin, one output at a time.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace idctrow {

// The table entries of the pair (2i, 2i + 1) for the outputs 4h..4h+3, interleaved.
struct alignas(16) CPairTable {
  std::int16_t v[4][2][8];
};

// From a table indexed [u][x].
template <typename Table>
constexpr CPairTable Interleave(const Table& table) {
  CPairTable p{};
  for (int i = 0; i < 4; ++i)
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 4; ++k) {
        p.v[i][h][2 * k] = table[2 * i][4 * h + k];
        p.v[i][h][2 * k + 1] = table[2 * i + 1][4 * h + k];
      }
  return p;
}

inline std::int16_t Saturate16(std::int32_t v) {
  return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Output x goes to out[x * outStride]; the table is indexed [u][x].
template <typename Table>
void RowScalar(const std::int16_t* f, const Table& table, std::int32_t round, int shift, std::int16_t* out,
               int outStride) {
  std::int16_t result[8];
  for (int x = 0; x < 8; ++x) {
    std::uint32_t sum = 0;
    for (int i = 0; i < 4; ++i)
      sum += static_cast<std::uint32_t>(f[2 * i] * table[2 * i][x] + f[2 * i + 1] * table[2 * i + 1][x]);
    result[x] = Saturate16(static_cast<std::int32_t>(sum + static_cast<std::uint32_t>(round)) >> shift);
  }
  for (int x = 0; x < 8; ++x) out[x * outStride] = result[x];
}

#if defined(__SSE2__)
template <int kShift>
inline __m128i RowSse2(__m128i f, const CPairTable& table, __m128i round) {
  const auto* t = reinterpret_cast<const __m128i*>(&table.v[0][0][0]);
  const __m128i p0 = _mm_shuffle_epi32(f, 0x00), p1 = _mm_shuffle_epi32(f, 0x55);
  const __m128i p2 = _mm_shuffle_epi32(f, 0xAA), p3 = _mm_shuffle_epi32(f, 0xFF);
  __m128i lo = _mm_add_epi32(round, _mm_madd_epi16(p0, _mm_load_si128(t + 0)));
  __m128i hi = _mm_add_epi32(round, _mm_madd_epi16(p0, _mm_load_si128(t + 1)));
  lo = _mm_add_epi32(lo, _mm_madd_epi16(p1, _mm_load_si128(t + 2)));
  hi = _mm_add_epi32(hi, _mm_madd_epi16(p1, _mm_load_si128(t + 3)));
  lo = _mm_add_epi32(lo, _mm_madd_epi16(p2, _mm_load_si128(t + 4)));
  hi = _mm_add_epi32(hi, _mm_madd_epi16(p2, _mm_load_si128(t + 5)));
  lo = _mm_add_epi32(lo, _mm_madd_epi16(p3, _mm_load_si128(t + 6)));
  hi = _mm_add_epi32(hi, _mm_madd_epi16(p3, _mm_load_si128(t + 7)));
  return _mm_packs_epi32(_mm_srai_epi32(lo, kShift), _mm_srai_epi32(hi, kShift));
}
#endif

}  // namespace idctrow
