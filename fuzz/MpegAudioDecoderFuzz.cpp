// The MPEG audio decoder on frames whose header is made valid and whose body is the input: every
// frame either throws one of the decoder's codes or writes the sample count of its layer, and a
// stream of such frames (layer III with its bit reservoir included) decodes without a fault.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/driver/FuzzSupport.h"
#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioFrameDecoder.h"
#include "media/MpegAudioMemoryInput.h"

using fuzzsupport::Check;

namespace {

// Pieces of the input, each turned into a frame: the sync and a layer forced, the rest as given.
std::vector<std::uint8_t> MakeStream(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> stream;
  std::size_t i = 0;
  while (i + 4 <= size) {
    const std::size_t length = 4 + (std::size_t(data[i]) << 3 | (data[i + 1] & 7));  // up to 2 KiB
    const std::size_t end = std::min(size, i + length);
    const std::size_t start = stream.size();
    stream.insert(stream.end(), data + i, data + end);
    stream[start] = 0xFF;
    stream[start + 1] |= 0xE0;
    if ((stream[start + 1] & 0x06) == 0) stream[start + 1] |= 0x02;  // a layer, not the reserved one
    i = end;
  }
  return stream;
}

bool IsCount(int count) {
  for (int perChannel : {384, 576, 1152})
    if (count == perChannel || count == 2 * perChannel) return true;
  return count == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> stream = MakeStream(data, size);
  std::unique_ptr<CMpegAudioDecoder> decoder(CreateMpegAudioDecoder());
  Check(decoder != nullptr);
  CMpegAudioMemoryInput input;
  input.Set(stream.data(), stream.size());
  decoder->Reset();
  decoder->SetInput(&input);
  std::int16_t pcm[CMpegAudioDecoder::kMaxSamples];
  decoder->SetOutput(pcm);
  for (int frame = 0; frame < 1000; ++frame) {
    const std::size_t before = input.GetPosition();
    try {
      decoder->ReadHeader();
    } catch (int code) {
      Check(code == 1 || code == 2);
      break;
    }
    try {
      if (decoder->DecodeFrame()) Check(IsCount(decoder->GetCount()));
    } catch (int code) {
      Check(code == 1 || code == 7 || code == 8);
    }
    Check(input.GetPosition() > before);
  }

  // The preview's adapter on the same bytes as one frame.
  CMpegAudioFrameDecoder adapter;
  Check(adapter.Open());
  std::int16_t stereo[2 * 1152];
  const int samples = adapter.Decode(stream.data(), int(std::min<std::size_t>(stream.size(), 4096)), stereo);
  Check(samples == 0 || samples == 384 || samples == 576 || samples == 1152);
  return 0;
}
