#pragma once
// The decoder of DVD-Video sub-picture units (subtitles and menu overlays, private stream 1,
// substreams 0x20-0x3F) for the preview: assembles a unit from the packets the video decoder hands
// it, parses its display control sequences and its two-bit run-length pixel data, reduces it to the
// box of its visible pixels, colours it through the 16-entry palette and blends the units active
// at a frame's time into the frame.
//
// A unit without a stop command (menus, button highlights) shows until the next unit begins. A unit
// that reaches past the frame is clipped at the frame's edges. Invalid or oversized units are
// dropped; assembly restarts at the next packet that carries a time. Not thread-safe by itself: the
// video decoder calls it under its sub-picture lock.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "media/ImageBuffer.h"

struct CSubpictureUnit {
  static constexpr std::uint32_t kNoStop = 0xFFFFFFFF;

  std::vector<std::uint8_t> pixels;  // colour index 0-3 per pixel, width x height; freed by cropping
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t start = 0;  // ms on the decoder's time line
  std::uint32_t stop = kNoStop;
  std::unique_ptr<CImageBuffer> fullBitmap;     // format 2048, built by cropping
  std::unique_ptr<CImageBuffer> overlayBitmap;  // format 4096, built on first use
  std::uint8_t colours[4] = {};  // palette index of pixel values 0-3
  std::uint8_t alphas[4] = {};   // opacity of pixel values 0-3, 0..255
};

class CSubpictureDecoder {
public:
  static constexpr std::uint32_t kBufferSize = 64000;
  // Larger display areas are refused (DVD sub-pictures are at most 720 x 576).
  static constexpr std::int32_t kMaxSide = 2048;

  CSubpictureDecoder();

  // Appends one packet payload: a packet with a time (in ms; 0 is a time like any other) starts a
  // new unit, one without continues the unit being assembled.
  // 1: a unit is complete and listed; 0: waiting for more; -1: dropped or invalid.
  int AddPacket(const std::uint8_t* payload, std::uint32_t size, bool hasTime, std::uint32_t time);
  // Draws the units active at the time into a format 8 frame; units whose stop has passed are
  // removed.
  void OverlayUnits(CImageBuffer& frame, std::uint32_t time);
  void SetPalette(const std::uint8_t palette[16][4]);
  void RemoveAllUnits();

  // Parses a whole unit: -1 invalid, 0 incomplete, 1 valid (pixels decoded, not cropped).
  int ParseUnit(const std::uint8_t* data, std::uint32_t length, std::uint32_t time, CSubpictureUnit& unit) const;
  // Reduces the unit to the box of its visible pixels (even sizes where the area allows) and builds
  // its full bitmap from the palette.
  void CropUnit(CSubpictureUnit& unit) const;

  const std::list<std::unique_ptr<CSubpictureUnit>>& GetUnits() const { return m_units; }

private:
  void RenderUnit(CImageBuffer& frame, CSubpictureUnit& unit);

  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::uint32_t m_assembled = 0;
  std::uint32_t m_unitStart = 0;
  bool m_assembling = false;
  std::list<std::unique_ptr<CSubpictureUnit>> m_units;  // most recent first
  std::uint8_t m_palette[16][4] = {};
};
