#include "media/AudioFileDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Shared/DvdSector.h"
#include "Shared/MpegProgramStream.h"
#include "media/Ac3FrameDecoder.h"
#include "media/AudioRenderer.h"
#include "media/MpegAudioDecoder.h"

namespace {

// Bytes of the largest AC-3 frame (640 kbit/s at 32 kHz).
constexpr std::size_t kMaxAc3FrameBytes = 3840;
// The bytes an AC-3 stream is looked at through, read on as the frames are taken.
constexpr std::size_t kAc3Window = std::size_t(64) << 10;
// The bytes whose content chooses the decoder.
constexpr std::size_t kSniffBytes = 4096;

// A byte stream over bytes the caller holds, not copied.
class CByteView final : public CByteStream {
public:
  CByteView(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  CByteStream* Clone(bool) const override { return new CByteView(m_data, m_size); }
  std::uint32_t Read(void* buffer, std::uint32_t count) override {
    const std::size_t n = std::min<std::size_t>(count, m_size - m_position);
    if (n) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return static_cast<std::uint32_t>(n);
  }
  bool Seek(std::uint64_t position) override {
    if (position > m_size) return false;
    m_position = static_cast<std::size_t>(position);
    return true;
  }
  std::uint64_t Tell() const override { return m_position; }
  std::uint64_t GetSize() const override { return m_size; }

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

// The MPEG audio decoder's input, read from a byte stream as the decoder asks for it.
class CStreamAudioInput final : public CMpegAudioInput {
public:
  explicit CStreamAudioInput(CByteStream& stream) : m_stream(stream) {}
  int Read(void* buffer, int n) override {
    int total = 0;
    while (total < n) {
      const std::uint32_t got = m_stream.Read(static_cast<std::uint8_t*>(buffer) + total, static_cast<std::uint32_t>(n - total));
      if (got == 0) break;
      total += static_cast<int>(got);
    }
    return total;
  }

private:
  CByteStream& m_stream;
};

// Reads until the buffer is full or the stream ends; the bytes read.
std::size_t ReadFully(CByteStream& input, std::uint8_t* buffer, std::size_t count) {
  std::size_t total = 0;
  while (total < count) {
    const std::uint32_t got = input.Read(buffer + total, static_cast<std::uint32_t>(std::min<std::size_t>(count - total, UINT32_MAX)));
    if (got == 0) break;
    total += got;
  }
  return total;
}

// Hands samples to the sink, or keeps them.
void Emit(CDecodedAudio& out, const AudioSampleSink& sink, const std::int16_t* samples, std::size_t count) {
  out.sampleCount += count;
  if (sink)
    sink(samples, count);
  else
    out.samples.insert(out.samples.end(), samples, samples + count);
}

}  // namespace

bool DecodeMpegAudioStream(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink) {
  out = {};
  std::unique_ptr<CMpegAudioDecoder> decoder(CreateMpegAudioDecoder());
  if (!decoder) return false;
  CStreamAudioInput input(source);
  decoder->Reset();
  decoder->SetInput(&input);
  std::int16_t pcm[CMpegAudioDecoder::kMaxSamples];
  decoder->SetOutput(pcm);
  // About what a stream of 128 kbit/s or more decodes to.
  if (!sink) out.samples.reserve(static_cast<std::size_t>(source.GetSize()) * 16);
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

bool DecodeAc3Stream(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink) {
  out = {};
  CAc3FrameDecoder decoder;
  if (!decoder.Open()) return false;
  std::int16_t pcm[2 * CAc3FrameDecoder::kSamplesPerFrame];
  // The stream's bytes [start, end) are in the window; refilled while it holds less than a frame.
  std::vector<std::uint8_t> window(kAc3Window);
  std::size_t start = 0, end = 0;
  bool ended = false;
  for (;;) {
    if (!ended && end - start < kMaxAc3FrameBytes + 7) {
      std::memmove(window.data(), window.data() + start, end - start);
      end -= start;
      start = 0;
      const std::size_t got = ReadFully(source, window.data() + end, window.size() - end);
      ended = end + got < window.size();
      end += got;
    }
    if (end - start < 7) break;
    const std::uint8_t* frame = window.data() + start;
    CAudioRenderer::CFrameInfo info;
    if (frame[0] != 0x0B || frame[1] != 0x77 || !CAudioRenderer::ParseFrameHeader(CAudioRenderer::kFrameAc3, frame, &info)) {
      ++start;
      continue;
    }
    const int bytes = CAudioRenderer::Ac3FrameBytes(frame[4] >> 6, frame[4] & 63);
    if (start + std::size_t(bytes) > end) break;  // cut off by the end of the stream
    if (out.frames++ == 0) {
      out.sampleRate = info.sampleRate;
      out.channels = 2;
    }
    if (!decoder.Decode(frame, bytes, pcm)) ++out.failedFrames;
    Emit(out, sink, pcm, 2 * CAc3FrameDecoder::kSamplesPerFrame);
    start += std::size_t(bytes);
  }
  return out.frames > 0;
}

bool DecodeProgramStreamAudio(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink) {
  out = {};
  const std::uint64_t size = source.GetSize();
  CAudioRenderer renderer;
  if (!renderer.Open(&source, true)) return false;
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
  const std::uint64_t limit = (size / kSectorSize + 10) * std::uint64_t(rate) * 2;
  while (renderer.Read(&block, kBlock) && out.sampleCount < limit) {
    Emit(out, sink, block, 2 * kBlock);
    ++out.frames;
  }
  renderer.Stop();
  return out.frames > 0;
}

bool DecodeAudio(CByteStream& source, CDecodedAudio& out, const AudioSampleSink& sink) {
  std::uint8_t head[kSniffBytes];
  const std::size_t size = ReadFully(source, head, sizeof head);
  if (!source.Seek(0)) return false;
  if (size >= 4 && mpegps::IsStartCode(head, mpegps::kPackStartCode)) return DecodeProgramStreamAudio(source, out, sink);
  for (std::size_t i = 0; i + 1 < size; ++i) {
    if (head[i] == 0x0B && head[i + 1] == 0x77) return DecodeAc3Stream(source, out, sink);
    if (head[i] == 0xFF && (head[i + 1] & 0xE0) == 0xE0) break;
  }
  return DecodeMpegAudioStream(source, out, sink);
}

bool DecodeMpegAudioStream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink) {
  CByteView view(data, size);
  return DecodeMpegAudioStream(view, out, sink);
}

bool DecodeAc3Stream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink) {
  CByteView view(data, size);
  return DecodeAc3Stream(view, out, sink);
}

bool DecodeProgramStreamAudio(const std::uint8_t* data, std::size_t size, CDecodedAudio& out,
                              const AudioSampleSink& sink) {
  CByteView view(data, size);
  return DecodeProgramStreamAudio(view, out, sink);
}

bool DecodeAudioData(const std::uint8_t* data, std::size_t size, CDecodedAudio& out, const AudioSampleSink& sink) {
  CByteView view(data, size);
  return DecodeAudio(view, out, sink);
}

bool HoldsAudio(const CDecodedAudio& audio) {
  return audio.sampleCount > 0 && audio.frames > 0 && audio.failedFrames * 2 < audio.frames;
}
