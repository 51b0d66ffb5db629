// FAST_iDCT: the Chen-Wang integer inverse DCT, rows then columns. The products are formed in
// 64-bit integers: for coefficients valid streams produce they are the 32-bit results, and damaged
// blocks cannot overflow into undefined behaviour.
#include <cstdint>

#include "media/Idct.h"

namespace {

using Int = std::int64_t;

constexpr Int W1 = 2841;  // 2048 sqrt(2) cos(1 pi / 16)
constexpr Int W2 = 2676;  // 2048 sqrt(2) cos(2 pi / 16)
constexpr Int W3 = 2408;  // 2048 sqrt(2) cos(3 pi / 16)
constexpr Int W5 = 1609;  // 2048 sqrt(2) cos(5 pi / 16)
constexpr Int W6 = 1108;  // 2048 sqrt(2) cos(6 pi / 16)
constexpr Int W7 = 565;   // 2048 sqrt(2) cos(7 pi / 16)

// clip(v) for v = -512..511: -256 below -256, 255 above 255.
std::int16_t g_clip[1024];

std::int16_t Clip(Int v) {
  if (v >= -512 && v < 512) return g_clip[v + 512];
  return static_cast<std::int16_t>(v < 0 ? -256 : 255);
}

// The end of both passes from stage 2's second half on: the eight sums before the final shift.
void LastStages(Int x0, Int x1, Int x2, Int x3, Int x4, Int x5, Int x6, Int x7, Int x8, Int (&out)[8]) {
  x1 = x4 + x6;
  x4 -= x6;
  x6 = x5 + x7;
  x5 -= x7;
  x7 = x8 + x3;
  x8 -= x3;
  x3 = x0 + x2;
  x0 -= x2;
  x2 = (181 * (x4 + x5) + 128) >> 8;
  x4 = (181 * (x4 - x5) + 128) >> 8;
  out[0] = x7 + x1;
  out[1] = x3 + x2;
  out[2] = x0 + x4;
  out[3] = x8 + x6;
  out[4] = x8 - x6;
  out[5] = x0 - x4;
  out[6] = x3 - x2;
  out[7] = x7 - x1;
}

void Row(std::int16_t* b) {
  Int x1 = Int(b[4]) << 11, x2 = b[6], x3 = b[2], x4 = b[1], x5 = b[7], x6 = b[5], x7 = b[3];
  if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
    const auto dc = static_cast<std::int16_t>(b[0] * 8);
    for (int i = 0; i < 8; ++i) b[i] = dc;
    return;
  }
  Int x0 = (Int(b[0]) << 11) + 128, x8;
  // Stage 1.
  x8 = W7 * (x4 + x5);
  x4 = x8 + (W1 - W7) * x4;
  x5 = x8 - (W1 + W7) * x5;
  x8 = W3 * (x6 + x7);
  x6 = x8 - (W3 - W5) * x6;
  x7 = x8 - (W3 + W5) * x7;
  // Stage 2.
  x8 = x0 + x1;
  x0 -= x1;
  x1 = W6 * (x3 + x2);
  x2 = x1 - (W2 + W6) * x2;
  x3 = x1 + (W2 - W6) * x3;
  Int sums[8];
  LastStages(x0, x1, x2, x3, x4, x5, x6, x7, x8, sums);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::int16_t>(sums[i] >> 8);
}

void Column(std::int16_t* b) {
  Int x1 = Int(b[8 * 4]) << 8, x2 = b[8 * 6], x3 = b[8 * 2], x4 = b[8 * 1], x5 = b[8 * 7], x6 = b[8 * 5],
      x7 = b[8 * 3];
  if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
    const std::int16_t dc = Clip((Int(b[0]) + 32) >> 6);
    for (int i = 0; i < 8; ++i) b[8 * i] = dc;
    return;
  }
  Int x0 = (Int(b[0]) << 8) + 8192, x8;
  // Stage 1.
  x8 = W7 * (x4 + x5) + 4;
  x4 = (x8 + (W1 - W7) * x4) >> 3;
  x5 = (x8 - (W1 + W7) * x5) >> 3;
  x8 = W3 * (x6 + x7) + 4;
  x6 = (x8 - (W3 - W5) * x6) >> 3;
  x7 = (x8 - (W3 + W5) * x7) >> 3;
  // Stage 2.
  x8 = x0 + x1;
  x0 -= x1;
  x1 = W6 * (x3 + x2) + 4;
  x2 = (x1 - (W2 + W6) * x2) >> 3;
  x3 = (x1 + (W2 - W6) * x3) >> 3;
  Int sums[8];
  LastStages(x0, x1, x2, x3, x4, x5, x6, x7, x8, sums);
  for (int i = 0; i < 8; ++i) b[8 * i] = Clip(sums[i] >> 14);
}

}  // namespace

void FAST_iDCT_Init() {
  for (int i = -512; i < 512; ++i) g_clip[i + 512] = static_cast<std::int16_t>(i < -256 ? -256 : i > 255 ? 255 : i);
}

void FAST_iDCT(std::int16_t* block) {
  for (int row = 0; row < 8; ++row) Row(block + 8 * row);
  for (int column = 0; column < 8; ++column) Column(block + column);
}
