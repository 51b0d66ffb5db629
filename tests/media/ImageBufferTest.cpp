// Image buffers: sizes and planes of every format, the rules of SetFormat and Release, and the
// conversions, copies and blends between formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/PixelConversion.h"

namespace {

// Fills a plane with one value.
void FillPlane(std::uint8_t* plane, std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  // Assumes rows lie back to back, with no padding after the width. The cast makes the product a
  // size_t before it can wrap in 32 bits.
  std::memset(plane, value, std::size_t(width) * height);
}

}  // namespace

TEST(ImageBufferTest, SizesAndPlanesOfEveryFormat) {
  struct Case {
    const char* name;
    std::uint32_t width, height, format;
    std::size_t size;
    std::uint32_t stride, bits, chromaWidth, chromaHeight;
    bool alpha;
  };
  // Chroma dimensions round down. For 4:2:0 at 5 x 3 they are 2 x 1, so the size is 15 + 2 * 2 =
  // 19 bytes; 4:2:2 at 7 x 4 has two planes of 3 x 4 and takes 28 + 24 = 52. Alpha adds a plane as
  // large as luma: 8 x 6 with alpha takes 48 + 12 + 12 + 48 = 120.
  const Case cases[] = {
      {"RGB 32", 720, 576, kFormatRgb32, 720u * 576 * 4, 2880, 32, 0, 0, false},
      {"RGB 24", 10, 4, kFormatRgb24, 120, 30, 24, 0, 0, false},
      {"RGB 16", 10, 4, kFormatRgb16, 80, 20, 16, 0, 0, false},
      {"4:2:0", 720, 576, kFormatYuv420, 288u * 360 * 6, 720, 12, 360, 288, false},
      {"4:2:0 of odd size counts its full planes", 5, 3, kFormatYuv420, 15 + 2 * 2, 5, 12, 2, 1, false},
      {"4:2:2", 7, 4, kFormatYuv422, (7 + 6) * 4, 7, 0, 3, 4, false},
      {"4:4:4", 6, 4, kFormatYuv444, 72, 6, 0, 6, 4, false},
      {"4:4:4 with alpha", 6, 4, kFormatYuva444, 96, 6, 0, 6, 4, true},
      {"4:2:0 with alpha", 8, 6, kFormatYuva420, 48 + 3 * 4 * 6, 8, 0, 4, 3, true},
      {"4:2:0 with alpha, odd size", 3, 3, kFormatYuva420, 9 + 9 + 2, 3, 0, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageBuffer image;
    image.SetFormat(c.width, c.height, c.format, kFrameProgressive);
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetImageSize(), c.size);
    EXPECT_EQ(image.GetStride(), c.stride);
    EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
    // The pixel data must start on a 256-byte boundary, whatever the format.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.GetData()) % 256, 0u);
    const CImageBitmapInfo& info = image.GetBitmapInfo();
    EXPECT_EQ(info.width, std::int32_t(c.width));
    EXPECT_EQ(info.height, std::int32_t(c.height));
    // RGB images report compression 0 and the planar ones their format value. The comparison
    // relies on the RGB constants being no greater than kFormatRgb24 and the planar ones being
    // greater.
    EXPECT_EQ(info.compression, c.format <= kFormatRgb24 ? 0 : c.format);
    EXPECT_EQ(info.imageSize, c.size);
    const CImagePlanes p = image.GetPlanes();
    EXPECT_EQ(p.chromaWidth, c.chromaWidth);
    EXPECT_EQ(p.chromaHeight, c.chromaHeight);
    // Zero chroma width marks the packed RGB cases, which have no planes, so the layout checks
    // below are skipped for them.
    if (c.chromaWidth == 0) {
      EXPECT_EQ(p.y, nullptr);
      continue;
    }
    const std::size_t luma = std::size_t(c.width) * c.height, chroma = std::size_t(c.chromaWidth) * c.chromaHeight;
    EXPECT_EQ(p.y, image.GetData());
    // V comes before U in memory, and alpha, when present, follows U. Code that walks the planes
    // by offset depends on this order.
    EXPECT_EQ(p.v, p.y + luma);
    EXPECT_EQ(p.u, p.v + chroma);
    EXPECT_EQ(p.alpha, c.alpha ? p.u + chroma : nullptr);
    // Every plane lies inside the image.
    const std::uint8_t* end = c.alpha ? p.alpha + luma : p.u + chroma;
    EXPECT_LE(end, image.GetData() + image.GetImageSize());
  }
}

TEST(ImageBufferTest, SetFormatKeepsTheKindWhenNothingElseChanges) {
  CImageBuffer image;
  image.SetFormat(16, 16, kFormatYuv420, kFrameInterlaced);
  // Only the kind differs from the first call, so the request counts as no change and the image
  // stays interlaced. The next call halves the height, which is a real change, and its kind is
  // taken.
  image.SetFormat(16, 16, kFormatYuv420, kFrameProgressive);
  EXPECT_EQ(image.GetKind(), kFrameInterlaced);
  image.SetFormat(16, 8, kFormatYuv420, kFrameProgressive);
  EXPECT_EQ(image.GetKind(), kFrameProgressive);
}

TEST(ImageBufferTest, StoreOnlyGrows) {
  CImageBuffer image;
  image.SetFormat(64, 64, kFormatRgb32, kFrameProgressive);
  const std::uint8_t* data = image.GetData();
  // This needs 96 bytes and the store already holds 16,384, so the address stays the same. The
  // later 128 x 128 image needs 65,536 and outgrows it, so a pointer fetched earlier must not be
  // used after such a call.
  image.SetFormat(8, 8, kFormatYuv420, kFrameProgressive);
  EXPECT_EQ(image.GetData(), data);
  image.SetFormat(128, 128, kFormatRgb32, kFrameProgressive);
  EXPECT_TRUE(image.IsValid());
  EXPECT_EQ(image.GetImageSize(), 128u * 128 * 4);
}

TEST(ImageBufferTest, ReleaseOfAFreeStandingImage) {
  CImageBuffer image;
  image.Release();  // count already 0: nothing happens
  EXPECT_EQ(image.GetRefCount(), 0);
  image.AddRef();
  image.AddRef();
  image.Release();
  EXPECT_EQ(image.GetRefCount(), 1);
  // The image is a local object with no pool behind it, and its count is read after the last
  // release, so reaching 0 must not destroy it.
  image.Release();
  EXPECT_EQ(image.GetRefCount(), 0);
}

TEST(ImageBufferTest, YuvToRgbEndsOfTheRangeAndBottomUpRows) {
  struct Case {
    const char* name;
    std::uint8_t y, u, v;
    std::uint8_t b, g, r;
  };
  // With neutral chroma of 128, luma 16 and 235 are the ends of the video range and must land
  // exactly on 0 and 255.
  for (const Case& c : {Case{"black", 16, 128, 128, 0, 0, 0}, Case{"white", 235, 128, 128, 255, 255, 255}}) {
    SCOPED_TRACE(c.name);
    CImageBuffer yuv, rgb;
    yuv.SetFormat(4, 4, kFormatYuv420, kFrameProgressive);
    // Starts as interlaced so that the progressive kind found after the conversion can only have
    // come from the source.
    rgb.SetFormat(4, 4, kFormatRgb32, kFrameInterlaced);
    CImagePlanes p = yuv.GetPlanes();
    FillPlane(p.y, 4, 4, c.y);
    FillPlane(p.u, 2, 2, c.u);
    FillPlane(p.v, 2, 2, c.v);
    rgb.ConvertFrom(yuv);
    EXPECT_EQ(rgb.GetKind(), kFrameProgressive);
    for (int i = 0; i < 16; ++i) {
      // Pixels are four bytes in the order blue, green, red; the fourth byte is not checked.
      const std::uint8_t* px = rgb.GetData() + 4 * i;
      ASSERT_EQ(px[0], c.b);
      ASSERT_EQ(px[1], c.g);
      ASSERT_EQ(px[2], c.r);
    }
  }
  // The top row of the picture is the last row of the bitmap.
  CImageBuffer yuv, rgb;
  yuv.SetFormat(2, 2, kFormatYuv420, kFrameProgressive);
  rgb.SetFormat(2, 2, kFormatRgb32, kFrameProgressive);
  CImagePlanes p = yuv.GetPlanes();
  p.y[0] = p.y[1] = 235;
  p.y[2] = p.y[3] = 16;
  p.u[0] = p.v[0] = 128;
  rgb.ConvertFrom(yuv);
  // A bitmap row is 2 x 4 = 8 bytes. Byte 0 therefore belongs to the picture's black lower row and
  // byte 8 to its white upper row.
  EXPECT_EQ(rgb.GetData()[0], 0);
  EXPECT_EQ(rgb.GetData()[8], 255);
}

// Chroma rows of an interlaced picture belong to its fields.
TEST(ImageBufferTest, ChromaRowsFollowTheFrameKind) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    int chromaRowOfPictureRow[8];
  };
  // Progressive rows pair up, so row r uses chroma row r / 2. Interlaced rows work in groups of
  // four, where even rows use the group's first chroma row and odd rows its second: row 5 takes
  // chroma row 3 and row 6 takes chroma row 2.
  const Case cases[] = {
      {"progressive", kFrameProgressive, {0, 0, 1, 1, 2, 2, 3, 3}},
      {"interlaced", kFrameInterlaced, {0, 1, 0, 1, 2, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageBuffer yuv, rgb;
    yuv.SetFormat(2, 8, kFormatYuv420, c.kind);
    rgb.SetFormat(2, 8, kFormatRgb32, kFrameProgressive);
    CImagePlanes p = yuv.GetPlanes();
    FillPlane(p.y, 2, 8, 128);
    const std::uint8_t u[4] = {40, 90, 160, 220};
    // At width 2 each chroma row is a single sample, so k counts rows. The four U values differ,
    // which lets the blue output reveal the row that was used.
    for (int k = 0; k < 4; ++k) p.u[k] = u[k], p.v[k] = 128;
    rgb.ConvertFrom(yuv);
    for (int row = 0; row < 8; ++row) {
      std::uint8_t r, g, b;
      pixelconv::YuvToRgb(128, u[c.chromaRowOfPictureRow[row]], 128, &r, &g, &b);
      // Picture row 0 sits at the end of the bottom-up bitmap, at byte 7 * 8 = 56.
      EXPECT_EQ(rgb.GetData()[(7 - row) * 8], b) << row;
    }
  }
}

TEST(ImageBufferTest, ConvertFromAnotherSizeOrPairChangesNothing) {
  CImageBuffer yuv, rgb, other;
  yuv.SetFormat(8, 8, kFormatYuv420, kFrameProgressive);
  // Two rows shorter than the source: a size mismatch must leave both the pixels and the kind
  // alone.
  rgb.SetFormat(8, 6, kFormatRgb32, kFrameInterlaced);
  FillPlane(yuv.GetData(), 8, 8, 200);
  rgb.ConvertFrom(yuv);
  EXPECT_EQ(rgb.GetKind(), kFrameInterlaced);
  for (std::size_t i = 0; i < rgb.GetImageSize(); ++i) ASSERT_EQ(rgb.GetData()[i], 0);
  // The size matches here, but 4:2:0 to 4:2:2 is a pair that is not converted. The checks rely on
  // a newly made image reading as zero.
  other.SetFormat(8, 8, kFormatYuv422, kFrameInterlaced);
  other.ConvertFrom(yuv);
  for (std::size_t i = 0; i < other.GetImageSize(); ++i) ASSERT_EQ(other.GetData()[i], 0);
}

TEST(ImageBufferTest, CopyOfTheSameFormat) {
  for (std::uint32_t format : {kFormatYuv420, kFormatRgb32}) {
    SCOPED_TRACE(format);
    CImageBuffer from, to;
    from.SetFormat(6, 4, format, kFrameInterlaced);
    to.SetFormat(6, 4, format, kFrameProgressive);
    // Steps of 7 modulo 256 repeat only after 256 bytes, longer than either image here, so a
    // shifted or swapped row cannot compare equal.
    for (std::size_t i = 0; i < from.GetImageSize(); ++i) from.GetData()[i] = static_cast<std::uint8_t>(i * 7);
    to.ConvertFrom(from);
    EXPECT_EQ(std::memcmp(to.GetData(), from.GetData(), from.GetImageSize()), 0);
    EXPECT_EQ(to.GetKind(), kFrameInterlaced);
  }
}

TEST(ImageBufferTest, AlphaPictureReducesItsChromaAndKeepsLumaAndAlpha) {
  CImageBuffer full, reduced;
  full.SetFormat(16, 8, kFormatYuva444, kFrameProgressive);
  reduced.SetFormat(16, 8, kFormatYuva420, kFrameProgressive);
  CImagePlanes f = full.GetPlanes();
  // Luma counts up while alpha counts down, so exchanging the two planes or moving samples would
  // show. Both have 16 x 8 = 128 bytes.
  for (int i = 0; i < 128; ++i) f.y[i] = static_cast<std::uint8_t>(i), f.alpha[i] = static_cast<std::uint8_t>(255 - i);
  FillPlane(f.v, 16, 8, 90);
  FillPlane(f.u, 16, 8, 170);
  reduced.ConvertFrom(full);
  CImagePlanes r = reduced.GetPlanes();
  EXPECT_EQ(std::memcmp(r.y, f.y, 128), 0);
  EXPECT_EQ(std::memcmp(r.alpha, f.alpha, 128), 0);
  // The horizontal taps sum to 514/512: flat 90 stays 90, flat 170 becomes 171.
  for (int i = 0; i < 32; ++i) {
    // The reduced chroma planes are 8 x 4, hence 32 samples. 90 * 514 / 512 = 90.35 rounds to 90,
    // and 170 * 514 / 512 = 170.66 rounds to 171.
    ASSERT_EQ(r.v[i], 90) << i;
    ASSERT_EQ(r.u[i], 171) << i;
  }
  // Odd sizes are refused.
  CImageBuffer oddFull, oddReduced;
  // The width of 5 is what makes the conversion refuse; the target's first luma byte then stays 0
  // instead of becoming 9.
  oddFull.SetFormat(5, 4, kFormatYuva444, kFrameProgressive);
  oddReduced.SetFormat(5, 4, kFormatYuva420, kFrameProgressive);
  FillPlane(oddFull.GetData(), 5, 4, 9);
  oddReduced.ConvertFrom(oddFull);
  EXPECT_EQ(oddReduced.GetData()[0], 0);
}

TEST(ImageBufferTest, CopyFieldTakesOneParityOfEveryPlane) {
  CImageBuffer from, to;
  from.SetFormat(4, 8, kFormatYuv420, kFrameInterlaced);
  to.SetFormat(4, 8, kFormatYuv420, kFrameInterlaced);
  std::memset(from.GetData(), 7, from.GetImageSize());
  // With false the odd rows are copied. The target starts as zeros and the source is all 7, so
  // each row shows whether it was taken. Parity counts within each plane, so chroma rows 1 and 3
  // are copied as well.
  to.CopyField(from, false);
  CImagePlanes p = to.GetPlanes();
  for (int row = 0; row < 8; ++row) EXPECT_EQ(p.y[row * 4], row % 2 ? 7 : 0) << row;
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(p.v[row * 2], row % 2 ? 7 : 0) << row;
    EXPECT_EQ(p.u[row * 2 + 1], row % 2 ? 7 : 0) << row;
  }
}

TEST(ImageBufferTest, BlendOverlay) {
  struct Case {
    const char* name;
    std::uint8_t alpha;
    std::uint8_t luma;   // expected under the overlay
  };
  // The weights alpha and 255 - alpha sum to 255, and the added 127 rounds the division. The half
  // case gives (2032 + 30080 + 127) / 255 = 126.
  for (const Case& c : {Case{"opaque keeps the overlay's 235", 255, 235}, Case{"transparent keeps the picture", 0, 16},
                        Case{"half", 128, (16 * 127 + 235 * 128 + 127) / 255}}) {
    SCOPED_TRACE(c.name);
    CImageBuffer picture, overlay;
    picture.SetFormat(16, 16, kFormatYuv420, kFrameProgressive);
    overlay.SetFormat(8, 8, kFormatYuva420, kFrameProgressive);
    CImagePlanes p = picture.GetPlanes(), o = overlay.GetPlanes();
    FillPlane(p.y, 16, 16, 16);
    FillPlane(p.u, 8, 8, 128);
    FillPlane(p.v, 8, 8, 128);
    FillPlane(o.y, 8, 8, 235);
    FillPlane(o.u, 4, 4, 200);
    FillPlane(o.v, 4, 4, 60);
    FillPlane(o.alpha, 8, 8, c.alpha);
    picture.BlendOverlay(4, 6, overlay);
    for (int row = 0; row < 16; ++row)
      for (int x = 0; x < 16; ++x) {
        // The 8 x 8 overlay placed at (4, 6) covers columns 4 to 11 and rows 6 to 13. Samples
        // outside must keep 16, which catches an edge that is off by one.
        const bool under = row >= 6 && row < 14 && x >= 4 && x < 12;
        ASSERT_EQ(p.y[row * 16 + x], under ? c.luma : 16) << row << "," << x;
      }
    // Chroma at (2, 3), 4 x 4 samples; a flat alpha stays flat through the reduction.
    const std::uint8_t u = pixelconv::BlendValue(128, 200, c.alpha), v = pixelconv::BlendValue(128, 60, c.alpha);
    for (int row = 0; row < 8; ++row)
      for (int x = 0; x < 8; ++x) {
        const bool under = row >= 3 && row < 7 && x >= 2 && x < 6;
        ASSERT_EQ(p.u[row * 8 + x], under ? u : 128) << row << "," << x;
        ASSERT_EQ(p.v[row * 8 + x], under ? v : 128) << row << "," << x;
      }
  }
}

TEST(ImageBufferTest, OverlayThatDoesNotFitIsNotBlended) {
  struct Case {
    std::int32_t x, y;
  };
  // An 8-wide overlay fits a 16-wide picture up to offset 8, so 9 is the first that fails on
  // either axis. INT32_MAX covers a position whose right edge, x + 8, does not fit in 32 signed
  // bits.
  for (const Case& c : {Case{-1, 0}, Case{0, -2}, Case{9, 0}, Case{0, 9}, Case{INT32_MAX, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    CImageBuffer picture, overlay;
    picture.SetFormat(16, 16, kFormatYuv420, kFrameProgressive);
    overlay.SetFormat(8, 8, kFormatYuva420, kFrameProgressive);
    // Makes the overlay fully opaque and bright, so even one blended sample would differ from the
    // picture's zeros.
    std::memset(overlay.GetData(), 255, overlay.GetImageSize());
    picture.BlendOverlay(c.x, c.y, overlay);
    for (std::size_t i = 0; i < picture.GetImageSize(); ++i) ASSERT_EQ(picture.GetData()[i], 0);
  }
}

TEST(ImageBufferTest, LumaContrast) {
  CImageBuffer flat, halves, rgb, empty;
  flat.SetFormat(4, 2, kFormatYuv420, kFrameProgressive);
  std::memset(flat.GetData(), 90, flat.GetImageSize());
  EXPECT_EQ(flat.GetLumaContrast(), 0);
  halves.SetFormat(2, 2, kFormatYuv420, kFrameProgressive);
  halves.GetData()[2] = halves.GetData()[3] = 255;
  // The contrast is sqrt(sum of squares - sum * sum / n) / n. For samples 0, 0, 255, 255 that is
  // sqrt(130050 - 65025) / 4 = 255 / 4 = 63.75. The divisor is n and not its root, so this is
  // smaller than the standard deviation of 127.5.
  EXPECT_DOUBLE_EQ(halves.GetLumaContrast(), std::sqrt(130050.0 - 510.0 * 510.0 / 4) / 4);
  rgb.SetFormat(2, 1, kFormatRgb32, kFrameProgressive);
  rgb.GetData()[6] = 100;  // red of the second pixel
  // RGB pixels are first weighted to luma, red by 0.299. One pixel of 29.9 beside a black one
  // gives sqrt(894.01 - 447.005) / 2, about 10.57.
  const double c = 0.299 * 100;
  EXPECT_NEAR(rgb.GetLumaContrast(), std::sqrt(c * c - c * c / 2) / 2, 1e-9);
  // An image without a format has no pixels; the result is 0, not a division by zero.
  EXPECT_EQ(empty.GetLumaContrast(), 0);
}
