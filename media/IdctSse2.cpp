// Fast_SSE2_iDCT: the AP-922 inverse DCT. The row pass multiplies each row with its own prescaled
// table (32-bit sums, + 2048, >> 12, saturated to 16 bits), so that the column pass can run on
// eight columns at once with 16-bit butterflies and the tangent constants tan(pi/16),
// tan(2 pi/16), tan(3 pi/16) and cos(pi/4) as 16-bit fractions; the last two are above one half
// and are stored less one, the multiplicand added back after the high multiply. Against the bias of
// the truncating multiplies the column pass sets the low bit of the first odd-part sum and adds 1 to
// the first cos(pi/4) product (a correction of 1, placed where the IEEE 1180 mean errors ask for
// it); it adds 16 to the even-part terms of outputs 0 and 1 and their mirrors, 15 to those of 2 and
// 3, and shifts right by 5. The result is 16-bit and not clamped.
//
// The scalar twin performs the same saturating 16-bit operations one lane at a time.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "media/Idct.h"
#include "media/IdctRowProduct.h"

namespace {

constexpr std::int16_t kTan1 = 13036;    // tan(pi/16) x 65536
constexpr std::int16_t kTan2 = 27146;    // tan(2 pi/16) x 65536
constexpr std::int16_t kTan3 = -21746;   // tan(3 pi/16) x 65536 = 43790, less 65536
constexpr std::int16_t kCos4 = -19195;   // cos(pi/4) x 65536 = 46341, less 65536
constexpr std::int16_t kCorrection = 1;
constexpr std::int16_t kRound = 16;
constexpr std::int16_t kRoundCorrected = 15;
constexpr std::int32_t kRowRound = 2048;
constexpr int kRowShift = 12;
constexpr int kColumnShift = 5;

// The row tables: T[u][x] = 16384 sqrt(2) k'(u) cos((2x + 1) u pi / 16) scaled for row k by 1 (rows
// 0, 4), sqrt(2) cos(pi/16) (rows 1, 7), sqrt(2) cos(2 pi/16) (rows 2, 6), sqrt(2) cos(3 pi/16)
// (rows 3, 5), rounded; kept [row][u][x] and as multiply-add operands.
struct CRowTables {
  std::int16_t at[8][8][8];
  idctrow::CPairTable pairs[8];
};

CRowTables MakeRowTables() {
  CRowTables t{};
  const int scaleIndex[8] = {0, 1, 2, 3, 0, 3, 2, 1};
  for (int row = 0; row < 8; ++row) {
    const double scale =
        scaleIndex[row] == 0 ? 1.0 : std::sqrt(2.0) * std::cos(scaleIndex[row] * std::numbers::pi / 16);
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 4; ++x) {
        const double k = u == 0 ? 1 / std::sqrt(2.0) : 1.0;
        const double value = 16384 * std::sqrt(2.0) * k * std::cos((2 * x + 1) * u * std::numbers::pi / 16) * scale;
        t.at[row][u][x] = static_cast<std::int16_t>(std::lround(value));
        // The mirrored output as the cosine gives it, exactly.
        t.at[row][u][7 - x] = static_cast<std::int16_t>((u & 1) ? -t.at[row][u][x] : t.at[row][u][x]);
      }
    t.pairs[row] = idctrow::Interleave(t.at[row]);
  }
  return t;
}

// Built before main, read-only afterwards.
const CRowTables g_rowTables = MakeRowTables();

// The 16-bit operations of the column pass, one lane.
std::int16_t Adds(std::int16_t a, std::int16_t b) {
  const int s = a + b;
  return static_cast<std::int16_t>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
}
std::int16_t Subs(std::int16_t a, std::int16_t b) {
  const int s = a - b;
  return static_cast<std::int16_t>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
}
std::int16_t MulHi(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>((a * b) >> 16); }
std::int16_t Sra(std::int16_t a, int n) { return static_cast<std::int16_t>(a >> n); }

void RowPassScalar(std::int16_t* block) {
  for (int row = 0; row < 8; ++row)
    idctrow::RowScalar(block + 8 * row, g_rowTables.at[row], kRowRound, kRowShift, block + 8 * row, 1);
}

// One column of the butterflies; x[n] is row n.
void ColumnScalar(std::int16_t* c) {
  const std::int16_t x0 = c[0], x1 = c[8], x2 = c[16], x3 = c[24], x4 = c[32], x5 = c[40], x6 = c[48], x7 = c[56];
  const std::int16_t tp17 = Adds(x1, MulHi(x7, kTan1));
  const std::int16_t tm17 = Subs(MulHi(x1, kTan1), x7);
  const std::int16_t tp35 = Adds(x3, Adds(MulHi(x5, kTan3), x5));
  const std::int16_t tm35 = Subs(Adds(MulHi(x3, kTan3), x3), x5);
  const auto b0 = static_cast<std::int16_t>(Adds(tp17, tp35) | kCorrection);
  const std::int16_t b3 = Subs(tm17, tm35);
  const std::int16_t t1 = Subs(tp17, tp35), t2 = Adds(tm17, tm35);
  const std::int16_t sum = Adds(t1, t2), difference = Subs(t1, t2);
  const std::int16_t b1 = Adds(Adds(MulHi(sum, kCos4), sum), kCorrection);
  const std::int16_t b2 = Adds(MulHi(difference, kCos4), difference);
  const std::int16_t tp26 = Adds(x2, MulHi(x6, kTan2));
  const std::int16_t tm26 = Subs(MulHi(x2, kTan2), x6);
  const std::int16_t tp04 = Adds(x0, x4), tm04 = Subs(x0, x4);
  const std::int16_t a0 = Adds(Adds(tp04, tp26), kRound);
  const std::int16_t a3 = Adds(Subs(tp04, tp26), kRoundCorrected);
  const std::int16_t a1 = Adds(Adds(tm04, tm26), kRound);
  const std::int16_t a2 = Adds(Subs(tm04, tm26), kRoundCorrected);
  c[0] = Sra(Adds(a0, b0), kColumnShift);
  c[8] = Sra(Adds(a1, b1), kColumnShift);
  c[16] = Sra(Adds(a2, b2), kColumnShift);
  c[24] = Sra(Adds(a3, b3), kColumnShift);
  c[32] = Sra(Subs(a3, b3), kColumnShift);
  c[40] = Sra(Subs(a2, b2), kColumnShift);
  c[48] = Sra(Subs(a1, b1), kColumnShift);
  c[56] = Sra(Subs(a0, b0), kColumnShift);
}

}  // namespace

void Fast_SSE2_iDCT_Scalar(std::int16_t* block) {
  RowPassScalar(block);
  for (int column = 0; column < 8; ++column) ColumnScalar(block + column);
}

#if defined(__SSE2__)
namespace {
// The transform of a block into eight rows of 16-bit values.
[[gnu::always_inline]] inline void TransformRows(const std::int16_t* block, __m128i out[8]) {
  const auto* rows = reinterpret_cast<const __m128i*>(block);
  __m128i x[8];
  const __m128i rowRound = _mm_set1_epi32(kRowRound);
  for (int row = 0; row < 8; ++row)
    x[row] = idctrow::RowSse2<kRowShift>(_mm_loadu_si128(rows + row), g_rowTables.pairs[row], rowRound);

  const __m128i tan1 = _mm_set1_epi16(kTan1), tan2 = _mm_set1_epi16(kTan2), tan3 = _mm_set1_epi16(kTan3);
  const __m128i cos4 = _mm_set1_epi16(kCos4), one = _mm_set1_epi16(kCorrection);
  const __m128i round = _mm_set1_epi16(kRound), roundCorrected = _mm_set1_epi16(kRoundCorrected);
  const __m128i tp17 = _mm_adds_epi16(x[1], _mm_mulhi_epi16(x[7], tan1));
  const __m128i tm17 = _mm_subs_epi16(_mm_mulhi_epi16(x[1], tan1), x[7]);
  const __m128i tp35 = _mm_adds_epi16(x[3], _mm_adds_epi16(_mm_mulhi_epi16(x[5], tan3), x[5]));
  const __m128i tm35 = _mm_subs_epi16(_mm_adds_epi16(_mm_mulhi_epi16(x[3], tan3), x[3]), x[5]);
  const __m128i b0 = _mm_or_si128(_mm_adds_epi16(tp17, tp35), one);
  const __m128i b3 = _mm_subs_epi16(tm17, tm35);
  const __m128i t1 = _mm_subs_epi16(tp17, tp35), t2 = _mm_adds_epi16(tm17, tm35);
  const __m128i sum = _mm_adds_epi16(t1, t2), difference = _mm_subs_epi16(t1, t2);
  const __m128i b1 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(sum, cos4), sum), one);
  const __m128i b2 = _mm_adds_epi16(_mm_mulhi_epi16(difference, cos4), difference);
  const __m128i tp26 = _mm_adds_epi16(x[2], _mm_mulhi_epi16(x[6], tan2));
  const __m128i tm26 = _mm_subs_epi16(_mm_mulhi_epi16(x[2], tan2), x[6]);
  const __m128i tp04 = _mm_adds_epi16(x[0], x[4]), tm04 = _mm_subs_epi16(x[0], x[4]);
  const __m128i a0 = _mm_adds_epi16(_mm_adds_epi16(tp04, tp26), round);
  const __m128i a3 = _mm_adds_epi16(_mm_subs_epi16(tp04, tp26), roundCorrected);
  const __m128i a1 = _mm_adds_epi16(_mm_adds_epi16(tm04, tm26), round);
  const __m128i a2 = _mm_adds_epi16(_mm_subs_epi16(tm04, tm26), roundCorrected);
  out[0] = (_mm_srai_epi16(_mm_adds_epi16(a0, b0), kColumnShift));
  out[1] = (_mm_srai_epi16(_mm_adds_epi16(a1, b1), kColumnShift));
  out[2] = (_mm_srai_epi16(_mm_adds_epi16(a2, b2), kColumnShift));
  out[3] = (_mm_srai_epi16(_mm_adds_epi16(a3, b3), kColumnShift));
  out[4] = (_mm_srai_epi16(_mm_subs_epi16(a3, b3), kColumnShift));
  out[5] = (_mm_srai_epi16(_mm_subs_epi16(a2, b2), kColumnShift));
  out[6] = (_mm_srai_epi16(_mm_subs_epi16(a1, b1), kColumnShift));
  out[7] = (_mm_srai_epi16(_mm_subs_epi16(a0, b0), kColumnShift));
}
}  // namespace

void Fast_SSE2_iDCT(std::int16_t* block) {
  __m128i out[8];
  TransformRows(block, out);
  auto* rows = reinterpret_cast<__m128i*>(block);
  for (int row = 0; row < 8; ++row) _mm_storeu_si128(rows + row, out[row]);
}

void Fast_SSE2_iDCT_Put(const std::int16_t* block, std::uint8_t* destination, int stride) {
  __m128i out[8];
  TransformRows(block, out);
  const __m128i offset = _mm_set1_epi16(128);
  for (int row = 0; row < 8; ++row, destination += stride) {
    const __m128i v = _mm_adds_epi16(out[row], offset);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(destination), _mm_packus_epi16(v, v));
  }
}

void Fast_SSE2_iDCT_Add(const std::int16_t* block, std::uint8_t* destination, int stride) {
  __m128i out[8];
  TransformRows(block, out);
  const __m128i zero = _mm_setzero_si128();
  for (int row = 0; row < 8; ++row, destination += stride) {
    auto* d = reinterpret_cast<__m128i*>(destination);
    const __m128i v = _mm_adds_epi16(out[row], _mm_unpacklo_epi8(_mm_loadl_epi64(d), zero));
    _mm_storel_epi64(d, _mm_packus_epi16(v, v));
  }
}
#else
void Fast_SSE2_iDCT(std::int16_t* block) { Fast_SSE2_iDCT_Scalar(block); }

namespace {
template <bool kAdd>
void StoreScalar(const std::int16_t* block, std::uint8_t* destination, int stride) {
  std::int16_t values[64];
  std::copy(block, block + 64, values);
  Fast_SSE2_iDCT_Scalar(values);
  for (int row = 0; row < 8; ++row, destination += stride)
    for (int i = 0; i < 8; ++i) {
      const int v = values[8 * row + i] + (kAdd ? destination[i] : 128);
      destination[i] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}
}  // namespace

void Fast_SSE2_iDCT_Put(const std::int16_t* block, std::uint8_t* destination, int stride) {
  StoreScalar<false>(block, destination, stride);
}
void Fast_SSE2_iDCT_Add(const std::int16_t* block, std::uint8_t* destination, int stride) {
  StoreScalar<true>(block, destination, stride);
}
#endif
