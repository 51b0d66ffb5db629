/*
 * Works on bare 8-bit planes, and wraps each plane operation for whole 4:2:0 frames by running it
 * on luma and then on both chroma planes. The scaler first works out which two source samples each
 * target column and row mixes, then builds every target row from two horizontally scaled source
 * rows. The frame functions return without changing anything when a luma plane is missing.
 */
#include "media/PreviewFilters.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/ImageBuffer.h"

namespace {

constexpr int kOne = 16384;  // 1.0 in the 14-bit weights

struct CTap {
  int index;   // first source sample
  int weight;  // of the second sample; the first gets kOne - weight
};

std::vector<CTap> Taps(int sourceSize, int targetSize) {
  std::vector<CTap> taps(static_cast<std::size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    // The product needs 64 bits, as it passes 32 at ordinary picture sizes. Scaling 4 samples to
    // 7, target 3 gives 3 x 3 x 16384 / 6 = 24576: index 1, weight 8192, halfway between samples 1
    // and 2.
    const std::int64_t position =
        targetSize > 1 ? std::int64_t(i) * (sourceSize - 1) * kOne / (targetSize - 1) : 0;
    taps[i] = CTap{static_cast<int>(position / kOne), static_cast<int>(position % kOne)};
  }
  return taps;
}

}  // namespace

void ScalePlaneBilinear(const std::uint8_t* source, int sw, int sh, int ss, std::uint8_t* target, int tw, int th,
                        int ts) {
  // Also skips the chroma of a rectangle one pixel wide or high, whose halved size is 0.
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  const std::vector<CTap> columns = Taps(sw, tw);
  const std::vector<CTap> rows = Taps(sh, th);
  std::vector<std::int32_t> upper(static_cast<std::size_t>(tw)), lower(static_cast<std::size_t>(tw));
  auto horizontal = [&](int row, std::vector<std::int32_t>& out) {
    const std::uint8_t* line = source + std::size_t(row) * ss;
    for (int x = 0; x < tw; ++x) {
      const CTap& t = columns[x];
      // The last column has weight 0 for its second sample, but that sample is still read, so the
      // index must stay in the row.
      const int next = std::min(t.index + 1, sw - 1);
      // The weights add up to 16384, so the result stays within 0..255 and the cast after the
      // vertical step loses nothing.
      out[x] = (line[t.index] * (kOne - t.weight) + line[next] * t.weight + kOne / 2) >> 14;
    }
  };
  for (int y = 0; y < th; ++y) {
    const CTap& t = rows[y];
    horizontal(t.index, upper);
    horizontal(std::min(t.index + 1, sh - 1), lower);
    std::uint8_t* out = target + std::size_t(y) * ts;
    for (int x = 0; x < tw; ++x)
      out[x] = static_cast<std::uint8_t>((upper[x] * (kOne - t.weight) + lower[x] * t.weight + kOne / 2) >> 14);
  }
}

void ScaleYuv420Frame(const CImageBuffer& source, CImageBuffer& target, int x, int y, int w, int h) {
  // The cast only makes GetPlanes callable; the source samples are read, not written.
  CImagePlanes s = const_cast<CImageBuffer&>(source).GetPlanes();
  CImagePlanes t = target.GetPlanes();
  if (!s.y || !t.y || w <= 0 || h <= 0) return;
  ScalePlaneBilinear(s.y, static_cast<int>(s.width), static_cast<int>(s.height), static_cast<int>(s.width),
                     t.y + std::size_t(y) * t.width + x, w, h, static_cast<int>(t.width));
  // Odd offsets round down: x = 5 starts at chroma column 2. The rectangle has to lie inside the
  // target, as it is not clipped here.
  const std::size_t offset = std::size_t(y / 2) * t.chromaWidth + x / 2;
  for (auto [from, to] : {std::pair{s.v, t.v}, std::pair{s.u, t.u}}) {
    ScalePlaneBilinear(from, static_cast<int>(s.chromaWidth), static_cast<int>(s.chromaHeight),
                       static_cast<int>(s.chromaWidth), to + offset, w / 2, h / 2, static_cast<int>(t.chromaWidth));
  }
}

void AverageLinePairs(const std::uint8_t* source, std::uint8_t* target, int width, int height, int stride) {
  if (width <= 0 || height <= 0) return;
  // Going down the rows allows target and source to be the same plane: row r is overwritten only
  // after its last use, and row r + 1 is still unchanged when read.
  for (int r = 0; r + 1 < height; ++r) {
    const std::uint8_t* a = source + std::size_t(r) * stride;
    const std::uint8_t* b = a + stride;
    std::uint8_t* out = target + std::size_t(r) * stride;
    for (int i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>((a[i] + b[i]) >> 1);
  }
  std::memmove(target + std::size_t(height - 1) * stride, source + std::size_t(height - 1) * stride,
               static_cast<std::size_t>(width));
}

void AverageLinesYuv420(const CImageBuffer& source, CImageBuffer& target) {
  CImagePlanes s = const_cast<CImageBuffer&>(source).GetPlanes();
  CImagePlanes t = target.GetPlanes();
  // Sizes must match because the source's width also serves as the target's stride.
  if (!s.y || !t.y || s.width != t.width || s.height != t.height) return;
  AverageLinePairs(s.y, t.y, static_cast<int>(s.width), static_cast<int>(s.height), static_cast<int>(s.width));
  AverageLinePairs(s.u, t.u, static_cast<int>(s.chromaWidth), static_cast<int>(s.chromaHeight),
                   static_cast<int>(s.chromaWidth));
  AverageLinePairs(s.v, t.v, static_cast<int>(s.chromaWidth), static_cast<int>(s.chromaHeight),
                   static_cast<int>(s.chromaWidth));
  target.SetPresentationTime(source.GetPresentationTime());
  target.SetDuration(source.GetDuration());
  target.SetKind(source.GetKind());
}

void FillBorderBars(std::uint8_t* plane, int width, int height, int stride, int top, int left, int right,
                    int bottom, std::uint8_t value) {
  // Top and left are served first, and the opposite bar gets what remains: with height 10, top 8
  // and bottom 5, bottom becomes 2. The row loops therefore stay inside the plane.
  top = std::clamp(top, 0, height);
  bottom = std::clamp(bottom, 0, height - top);
  left = std::clamp(left, 0, width);
  right = std::clamp(right, 0, width - left);
  for (int r = 0; r < top; ++r) std::memset(plane + std::size_t(r) * stride, value, width);
  for (int r = height - bottom; r < height; ++r) std::memset(plane + std::size_t(r) * stride, value, width);
  for (int r = top; r < height - bottom; ++r) {
    std::memset(plane + std::size_t(r) * stride, value, left);
    std::memset(plane + std::size_t(r) * stride + width - right, value, right);
  }
}

void FillYuv420Bars(CImageBuffer& frame, int top, int left, int right, int bottom) {
  CImagePlanes p = frame.GetPlanes();
  if (!p.y) return;
  FillBorderBars(p.y, static_cast<int>(p.width), static_cast<int>(p.height), static_cast<int>(p.width), top, left,
                 right, bottom, 0);
  // Chroma 128 adds no colour, so with luma 0 the bars convert to black. Odd bar sizes round down:
  // top 5 covers 2 chroma rows.
  for (std::uint8_t* plane : {p.v, p.u})
    FillBorderBars(plane, static_cast<int>(p.chromaWidth), static_cast<int>(p.chromaHeight),
                   static_cast<int>(p.chromaWidth), top / 2, left / 2, right / 2, bottom / 2, 128);
}
