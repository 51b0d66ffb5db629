#include "media/AudioFileDecoder.h"

#include <memory>

#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioMemoryInput.h"

bool DecodeMpegAudioStream(const std::uint8_t* data, std::size_t size, CDecodedAudio& out) {
  out = {};
  std::unique_ptr<CMpegAudioDecoder> decoder(CreateMpegAudioDecoder());
  if (!decoder) return false;
  CMpegAudioMemoryInput input;
  input.Set(data, size);
  decoder->Reset();
  decoder->SetInput(&input);
  std::int16_t pcm[CMpegAudioDecoder::kMaxSamples];
  decoder->SetOutput(pcm);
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
    for (int i = 0; i < perChannel; ++i)
      for (int c = 0; c < out.channels; ++c)
        out.samples.push_back(count ? pcm[i * channels + (c < channels ? c : 0)] : 0);
  }
  return out.frames > 0;
}
