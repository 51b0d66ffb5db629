#include "media/AudioFileDecoder.h"

#include <algorithm>
#include <memory>

#include "media/Ac3FrameDecoder.h"
#include "media/AudioRenderer.h"
#include "media/MemoryByteStream.h"
#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioMemoryInput.h"
#include "Shared/DvdSector.h"
#include "Shared/MpegProgramStream.h"

namespace {

// Hands samples to the sink, or keeps them.
void Emit(CDecodedAudio& out, const AudioSampleSink& sink, const std::int16_t* samples, std::size_t count) {
  out.sampleCount += count;
  if (sink)
    sink(samples, count);
  else
    out.samples.insert(out.samples.end(), samples, samples + count);
}

}  // namespace

bool DecodeMpegAudioStream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink) {
  out = {};
  std::unique_ptr<CMpegAudioDecoder> decoder(CreateMpegAudioDecoder());
  if (!decoder) return false;
  CMpegAudioMemoryInput input;
  input.Set(data, size);
  decoder->Reset();
  decoder->SetInput(&input);
  std::int16_t pcm[CMpegAudioDecoder::kMaxSamples];
  decoder->SetOutput(pcm);
  if (!sink) out.samples.reserve(size * 16);  // about what a stream of 128 kbit/s or more decodes to
  std::vector<std::int16_t> frame;
  for (;;) {
    try {
      decoder->PrepareFrame();
      decoder->ReadHeader();
    } catch (int) {
      break;  // no further header: the end of the stream
    }
    ++out.frames;
    if (out.channels == 0) {
      out.channels = decoder->GetChannels();
      out.sampleRate = decoder->GetSampleRate();
    }
    const int perChannel = decoder->GetLayer() == 1 ? 384 : decoder->GetLayer() == 2 || decoder->GetSampleRate() >= 32000 ? 1152 : 576;
    int count = 0;
    try {
      if (decoder->DecodeFrame()) count = decoder->GetCount();
    } catch (int) {
      count = 0;
    }
    const int channels = decoder->GetChannels();
    if (count != perChannel * channels) {
      ++out.failedFrames;
      count = 0;
    }
    // Keep the output in the first frame's channel count.
    if (count && channels == out.channels) {
      Emit(out, sink, pcm, std::size_t(perChannel * channels));
      continue;
    }
    frame.assign(std::size_t(perChannel * out.channels), 0);
    std::int16_t* dest = frame.data();
    if (count) {
      for (int i = 0; i < perChannel; ++i)
        for (int c = 0; c < out.channels; ++c) dest[i * out.channels + c] = pcm[i * channels + (c < channels ? c : 0)];
    }
    Emit(out, sink, frame.data(), frame.size());
  }
  return out.frames > 0;
}

bool DecodeAc3Stream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink) {
  out = {};
  CAc3FrameDecoder decoder;
  if (!decoder.Open()) return false;
  std::int16_t pcm[2 * CAc3FrameDecoder::kSamplesPerFrame];
  std::size_t i = 0;
  while (i + 7 <= size) {
    CAudioRenderer::CFrameInfo info;
    if (data[i] != 0x0B || data[i + 1] != 0x77 || !CAudioRenderer::ParseFrameHeader(CAudioRenderer::kFrameAc3, data + i, &info)) {
      ++i;
      continue;
    }
    const int bytes = CAudioRenderer::Ac3FrameBytes(data[i + 4] >> 6, data[i + 4] & 63);
    if (i + std::size_t(bytes) > size) break;
    if (out.frames++ == 0) {
      out.sampleRate = info.sampleRate;
      out.channels = 2;
    }
    if (!decoder.Decode(data + i, bytes, pcm)) ++out.failedFrames;
    Emit(out, sink, pcm, 2 * CAc3FrameDecoder::kSamplesPerFrame);
    i += std::size_t(bytes);
  }
  return out.frames > 0;
}

bool DecodeProgramStreamAudio(const std::uint8_t* data, std::size_t size, CDecodedAudio& out,
                              const AudioSampleSink& sink) {
  out = {};
  CMemoryByteStream stream(data, size);
  CAudioRenderer renderer;
  if (!renderer.Open(&stream, true)) return false;
  // The probe chose no audio stream (a stream of video alone): there is nothing to play, only
  // silence to lay out.
  if (renderer.GetStreamId() == 0) return false;
  CAudioPlaybackSettings settings;
  settings.streamId = renderer.GetStreamId();
  settings.substreamId = renderer.GetSubstreamId();
  const int rate = renderer.GetTimelineRate();
  // Play from the start, as the playback thread does after its seek.
  renderer.GetReader().Seek(0);
  if (!renderer.Start(rate, CAudioRenderer::kStartDecode, &settings)) return false;
  out.sampleRate = rate;
  out.channels = 2;
  constexpr int kBlock = 8192;
  std::int16_t* block = nullptr;
  // The stream's length bounds the sound: at most a second of it per 2 KiB pack, and more.
  const std::size_t limit = (size / kSectorSize + 10) * std::size_t(rate) * 2;
  while (renderer.Read(&block, kBlock) && out.sampleCount < limit) {
    Emit(out, sink, block, 2 * kBlock);
    ++out.frames;
  }
  renderer.Stop();
  return out.frames > 0;
}

bool DecodeAudioData(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink) {
  if (size >= 4 && mpegps::IsStartCode(data, mpegps::kPackStartCode))
    return DecodeProgramStreamAudio(data, size, out, sink);
  for (std::size_t i = 0; i + 1 < size && i < 4096; ++i) {
    if (data[i] == 0x0B && data[i + 1] == 0x77) return DecodeAc3Stream(data, size, out, sink);
    if (data[i] == 0xFF && (data[i + 1] & 0xE0) == 0xE0) break;
  }
  return DecodeMpegAudioStream(data, size, out, sink);
}

bool HoldsAudio(const CDecodedAudio& audio) {
  return audio.sampleCount > 0 && audio.frames > 0 && audio.failedFrames * 2 < audio.frames;
}
