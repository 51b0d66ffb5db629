// The pixel kernels: the vector forms give the scalar forms' bytes on every input, and both follow
// the formulas.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/PixelConversion.h"

using pixelconv::CPath;

namespace {

// A 4:2:0 picture of width x height whose chroma runs through every (U, V) pair when it is 512 x 512.
struct CYuvPicture {
  std::uint32_t width, height, chromaWidth, chromaHeight;
  std::vector<std::uint8_t> y, u, v;
  // Chroma sizes round down, so the tests use even widths and heights. Height may still leave an
  // odd number of chroma lines, as 10 gives 5.
  CYuvPicture(std::uint32_t w, std::uint32_t h) : width(w), height(h), chromaWidth(w / 2), chromaHeight(h / 2) {
    y.resize(std::size_t(w) * h);
    u.resize(std::size_t(chromaWidth) * chromaHeight);
    v.resize(u.size());
    for (std::uint32_t r = 0; r < h; ++r)
      for (std::uint32_t c = 0; c < w; ++c) y[std::size_t(r) * w + c] = static_cast<std::uint8_t>(c + 3 * r);
    for (std::uint32_t r = 0; r < chromaHeight; ++r)
      for (std::uint32_t c = 0; c < chromaWidth; ++c) {
        u[std::size_t(r) * chromaWidth + c] = static_cast<std::uint8_t>(c);
        // In a 512 x 512 picture each chroma row holds every U once. Down a column V moves by 7
        // modulo 256, and because 7 is odd, 256 rows reach every V; c / 3 only shifts the starting
        // point.
        v[std::size_t(r) * chromaWidth + c] = static_cast<std::uint8_t>(r * 7 + c / 3);
      }
  }
  std::vector<std::uint8_t> ToRgb(bool progressive, CPath path) const {
    // The 0xEE fill makes an unwritten byte visible, including the fourth byte of a pixel, which
    // has to come out as 0.
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 4, 0xEE);
    // V is passed before U here, while YuvToRgb takes U first.
    pixelconv::Yuv420ToRgb32(y.data(), v.data(), u.data(), width, height, chromaWidth, chromaHeight, progressive,
                             rgb.data(), path);
    return rgb;
  }
};

}  // namespace

TEST(PixelConversionTest, TablesFollowTheFormulas) {
  struct Case {
    const char* name;
    std::uint8_t y, u, v, r, g, b;
  };
  // The grey cases show the scale: white gives 1.164 x (235 - 16) = 254.9, rounded to 255, and
  // luma 0 gives -18.6, clamped to 0.
  const Case cases[] = {
      {"black", 16, 128, 128, 0, 0, 0},
      {"white", 235, 128, 128, 255, 255, 255},
      {"below black clamps", 0, 128, 128, 0, 0, 0},
      {"a tie rounds away from zero: 1.164 x 125 = 145.5", 141, 128, 128, 146, 146, 146},
      {"saturated red", 81, 90, 240, 255, 0, 0},
      {"blue", 41, 240, 110, 0, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t r, g, b;
    pixelconv::YuvToRgb(c.y, c.u, c.v, &r, &g, &b);
    EXPECT_EQ(int(r), c.r);
    EXPECT_EQ(int(g), c.g);
    EXPECT_EQ(int(b), c.b);
  }
}

// Every (U, V) pair with many Y values, in both chroma layouts and at widths with a scalar tail.
TEST(PixelConversionTest, VectorAndScalarYuvToRgbAreIdenticalAndFollowTheFormulas) {
  struct Case {
    std::uint32_t width, height;
    bool progressive;
  };
  for (const Case& c : {Case{512, 512, true}, Case{512, 512, false}, Case{22, 10, true}, Case{18, 6, false}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.progressive ? " progressive" : " interlaced"));
    const CYuvPicture picture(c.width, c.height);
    const std::vector<std::uint8_t> scalar = picture.ToRgb(c.progressive, CPath::kScalar);
    // Compared as a plain truth value, so a failure doesn't print a megabyte of bytes. Once both
    // paths agree, checking the scalar output below covers the vector one as well.
    ASSERT_TRUE(scalar == picture.ToRgb(c.progressive, CPath::kSse2));
    for (std::uint32_t row = 0; row < c.height; ++row) {
      std::uint32_t k = c.progressive ? row / 2 : (row / 4) * 2 + (row & 1);
      if (k >= picture.chromaHeight) k = picture.chromaHeight - 1;
      for (std::uint32_t x = 0; x < c.width; ++x) {
        std::uint8_t r, g, b;
        const std::size_t chroma = std::size_t(k) * picture.chromaWidth + x / 2;
        pixelconv::YuvToRgb(picture.y[std::size_t(row) * c.width + x], picture.u[chroma], picture.v[chroma], &r, &g, &b);
        // The output is stored bottom up, so picture row 0 lands in the last output row, with the
        // bytes of a pixel in the order blue, green, red, zero.
        const std::uint8_t* out = scalar.data() + (std::size_t(c.height - 1 - row) * c.width + x) * 4;
        ASSERT_EQ(out[0], b) << row << "," << x;
        ASSERT_EQ(out[1], g) << row << "," << x;
        ASSERT_EQ(out[2], r) << row << "," << x;
        ASSERT_EQ(out[3], 0) << row << "," << x;
      }
    }
  }
}

TEST(PixelConversionTest, BlendRoundsExactlyAndVectorEqualsScalar) {
  // One row per overlay value: 256 x 256 (picture, alpha) pairs each.
  const std::uint32_t width = 256 * 256 + 5;
  std::vector<std::uint8_t> alpha(width), picture(width);
  for (std::uint32_t i = 0; i < width; ++i) {
    picture[i] = static_cast<std::uint8_t>(i);
    alpha[i] = static_cast<std::uint8_t>(i >> 8);
  }
  for (int o = 0; o < 256; ++o) {
    const std::vector<std::uint8_t> overlay(width, static_cast<std::uint8_t>(o));
    // Blending overwrites the picture, so each path gets a fresh copy for every overlay value.
    std::vector<std::uint8_t> scalar = picture, vector = picture;
    pixelconv::BlendPlane(scalar.data(), width, overlay.data(), width, alpha.data(), width, width, 1, CPath::kScalar);
    pixelconv::BlendPlane(vector.data(), width, overlay.data(), width, alpha.data(), width, width, 1, CPath::kSse2);
    ASSERT_TRUE(scalar == vector) << o;
    for (std::uint32_t i = 0; i < width; ++i) {
      // Adding 127 before dividing rounds to nearest, and no tie can occur because 255 is odd. For
      // picture 0 and overlay 1, alpha 127 gives 254 / 255 = 0 and alpha 128 gives 255 / 255 = 1.
      const unsigned exact = (picture[i] * (255u - alpha[i]) + o * unsigned(alpha[i]) + 127) / 255;
      ASSERT_EQ(scalar[i], exact) << "d=" << int(picture[i]) << " o=" << o << " a=" << int(alpha[i]);
    }
  }
  EXPECT_EQ(pixelconv::BlendValue(17, 235, 255), 235);
  EXPECT_EQ(pixelconv::BlendValue(17, 235, 0), 17);
}

TEST(PixelConversionTest, ReductionFiltersOnAnImpulse) {
  struct Case {
    const char* name;
    int column;
    std::vector<int> expected;  // outputs 0..7
    int vertical;               // the vertical filter's output for the impulse's line pair
  };
  // Horizontal taps are in 512ths: 256 at the centre, then 159, -52 and 22 at distances 1, 3 and 5
  // on both sides. An impulse at column 0 gives output 0 the centre plus all three left taps, 385
  // x 255 / 512 = 192. Output 1 gets -52 + 22, clipped to 0, and output 2 gets 22, which is 11.
  const Case cases[] = {
      {"on an even sample: only the centre tap", 10, {0, 0, 0, 0, 0, 128, 0, 0}, 114},
      {"on an odd sample: taps 159, -52 (clipped) and 22", 11, {0, 0, 0, 11, 0, 79, 79, 0}, 114},
      {"at the edge the first sample stands for the taps before it", 0, {192, 0, 11, 0, 0, 0, 0, 0}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> row(16, 0), out(8, 0xEE);
    row[c.column] = 255;
    pixelconv::ReduceHorizontal(row.data(), 16, 1, out.data());
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected);
    // The same impulse across lines, reduced vertically.
    std::vector<std::uint8_t> column(16, 0), down(8, 0xEE);
    column[c.column] = 255;
    pixelconv::ReduceVertical(column.data(), 1, 16, down.data());
    EXPECT_EQ(down[c.column / 2], c.vertical);
  }
  // Flat planes stay flat (up to the top of the range, where the horizontal gain of 514/512 clips).
  std::vector<std::uint8_t> flat(64, 100), half(32), quarter(16);
  pixelconv::ReduceHorizontal(flat.data(), 8, 8, half.data());
  pixelconv::ReduceVertical(half.data(), 4, 8, quarter.data());
  for (std::uint8_t b : half) EXPECT_EQ(b, 100);
  for (std::uint8_t b : quarter) EXPECT_EQ(b, 100);
}
