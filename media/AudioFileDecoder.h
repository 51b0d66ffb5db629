#pragma once
// Whole-stream decoding of audio for measuring tools and checks: an elementary MPEG audio stream
// (layers I to III) through our decoder, an AC-3 stream through liba52, or the first audio stream
// of a program stream (VOB). Frames that fail to decode become silence of their length, so the time
// line of the output stays that of the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CDecodedAudio {
  int sampleRate = 0;
  int channels = 0;                 // of the first decoded frame
  std::vector<std::int16_t> samples;  // interleaved
  int frames = 0;                   // frames found
  int failedFrames = 0;             // of them, frames that decoded as silence
};

// Decodes an elementary MPEG audio stream. False when no frame was found.
bool DecodeMpegAudioStream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out);
