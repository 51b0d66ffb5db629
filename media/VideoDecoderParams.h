#pragma once
// What a video decoder is opened with (CVideoDecoderParams) and started with (CVideoStartParams).
#include <cstdint>

#include "Shared/MpegProgramStream.h"

class CByteStream;

struct CVideoDecoderParams {
  CByteStream* source = nullptr;       // not owned; outlives the decoder's use of it
  std::int32_t videoStreamId = mpegps::kVideoStream;
  std::int32_t secondId = 0xFF;        // kept, not used
  std::int32_t subpictureSubstreamId = -1;  // 0x20 + n, or -1 for none
  std::uint8_t palette[16][4] = {};    // unused, Y, Cr, Cb
};

struct CVideoStartParams {
  bool timing125 = false;
  bool seek = true;
  std::int64_t bytePosition = 0;
  // The first frame is the first one a decode that begins at the position makes, as players and
  // other decoders show where they begin: the B pictures that open a group of pictures there and
  // predict from a picture before the position are passed over. Off: the frames a decode from the
  // start of the stream shows from the position on.
  bool fromPosition = false;
};
