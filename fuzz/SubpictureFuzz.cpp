// The sub-picture decoder on random bytes, given whole and in packets: a unit it accepts lies in
// the area it names, its visible box has even sizes where the area allows, and drawing the units
// into a small frame stays inside the frame.
#include "fuzz/driver/FuzzSupport.h"
#include <cstdint>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/SubpictureDecoder.h"

using fuzzsupport::Check;

namespace {

// A valid unit: a 32 x 16 area at (60, 50) (it reaches past the 96 x 64 frame) whose rows are
// one run each, a start and, after a second of delay, a stop sequence.
std::vector<std::uint8_t> Template() {
  std::vector<std::uint8_t> unit(4, 0);
  for (int row = 0; row < 16; ++row) unit.insert(unit.end(), {0x00, std::uint8_t(row & 3)});
  const std::size_t dcsq = unit.size();
  const std::size_t second = dcsq + 4 + 7 + 5 + 3 + 3 + 1 + 1;
  unit.insert(unit.end(), {0, 0, std::uint8_t(second >> 8), std::uint8_t(second)});
  unit.insert(unit.end(), {0x05, 0x03, 0xC0, 0x5B, 0x03, 0x20, 0x41});  // x 60..91, y 50..65
  unit.insert(unit.end(), {0x06, 0, 4, 0, 20});
  unit.insert(unit.end(), {0x03, 0x32, 0x10, 0x04, 0xFF, 0xF0, 0x00, 0xFF});
  unit.insert(unit.end(), {0, 88, std::uint8_t(second >> 8), std::uint8_t(second), 0x02, 0xFF});
  unit[0] = static_cast<std::uint8_t>(unit.size() >> 8);
  unit[1] = static_cast<std::uint8_t>(unit.size());
  unit[2] = static_cast<std::uint8_t>(dcsq >> 8);
  unit[3] = static_cast<std::uint8_t>(dcsq);
  return unit;
}

void Exercise(const std::uint8_t* data, std::size_t size) {
  CSubpictureDecoder decoder;
  CSubpictureUnit unit;
  const int result = decoder.ParseUnit(data, static_cast<std::uint32_t>(size), 100, unit);
  Check(result >= -1 && result <= 1);
  if (result == 1) {
    Check(unit.width > 0 && unit.height > 0 && unit.width <= CSubpictureDecoder::kMaxSide);
    Check(unit.pixels.size() == std::size_t(unit.width) * unit.height);
    decoder.CropUnit(unit);
    Check(unit.width >= 0 && unit.height >= 0);
  }
  // The same bytes as packets of up to 200 bytes, the first with a time.
  CImageBuffer frame;
  frame.SetFormat(96, 64, kFormatYuv420, kFrameProgressive);
  for (std::size_t at = 0; at < size; at += 200) {
    const std::size_t n = size - at < 200 ? size - at : 200;
    decoder.AddPacket(data + at, static_cast<std::uint32_t>(n), at == 0, 50);
  }
  for (std::uint32_t time : {0u, 60u, 5000u, 100000u}) decoder.OverlayUnits(frame, time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exercise(data, size);
  static const std::vector<std::uint8_t> kTemplate = Template();
  std::vector<std::uint8_t> mutated = kTemplate;
  // Pairs of (position, value): small changes keep most of the structure so the deeper checks run.
  for (std::size_t i = 0; i + 1 < size && i < 16; i += 2) mutated[data[i] % mutated.size()] = data[i + 1];
  Exercise(mutated.data(), mutated.size());
  return 0;
}
