#pragma once
// The pixel kernels under CImageBuffer: YUV 4:2:0 to 32-bit RGB (ITU-R BT.601, studio range),
// alpha blending, and the two chroma-reduction filters. Where a kernel has a vector form it gives
// exactly the bytes of its scalar form; the path is chosen by the processor's features, or named
// by the caller (the tests compare the two).
#include <cstddef>
#include <cstdint>

namespace pixelconv {

enum class CPath { kScalar, kSse2 };

// SSE2 when the processor has it, else scalar.
CPath DefaultPath();

// The per-component terms of the conversion, each rounded to the nearest integer:
//   y'  = round(1.164 (Y - 16)), rv = round(1.596 (V - 128)), gv = round(0.813 (V - 128)),
//   gu = round(0.391 (U - 128)), bu = round(2.018 (U - 128));
//   R = clamp(y' + rv), G = clamp(y' - gv - gu), B = clamp(y' + bu), clamped to 0..255.
struct CYuvTables {
  std::int16_t y[256], rv[256], gv[256], gu[256], bu[256];
};
const CYuvTables& YuvTables();

// One pixel by the formulas; the reference of the kernels.
void YuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b);

// Planar 4:2:0 (chroma planes of chromaWidth x chromaHeight, one chroma sample per two pixels of a
// row) to 32-bit RGB, bytes blue, green, red, 0, rows bottom-up (stride width x 4). Chroma row k
// serves rows 2k and 2k+1 of a progressive picture; of an interlaced one, chroma row 2k serves rows
// 4k and 4k+2 and chroma row 2k+1 rows 4k+1 and 4k+3. Chroma positions past the planes take their
// last row or column.
void Yuv420ToRgb32(const std::uint8_t* y, const std::uint8_t* v, const std::uint8_t* u, std::uint32_t width,
                   std::uint32_t height, std::uint32_t chromaWidth, std::uint32_t chromaHeight, bool progressive,
                   std::uint8_t* rgb, CPath path);

// (d (255 - a) + o a) / 255, rounded to the nearest: an opaque overlay keeps its value exactly.
inline std::uint8_t BlendValue(std::uint8_t d, std::uint8_t o, std::uint8_t a) {
  const unsigned t = d * (255u - a) + o * unsigned(a) + 128u;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}
// Blends an area of width x height overlay bytes into dst.
void BlendPlane(std::uint8_t* dst, std::size_t dstStride, const std::uint8_t* overlay, std::size_t overlayStride,
                const std::uint8_t* alpha, std::size_t alphaStride, std::uint32_t width, std::uint32_t height,
                CPath path);

// Horizontal 2:1 reduction (4:4:4 to 4:2:2) of a plane of width x height into (width/2) x height:
// (22 (s[j-5] + s[j+5]) - 52 (s[j-3] + s[j+3]) + 159 (s[j-1] + s[j+1]) + 256 s[j] + 256) >> 9 at every
// even j, indexes clamped to the row, the result clipped to 0..255.
void ReduceHorizontal(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint8_t* dst);
// Vertical 2:1 reduction (4:2:2 to 4:2:0) of a plane of width x height into width x (height/2), for
// lines i = 2k and i + 1: (228 (s[i] + s[i+1]) + 70 (s[i-1] + s[i+2]) - 37 (s[i-2] + s[i+3])
// - 21 (s[i-3] + s[i+4]) + 11 (s[i-4] + s[i+5]) + 5 (s[i-5] + s[i+6]) + 256) >> 9, lines clamped to the
// plane, the result clipped to 0..255.
void ReduceVertical(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint8_t* dst);

}  // namespace pixelconv
