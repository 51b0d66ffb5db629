#pragma once
// What the audio playback thread hands the renderer when it starts: levelling and volume, and the
// stream to play. The preview leaves everything but the stream pair at zero.
#include <cstdint>

struct CAudioPlaybackSettings {
  bool levellingOn = false;
  std::int32_t levellingAmount = 0;  // 0..49
  std::uint8_t reserved0 = 0;        // not used by the renderer
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
  std::int32_t reserved3 = 0;
  std::uint8_t reserved4 = 0;
  bool volumeOn = false;
  std::int32_t volume = 100;       // percent
  std::uint8_t streamId = 0;       // PES stream id of the audio stream
  std::uint8_t substreamId = 0;    // within private stream 1; 0 for MPEG audio
};
