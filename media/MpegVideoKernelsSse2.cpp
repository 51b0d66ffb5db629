// The SSE2 forms of the video decoder's sample loops: the same samples as the plain C set.
#include <emmintrin.h>

#include "media/CpuFeatures.h"
#include "media/MpegVideoKernels.h"

namespace {

template <int W>
inline __m128i Load(const std::uint8_t* p) {
  if constexpr (W == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  else return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int W>
inline void Store(std::uint8_t* p, __m128i v) {
  if constexpr (W == 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  else _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// A row's horizontal half-sample average, with what the exact four-sample average needs of it.
struct CHalfRow {
  __m128i average;  // (a + b + 1) >> 1
  __m128i odd;      // a ^ b: whether a + b is odd (bit 0)
};

template <int W>
inline CHalfRow HalfRow(const std::uint8_t* p) {
  const __m128i a = Load<W>(p), b = Load<W>(p + 1);
  return CHalfRow{_mm_avg_epu8(a, b), _mm_xor_si128(a, b)};
}

// (a + b + c + d + 2) >> 2 of each byte, exactly, from the rounded averages of the two rows:
// averaging those rounds up once too often exactly when a row's sum was odd and the two averages
// differ in their lowest bit, and then one is taken off.
inline __m128i Average4(const CHalfRow& top, const CHalfRow& bottom) {
  const __m128i once = _mm_avg_epu8(top.average, bottom.average);
  const __m128i odd = _mm_or_si128(top.odd, bottom.odd);
  const __m128i excess =
      _mm_and_si128(_mm_and_si128(odd, _mm_xor_si128(top.average, bottom.average)), _mm_set1_epi8(1));
  return _mm_sub_epi8(once, excess);
}

// Each row's source line is loaded once: with a vertical half sample, a row's lower line is the
// next row's upper line.
template <int W, int Mode, bool Average>
void Predict(std::uint8_t* d, const std::uint8_t* s, int stride, int h) {
  auto put = [&](__m128i p) __attribute__((always_inline)) {
    if constexpr (Average) p = _mm_avg_epu8(p, Load<W>(d));
    Store<W>(d, p);
    d += stride;
  };
  if constexpr (Mode == 0 || Mode == 1) {
    for (int r = 0; r < h; ++r, s += stride) {
      if constexpr (Mode == 0) put(Load<W>(s));
      else put(_mm_avg_epu8(Load<W>(s), Load<W>(s + 1)));
    }
  } else {
    // A vertical half sample: the line itself, or with a horizontal one its half-sample row.
    auto line = [](const std::uint8_t* p) {
      if constexpr (Mode == 2) return Load<W>(p);
      else return HalfRow<W>(p);
    };
    auto upper = line(s);
    for (int r = 0; r < h; ++r) {
      s += stride;
      const auto lower = line(s);
      if constexpr (Mode == 2) put(_mm_avg_epu8(upper, lower));
      else put(Average4(upper, lower));
      upper = lower;
    }
  }
}

void PutIntra(std::uint8_t* d, int stride, const std::int16_t* block) {
  const __m128i offset = _mm_set1_epi16(128);
  for (int r = 0; r < 8; ++r, d += stride, block += 8) {
    const __m128i v = _mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), offset);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
  }
}

void AddInter(std::uint8_t* d, int stride, const std::int16_t* block) {
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r, d += stride, block += 8) {
    const __m128i samples = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
    const __m128i v = _mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), samples);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
  }
}

}  // namespace

CMpegVideoKernels MakeSse2VideoKernels() {
  return CMpegVideoKernels{
      "SSE2",
      kCpuSse2,
      {{Predict<16, 0, false>, Predict<16, 1, false>, Predict<16, 2, false>, Predict<16, 3, false>},
       {Predict<8, 0, false>, Predict<8, 1, false>, Predict<8, 2, false>, Predict<8, 3, false>}},
      {{Predict<16, 0, true>, Predict<16, 1, true>, Predict<16, 2, true>, Predict<16, 3, true>},
       {Predict<8, 0, true>, Predict<8, 1, true>, Predict<8, 2, true>, Predict<8, 3, true>}},
      PutIntra,
      AddInter};
}
