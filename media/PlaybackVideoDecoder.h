#pragma once
// What the video playback thread needs of its decoder: open on a source, start at a byte position,
// hand out frames in display order, and answer where the shown picture began. CMpegVideoDecoder is
// the one the preview uses; tests give the thread decoders of their own.
#include <cstdint>

#include "media/ImageBuffer.h"
#include "media/VideoDecoderParams.h"

class CPlaybackVideoDecoder {
public:
  virtual ~CPlaybackVideoDecoder() = default;

  virtual bool Init(const CVideoDecoderParams* params) = 0;
  // Forgets the source; HasSource is false afterwards.
  virtual void Close() = 0;
  virtual bool HasSource() const = 0;
  virtual bool SetSubpictureStream(std::int32_t substreamId) = 0;
  // 1 when positioned, 0 without a source.
  virtual int Start(const CVideoStartParams& params) = 0;
  // The next frame with one reference for the caller; false at the end of the data.
  virtual bool GetFrame(CImageBuffer** out) = 0;
  virtual int Stop() = 0;
  // The pack start at or before a byte position of the source (-1 when there is none). Safe on
  // any thread: the reader guards itself.
  virtual std::int64_t FindPackStart(std::int64_t position) = 0;

  // Read by other threads for display.
  virtual std::uint32_t GetFrameWidth() const = 0;
  virtual std::uint32_t GetFrameHeight() const = 0;
  // Where the picture of the frame handed out last began.
  virtual std::int64_t GetOutputPosition() const = 0;
  virtual std::int32_t GetSubpictureSubstreamId() const = 0;
};
