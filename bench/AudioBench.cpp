// Audio measurements: decode-audio writes what our decoders make of a file as a WAV file (for
// listening and for comparing with other decoders), mpeg-audio times our MPEG audio decoder
// against ffmpeg's on the same streams.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Shared/ByteOrder.h"
#include "bench/Bench.h"
#include "media/AudioFileDecoder.h"
#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioMemoryInput.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A canonical 44-byte header and the samples, little-endian.
bool WriteWav(const std::string& path, const CDecodedAudio& audio) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
  const std::uint32_t channels = static_cast<std::uint32_t>(audio.channels);
  const std::uint32_t rate = static_cast<std::uint32_t>(audio.sampleRate);
  std::vector<std::uint8_t> bytes(44 + std::size_t(dataBytes));
  std::uint8_t* h = bytes.data();
  std::copy_n("RIFF", 4, h);
  PutLittleEndian32(h + 4, 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, h + 8);
  PutLittleEndian32(h + 16, 16);
  PutLittleEndian16(h + 20, 1);  // PCM
  PutLittleEndian16(h + 22, static_cast<std::uint16_t>(channels));
  PutLittleEndian32(h + 24, rate);
  PutLittleEndian32(h + 28, rate * channels * 2);
  PutLittleEndian16(h + 32, static_cast<std::uint16_t>(channels * 2));
  PutLittleEndian16(h + 34, 16);
  std::copy_n("data", 4, h + 36);
  PutLittleEndian32(h + 40, dataBytes);
  for (std::size_t i = 0; i < audio.samples.size(); ++i)
    PutLittleEndian16(h + 44 + 2 * i, static_cast<std::uint16_t>(audio.samples[i]));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out.flush());
}

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Decodes every frame into one scratch block, as ffmpeg's null output does: CPU seconds, or -1
// when no frame decoded.
double TimeOurDecoder(const std::vector<std::uint8_t>& data) {
  std::unique_ptr<CMpegAudioDecoder> decoder(CreateMpegAudioDecoder());
  CMpegAudioMemoryInput input;
  input.Set(data.data(), data.size());
  std::int16_t pcm[CMpegAudioDecoder::kMaxSamples];
  const double start = CpuSeconds();
  decoder->Reset();
  decoder->SetInput(&input);
  decoder->SetOutput(pcm);
  long frames = 0;
  for (;;) {
    try {
      decoder->ReadHeader();
    } catch (int) {
      break;
    }
    try {
      frames += decoder->DecodeFrame() ? 1 : 0;
    } catch (int) {
    }
  }
  return frames ? CpuSeconds() - start : -1;
}

// ffmpeg's own decoding time of a file: the user time its -benchmark line reports.
double FfmpegSeconds(const std::string& path, const std::string& decoder) {
  const std::string command = "ffmpeg -nostdin -hide_banner -benchmark -threads 1 -c:a " + decoder + " -i " + path +
                              " -f null - 2>&1 | grep -o 'utime=[0-9.]*' | cut -d= -f2";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  pclose(pipe);
  return seconds;
}

}  // namespace

int RunDecodeAudio(const BenchArgs& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: quillmoor-bench decode-audio FILE OUT.wav\n");
    return 2;
  }
  const std::vector<std::uint8_t> data = ReadFile(args[0]);
  if (data.empty()) {
    std::fprintf(stderr, "decode-audio: cannot read %s\n", args[0].c_str());
    return 1;
  }
  CDecodedAudio audio;
  // Frames that all failed are bytes that only looked like audio headers: silence is no decode.
  if (!DecodeAudioData(data.data(), data.size(), audio) || audio.samples.empty() ||
      audio.frames == audio.failedFrames) {
    std::fprintf(stderr, "decode-audio: no audio stream found in %s\n", args[0].c_str());
    return 1;
  }
  if (!WriteWav(args[1], audio)) {
    std::fprintf(stderr, "decode-audio: cannot write %s\n", args[1].c_str());
    return 1;
  }
  std::printf("%s: %d Hz, %d channels, %zu samples per channel, %d frames (%d silent)\n", args[0].c_str(),
              audio.sampleRate, audio.channels, audio.samples.size() / std::size_t(audio.channels), audio.frames,
              audio.failedFrames);
  return 0;
}

int RunMpegAudioBench(const BenchArgs&) {
  struct Stream {
    const char* name;
    const char* encode;
    const char* ffmpegDecoder;
  } streams[] = {
      {"layer II 48 kHz stereo 224 kbit/s", "-c:a mp2 -b:a 224k -f mp2", "mp2float"},
      {"layer III 44.1 kHz joint stereo 128 kbit/s", "-c:a libmp3lame -b:a 128k -f mp3", "mp3float"},
  };
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillmoor-bench-audio";
  std::filesystem::create_directories(folder);
  std::printf("%-44s %10s %10s %8s\n", "stream (60 s)", "ours s", "ffmpeg s", "ratio");
  for (const Stream& s : streams) {
    const std::string path = (folder / "stream.bin").string();
    const std::string encode = "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"aevalsrc=0.3*sin(2*PI*(200+90*t)*t)|"
                               "0.3*sin(2*PI*523*t)+0.02*(random(0)-0.5):s=48000:d=60\" " +
                               std::string(s.encode) + " " + path;
    if (std::system(encode.c_str()) != 0) {
      std::fprintf(stderr, "mpeg-audio: ffmpeg could not encode the test stream\n");
      return 1;
    }
    const std::vector<std::uint8_t> data = ReadFile(path);
    // The best of three runs each, as the machine may be busy.
    double ours = 1e9, theirs = 1e9;
    for (int run = 0; run < 3; ++run) {
      ours = std::min(ours, TimeOurDecoder(data));
      theirs = std::min(theirs, FfmpegSeconds(path, s.ffmpegDecoder));
    }
    if (ours < 0) {
      std::fprintf(stderr, "mpeg-audio: our decoder found no frame\n");
      return 1;
    }
    std::printf("%-44s %10.3f %10.3f %8.2f\n", s.name, ours, theirs, ours > 0 && theirs > 0 ? theirs / ours : 0.0);
  }
  std::printf("ratio = ffmpeg's time (user time of -benchmark, demuxing included) / ours; goal >= 1.0\n");
  std::filesystem::remove_all(folder);
  return 0;
}
