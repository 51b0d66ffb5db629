/*
 * Keeps a picture's pixels in one store and derives the rest, such as image size, stride, plane
 * addresses and bitmap header, from width, height and format. SetFormat comes first: until it has
 * given the image a size and a large enough store, IsValid fails and the converting, copying,
 * blending and measuring methods return early. PlanesOf turns the store into plane pointers for
 * the work on planar pictures, and scratch images hold the intermediate chroma. The reference
 * count runs apart from all this, under its own lock, and sends a pooled frame back when it drops
 * to zero.
 */
#include "media/ImageBuffer.h"

#include <cmath>
#include <cstring>

#include "media/FramePoolBase.h"
#include "media/PixelConversion.h"

namespace {

constexpr std::uint16_t kPixelAlignment = 256;

}  // namespace

CImageBuffer::CImageBuffer(CFramePoolBase* owner) : m_owner(owner), m_pixels(kPixelAlignment) {}

CImageBuffer::~CImageBuffer() = default;

void CImageBuffer::AddRef() {
  std::lock_guard<std::mutex> lock(m_lock);
  ++m_refCount;
}

void CImageBuffer::Release() {
  bool returnToPool = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // A surplus Release stops here, so the count never goes negative and the frame is returned
    // once for each drop from 1 to 0.
    if (m_refCount <= 0) return;
    returnToPool = --m_refCount == 0 && m_owner;
  }
  // Outside the image's lock: the pool takes its own lock, and takers lock the pool first.
  if (returnToPool) m_owner->ReturnFrame(this);
}

int CImageBuffer::GetRefCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_refCount;
}

// Nonzero for formats 1, 2, 4 and 8 only. It feeds the RGB stride and the header's bitCount; byte
// sizes come from ImageSize, which knows the other planar formats too.
std::uint32_t CImageBuffer::BitsPerPixel(std::uint32_t format) {
  switch (format) {
    case kFormatRgb32: return 32;
    case kFormatRgb24: return 24;
    case kFormatRgb16: return 16;
    case kFormatYuv420: return 12;
    default: return 0;
  }
}

// The sum of the planes. For even sizes this is the classic formula ((height/2) x (width/2) x 6 for
// 4:2:0); for odd sizes the full-size planes are counted whole, so they always fit the store.
std::size_t CImageBuffer::ImageSize(std::uint32_t width, std::uint32_t height, std::uint32_t format) {
  const std::size_t full = std::size_t(width) * height;
  // Each side is halved and rounded down before multiplying, as PlanesOf does for its chroma
  // sizes; the two must agree or the last plane would run past the store. A 5 x 3 image in format
  // 8 takes 15 + 2 * (2 * 1) = 19 bytes.
  const std::size_t quarter = std::size_t(width / 2) * (height / 2);
  switch (format) {
    case kFormatRgb32: return full * 4;
    case kFormatRgb24: return full * 3;
    case kFormatRgb16: return full * 2;
    case kFormatYuv420: return full + 2 * quarter;
    case kFormatYuv422: return full + 2 * std::size_t(width / 2) * height;
    case kFormatYuv444: return 3 * full;
    case kFormatYuva444: return 4 * full;
    case kFormatYuva420: return 2 * full + 2 * quarter;
    default: return 0;
  }
}

void CImageBuffer::SetFormat(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t kind) {
  if (width == m_width && height == m_height && format == m_format) return;
  // Format and bits per pixel must be stored before SetSize, which computes the stride from them,
  // and the header and image size need the new width and height in turn.
  m_format = format;
  m_bitsPerPixel = BitsPerPixel(format);
  m_kind = kind;
  SetSize(width, height);
  UpdateBitmapInfo();
  const std::size_t size = GetImageSize();
  // The store only grows here. An image switched to a smaller size keeps its larger store, so
  // going back needs no new allocation, and IsValid compares capacity with >= for that reason.
  if (size > m_pixels.GetCapacity()) m_pixels.Resize(size);
}

void CImageBuffer::SetSize(std::uint32_t width, std::uint32_t height) {
  m_width = width;
  m_height = height;
  switch (m_format) {
    case kFormatRgb32:
    case kFormatRgb24: m_stride = width * m_bitsPerPixel / 8; break;
    case kFormatRgb16: m_stride = width * 2; break;
    default: m_stride = width; break;
  }
}

void CImageBuffer::FreePixels() {
  // The size has to go to zero along with the pixels: with the old size kept, a later SetFormat to
  // the same size and format would return early and leave the image without a store.
  SetSize(0, 0);
  UpdateBitmapInfo();
  m_pixels.Resize(0);
}

std::size_t CImageBuffer::GetImageSize() const { return ImageSize(m_width, m_height, m_format); }

bool CImageBuffer::IsValid() const {
  return m_pixels.GetData() && m_width != 0 && m_height != 0 && m_pixels.GetCapacity() >= GetImageSize();
}

// Lays the planes out back to back in the order Y, V, U, alpha. For 720 x 576 in format 8 the
// chroma planes are 360 x 288 = 103680 bytes, so V starts at 414720, U at 518400, and the image
// ends at 622080, which is what ImageSize returns.
CImagePlanes CImageBuffer::PlanesOf(std::uint8_t* data) const {
  CImagePlanes p;
  if (!data || !IsValid()) return p;
  switch (m_format) {
    case kFormatYuv420:
    case kFormatYuva420: p.chromaWidth = m_width / 2, p.chromaHeight = m_height / 2; break;
    case kFormatYuv422: p.chromaWidth = m_width / 2, p.chromaHeight = m_height; break;
    case kFormatYuv444:
    case kFormatYuva444: p.chromaWidth = m_width, p.chromaHeight = m_height; break;
    default: return p;
  }
  p.width = m_width;
  p.height = m_height;
  p.y = data;
  const std::size_t chroma = std::size_t(p.chromaWidth) * p.chromaHeight;
  p.v = p.y + std::size_t(m_width) * m_height;
  p.u = p.v + chroma;
  if (m_format == kFormatYuva420 || m_format == kFormatYuva444) p.alpha = p.u + chroma;
  return p;
}

CImagePlanes CImageBuffer::GetPlanes() { return PlanesOf(GetData()); }

void CImageBuffer::Clear() {
  if (IsValid()) std::memset(GetData(), 0, GetImageSize());
}

void CImageBuffer::UpdateBitmapInfo() {
  m_bitmapInfo.headerSize = 40;
  m_bitmapInfo.width = static_cast<std::int32_t>(m_width);
  m_bitmapInfo.height = static_cast<std::int32_t>(m_height);
  m_bitmapInfo.planes = 1;
  m_bitmapInfo.bitCount = static_cast<std::uint16_t>(m_bitsPerPixel);
  m_bitmapInfo.compression = (m_format == kFormatRgb32 || m_format == kFormatRgb24) ? 0 : m_format;
  m_bitmapInfo.imageSize = static_cast<std::uint32_t>(GetImageSize());
}

// Index 0 serves ConvertFrom, 1 and 2 serve BlendOverlay. The images stay with this one between
// calls, so repeated work at one size reuses their stores.
CImageBuffer& CImageBuffer::Scratch(int index) {
  if (!m_scratch[index]) m_scratch[index] = std::make_unique<CImageBuffer>();
  return *m_scratch[index];
}

void CImageBuffer::ConvertFrom(const CImageBuffer& source) {
  if (source.m_width != m_width || source.m_height != m_height || !IsValid() || !source.IsValid()) return;
  m_kind = source.m_kind;
  if ((m_format == kFormatYuv420 && source.m_format == kFormatYuv420) ||
      (m_format == kFormatRgb32 && source.m_format == kFormatRgb32)) {
    std::memcpy(GetData(), source.GetData(), GetImageSize());
    return;
  }
  // PlanesOf takes a writable pointer, hence the cast; the source planes are only read from here
  // on.
  const CImagePlanes from = source.PlanesOf(const_cast<std::uint8_t*>(source.GetData()));
  if (m_format == kFormatRgb32 && source.m_format == kFormatYuv420) {
    pixelconv::Yuv420ToRgb32(from.y, from.v, from.u, m_width, m_height, from.chromaWidth, from.chromaHeight,
                             (source.m_kind & kFrameProgressive) != 0, GetData(), pixelconv::DefaultPath());
    return;
  }
  // Chroma goes from full size to 4:2:0 in two steps, width first: a 720 x 480 V plane becomes 360
  // x 480 in the scratch picture, then 360 x 240 in the target. Time and duration are not copied
  // by any conversion.
  if (m_format == kFormatYuva420 && source.m_format == kFormatYuva444 && m_width % 2 == 0 && m_height % 2 == 0) {
    const CImagePlanes to = GetPlanes();
    const std::size_t full = std::size_t(m_width) * m_height;
    std::memcpy(to.y, from.y, full);
    std::memcpy(to.alpha, from.alpha, full);
    CImageBuffer& half = Scratch(0);
    half.SetFormat(m_width, m_height, kFormatYuv422, kFrameProgressive);
    if (!half.IsValid()) return;
    // Both chroma planes pass through the same scratch plane in turn, so V must be finished before
    // U is reduced.
    std::uint8_t* line = half.GetPlanes().v;
    for (int plane = 0; plane < 2; ++plane) {
      pixelconv::ReduceHorizontal(plane == 0 ? from.v : from.u, m_width, m_height, line);
      pixelconv::ReduceVertical(line, m_width / 2, m_height, plane == 0 ? to.v : to.u);
    }
  }
}

void CImageBuffer::CopyField(const CImageBuffer& source, bool topField) {
  if (source.m_width != m_width || source.m_height != m_height || m_format != kFormatYuv420 ||
      source.m_format != kFormatYuv420 || !IsValid() || !source.IsValid())
    return;
  const CImagePlanes to = GetPlanes();
  const CImagePlanes from = source.PlanesOf(const_cast<std::uint8_t*>(source.GetData()));
  const std::uint32_t first = topField ? 0 : 1;
  for (std::uint32_t row = first; row < m_height; row += 2)
    std::memcpy(to.y + std::size_t(row) * m_width, from.y + std::size_t(row) * m_width, m_width);
  // Chroma lines alternate between the fields just as luma lines do. At height 576 the top field
  // takes luma rows 0 to 574 and chroma rows 0 to 286, the bottom field luma rows 1 to 575 and
  // chroma rows 1 to 287.
  for (std::uint32_t row = first; row < to.chromaHeight; row += 2) {
    const std::size_t at = std::size_t(row) * to.chromaWidth;
    std::memcpy(to.v + at, from.v + at, to.chromaWidth);
    std::memcpy(to.u + at, from.u + at, to.chromaWidth);
  }
}

void CImageBuffer::BlendOverlay(std::int32_t x, std::int32_t y, const CImageBuffer& overlay) {
  if (m_format != kFormatYuv420 || overlay.m_format != kFormatYuva420 || !IsValid() || !overlay.IsValid()) return;
  // The overlay must fit whole; it is not clipped. The sums are made in 64 bits so that a large
  // position cannot wrap and pass the test.
  if (x < 0 || y < 0 || std::int64_t(x) + overlay.m_width > m_width || std::int64_t(y) + overlay.m_height > m_height)
    return;
  const CImagePlanes to = GetPlanes();
  const CImagePlanes from = overlay.PlanesOf(const_cast<std::uint8_t*>(overlay.GetData()));
  const pixelconv::CPath path = pixelconv::DefaultPath();
  pixelconv::BlendPlane(to.y + std::size_t(y) * m_width + x, m_width, from.y, from.width, from.alpha, from.width,
                        from.width, from.height, path);

  // The alpha at chroma resolution, through a 4:2:2 and a 4:2:0 picture of the overlay's size.
  CImageBuffer& half = Scratch(1);
  CImageBuffer& quarter = Scratch(2);
  half.SetFormat(overlay.m_width, overlay.m_height, kFormatYuv422, kFrameProgressive);
  quarter.SetFormat(overlay.m_width, overlay.m_height, kFormatYuv420, kFrameProgressive);
  if (!half.IsValid() || !quarter.IsValid()) return;
  // Only the V planes of the two scratch pictures are used, as they have exactly the sizes of the
  // half-width and the quarter-size alpha.
  std::uint8_t* alpha422 = half.GetPlanes().v;
  std::uint8_t* alpha420 = quarter.GetPlanes().v;
  pixelconv::ReduceHorizontal(from.alpha, from.width, from.height, alpha422);
  pixelconv::ReduceVertical(alpha422, from.width / 2, from.height, alpha420);

  // An odd position or size can reach one chroma sample past the picture's planes; the blend stops
  // at their edge.
  const std::uint32_t cx = static_cast<std::uint32_t>(x) / 2, cy = static_cast<std::uint32_t>(y) / 2;
  // The inner min keeps the unsigned subtraction from wrapping below zero. With a picture 9 wide
  // and an overlay 4 wide at x = 5, cx is 2, the picture has 4 chroma columns, and cw is min(2, 4
  // - 2) = 2.
  const std::uint32_t cw = std::min(from.chromaWidth, to.chromaWidth - std::min(cx, to.chromaWidth));
  const std::uint32_t ch = std::min(from.chromaHeight, to.chromaHeight - std::min(cy, to.chromaHeight));
  const std::size_t at = std::size_t(cy) * to.chromaWidth + cx;
  pixelconv::BlendPlane(to.v + at, to.chromaWidth, from.v, from.chromaWidth, alpha420, from.chromaWidth, cw, ch, path);
  pixelconv::BlendPlane(to.u + at, to.chromaWidth, from.u, from.chromaWidth, alpha420, from.chromaWidth, cw, ch, path);
}

// Two pixels of 0 and 100 give sum 100, squares 10000, spread 10000 - 5000 = 5000 and a result of
// about 35.4. As n divides outside the root, the same pattern over four times the pixels measures
// half, so a threshold holds for one picture size only.
double CImageBuffer::GetLumaContrast() const {
  if (!IsValid() || (m_format != kFormatYuv420 && m_format != kFormatRgb32)) return 0;
  const double n = double(m_width) * m_height;
  double sum = 0, squares = 0;
  const std::uint8_t* p = GetData();
  const std::size_t count = std::size_t(m_width) * m_height;
  for (std::size_t i = 0; i < count; ++i) {
    const double c = m_format == kFormatYuv420 ? p[i] : 0.299 * p[4 * i + 2] + 0.587 * p[4 * i + 1] + 0.114 * p[4 * i];
    sum += c;
    squares += c * c;
  }
  const double spread = squares - sum * sum / n;
  // Rounding can leave the spread of a uniform picture slightly below zero, where the root would
  // give NaN.
  return spread > 0 ? std::sqrt(spread) / n : 0;
}
