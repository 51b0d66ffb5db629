/*
 * Turns subpicture packets into bitmaps and blends them into video frames by time. AddPacket
 * gathers payloads in one buffer and reparses it from the start after each packet until the unit
 * is whole. ParseUnit then walks the command sequences and decodes the pixels as two interleaved
 * fields; CropUnit trims them to the visible box and applies the palette. Finished units wait in
 * m_units, newest first, until OverlayUnits draws or drops them. The palette must be set before a
 * unit completes, because its colours are fixed at that moment.
 */
#include "media/SubpictureDecoder.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Shared/ByteOrder.h"

namespace {

// Reads the run-length pixel data nibble by nibble.
class CNibbleReader {
public:
  // An offset at or past the length is accepted here and makes the first Next fail. The data is
  // borrowed and must outlive the reader.
  CNibbleReader(const std::uint8_t* data, std::uint32_t length, std::uint32_t offset)
      : m_data(data), m_length(length), m_position(2 * std::uint64_t(offset)) {}
  bool Next(std::uint32_t* nibble) {
    if (m_position / 2 >= m_length) return false;
    const std::uint8_t byte = m_data[m_position / 2];
    *nibble = (m_position & 1) ? byte & 0x0F : byte >> 4;
    ++m_position;
    return true;
  }
  // Rounds up to an even nibble count: 5 becomes 6, while 6 stays.
  void AlignToByte() { m_position = (m_position + 1) & ~std::uint64_t(1); }

private:
  const std::uint8_t* m_data;
  std::uint32_t m_length;
  std::uint64_t m_position;  // in nibbles
};

// Fills every second row from firstRow, so two calls with rows 0 and 1 weave the whole picture.
// False when the data runs out before the last row; a field without rows succeeds without reading.
bool DecodeField(const std::uint8_t* data, std::uint32_t length, std::uint32_t offset, int firstRow,
                 CSubpictureUnit& unit) {
  CNibbleReader reader(data, length, offset);
  for (int row = firstRow; row < unit.height; row += 2) {
    std::uint8_t* line = unit.pixels.data() + std::size_t(row) * unit.width;
    int x = 0;
    while (x < unit.width) {
      std::uint32_t code = 0, nibble = 0;
      if (!reader.Next(&nibble)) return false;
      code = nibble;
      // A code grows from one to four nibbles for as long as its value is too small for its
      // length. Nibbles 1 and 6: 1 is below 4, so 6 is appended; 0x16 is not below 0x10, so
      // reading stops with run 5 and pixel value 2.
      for (std::uint32_t limit : {0x4u, 0x10u, 0x40u}) {
        if (code >= limit) break;
        if (!reader.Next(&nibble)) return false;
        code = (code << 4) | nibble;
      }
      // A 16-bit code below 0x100 (run 0) fills the rest of the row.
      const int run = static_cast<int>(code >> 2);
      // Clipping keeps an overlong run inside its row. Each pass advances x by at least one, so
      // the loop ends.
      const int end = run == 0 ? unit.width : std::min(unit.width, x + run);
      std::memset(line + x, static_cast<int>(code & 3), static_cast<std::size_t>(end - x));
      x = end;
    }
    // Each row starts on a whole byte, so a leftover half byte is skipped.
    reader.AlignToByte();
  }
  return true;
}

}  // namespace

CSubpictureDecoder::CSubpictureDecoder() : m_buffer(new std::uint8_t[kBufferSize]) {}

void CSubpictureDecoder::SetPalette(const std::uint8_t palette[16][4]) { std::memcpy(m_palette, palette, sizeof(m_palette)); }

// Also drops a half-gathered unit; packets without a time are then refused until one with a time
// arrives.
void CSubpictureDecoder::RemoveAllUnits() {
  m_units.clear();
  m_assembled = 0;
  m_assembling = false;
}

// Returns 1 when the packet completes a unit, 0 when more data is needed and -1 when the data is
// refused. A packet with a time starts a new unit and discards an unfinished one.
int CSubpictureDecoder::AddPacket(const std::uint8_t* payload, std::uint32_t size, bool hasTime,
                                  std::uint32_t time) {
  if (hasTime) {
    m_assembled = 0;
    m_unitStart = time;
    m_assembling = true;
  } else if (!m_assembling) {
    return -1;
  }
  // The sum is taken in 64 bits so that a huge size cannot wrap past the check.
  if (m_assembled + std::uint64_t(size) > kBufferSize - 1) {
    m_assembling = false;
    return -1;
  }
  std::memcpy(m_buffer.get() + m_assembled, payload, size);
  m_assembled += size;
  // Parsing fills a fresh unit that joins the list only on success, so a failed or partial parse
  // leaves the list unchanged.
  auto unit = std::make_unique<CSubpictureUnit>();
  const int result = ParseUnit(m_buffer.get(), m_assembled, m_unitStart, *unit);
  if (result == 0) return 0;
  m_assembling = false;
  if (result < 0) return -1;
  CropUnit(*unit);
  // A unit without a stop command shows until the next one begins.
  for (auto& older : m_units) {
    if (older->stop == CSubpictureUnit::kNoStop && older->start <= unit->start) older->stop = unit->start;
  }
  m_units.push_front(std::move(unit));
  return 1;
}

// Returns 1 for a decoded unit, 0 while bytes are still to come and -1 for bad data. Offsets
// inside the unit count from its first byte.
int CSubpictureDecoder::ParseUnit(const std::uint8_t* data, std::uint32_t length, std::uint32_t time,
                                  CSubpictureUnit& unit) const {
  if (length <= 3) return -1;
  // The unit's own size comes first: until it has arrived whole, wait for more.
  const std::uint32_t unitSize = GetBigEndian16(data);
  if (unitSize < 4) return -1;
  if (length < unitSize) return 0;
  // Bytes after the declared size are ignored, and later bounds checks use that size.
  length = unitSize;
  const std::uint32_t first = GetBigEndian16(data + 2);
  if (first >= length) return -1;

  bool haveStart = false, haveArea = false, haveOffsets = false;
  std::uint32_t topOffset = 0, bottomOffset = 0;
  std::set<std::uint32_t> visited;
  bool endOfUnit = false;
  for (std::uint32_t b = first; !endOfUnit;) {
    if (b + 4 > length) return -1;
    // Meeting a sequence twice means the links form a loop, which would otherwise run forever. The
    // regular end is a sequence that links to itself, tested below before moving on.
    if (!visited.insert(b).second) return -1;
    // Scales the delay by 1000/88 and truncates: a field of 264 adds 3000 to the unit's time.
    const std::uint32_t delay = static_cast<std::uint32_t>(GetBigEndian16(data + b) * 1000.0 / 88.0);
    const std::uint32_t next = GetBigEndian16(data + b + 2);
    if (next >= length || next < first) return -1;
    std::uint32_t p = b + 4;
    for (bool endOfSequence = false; !endOfSequence;) {
      if (p >= length) return -1;
      const std::uint8_t command = data[p++];
      auto operands = [&](std::uint32_t n) { return p + n <= length; };
      switch (command) {
        case 0x00:
        case 0x01:
          unit.start = time + delay;
          haveStart = true;
          break;
        case 0x02: unit.stop = time + delay; break;
        case 0x03:
        case 0x04: {
          if (!operands(2)) return -1;
          std::uint8_t nibbles[4] = {std::uint8_t(data[p] >> 4), std::uint8_t(data[p] & 15), std::uint8_t(data[p + 1] >> 4),
                                     std::uint8_t(data[p + 1] & 15)};
          // The first nibble belongs to pixel value 3 and the last to 0: bytes 0x12 0x34 give
          // colours[3] = 1 and colours[0] = 4. Alphas are stretched from 0-15 to 0-255, so 8
          // becomes 136.
          for (int i = 0; i < 4; ++i) {
            if (command == 0x03) unit.colours[3 - i] = nibbles[i];
            else unit.alphas[3 - i] = static_cast<std::uint8_t>(nibbles[i] * 255 / 15);
          }
          p += 2;
          break;
        }
        case 0x05: {
          if (!operands(6)) return -1;
          // Two 12-bit coordinates share three bytes, and both ends are inclusive: 00 02 CF gives
          // x1 = 0 and x2 = 719, a width of 720.
          const int x1 = (data[p] << 4) | (data[p + 1] >> 4);
          const int x2 = ((data[p + 1] & 15) << 8) | data[p + 2];
          const int y1 = (data[p + 3] << 4) | (data[p + 4] >> 4);
          const int y2 = ((data[p + 4] & 15) << 8) | data[p + 5];
          if (x2 < x1 || y2 < y1) return -1;
          unit.x = x1;
          unit.y = y1;
          unit.width = x2 - x1 + 1;
          unit.height = y2 - y1 + 1;
          // Bounds the pixel allocation made after the commands are read.
          if (unit.width > kMaxSide || unit.height > kMaxSide) return -1;
          haveArea = true;
          p += 6;
          break;
        }
        case 0x06:
          if (!operands(4)) return -1;
          topOffset = GetBigEndian16(data + p);
          bottomOffset = GetBigEndian16(data + p + 2);
          haveOffsets = true;
          p += 4;
          break;
        case 0x07: {
          if (!operands(2)) return -1;
          // The size word counts itself, hence the minimum of 2; the content is passed over.
          const std::uint32_t skip = GetBigEndian16(data + p);
          if (skip < 2 || !operands(skip)) return -1;
          p += skip;
          break;
        }
        case 0xFF: endOfSequence = true; break;
        // An unknown command has no known length, so reading stops here, but the unit is still
        // decoded from what was gathered.
        default:
          endOfSequence = true;
          endOfUnit = true;
          break;
      }
    }
    if (next == b) break;
    b = next;
  }
  // Colours, alphas and a stop time are optional; without a start, an area and pixel offsets there
  // is nothing to show.
  if (!haveStart || !haveArea || !haveOffsets) return -1;
  unit.pixels.assign(std::size_t(unit.width) * unit.height, 0);
  if (!DecodeField(data, length, topOffset, 0, unit) || !DecodeField(data, length, bottomOffset, 1, unit)) return -1;
  return 1;
}

// Finds the box around the pixels whose alpha is not zero, then builds the 4:4:4 bitmap for that
// box.
void CSubpictureDecoder::CropUnit(CSubpictureUnit& unit) const {
  int left = unit.width, right = -1, top = unit.height, bottom = -1;
  for (int r = 0; r < unit.height; ++r) {
    const std::uint8_t* line = unit.pixels.data() + std::size_t(r) * unit.width;
    for (int c = 0; c < unit.width; ++c) {
      if (unit.alphas[line[c] & 3] == 0) continue;
      left = std::min(left, c);
      right = std::max(right, c);
      top = std::min(top, r);
      bottom = std::max(bottom, r);
    }
  }
  // A fully transparent unit becomes empty but is still queued, so its start can end an older unit
  // that has no stop.
  if (right < 0) {
    unit.width = unit.height = 0;
    unit.pixels.clear();
    return;
  }
  // Even sizes for the 4:2:0 overlay: an odd box grows by one column (or row) to the left (top),
  // else to the right (bottom), else shrinks by one.
  auto even = [](int& low, int& high, int limit) {
    if ((high - low + 1) % 2 == 0) return;
    if (low > 0) --low;
    else if (high + 1 < limit) ++high;
    else --high;
  };
  even(left, right, unit.width);
  even(top, bottom, unit.height);
  const int w = right - left + 1, h = bottom - top + 1;
  // A box one pixel wide in an area one pixel wide can only shrink, which leaves a width of 0; the
  // same goes for height.
  if (w <= 0 || h <= 0) {
    unit.width = unit.height = 0;
    unit.pixels.clear();
    return;
  }
  auto bitmap = std::make_unique<CImageBuffer>();
  bitmap->SetFormat(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), kFormatYuva444, kFrameProgressive);
  const CImagePlanes planes = bitmap->GetPlanes();
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const int value = unit.pixels[std::size_t(top + r) * unit.width + left + c] & 3;
      // Palette bytes 1, 2 and 3 are Y, V and U; byte 0 is not used.
      const std::uint8_t* entry = m_palette[unit.colours[value] & 15];
      const std::size_t i = std::size_t(r) * w + c;
      planes.y[i] = entry[1];
      planes.v[i] = entry[2];
      planes.u[i] = entry[3];
      planes.alpha[i] = unit.alphas[value];
    }
  }
  unit.fullBitmap = std::move(bitmap);
  // The box is relative to the old area, so the position moves by its corner. The width may change
  // only now, since the loop above used the old one as its row step.
  unit.x += left;
  unit.y += top;
  unit.width = w;
  unit.height = h;
  unit.pixels.clear();
  unit.pixels.shrink_to_fit();
}

void CSubpictureDecoder::OverlayUnits(CImageBuffer& frame, std::uint32_t time) {
  for (auto it = m_units.begin(); it != m_units.end();) {
    CSubpictureUnit& unit = **it;
    // A unit shows from start up to, but not including, stop. One whose stop lies before its start
    // stays until the start is reached and is then dropped undrawn.
    if (time >= unit.start && time >= unit.stop) {
      it = m_units.erase(it);
      continue;
    }
    if (time >= unit.start) RenderUnit(frame, unit);
    ++it;
  }
}

void CSubpictureDecoder::RenderUnit(CImageBuffer& frame, CSubpictureUnit& unit) {
  if (unit.width <= 0 || unit.height <= 0 || !unit.fullBitmap) return;
  const int frameWidth = static_cast<int>(frame.GetWidth()), frameHeight = static_cast<int>(frame.GetHeight());
  if (unit.x + unit.width <= frameWidth && unit.y + unit.height <= frameHeight) {
    // The 4:2:0 copy is made on first use and kept for later frames.
    if (!unit.overlayBitmap) {
      unit.overlayBitmap = std::make_unique<CImageBuffer>();
      unit.overlayBitmap->SetFormat(static_cast<std::uint32_t>(unit.width), static_cast<std::uint32_t>(unit.height),
                                    kFormatYuva420, kFrameProgressive);
      unit.overlayBitmap->ConvertFrom(*unit.fullBitmap);
    }
    frame.BlendOverlay(unit.x, unit.y, *unit.overlayBitmap);
    return;
  }
  // The unit reaches past the frame: the part inside it (even sizes) is drawn.
  const int w = std::min(unit.width, frameWidth - unit.x) & ~1;
  // Rounding down keeps the clipped size even: 19 columns left give 18. A unit that starts beyond
  // the frame gives zero or less and is skipped.
  const int h = std::min(unit.height, frameHeight - unit.y) & ~1;
  if (w <= 0 || h <= 0) return;
  CImageBuffer part;
  part.SetFormat(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), kFormatYuva444, kFrameProgressive);
  const CImagePlanes from = unit.fullBitmap->GetPlanes();
  const CImagePlanes to = part.GetPlanes();
  for (int r = 0; r < h; ++r) {
    // Source rows are a full unit width apart, while rows of the clipped part are w apart.
    const std::size_t s = std::size_t(r) * unit.width, d = std::size_t(r) * w;
    std::memcpy(to.y + d, from.y + s, w);
    std::memcpy(to.u + d, from.u + s, w);
    std::memcpy(to.v + d, from.v + s, w);
    std::memcpy(to.alpha + d, from.alpha + s, w);
  }
  CImageBuffer overlay;
  overlay.SetFormat(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), kFormatYuva420, kFrameProgressive);
  overlay.ConvertFrom(part);
  frame.BlendOverlay(unit.x, unit.y, overlay);
}
