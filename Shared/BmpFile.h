#pragma once
// Bitmap files (.bmp) of pictures the model is handed: the current frame, a picture of a menu's
// buttons. The caller supplies the picture as plain RGB pixels; the writers produce uncompressed
// Windows bitmaps (14-byte file header, 40-byte info header, bottom-up rows padded to 4 bytes).
//
// The writers show nothing themselves: a failure they must tell the user about comes back in
// *errorText ("bitmap not created", or "Can't open file" followed by the file and the reason,
// WithFileFailure) for the caller to show.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture: rows from the top, three bytes per pixel in the order red, green, blue, no padding.
struct CRgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  CRgbImage() = default;
  CRgbImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t(w) * h * 3) {}
  // Both sides non-zero, at most 32767 each, and pixels for every one of them.
  bool IsValid() const;
};

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;
inline constexpr const char* kBmpCantOpenFile = "Can't open file";
inline constexpr const char* kBmpNotCreated = "bitmap not created";

// Bytes of one row of bits: width x bits per pixel, rounded up to a multiple of 4 bytes.
std::size_t BmpRowSize(std::uint32_t width, std::uint32_t bitsPerPixel);
// A 40-byte info header of an uncompressed bottom-up picture with no colour table.
void MakeBmpInfoHeader(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerPixel,
                       std::uint8_t header[kBmpInfoHeaderSize]);

// Writes the file header ("BM", file size = image size + 54, two zero words, bits at 54), the
// caller's info header and image-size bytes of bits. The image size is the info header's; when that
// is 0 (allowed for uncompressed pictures) it is computed from width, height and bit count. Fewer bits
// than that, or a header of another size, is refused with "bitmap not created".
bool SaveDibAsBmp(const std::uint8_t header[kBmpInfoHeaderSize], const std::uint8_t* bits, std::size_t bitsSize,
                  const std::string& path, std::string* errorText);
// Writes the picture as a 24-bit bitmap (bits at offset 54).
bool SaveBitmapAsBmp(const CRgbImage& image, const std::string& path, std::string* errorText);
