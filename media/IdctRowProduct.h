#pragma once
// The row product of the fixed-point inverse DCTs (MMX_iDCT, Fast_SSE2_iDCT): a row of eight
// coefficients F times an 8x8 table T of 16-bit constants, output x being
//   saturate16((sum over u of T[u][x] F[u] + round) >> shift)
// with the sum taken in 32 bits, wrapping as the vector additions do. The tables are symmetric as
// cosines are, T[u][7 - x] = T[u][x] for even u and -T[u][x] for odd u, so the vector form takes
// the even coefficients' sums E and the odd ones' sums O for the outputs 0..3 only, and gives
// E + O there and E - O at the mirrored outputs 7..0: four multiply-adds of coefficient pairs
// (0, 2), (4, 6), (1, 3), (5, 7) instead of eight. Wrapping sums do not depend on their order, so
// the results are those of the scalar form, which takes every product one output at a time.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace idctrow {

// The table entries of the pairs (0, 2), (4, 6), (1, 3), (5, 7) for the outputs 0..3, interleaved.
struct alignas(16) CPairTable {
  std::int16_t v[4][8];
};

// From a table indexed [u][x].
template <typename Table>
constexpr CPairTable Interleave(const Table& table) {
  constexpr int kPairs[4][2] = {{0, 2}, {4, 6}, {1, 3}, {5, 7}};
  CPairTable p{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      p.v[i][2 * k] = table[kPairs[i][0]][k];
      p.v[i][2 * k + 1] = table[kPairs[i][1]][k];
    }
  return p;
}

// Whether a table has the cosines' symmetry the vector form relies on.
template <typename Table>
constexpr bool IsMirrored(const Table& table) {
  for (int u = 0; u < 8; ++u)
    for (int x = 0; x < 4; ++x)
      if (table[u][7 - x] != ((u & 1) ? -table[u][x] : table[u][x])) return false;
  return true;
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
  const auto* t = reinterpret_cast<const __m128i*>(&table.v[0][0]);
  // Words f0 f2 f1 f3 f4 f6 f5 f7: the pairs (0, 2), (1, 3), (4, 6), (5, 7) as double words.
  const __m128i g = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xD8), 0xD8);
  const __m128i even = _mm_add_epi32(_mm_add_epi32(round, _mm_madd_epi16(_mm_shuffle_epi32(g, 0x00), t[0])),
                                     _mm_madd_epi16(_mm_shuffle_epi32(g, 0xAA), t[1]));
  const __m128i odd = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(g, 0x55), t[2]),
                                    _mm_madd_epi16(_mm_shuffle_epi32(g, 0xFF), t[3]));
  const __m128i low = _mm_add_epi32(even, odd);
  const __m128i high = _mm_shuffle_epi32(_mm_sub_epi32(even, odd), 0x1B);
  return _mm_packs_epi32(_mm_srai_epi32(low, kShift), _mm_srai_epi32(high, kShift));
}
#endif

}  // namespace idctrow
