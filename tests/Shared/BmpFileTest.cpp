// Bitmap files: exact headers, and pixels that an independent reader (ffmpeg) gets back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "Shared/BmpFile.h"
#include "Shared/ByteOrder.h"
#include "tests/support/TestSupport.h"

namespace {


// Fills the picture with a different formula per channel, so that swapped colours, flipped rows or
// shifted columns change the bytes. Values wrap at 256. The pixel at x=1, y=2 gets 1*37+2 = 39,
// 2*53+7 = 113 and (1^2)*19 = 57.
CRgbImage TestImage(std::uint32_t w, std::uint32_t h) {
  CRgbImage image(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Rows lie top to bottom without padding, three bytes per pixel; y is widened first so that
      // the product is formed in size_t.
      std::uint8_t* p = image.pixels.data() + 3 * (std::size_t(y) * w + x);
      p[0] = static_cast<std::uint8_t>(x * 37 + y);
      p[1] = static_cast<std::uint8_t>(y * 53 + 7);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 19);
    }
  }
  return image;
}

}  // namespace

TEST(BmpFile, HeaderLayoutOf24BitPictures) {
  testsupport::TempDir dir;
  std::string path = (dir / "x.bmp").string();
  CRgbImage image = TestImage(7, 3);  // rows of 21 bytes, padded to 24
  std::string error;
  ASSERT_TRUE(SaveBitmapAsBmp(image, path, &error));
  auto b = testsupport::ReadFileBytes(path);
  // 14 bytes of file header and 40 of info header precede the bits, so the file has 54 + 72 = 126
  // bytes.
  ASSERT_EQ(b.size(), 54u + 24 * 3);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(GetLittleEndian32(b.data() + 2), b.size());
  EXPECT_EQ(GetLittleEndian32(b.data() + 6), 0u);
  EXPECT_EQ(GetLittleEndian32(b.data() + 10), 54u);  // bits right after the headers: no colour table
  EXPECT_EQ(GetLittleEndian32(b.data() + 14), 40u);
  EXPECT_EQ(GetLittleEndian32(b.data() + 18), 7u);
  EXPECT_EQ(GetLittleEndian32(b.data() + 22), 3u);
  EXPECT_EQ(GetLittleEndian16(b.data() + 26), 1);
  EXPECT_EQ(GetLittleEndian16(b.data() + 28), 24);
  EXPECT_EQ(GetLittleEndian32(b.data() + 30), 0u);
  EXPECT_EQ(GetLittleEndian32(b.data() + 34), 72u);
  // The first row of bits is the bottom row of the picture, blue first.
  const std::uint8_t* bottomLeft = image.pixels.data() + 3 * (2 * 7);
  // Row 2 starts with 2, 113, 38 in the image's red, green, blue order, so the file must hold 38,
  // 113, 2 here.
  EXPECT_EQ(b[54], bottomLeft[2]);
  EXPECT_EQ(b[55], bottomLeft[1]);
  EXPECT_EQ(b[56], bottomLeft[0]);
  EXPECT_EQ(b[54 + 21], 0);  // padding
}

// The sizes cover different paddings: rows of 2160 bytes need none, 39 bytes are padded to 40 and
// 3 bytes to 4. The path stays the same, so a later picture must fully replace the one before.
TEST(BmpFile, PixelsReadBackThroughFfmpeg) {
  testsupport::TempDir dir;
  for (auto [w, h] : {std::pair{720u, 576u}, std::pair{13u, 5u}, std::pair{1u, 1u}}) {
    std::string path = (dir / "frame.bmp").string();
    CRgbImage image = TestImage(w, h);
    ASSERT_TRUE(SaveBitmapAsBmp(image, path, nullptr));
    std::string raw;
    int status = testsupport::RunCommand(
        "ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -", &raw);
    ASSERT_EQ(status, 0) << w << "x" << h;
    // rgb24 output is unpadded and top-down like the image's pixels, so both can be compared
    // directly. The sizes must agree first, as memcmp reads that many bytes from both buffers.
    ASSERT_EQ(raw.size(), image.pixels.size()) << w << "x" << h;
    EXPECT_EQ(0, std::memcmp(raw.data(), image.pixels.data(), raw.size())) << w << "x" << h;
  }
}

TEST(BmpFile, DibWithCallersHeader) {
  testsupport::TempDir dir;
  std::string path = (dir / "dib.bmp").string();
  std::uint8_t header[40];
  // Two rows of two 4-byte pixels make 16 bytes, and rows of 32-bit pixels need no padding.
  MakeBmpInfoHeader(2, 2, 32, header);
  std::vector<std::uint8_t> bits = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  ASSERT_TRUE(SaveDibAsBmp(header, bits.data(), bits.size(), path, nullptr));
  auto b = testsupport::ReadFileBytes(path);
  ASSERT_EQ(b.size(), 54u + 16);
  EXPECT_EQ(GetLittleEndian32(b.data() + 2), 70u);
  EXPECT_EQ(0, std::memcmp(b.data() + 14, header, 40));
  EXPECT_EQ(0, std::memcmp(b.data() + 54, bits.data(), 16));

  // An image size of 0 in the header is computed from the picture's size.
  std::memset(header + 20, 0, 4);
  // Offset 20 of the info header is byte 34 of the file, the image size checked in the header test
  // above.
  ASSERT_TRUE(SaveDibAsBmp(header, bits.data(), bits.size(), path, nullptr));
  EXPECT_EQ(testsupport::ReadFileBytes(path).size(), 70u);

  // Fewer bits than the header promises: refused, no file written.
  std::string shortPath = (dir / "short.bmp").string();
  std::string error;
  // The size field is still 0 here, so the 15 bytes are measured against the computed 2*2*4 = 16.
  EXPECT_FALSE(SaveDibAsBmp(header, bits.data(), 15, shortPath, &error));
  EXPECT_EQ(error, "bitmap not created");
  EXPECT_FALSE(std::filesystem::exists(shortPath));
}

TEST(BmpFile, FailuresComeBackAsTexts) {
  testsupport::TempDir dir;
  std::string error;
  const std::string missing = (dir / "no" / "such" / "x.bmp").string();
  EXPECT_FALSE(SaveBitmapAsBmp(TestImage(4, 4), missing, &error));
  EXPECT_EQ(error, "Can't open file\n\n" + missing + ": " + std::strerror(ENOENT));

  error.clear();
  CRgbImage empty;
  EXPECT_FALSE(SaveBitmapAsBmp(empty, (dir / "e.bmp").string(), &error));
  EXPECT_EQ(error, "bitmap not created");
  CRgbImage shortPixels(4, 4);
  // A 4x4 picture needs 48 bytes; one byte less is enough for a refusal.
  shortPixels.pixels.resize(47);
  error.clear();
  EXPECT_FALSE(SaveBitmapAsBmp(shortPixels, (dir / "s.bmp").string(), &error));
  EXPECT_EQ(error, "bitmap not created");
  EXPECT_FALSE(std::filesystem::exists(dir / "s.bmp"));
}
