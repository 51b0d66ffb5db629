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
// Decodes an elementary AC-3 stream to stereo through liba52. False when no frame was found.
bool DecodeAc3Stream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out);
// Plays the first audio stream of a program stream through the audio renderer at the stream's own
// rate, as the preview lays it out (stereo). False when the stream has no audio stream.
bool DecodeProgramStreamAudio(const std::uint8_t* data, std::size_t size, CDecodedAudio& out);
// Chooses by content: a program stream (pack start code), AC-3 (0B 77) or MPEG audio.
bool DecodeAudioData(const std::uint8_t* data, std::size_t size, CDecodedAudio& out);
