#pragma once
// Whole-stream decoding of audio for measuring tools and checks: an elementary MPEG audio stream
// (layers I to III) through our decoder, an AC-3 stream through liba52, or the first audio stream
// of a program stream (VOB). Frames that fail to decode become silence of their length, so the time
// line of the output stays that of the stream. The input is read as the decoding goes, from bytes
// in memory or from a byte stream (a file read in steps: the memory used does not grow with it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Shared/ByteStream.h"

// Receives decoded samples (interleaved) as they come, in place of holding them all.
using AudioSampleSink = std::function<void(const std::int16_t* samples, std::size_t count)>;

struct CDecodedAudio {
  int sampleRate = 0;
  int channels = 0;                 // of the first decoded frame
  std::vector<std::int16_t> samples;  // interleaved; stays empty when a sink takes them
  std::uint64_t sampleCount = 0;    // interleaved samples decoded, held or handed to the sink
  int frames = 0;                   // frames found
  int failedFrames = 0;             // of them, frames that decoded as silence
};

// Each decoder hands its samples to sink when one is given (out.samples then stays empty), else
// keeps them in out.samples. The sample rate and channel count are known before the first samples
// reach the sink.
// The decoders read the stream from its position; DecodeAudio reads its first bytes to choose one,
// then seeks back to the start.
bool DecodeMpegAudioStream(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink = nullptr);
bool DecodeAc3Stream(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink = nullptr);
bool DecodeProgramStreamAudio(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink = nullptr);
bool DecodeAudio(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink = nullptr);
// The same over bytes in memory.
// Decodes an elementary MPEG audio stream. False when no frame was found.
bool DecodeMpegAudioStream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out,
                           const AudioSampleSink& sink = nullptr);
// Decodes an elementary AC-3 stream to stereo through liba52. False when no frame was found.
bool DecodeAc3Stream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink = nullptr);
// Plays the first audio stream of a program stream through the audio renderer at the stream's own
// rate, as the preview lays it out (stereo). False when the stream has no audio stream.
bool DecodeProgramStreamAudio(const std::uint8_t* data, std::size_t size, CDecodedAudio& out,
                              const AudioSampleSink& sink = nullptr);
// Chooses by content: a program stream (pack start code), AC-3 (0B 77) or MPEG audio.
bool DecodeAudioData(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink = nullptr);
// Whether a decode found an audio stream: samples, of which most frames decoded. Bytes that are no
// audio (random data) look like a frame header here and there, and those "frames" mostly fail.
bool HoldsAudio(const CDecodedAudio& audio);
