// The preview filters: the bilinear scaler, the letterbox filter and the line-averaging
// deinterlacer. Planes are held in vectors of their exact size, so a read past a plane is caught.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "media/Deinterlacer.h"
#include "media/ImageBuffer.h"
#include "media/LetterboxFilter.h"
#include "media/PreviewFilters.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every case scales one ramp and compares each target pixel with the ramp's value at the matching
// source point. Since the ramp is linear, that value is exact, and the cases need no reference
// image.
TEST(PreviewFilters, ScalePlaneBilinearCases) {
  struct CCase {
    const char* name;
    int sw, sh, tw, th;
  } cases[] = {
      {"same size", 16, 8, 16, 8},
      {"down by two", 16, 8, 8, 4},
      {"up", 9, 5, 33, 17},
      {"to one column and row", 9, 5, 1, 1},
      {"to two", 9, 5, 2, 2},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A horizontal ramp of slope 10 and a vertical one of slope 3: bilinear scaling keeps both.
    Bytes source(std::size_t(c.sw) * c.sh);
    // The largest value, 10 * 15 + 3 * 7 = 171 in the 16 x 8 source, fits a byte. A larger source
    // or slope could wrap, and the ramp would no longer be linear.
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) source[std::size_t(y) * c.sw + x] = static_cast<std::uint8_t>(10 * x + 3 * y);
    Bytes target(std::size_t(c.tw) * c.th);
    ScalePlaneBilinear(source.data(), c.sw, c.sh, c.sw, target.data(), c.tw, c.th, c.tw);
    for (int y = 0; y < c.th; ++y)
      for (int x = 0; x < c.tw; ++x) {
        // The first and last columns map onto each other: from 16 to 8 columns, x = 7 gives 7 * 15
        // / 7 = 15. A single target column takes source column 0, which also avoids a division by
        // zero.
        const double sx = c.tw > 1 ? double(x) * (c.sw - 1) / (c.tw - 1) : 0;
        const double sy = c.th > 1 ? double(y) * (c.sh - 1) / (c.th - 1) : 0;
        EXPECT_NEAR(target[std::size_t(y) * c.tw + x], 10 * sx + 3 * sy, 1.0) << x << "," << y;
      }
    // Only tw is tested, which is enough while the one-column case also has one row.
    EXPECT_EQ(target.back(), c.tw > 1 ? source.back() : source.front()) << "corners on corners";
  }
}

TEST(PreviewFilters, LetterboxFilterScalesToTheTarget) {
  CImageBuffer source, target;
  source.SetFormat(720, 480, kFormatYuv420, kFrameProgressive);
  CImagePlanes s = source.GetPlanes();
  // The values wrap at 256. Each plane has its own step, so mixed-up planes would show in the
  // comparison below.
  for (std::size_t i = 0; i < std::size_t(720) * 480; ++i) s.y[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < std::size_t(360) * 240; ++i) {
    s.u[i] = static_cast<std::uint8_t>(i * 3);
    s.v[i] = static_cast<std::uint8_t>(i * 5);
  }
  source.SetPresentationTime(1234);

  CLetterboxFilter filter;
  CLetterboxParams params;
  params.targetWidth = 3;
  params.targetHeight = 100;
  filter.Setup(params);
  EXPECT_FALSE(filter.IsSetUp()) << "a target of 3 x 100 leaves the filter off";
  target.SetFormat(720, 480, kFormatYuv420, kFrameProgressive);
  // The target already has its format here, so the refusal comes from the rejected setup.
  EXPECT_FALSE(filter.Apply(source, target));

  params.targetWidth = 720;
  params.targetHeight = 480;
  filter.Setup(params);
  ASSERT_TRUE(filter.Apply(source, target));
  EXPECT_EQ(0, std::memcmp(source.GetData(), target.GetData(), source.GetImageSize())) << "same size, same pixels";
  EXPECT_EQ(target.GetPresentationTime(), 1234u);
}

TEST(PreviewFilters, DeinterlacerAveragesLinePairs) {
  CImageBuffer source, target;
  source.SetFormat(16, 8, kFormatYuv420, kFrameInterlaced);
  target.SetFormat(16, 8, kFormatYuv420, kFrameInterlaced);
  CImagePlanes s = source.GetPlanes();
  // Even rows are 0 and odd rows 255, so any two neighbours average 127.5, which is expected
  // rounded down to 127.
  for (int r = 0; r < 8; ++r) std::memset(s.y + r * 16, (r & 1) ? 255 : 0, 16);
  CDeinterlacer deinterlacer;
  deinterlacer.Setup(16, 8, kFormatYuv420, 1, 20);
  ASSERT_TRUE(deinterlacer.Process(source, target));
  const CImagePlanes t = target.GetPlanes();
  for (int r = 0; r < 7; ++r) EXPECT_EQ(t.y[r * 16 + 5], 127) << "row " << r;
  EXPECT_EQ(t.y[7 * 16 + 5], 255) << "the last row is copied";
}

TEST(PreviewFilters, BarsFillLumaBlackAndChromaGrey) {
  CImageBuffer frame;
  frame.SetFormat(16, 8, kFormatYuv420, kFrameProgressive);
  CImagePlanes p = frame.GetPlanes();
  // 77 is neither bar value, so it marks the pixels that the fill must leave alone.
  std::memset(frame.GetData(), 77, frame.GetImageSize());
  FillYuv420Bars(frame, 2, 4, 4, 2);
  EXPECT_EQ(p.y[0], 0);
  EXPECT_EQ(p.y[3 * 16 + 3], 0);
  // Column 3 is still bar, and column 4 is the first of the picture.
  EXPECT_EQ(p.y[3 * 16 + 4], 77);
  EXPECT_EQ(p.y[3 * 16 + 12], 0);
  EXPECT_EQ(p.y[7 * 16 + 8], 0);
  EXPECT_EQ(p.u[0], 128);
  // Chroma is halved both ways: this sample covers luma rows 2 and 3, columns 6 and 7, inside the
  // picture.
  EXPECT_EQ(p.u[1 * 8 + 3], 77);
}

}  // namespace
