#pragma once
// The sample loops of the video decoder that run once per block: half-sample motion-compensated
// prediction of a 16- or 8-sample-wide region, and the storing of an inverse-transformed block.
// Like the inverse DCT, each set of loops is a registered variant with the instruction set it
// needs; the decoder uses the last registered set the processor can run (the vector forms come
// after the plain ones), and every variant gives exactly the samples of the plain C set:
//   prediction  s = the reference sample at the vector's whole-sample position; with a horizontal
//               half-sample (s + right + 1) >> 1, vertical (s + below + 1) >> 1, both
//               (s + right + below + below-right + 2) >> 2; averaged with what the destination
//               holds as (d + p + 1) >> 1 (the second half of a bidirectional or dual-prime
//               prediction)
//   blocks      intra: value + 128, inter: destination + value; saturated to 0..255
#include <cstdint>
#include <vector>

// The prediction of a region `h` lines high: stride is the line step of source and destination
// alike (twice the frame's for fields).
using PredictFn = void (*)(std::uint8_t* destination, const std::uint8_t* source, int stride, int h);
// The storing of one 8x8 block of 16-bit values at destination, lines `stride` apart.
using StoreBlockFn = void (*)(std::uint8_t* destination, int stride, const std::int16_t* block);

struct CMpegVideoKernels {
  char name[16];
  std::uint32_t needs;  // feature bits of g_cpuFeatures the variant needs (0: none)
  // [width 16, width 8][xh + 2 yh]: predict, and predict averaged with the destination.
  PredictFn predict[2][4];
  PredictFn average[2][4];
  StoreBlockFn putIntra;
  StoreBlockFn addInter;

  // Every variant in registration order: "C", "SSE2".
  static const std::vector<CMpegVideoKernels>& AllVariants();
  // The variants a processor with this feature word runs.
  static std::vector<const CMpegVideoKernels*> ForProcessor(std::uint32_t cpuFeatures);
  // The set the decoders use: the last the running processor can run.
  static const CMpegVideoKernels& Selected();
};

// The plain set and the SSE2 set (MpegVideoKernelsSse2.cpp), for registration.
CMpegVideoKernels MakePlainVideoKernels();
CMpegVideoKernels MakeSse2VideoKernels();
