#pragma once
// MPEG audio frames decoded by our decoder into 16-bit stereo PCM for the preview: a single-channel
// frame is written with the same value in both channels. A frame the decoder rejects leaves its
// place untouched (silence in a freshly cleared chunk).
#include <cstdint>
#include <memory>

#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioMemoryInput.h"

class CMpegAudioFrameDecoder {
public:
  // Creates and resets the decoder; false when out of memory.
  bool Open();
  // Decodes one whole frame to stereo samples: their number (384 or 1152), or 0 when it failed.
  int Decode(const std::uint8_t* frame, int size, std::int16_t* stereo);
  // Passes a frame by without output; layer III keeps its main data for the frames after it.
  void Skip(const std::uint8_t* frame, int size);

private:
  std::unique_ptr<CMpegAudioDecoder> m_decoder;
  CMpegAudioMemoryInput m_input;
  std::int16_t m_buffer[CMpegAudioDecoder::kMaxSamples] = {};
};
