// decode-video FILE OUT: every frame of a VOB's video, in display order, as raw planar YUV 4:2:0 of
// the picture size (what `ffmpeg -f rawvideo -pix_fmt yuv420p` writes), for comparing our decoder
// with others. Prints the frame count and the decoding speed.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/Bench.h"
#include "bench/FileByteStream.h"
#include "media/MpegVideoDecoder.h"

namespace {

void WritePlane(std::FILE* out, const std::uint8_t* plane, std::uint32_t stride, std::uint32_t width,
                std::uint32_t height) {
  for (std::uint32_t r = 0; r < height; ++r) std::fwrite(plane + std::size_t(r) * stride, 1, width, out);
}

}  // namespace

int RunDecodeVideo(const BenchArgs& args) {
  if (args.size() != 1 && args.size() != 2) {
    std::fprintf(stderr, "usage: quillmoor-bench decode-video FILE [OUT]\n");
    return 2;
  }
  // Without OUT the frames are decoded and given back unwritten, and the time is the process's CPU
  // time: the decoder's alone, for comparing builds.
  const bool writeFrames = args.size() == 2;
  // The file is read as the decoder goes, as a program that decodes a file does.
  CFileByteStream source;
  if (!source.Open(args[0])) {
    std::fprintf(stderr, "decode-video: cannot read %s\n", args[0].c_str());
    return 1;
  }
  std::FILE* out = writeFrames ? std::fopen(args[1].c_str(), "wb") : nullptr;
  if (writeFrames && !out) {
    std::fprintf(stderr, "decode-video: cannot write %s\n", args[1].c_str());
    return 1;
  }
  CMpegVideoDecoder decoder;
  CVideoDecoderParams params;
  params.source = &source;
  if (!decoder.Init(&params)) {
    std::fprintf(stderr, "decode-video: %s: %s\n", args[0].c_str(), decoder.GetLastError());
    if (out) std::fclose(out);
    return 1;
  }
  decoder.Start(CVideoStartParams{});
  const std::uint32_t width = static_cast<std::uint32_t>(decoder.HorizontalSize());
  const std::uint32_t height = static_cast<std::uint32_t>(decoder.VerticalSize());
  const auto begin = std::chrono::steady_clock::now();
  const std::clock_t cpuBegin = std::clock();
  int frames = 0;
  CImageBuffer* frame = nullptr;
  while (decoder.GetFrame(&frame)) {
    if (writeFrames) {
      const CImagePlanes p = frame->GetPlanes();
      WritePlane(out, p.y, p.width, width, height);
      WritePlane(out, p.u, p.chromaWidth, (width + 1) / 2, (height + 1) / 2);
      WritePlane(out, p.v, p.chromaWidth, (width + 1) / 2, (height + 1) / 2);
    }
    frame->Release();
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double cpuSeconds = double(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
  decoder.Stop();
  const bool written = !out || std::fclose(out) == 0;
  std::printf("%d frames of %ux%u in %.3f s (%.1f frames/s), %.3f s of CPU time\n", frames, width, height, seconds,
              seconds > 0 ? frames / seconds : 0.0, cpuSeconds);
  if (!written || frames == 0) return 1;
  return 0;
}
