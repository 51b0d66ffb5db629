// mpeg-video: our MPEG-2 video decoder's speed on a 60 s PAL DVD stream against ffmpeg's decoder on
// one thread and libmpeg2 (mpeg2dec), all measured in the same run on the same file. Build Release.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "media/IdctList.h"
#include "media/MemoryByteStream.h"
#include "media/MpegVideoDecoder.h"

namespace {

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Our decoder over the whole file, every frame handed out and given back as a player would: CPU
// seconds, or -1 when it failed or gave no frame.
double TimeOurDecoder(const std::vector<std::uint8_t>& bytes, int* frames) {
  CMemoryByteStream source(bytes);
  CMpegVideoDecoder decoder;
  CVideoDecoderParams params;
  params.source = &source;
  const double start = CpuSeconds(RUSAGE_SELF);
  if (!decoder.Init(&params)) return -1;
  decoder.Start(CVideoStartParams{});
  *frames = 0;
  CImageBuffer* frame = nullptr;
  while (decoder.GetFrame(&frame)) {
    frame->Release();
    ++*frames;
  }
  decoder.Stop();
  return *frames > 0 ? CpuSeconds(RUSAGE_SELF) - start : -1;
}

// The CPU seconds of a command and its children, or -1 when it failed.
double TimeCommand(const std::string& command) {
  const double start = CpuSeconds(RUSAGE_CHILDREN);
  if (std::system(command.c_str()) != 0) return -1;
  return CpuSeconds(RUSAGE_CHILDREN) - start;
}

}  // namespace

int RunMpegVideoBench(const BenchArgs&) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillmoor-bench-video";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "pal.mpg").string();
  // A moving test picture with film grain, interlaced, as a DVD authoring program's encoder makes it.
  const std::string encode =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"testsrc2=size=720x576:rate=25,noise=alls=8:allf=t\" "
      "-t 60 -target pal-dvd -flags +ildct+ilme -an " + path;
  std::printf("making a 60 s PAL DVD stream with ffmpeg...\n");
  if (std::system(encode.c_str()) != 0) {
    std::fprintf(stderr, "mpeg-video: ffmpeg could not encode the test stream\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const std::string ffmpeg = "ffmpeg -nostdin -loglevel error -threads 1 -i " + path + " -an -f null - >/dev/null";
  const std::string libmpeg2 = "mpeg2dec -s -o null " + path + " >/dev/null 2>&1";
  // The whole programs side by side: decode-video without an output file, as mpeg2dec -o null.
  const std::string oursWhole = SelfPath() + " decode-video " + path + " >/dev/null 2>&1";
  // Five rounds, the decoders taken in turns: the fastest run of each, and the median of the
  // rounds' ratios, as the machine's load changes less within a round than across the run.
  constexpr int kRounds = 5;
  double ours = 1e9, ffmpegSeconds = 1e9, libmpeg2Seconds = 1e9, oursProcess = 1e9;
  std::vector<double> ffmpegRatios, libmpeg2Ratios, processRatios;
  int frames = 0;
  for (int run = 0; run < kRounds; ++run) {
    const double o = TimeOurDecoder(bytes, &frames);
    const double f = TimeCommand(ffmpeg);
    const double l = TimeCommand(libmpeg2);
    const double p = TimeCommand(oursWhole);
    if (p > 0) {
      oursProcess = std::min(oursProcess, p);
      if (l > 0) processRatios.push_back(l / p);
    }
    if (o <= 0) {
      std::fprintf(stderr, "mpeg-video: our decoder failed on the test stream\n");
      std::filesystem::remove_all(folder);
      return 1;
    }
    ours = std::min(ours, o);
    if (f >= 0) {
      ffmpegSeconds = std::min(ffmpegSeconds, f);
      ffmpegRatios.push_back(f / o);
    }
    if (l >= 0) {
      libmpeg2Seconds = std::min(libmpeg2Seconds, l);
      libmpeg2Ratios.push_back(l / o);
    }
  }
  std::filesystem::remove_all(folder);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  auto line = [&](const char* name, double seconds, const std::vector<double>& ratios) {
    if (seconds >= 1e9) {
      std::printf("%-34s %10s %10s %8s %8s\n", name, "failed", "", "", "");
      return;
    }
    std::printf("%-34s %10.3f %10.1f %8.2f %8.2f\n", name, seconds, frames / seconds, seconds / ours,
                ratios.empty() ? 1.0 : median(ratios));
  };
  // Our decoders run the inverse DCT that start-up chose by timing; which one it was matters.
  const char* transform = "none";
  const CIdctList& variants = CIdctList::Global();
  for (int i = 0; i < variants.GetCount(); ++i)
    if (variants[i].transform == g_idctTransform) transform = variants[i].name;
  std::printf("%d frames of 720x576, %d rounds, inverse DCT %s\n%-34s %10s %10s %8s %8s\n", frames, kRounds,
              transform, "decoder", "CPU s", "frames/s", "ratio", "median");
  line("ours", ours, {});
  line("ffmpeg -threads 1", ffmpegSeconds, ffmpegRatios);
  line("libmpeg2 (mpeg2dec -s -o null)", libmpeg2Seconds, libmpeg2Ratios);
  if (oursProcess < 1e9 && libmpeg2Seconds < 1e9) {
    std::printf("whole processes: decode-video %.3f s, mpeg2dec -s -o null %.3f s of CPU time; ratio %.2f, median %.2f\n",
                oursProcess, libmpeg2Seconds, libmpeg2Seconds / oursProcess,
                processRatios.empty() ? 0.0 : median(processRatios));
  }
  std::printf("ratio = that decoder's fastest CPU time / ours; median = the median of the rounds' ratios (above 1: ours\n"
              "is faster); goal >= 1.0 against libmpeg2\n");
  return 0;
}
