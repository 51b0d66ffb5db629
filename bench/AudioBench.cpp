// Audio measurements: decode-audio writes what our decoders make of a file as a WAV file (for
// listening and for comparing with other decoders), mpeg-audio times our MPEG audio decoder
// against ffmpeg's on the same streams.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "Shared/ByteOrder.h"
#include "bench/Bench.h"
#include "bench/FileByteStream.h"
#include "media/AudioFileDecoder.h"
#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioMemoryInput.h"

namespace {

// The whole file in one read.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return {};
  std::vector<std::uint8_t> bytes;
  if (std::fseek(in, 0, SEEK_END) == 0) {
    const long size = std::ftell(in);
    if (size > 0) bytes.resize(static_cast<std::size_t>(size));
    std::rewind(in);
  }
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  return bytes;
}

// A 16-bit PCM WAV file written as the samples come: a canonical 44-byte header whose sizes are
// filled in when the last sample is in.
class CWavWriter {
public:
  explicit CWavWriter(std::string path) : m_path(std::move(path)) {}
  ~CWavWriter() {
    if (m_out) std::fclose(m_out);
  }

  // Opens the file with the header at the first samples.
  void Write(const std::int16_t* samples, std::size_t count, int rate, int channels) {
    if (m_failed) return;
    if (!m_out && !Open(rate, channels)) return;
    m_buffer.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) PutLittleEndian16(m_buffer.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
    m_failed = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size();
    m_dataBytes += m_buffer.size();
  }

  // Fills in the sizes and closes the file; false when something could not be written (the file is
  // then removed).
  bool Finish() {
    if (!m_out) return !m_failed;
    std::uint8_t size[4];
    const std::uint32_t data = static_cast<std::uint32_t>(m_dataBytes);
    PutLittleEndian32(size, 36 + data);
    bool ok = !m_failed && std::fseek(m_out, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, m_out) == 4;
    PutLittleEndian32(size, data);
    ok = ok && std::fseek(m_out, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, m_out) == 4;
    ok = std::fclose(m_out) == 0 && ok;
    m_out = nullptr;
    if (!ok) std::remove(m_path.c_str());
    return ok;
  }

  // Closes and removes the file: what was written is no result.
  void Discard() {
    if (!m_out) return;
    std::fclose(m_out);
    m_out = nullptr;
    std::remove(m_path.c_str());
  }

private:
  bool Open(int rate, int channels) {
    m_out = std::fopen(m_path.c_str(), "wb");
    if (!m_out) {
      m_failed = true;
      return false;
    }
    std::uint8_t h[44];
    std::copy_n("RIFF", 4, h);
    PutLittleEndian32(h + 4, 36);
    std::copy_n("WAVEfmt ", 8, h + 8);
    PutLittleEndian32(h + 16, 16);
    PutLittleEndian16(h + 20, 1);  // PCM
    PutLittleEndian16(h + 22, static_cast<std::uint16_t>(channels));
    PutLittleEndian32(h + 24, static_cast<std::uint32_t>(rate));
    PutLittleEndian32(h + 28, static_cast<std::uint32_t>(rate * channels * 2));
    PutLittleEndian16(h + 32, static_cast<std::uint16_t>(channels * 2));
    PutLittleEndian16(h + 34, 16);
    std::copy_n("data", 4, h + 36);
    PutLittleEndian32(h + 40, 0);
    m_failed = std::fwrite(h, 1, sizeof h, m_out) != sizeof h;
    return !m_failed;
  }

  std::string m_path;
  std::FILE* m_out = nullptr;
  std::vector<std::uint8_t> m_buffer;
  std::uint64_t m_dataBytes = 0;
  bool m_failed = false;
};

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

// The CPU seconds of a command and its children, or -1 when it failed.
double CommandCpuSeconds(const std::string& command) {
  auto children = [] {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec) +
           double(usage.ru_stime.tv_usec) / 1e6;
  };
  const double start = children();
  if (std::system(command.c_str()) != 0) return -1;
  return children() - start;
}

}  // namespace

int RunDecodeAudio(const BenchArgs& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: quillmoor-bench decode-audio FILE OUT.wav\n");
    return 2;
  }
  // The input is read as the decoding goes and the samples go to the file as they are decoded, as a
  // converting program does: the memory used does not grow with the input.
  CFileByteStream input;
  if (!input.Open(args[0]) || input.GetSize() == 0) {
    std::fprintf(stderr, "decode-audio: cannot read %s\n", args[0].c_str());
    return 1;
  }
  CDecodedAudio audio;
  CWavWriter wav(args[1]);
  const bool found = DecodeAudio(input, audio, [&](const std::int16_t* samples, std::size_t count) {
    wav.Write(samples, count, audio.sampleRate, audio.channels);
  });
  // Frames that mostly failed are bytes that only looked like audio headers: silence is no decode.
  if (!found || !HoldsAudio(audio)) {
    wav.Discard();
    std::fprintf(stderr, "decode-audio: no audio stream found in %s\n", args[0].c_str());
    return 1;
  }
  if (!wav.Finish()) {
    std::fprintf(stderr, "decode-audio: cannot write %s\n", args[1].c_str());
    return 1;
  }
  std::printf("%s: %d Hz, %d channels, %zu samples per channel, %d frames (%d silent)\n", args[0].c_str(),
              audio.sampleRate, audio.channels, static_cast<std::size_t>(audio.sampleCount / std::uint64_t(audio.channels)), audio.frames,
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
  std::printf("%-44s %10s %10s %8s %8s\n", "stream (60 s)", "ours s", "ffmpeg s", "ratio", "median");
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
    // Whole programs turning the stream into a WAV file: decode-audio of this program against
    // ffmpeg writing the same file, the CPU time of each process.
    const std::string wav = (folder / "out.wav").string();
    const std::string oursWhole = SelfPath() + " decode-audio " + path + " " + wav + " >/dev/null";
    const std::string theirsWhole = "ffmpeg -nostdin -loglevel error -y -threads 1 -c:a " + std::string(s.ffmpegDecoder) +
                                    " -i " + path + " " + wav + " >/dev/null 2>&1";
    // Rounds taken in turns, as the machine may be busy: the best of each, and the median of the
    // rounds' ratios.
    double ours = 1e9, theirs = 1e9, oursProcess = 1e9, theirsProcess = 1e9;
    std::vector<double> ratios, processRatios;
    for (int run = 0; run < 5; ++run) {
      const double o = TimeOurDecoder(data);
      const double t = FfmpegSeconds(path, s.ffmpegDecoder);
      const double op = CommandCpuSeconds(oursWhole);
      const double tp = CommandCpuSeconds(theirsWhole);
      if (o > 0 && t > 0) ratios.push_back(t / o);
      if (op > 0 && tp > 0) processRatios.push_back(tp / op);
      if (o > 0) ours = std::min(ours, o);
      if (t > 0) theirs = std::min(theirs, t);
      if (op > 0) oursProcess = std::min(oursProcess, op);
      if (tp > 0) theirsProcess = std::min(theirsProcess, tp);
    }
    if (ours >= 1e9) {
      std::fprintf(stderr, "mpeg-audio: our decoder found no frame\n");
      return 1;
    }
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("%-44s %10.3f %10.3f %8.2f %8.2f\n", s.name, ours, theirs, theirs / ours, median(ratios));
    std::printf("%-44s %10.3f %10.3f %8.2f %8.2f\n", "  whole process, to a WAV file", oursProcess, theirsProcess,
                theirsProcess / oursProcess, median(processRatios));
  }
  std::printf("ratio = ffmpeg's time / ours from the best of 5 rounds, median = of the rounds' ratios: the decoders\n"
              "alone (user time of ffmpeg's -benchmark, demuxing included) and the whole processes (decode-audio\n"
              "against ffmpeg -i F out.wav, CPU time); goal >= 1.0\n");
  std::filesystem::remove_all(folder);
  return 0;
}
