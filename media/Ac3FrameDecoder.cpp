/*
 * Turns one AC-3 frame into interleaved 16-bit stereo through liba52. Open must succeed before
 * Decode can yield sound; until then Decode returns false and leaves silence.
 */
#include "media/Ac3FrameDecoder.h"

#include <cstring>
#include <vector>

extern "C" {
#include <a52dec/a52.h>
#include <inttypes.h>
}

static_assert(sizeof(sample_t) == sizeof(float), "liba52 must produce single-precision samples");

namespace {
constexpr int kOutputFlags = A52_STEREO | A52_ADJUST_LEVEL;
constexpr float kBias = 384.0f;
constexpr int kBlocks = 6;
constexpr int kMaxFrameBytes = 3840;  // 640 kbit/s at 32 kHz
a52_state_t* State(void* state) { return static_cast<a52_state_t*>(state); }
}  // namespace

CAc3FrameDecoder::~CAc3FrameDecoder() {
  if (m_state) a52_free(State(m_state));
}

bool CAc3FrameDecoder::Open() {
  if (!m_state) m_state = a52_init(0);
  return m_state != nullptr;
}

std::int16_t CAc3FrameDecoder::SampleFromBiasedFloat(float value) {
  std::uint32_t pattern;
  std::memcpy(&pattern, &value, sizeof pattern);
  if (pattern >= 0x43C08000u) return 32767;
  if (pattern <= 0x43BF7FFFu) return -32768;
  return static_cast<std::int16_t>(pattern & 0xFFFFu);
}

bool CAc3FrameDecoder::Decode(const std::uint8_t* frame, int size, std::int16_t* stereo) {
  // Cleared before the checks, so every early return leaves a silent frame.
  std::memset(stereo, 0, sizeof(std::int16_t) * 2 * kSamplesPerFrame);
  if (!m_state || !frame || size < 7 || size > kMaxFrameBytes) return false;
  // liba52 may read a little past the frame it is given: hand it a padded copy.
  std::uint8_t copy[kMaxFrameBytes + 64] = {};
  std::memcpy(copy, frame, std::size_t(size));
  // a52_frame overwrites flags and level, so both are set afresh for each frame.
  int flags = kOutputFlags;
  sample_t level = 1.0f;
  if (a52_frame(State(m_state), copy, &flags, &level, kBias) != 0) return false;
  // Collected locally so that a failure in a later block leaves no partial sound in stereo.
  std::int16_t decoded[2 * kSamplesPerFrame];
  for (int block = 0; block < kBlocks; ++block) {
    if (a52_block(State(m_state)) != 0) return false;
    const sample_t* samples = a52_samples(State(m_state));
    // Each block holds 256 left samples, then 256 right; interleaved they fill 512 slots.
    std::int16_t* out = decoded + block * 512;
    for (int i = 0; i < 256; ++i) {
      out[2 * i] = SampleFromBiasedFloat(samples[i]);
      out[2 * i + 1] = SampleFromBiasedFloat(samples[256 + i]);
    }
  }
  std::memcpy(stereo, decoded, sizeof decoded);
  return true;
}
