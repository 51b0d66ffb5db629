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

// (a + b + c + d + 2) >> 2 of each byte, exactly, through 16-bit sums.
inline __m128i Average4(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                             _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
  __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                             _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
  lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
  hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
  return _mm_packus_epi16(lo, hi);
}

template <int W, int Mode, bool Average>
void Predict(std::uint8_t* d, const std::uint8_t* s, int stride, int h) {
  for (int r = 0; r < h; ++r, s += stride, d += stride) {
    __m128i p;
    if constexpr (Mode == 0) p = Load<W>(s);
    else if constexpr (Mode == 1) p = _mm_avg_epu8(Load<W>(s), Load<W>(s + 1));
    else if constexpr (Mode == 2) p = _mm_avg_epu8(Load<W>(s), Load<W>(s + stride));
    else p = Average4(Load<W>(s), Load<W>(s + 1), Load<W>(s + stride), Load<W>(s + stride + 1));
    if constexpr (Average) p = _mm_avg_epu8(p, Load<W>(d));
    Store<W>(d, p);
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
