#pragma once
// The one image type of the media layer: decoded frames, reference pictures, sub-picture bitmaps,
// thumbnails and the pictures the views paint. An image knows its pixel format, size, presentation
// time, duration and frame kind, is reference counted, may belong to a frame pool, and converts
// pixels between the formats the program uses.
//
// Pixel formats (bit values; the code also goes into the bitmap header's compression field for the
// formats that are not RGB):
//   1     RGB 32 bits: blue, green, red, unused per pixel; rows bottom-up; stride width x 4
//   2     RGB 24 bits (stride width x 3)        4  RGB 16 bits (stride width x 2)
//   8     planar YUV 4:2:0: Y (width x height), then V, then U, each (width/2) x (height/2)
//   512   planar YUV 4:2:2: Y, then V and U of (width/2) x height
//   1024  planar YUV 4:4:4: three planes of width x height
//   2048  planar YUV 4:4:4 with alpha: Y, V, U of width x height, then alpha of width x height
//   4096  planar YUV 4:2:0 with alpha: Y, V, U as format 8, then alpha of width x height
// The stride of the planar formats is the width. Images are made in formats 1, 8, 512, 2048 and
// 4096 only; 2, 4 and 1024 complete the vocabulary and have no conversions.
//
// Pixels are not locked: a frame belongs to whoever holds a reference and one holder writes. Only
// the reference count is shared, under the image's own lock; a frame may be released on another
// thread than the one that acquired it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/AlignedBuffer.h"

class CFramePoolBase;

constexpr std::uint32_t kFormatRgb32 = 1;
constexpr std::uint32_t kFormatRgb24 = 2;
constexpr std::uint32_t kFormatRgb16 = 4;
constexpr std::uint32_t kFormatYuv420 = 8;
constexpr std::uint32_t kFormatYuv422 = 512;
constexpr std::uint32_t kFormatYuv444 = 1024;
constexpr std::uint32_t kFormatYuva444 = 2048;
constexpr std::uint32_t kFormatYuva420 = 4096;

// Frame kinds: bit 1 selects progressive chroma in conversions, bit 0 asks the views to deinterlace.
constexpr std::uint32_t kFrameInterlaced = 1;
constexpr std::uint32_t kFrameProgressive = 2;

// The planes of a planar image; all zero for other formats or without pixels.
struct CImagePlanes {
  std::uint8_t* y = nullptr;
  std::uint8_t* alpha = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t* u = nullptr;
  std::uint8_t* v = nullptr;
  std::uint32_t chromaWidth = 0;
  std::uint32_t chromaHeight = 0;
};

// What a view needs to draw the image: the fields of a 40-byte bitmap info header, in host order.
struct CImageBitmapInfo {
  std::uint32_t headerSize = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: rows bottom-up
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;  // 0 for RGB, else the format code
  std::uint32_t imageSize = 0;
};

class CImageBuffer {
public:
  // A free-standing image (no owner), or a frame of a pool.
  explicit CImageBuffer(CFramePoolBase* owner = nullptr);
  CImageBuffer(const CImageBuffer&) = delete;
  CImageBuffer& operator=(const CImageBuffer&) = delete;
  ~CImageBuffer();

  void AddRef();
  // Decrements a count above zero; a pooled frame whose count reaches zero goes back to its pool.
  // A free-standing image is never deleted by Release.
  void Release();
  int GetRefCount() const;

  // A change of width, height or format stores the format, bits per pixel, size, stride and kind
  // and grows the pixel store when the image no longer fits (zero-filled). The same size and format
  // change nothing, the kind neither.
  void SetFormat(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t kind);
  // Size and stride only.
  void SetSize(std::uint32_t width, std::uint32_t height);
  // Gives the pixel store back: the image becomes 0 x 0 in its format.
  void FreePixels();

  // Bytes of the image in its format: the sum of its planes; 0 for the RGB formats without
  // conversions' companions (any other code).
  std::size_t GetImageSize() const;
  CImagePlanes GetPlanes();
  // Pixels allocated for the whole image, width and height not zero.
  bool IsValid() const;
  // Zeroes the image bytes (known formats only).
  void Clear();
  void UpdateBitmapInfo();

  // Converts the source's pixels into this image's format when both have the same size: 8 from 8
  // and 1 from 1 copy; 1 from 8 converts YUV to RGB (progressive chroma when the source's kind has
  // bit 1); 4096 from 2048 with even sizes copies Y and alpha and reduces the chroma to 4:2:0. The
  // source's kind is taken. Other pairs do nothing.
  void ConvertFrom(const CImageBuffer& source);
  // Format 8 images of one size: the even lines (top field) or odd lines of all three planes.
  void CopyField(const CImageBuffer& source, bool topField);
  // A format 4096 overlay that fits at (x, y) of this format 8 image is blended in: luma by the
  // overlay's alpha, each chroma plane at (x/2, y/2) by the alpha reduced to 4:2:0.
  void BlendOverlay(std::int32_t x, std::int32_t y, const CImageBuffer& overlay);
  // sqrt(sum c^2 - (sum c)^2 / n) / n over the luma c of the n pixels (formats 8 and 1); nearly blank
  // thumbnails measure low. 0 for an empty image or another format.
  double GetLumaContrast() const;

  std::uint8_t* GetData() { return m_pixels.GetData(); }
  const std::uint8_t* GetData() const { return m_pixels.GetData(); }
  std::uint32_t GetWidth() const { return m_width; }
  std::uint32_t GetHeight() const { return m_height; }
  std::uint32_t GetStride() const { return m_stride; }
  std::uint32_t GetFormat() const { return m_format; }
  std::uint32_t GetBitsPerPixel() const { return m_bitsPerPixel; }
  std::uint32_t GetKind() const { return m_kind; }
  void SetKind(std::uint32_t kind) { m_kind = kind; }
  std::uint64_t GetPresentationTime() const { return m_presentationTime; }
  void SetPresentationTime(std::uint64_t time) { m_presentationTime = time; }
  std::uint32_t GetDuration() const { return m_duration; }
  void SetDuration(std::uint32_t duration) { m_duration = duration; }
  const CImageBitmapInfo& GetBitmapInfo() const { return m_bitmapInfo; }
  CFramePoolBase* GetOwner() const { return m_owner; }

  static std::size_t ImageSize(std::uint32_t width, std::uint32_t height, std::uint32_t format);
  static std::uint32_t BitsPerPixel(std::uint32_t format);

private:
  CImagePlanes PlanesOf(std::uint8_t* data) const;
  CImageBuffer& Scratch(int index);

  CFramePoolBase* m_owner;
  std::uint64_t m_presentationTime = 0;  // 27 MHz units
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  std::uint32_t m_stride = 0;
  std::uint32_t m_format = 0;
  std::uint32_t m_bitsPerPixel = 0;
  int m_refCount = 0;
  std::uint32_t m_duration = 0;  // 0.1 ms
  std::uint32_t m_kind = 0;
  CAlignedBuffer m_pixels;
  // Intermediate pictures of the chroma reductions and the blend, made when first needed.
  std::unique_ptr<CImageBuffer> m_scratch[3];
  CImageBitmapInfo m_bitmapInfo;
  mutable std::mutex m_lock;
};
