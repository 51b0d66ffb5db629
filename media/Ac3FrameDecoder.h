#pragma once
// AC-3 frames decoded by liba52 into 16-bit stereo PCM for the preview: 1536 stereo samples per
// frame, downmixed with level adjustment. A frame liba52 refuses, or one whose blocks fail, comes
// out as silence of the same length.
#include <cstdint>

class CAc3FrameDecoder {
public:
  static constexpr int kSamplesPerFrame = 1536;

  CAc3FrameDecoder() = default;
  ~CAc3FrameDecoder();
  CAc3FrameDecoder(const CAc3FrameDecoder&) = delete;
  CAc3FrameDecoder& operator=(const CAc3FrameDecoder&) = delete;

  // Starts liba52; false when it cannot.
  bool Open();
  // Writes kSamplesPerFrame interleaved stereo samples; false (and silence) when the frame failed.
  bool Decode(const std::uint8_t* frame, int size, std::int16_t* stereo);

  // liba52's output with bias 384 and level 1 carries the 16-bit sample in the low bits of the
  // float's pattern; values outside the 16-bit range are clamped.
  static std::int16_t SampleFromBiasedFloat(float value);

private:
  void* m_state = nullptr;  // liba52's state (its type has no name to declare here)
};
