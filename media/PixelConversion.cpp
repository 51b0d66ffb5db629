/*
 * Converts planar YUV 4:2:0 pictures to 32-bit RGB, blends an overlay into a plane by alpha, and
 * halves planes in width or height with a filter. Yuv420ToRgb32 goes row by row: CChromaRow holds
 * the colour terms of one chroma row, RowSse2 does the groups of eight pixels it can, and
 * RowScalar finishes the row. Both use the same integer terms, so the path does not change the
 * pixels. The conversion and the filters use widths as strides, so their planes must be packed
 * without padding.
 */
#include "media/PixelConversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/CpuFeatures.h"

namespace pixelconv {

namespace {

// Each product is rounded by itself, as in YuvToRgb, so both give the same pixel. Luma 16 becomes
// 0 and 235 becomes 255, but luma 0 becomes -19: terms are clamped only after they are summed.
CYuvTables BuildTables() {
  CYuvTables t;
  for (int i = 0; i < 256; ++i) {
    t.y[i] = static_cast<std::int16_t>(std::lround(1.164 * (i - 16)));
    t.rv[i] = static_cast<std::int16_t>(std::lround(1.596 * (i - 128)));
    t.gv[i] = static_cast<std::int16_t>(std::lround(0.813 * (i - 128)));
    t.gu[i] = static_cast<std::int16_t>(std::lround(0.391 * (i - 128)));
    t.bu[i] = static_cast<std::int16_t>(std::lround(2.018 * (i - 128)));
  }
  return t;
}

std::uint8_t Clamp255(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The chroma terms of one chroma row, one entry per chroma sample: red, green and blue.
struct CChromaRow {
  std::vector<std::int16_t> red, green, blue;
  void Fill(const std::uint8_t* v, const std::uint8_t* u, std::uint32_t count, const CYuvTables& t) {
    red.resize(count);
    green.resize(count);
    blue.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      red[i] = t.rv[v[i]];
      // Negated here so that the row functions just add for all three colours. With v and u at 255
      // it is -103 - 50 = -153.
      green[i] = static_cast<std::int16_t>(-t.gv[v[i]] - t.gu[u[i]]);
      blue[i] = t.bu[u[i]];
    }
  }
};

void RowScalar(const std::uint8_t* y, const CChromaRow& c, std::uint32_t from, std::uint32_t width,
               std::uint32_t chromaWidth, const CYuvTables& t, std::uint8_t* out) {
  for (std::uint32_t x = from; x < width; ++x) {
    // Two pixels share a sample, and the last one repeats if the chroma row is too short: with
    // chromaWidth 2, pixel 4 uses sample 1. A chromaWidth of 0 would wrap.
    const std::uint32_t k = std::min(x / 2, chromaWidth - 1);
    const int luma = t.y[y[x]];
    out[4 * x + 0] = Clamp255(luma + c.blue[k]);
    out[4 * x + 1] = Clamp255(luma + c.green[k]);
    out[4 * x + 2] = Clamp255(luma + c.red[k]);
    out[4 * x + 3] = 0;
  }
}

#if defined(__SSE2__)
// Eight pixels at a time: the table terms are gathered, the sums, the clamp (a saturating pack) and
// the interleave to blue, green, red, 0 are vector operations. Returns the pixels done.
std::uint32_t RowSse2(const std::uint8_t* y, const CChromaRow& c, std::uint32_t width, std::uint32_t chromaWidth,
                      const CYuvTables& t, std::uint8_t* out) {
  std::uint32_t x = 0;
  alignas(16) std::int16_t ly[8], cr[8], cg[8], cb[8];
  // The second condition keeps k below chromaWidth without a limit inside. With width 20 and
  // chromaWidth 10 this does 16 pixels and leaves 4 to RowScalar.
  for (; x + 8 <= width && (x + 8) / 2 <= chromaWidth; x += 8) {
    for (int i = 0; i < 8; ++i) {
      ly[i] = t.y[y[x + i]];
      const std::uint32_t k = (x + i) / 2;
      cr[i] = c.red[k];
      cg[i] = c.green[k];
      cb[i] = c.blue[k];
    }
    const __m128i luma = _mm_load_si128(reinterpret_cast<const __m128i*>(ly));
    const __m128i r = _mm_adds_epi16(luma, _mm_load_si128(reinterpret_cast<const __m128i*>(cr)));
    const __m128i g = _mm_adds_epi16(luma, _mm_load_si128(reinterpret_cast<const __m128i*>(cg)));
    const __m128i b = _mm_adds_epi16(luma, _mm_load_si128(reinterpret_cast<const __m128i*>(cb)));
    // Gives b0 g0 b1 g1 and so on; joined below with r0 0 r1 0, each 16-bit unpack yields four
    // whole pixels.
    const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
    const __m128i r0 = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi16(bg, r0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi16(bg, r0));
  }
  return x;
}
#endif

}  // namespace

CPath DefaultPath() {
#if defined(__SSE2__)
  if (g_cpuFeatures & kCpuSse2) return CPath::kSse2;
#endif
  return CPath::kScalar;
}

const CYuvTables& YuvTables() {
  static const CYuvTables tables = BuildTables();
  return tables;
}

void YuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
  const long luma = std::lround(1.164 * (y - 16));
  *r = Clamp255(static_cast<int>(luma + std::lround(1.596 * (v - 128))));
  *g = Clamp255(static_cast<int>(luma - std::lround(0.813 * (v - 128)) - std::lround(0.391 * (u - 128))));
  *b = Clamp255(static_cast<int>(luma + std::lround(2.018 * (u - 128))));
}

void Yuv420ToRgb32(const std::uint8_t* y, const std::uint8_t* v, const std::uint8_t* u, std::uint32_t width,
                   std::uint32_t height, std::uint32_t chromaWidth, std::uint32_t chromaHeight, bool progressive,
                   std::uint8_t* rgb, CPath path) {
  if (width == 0 || height == 0 || chromaWidth == 0 || chromaHeight == 0) return;
  const CYuvTables& t = YuvTables();
  CChromaRow chroma;
  // No chroma row has this number, as k is at most chromaHeight - 1, so the first row is sure to
  // fill the terms.
  std::uint32_t loaded = UINT32_MAX;
  const std::size_t stride = std::size_t(width) * 4;
  for (std::uint32_t row = 0; row < height; ++row) {
    // Interlaced rows take chroma from their own field: rows 0 and 2 use chroma row 0, rows 1 and
    // 3 use row 1, rows 4 and 6 use row 2.
    std::uint32_t k = progressive ? row / 2 : (row / 4) * 2 + (row & 1);
    k = std::min(k, chromaHeight - 1);
    if (k != loaded) {
      chroma.Fill(v + std::size_t(k) * chromaWidth, u + std::size_t(k) * chromaWidth, chromaWidth, t);
      loaded = k;
    }
    const std::uint8_t* luma = y + std::size_t(row) * width;
    // The output is bottom-up: picture row 0 goes to the last row of the buffer.
    std::uint8_t* out = rgb + std::size_t(height - 1 - row) * stride;
    std::uint32_t done = 0;
#if defined(__SSE2__)
    if (path == CPath::kSse2) done = RowSse2(luma, chroma, width, chromaWidth, t, out);
#endif
    RowScalar(luma, chroma, done, width, chromaWidth, t, out);
  }
#if defined(__SSE2__)
  if (path == CPath::kSse2 && g_cpuHasMmxExt) _mm_sfence();
#endif
}

void BlendPlane(std::uint8_t* dst, std::size_t dstStride, const std::uint8_t* overlay, std::size_t overlayStride,
                const std::uint8_t* alpha, std::size_t alphaStride, std::uint32_t width, std::uint32_t height,
                CPath path) {
  for (std::uint32_t row = 0; row < height; ++row) {
    std::uint8_t* d = dst + row * dstStride;
    const std::uint8_t* o = overlay + row * overlayStride;
    const std::uint8_t* a = alpha + row * alphaStride;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    if (path == CPath::kSse2) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i full = _mm_set1_epi16(255);
      const __m128i half = _mm_set1_epi16(128);
      for (; x + 8 <= width; x += 8) {
        const __m128i dv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + x)), zero);
        const __m128i ov = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(o + x)), zero);
        const __m128i av = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)), zero);
        // At most 255 x 255 + 128: the sums fit unsigned 16-bit lanes.
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(dv, _mm_sub_epi16(full, av)), _mm_mullo_epi16(ov, av));
        sum = _mm_add_epi16(sum, half);
        // Divides by 255 with rounding, without a division. For d = 100, o = 200, a = 128 the sum
        // is 38300 + 128 = 38428; adding 38428 >> 8 = 150 and shifting gives 150. The shifts must
        // be logical, as sums can exceed 32767.
        sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(sum, sum));
      }
    }
#endif
    // Takes the last width % 8 columns, or the whole row on the scalar path.
    for (; x < width; ++x) d[x] = BlendValue(d[x], o[x], a[x]);
  }
}

// Output k is centred on source column 2k, and columns beyond the edges repeat the edge sample.
// The planes must not overlap: output 0 would replace source column 0, which output 1 still reads.
void ReduceHorizontal(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint8_t* dst) {
  if (width == 0) return;
  const std::uint32_t outWidth = width / 2;
  const int last = static_cast<int>(width) - 1;
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* s = src + std::size_t(row) * width;
    std::uint8_t* d = dst + std::size_t(row) * outWidth;
    auto at = [&](int i) { return int(s[std::clamp(i, 0, last)]); };
    for (std::uint32_t k = 0; k < outWidth; ++k) {
      const int j = static_cast<int>(2 * k);
      const int sum = 22 * (at(j - 5) + at(j + 5)) - 52 * (at(j - 3) + at(j + 3)) + 159 * (at(j - 1) + at(j + 1)) +
                      256 * at(j) + 256;
      d[k] = Clamp255(sum >> 9);
    }
  }
}

void ReduceVertical(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint8_t* dst) {
  if (height == 0) return;
  const int last = static_cast<int>(height) - 1;
  for (std::uint32_t k = 0; k < height / 2; ++k) {
    const int i = static_cast<int>(2 * k);
    auto line = [&](int n) { return src + std::size_t(std::clamp(n, 0, last)) * width; };
    const std::uint8_t* l[12];
    for (int n = 0; n < 12; ++n) l[n] = line(i - 5 + n);  // l[5] is line i, l[6] line i + 1
    std::uint8_t* d = dst + std::size_t(k) * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      // The weights add up to 512, so flat areas keep their value; 256 rounds the shift by 9.
      // Negative weights can overshoot: 255 in l[3] to l[8] and 0 elsewhere gives 260, hence the
      // clamp.
      const int sum = 228 * (l[5][x] + l[6][x]) + 70 * (l[4][x] + l[7][x]) - 37 * (l[3][x] + l[8][x]) -
                      21 * (l[2][x] + l[9][x]) + 11 * (l[1][x] + l[10][x]) + 5 * (l[0][x] + l[11][x]) + 256;
      d[x] = Clamp255(sum >> 9);
    }
  }
}

}  // namespace pixelconv
