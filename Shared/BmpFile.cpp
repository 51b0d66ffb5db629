/*
 * Turns pictures into complete .bmp files, assembled in memory and written in one step.
 * SaveDibAsBmp takes a ready info header with its bits and checks their sizes, while
 * SaveBitmapAsBmp converts RGB pixels and makes the header itself. Both then call WriteBmpFile,
 * which checks no sizes: its callers must pass bits that hold imageSize bytes and a size that
 * leaves room for the headers in 32 bits.
 */
#include "Shared/BmpFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Shared/ByteOrder.h"
#include "Shared/FileFailure.h"
#include "platform/ReplacingFile.h"

namespace {

void SetError(std::string* errorText, const char* text) {
  if (errorText) *errorText = text;
}

// Writes file header, info header and bits through a replacing file: a failed write leaves what was
// there, and a FIFO, a socket or a device named as the target is refused, neither written into,
// waited on nor replaced.
bool WriteBmpFile(const std::string& path, const std::uint8_t* info, const std::uint8_t* bits, std::uint32_t imageSize,
                  std::string* errorText) {
  // Zero filling also supplies the reserved words at offsets 6 to 9, which are not written below.
  std::vector<std::uint8_t> bytes(kBmpFileHeaderSize + kBmpInfoHeaderSize + std::size_t(imageSize), 0);
  const std::uint32_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian32(bytes.data() + 2, imageSize + offset);
  PutLittleEndian32(bytes.data() + 10, offset);
  std::memcpy(bytes.data() + kBmpFileHeaderSize, info, kBmpInfoHeaderSize);
  if (imageSize > 0) std::memcpy(bytes.data() + offset, bits, imageSize);
  if (!platform::ReplaceFileContents(path, bytes.data(), bytes.size())) {
    if (errorText) *errorText = WithFileFailure(kBmpCantOpenFile, path, errno);
    return false;
  }
  return true;
}

}  // namespace

bool CRgbImage::IsValid() const {
  // The side limit keeps a 24-bit file within 32 bits: 32767 pixels make a row of 98304 bytes, and
  // 32767 such rows 3221127168 bytes. Surplus pixel bytes are accepted and ignored.
  return width > 0 && height > 0 && width <= 32767 && height <= 32767 &&
         pixels.size() >= std::size_t(width) * height * 3;
}

std::size_t BmpRowSize(std::uint32_t width, std::uint32_t bitsPerPixel) {
  // Five pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4 words, so 16 bytes, the last one
  // padding.
  return ((std::size_t(width) * bitsPerPixel + 31) / 32) * 4;
}

void MakeBmpInfoHeader(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerPixel,
                       std::uint8_t header[kBmpInfoHeaderSize]) {
  std::memset(header, 0, kBmpInfoHeaderSize);
  PutLittleEndian32(header, kBmpInfoHeaderSize);
  PutLittleEndian32(header + 4, width);
  PutLittleEndian32(header + 8, height);
  PutLittleEndian16(header + 12, 1);
  PutLittleEndian16(header + 14, bitsPerPixel);
  // compression 0 (uncompressed), resolution and colour counts 0
  PutLittleEndian32(header + 20, static_cast<std::uint32_t>(BmpRowSize(width, bitsPerPixel) * height));
}

bool SaveDibAsBmp(const std::uint8_t header[kBmpInfoHeaderSize], const std::uint8_t* bits, std::size_t bitsSize,
                  const std::string& path, std::string* errorText) {
  if (GetLittleEndian32(header) != kBmpInfoHeaderSize) {
    SetError(errorText, kBmpNotCreated);
    return false;
  }
  std::uint64_t imageSize = GetLittleEndian32(header + 20);
  if (imageSize == 0) {
    auto height = static_cast<std::int32_t>(GetLittleEndian32(header + 8));
    // A negative height marks top-down rows; only their number matters here, and the header keeps
    // its sign. Widening before negating lets -2147483648 become 2147483648 without signed
    // overflow.
    std::uint64_t rows = height < 0 ? std::uint64_t(0) - std::uint64_t(std::int64_t(height)) : std::uint64_t(height);
    std::uint16_t bitCount = GetLittleEndian16(header + 14);
    imageSize = BmpRowSize(GetLittleEndian32(header + 4), bitCount) * rows;
  }
  // The limit leaves room for the 54 header bytes in the 32-bit file size. An empty image passes
  // even with null bits and gives a file of headers alone.
  if (imageSize > 0xFFFFFFFFu - 54 || imageSize > bitsSize || (imageSize > 0 && !bits)) {
    SetError(errorText, kBmpNotCreated);
    return false;
  }
  return WriteBmpFile(path, header, bits, static_cast<std::uint32_t>(imageSize), errorText);
}

bool SaveBitmapAsBmp(const CRgbImage& image, const std::string& path, std::string* errorText) {
  if (!image.IsValid()) {
    SetError(errorText, kBmpNotCreated);
    return false;
  }
  std::uint8_t info[kBmpInfoHeaderSize];
  MakeBmpInfoHeader(image.width, image.height, 24, info);
  const std::size_t rowSize = BmpRowSize(image.width, 24);
  // Row padding stays zero, as the loop writes only pixel bytes.
  std::vector<std::uint8_t> bits(rowSize * image.height, 0);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.pixels.data() + std::size_t(y) * image.width * 3;
    // Rows are turned upside down: of three rows, source row 0 lands in row 2.
    std::uint8_t* dst = bits.data() + std::size_t(image.height - 1 - y) * rowSize;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // Red and blue change places because 24-bit bitmaps store blue first.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return WriteBmpFile(path, info, bits.data(), static_cast<std::uint32_t>(bits.size()), errorText);
}
