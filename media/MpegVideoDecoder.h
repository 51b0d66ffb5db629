#pragma once
// The video decoder of the preview and the thumbnails: turns the video stream of a VOB byte source
// into frames in display order, each with its presentation time (27 MHz units), duration (0.1 ms)
// and kind, taken from a pool of three; rebuilds interlaced frames from field pairs (repeated fields
// included) and overlays the active units of the selected sub-picture stream.
//
// Random access: Start positions the decoder at any byte position. The pictures the first ones
// there depend on are decoded first, from the last I picture before the position, and not shown, so
// decoding from a VOBU gives the same frames as decoding the whole stream from its start; asked to
// (CVideoStartParams::fromPosition), it begins with the frame a decode that starts there shows. A
// picture's position is the start of the pack its first byte lies in.
//
// Only 4:2:0 streams are opened (DVD-Video video is 4:2:0). Damaged pictures are decoded as far as
// they can be and decoding goes on with the next picture; the end of the data ends GetFrame, after
// the last reference picture has been shown.
#include <cstdint>
#include <memory>
#include <mutex>

#include "Shared/ByteStream.h"
#include "Shared/MpegProgramStream.h"
#include "media/FramePool.h"
#include "media/ImageBuffer.h"
#include "media/MpegVideoDecoderCore.h"
#include "media/PlaybackVideoDecoder.h"
#include "media/ProgramStreamReader.h"
#include "media/SubpictureDecoder.h"

class CMpegVideoDecoder : public CMpegVideoDecoderCore, public CPlaybackVideoDecoder {
public:
  static constexpr int kMaxWidth = 1920;
  static constexpr int kMaxHeight = 1152;

  CMpegVideoDecoder();
  ~CMpegVideoDecoder() override;

  void Reset();
  // Opens the decoder on a source: false (and no source) when there is none, no sequence header,
  // no picture, a chroma format other than 4:2:0, a frame rate code outside 1-8 or a picture larger
  // than kMaxWidth x kMaxHeight.
  bool Init(const CVideoDecoderParams* params) override;
  // Forgets the source (Reset, and the reader detached); a later Init opens another.
  void Close() override;
  bool HasSource() const override { return m_source != nullptr; }
  bool SetSubpictureStream(std::int32_t substreamId) override;
  // Positions the decoder; 0 when there is no source, else 1. The presentation times of the frames
  // that follow count from the clock of the pack at or before the position, so that a reader that
  // starts at that pack (the preview's audio) runs on the same time line.
  int Start(const CVideoStartParams& params) override;
  // The next frame in display order, holding one pool reference for the caller. False at the end
  // of the data or when no frame can be had.
  bool GetFrame(CImageBuffer** out) override;
  int Stop() override;
  std::int64_t FindPackStart(std::int64_t position) override { return m_reader.FindPackStart(position); }

  std::uint32_t GetFrameWidth() const override { return m_frameWidth; }
  std::uint32_t GetFrameHeight() const override { return m_frameHeight; }
  // Source position of the pack in which the picture decoded last began.
  std::int64_t GetPicturePosition() const { return m_picturePosition; }
  // Source position of the pack in which the picture of the frame GetFrame handed out last began.
  std::int64_t GetOutputPosition() const override { return m_outputPosition; }
  std::int32_t GetSubpictureSubstreamId() const override { return m_substreamId; }
  double GetFrameRate() const { return m_frameRate; }
  // The error text of the last failed Init.
  const char* GetLastError() const { return m_lastError; }

  // Frames per second by frame_rate_code; 0 for codes outside 1-8.
  static double FrameRateOf(int frameRateCode);

protected:
  bool ReadInput(const std::uint8_t** data, std::uint32_t* size) override;
  void OnPictureStart(bool inCurrentPacket, std::uint64_t* presentationTime, std::uint64_t* systemClock) override;

private:
  // Decodes pictures until one is ready for display: its reference frame index, its timing record
  // and its position. False at the end of the data (after the last reference was handed out).
  bool DecodeNextPicture(int* display, CPictureInfo* info, std::int64_t* position);
  void SetPlanes(int forward, int backward, int target, bool bottomField);
  CPlaneSet PlanesOf(int index);
  // The header of the picture read last as a field of a frame (structure 0: a frame picture).
  struct CFieldHeader {
    int structure = 0;
    int temporalReference = 0;
    bool isB = false;
  };
  CFieldHeader CurrentField() const;
  // Whether the picture read last is the second field of the frame first began.
  bool PairsWith(const CFieldHeader& first) const;
  // Where decoding must begin for the pictures at position to have their references: an I picture
  // before it, or 0.
  std::int64_t FindIPictureBefore(std::int64_t position);
  void RestartInput(std::int64_t position);
  // Whether the B picture decoded last opens a group of pictures that begins at or after the start
  // position while it predicts from a picture before it (a decode that began there would not have
  // it).
  bool LeadsInFromBeforeStart() const;
  // Gives back the frames held for the frames still to come (the carried field, the pending frame).
  void ReleaseFrames();
  // Makes the frame of a reference slot the decoder's alone before a picture is decoded into it: a
  // frame someone else still holds (handed out, or carrying a field) is left to them and the slot
  // takes a free frame of the pool.
  void PrepareSlot(int index);
  // The frame for a picture that is shown whole: the slot's frame itself, with one more reference.
  CImageBuffer* Share(CImageBuffer* frame);
  // A free frame of the pool holding a copy of frame's pixels.
  CImageBuffer* CopyOf(const CImageBuffer& frame);
  // The frame of a bottom-field-first picture: its bottom field with the carried top field (or its
  // own when none is carried).
  CImageBuffer* PairFields(CImageBuffer* decoded);
  // Sets the time origin for frames shown from position when decoding restarts at restart.
  void FindTimeOrigin(std::int64_t restart, std::int64_t position);
  // A presentation time of the reader's time line on the frames' time line (below 0 before the
  // origin).
  std::int64_t OnTimeLine(std::uint64_t time) const;
  // A time of the frames' time line as a frame's presentation time (0 for times before the origin).
  static std::uint64_t FrameTime(std::int64_t time);
  // How long the pictures of the stream last. A frame period in ticks of the 27 MHz clock and, as
  // frames carry it, in tenths of a millisecond. A picture moves the time on by one frame period;
  // with 1.25 timing (film at 24 pictures a second pulled down to 30 frames, every other picture
  // showing a field twice) a progressive picture lasts 1.25 frame periods.
  struct FrameTiming {
    std::uint32_t frameDuration = 0;    // one frame period, tenths of a millisecond
    std::uint32_t pulledDownDuration = 0;  // 1.25 frame periods, tenths of a millisecond
    std::int64_t frameTicks = 0;        // one frame period, 27 MHz ticks
    std::int64_t pictureTicks = 0;      // one picture's step: frameTicks, or 1.25 x with 1.25 timing
  };
  FrameTiming GetFrameTiming() const;
  // Runs the time on through a picture that is decoded but not shown.
  void SkipPictureTime(const CPictureInfo& info, const FrameTiming& timing);

  CProgramStreamReader m_reader;
  CByteStream* m_source = nullptr;
  std::int32_t m_videoStreamId = mpegps::kVideoStream;
  std::int32_t m_secondId = 0xFF;
  double m_frameRate = 0;
  double m_framePeriod = 0;
  std::uint32_t m_frameWidth = 0;
  std::uint32_t m_frameHeight = 0;
  std::int64_t m_sourceSize = 0;
  const char* m_lastError = "";

  // Pictures are decoded straight into frames of the pool, which are handed out as they are when a
  // frame shows one picture whole; only frames that pair the fields of two pictures, and frames
  // that get sub-pictures, are copies. The pool holds the three frames a caller may keep, the three
  // reference slots, the frame whose top field is carried, the pending frame and one being built,
  // so a caller that keeps three frames never makes the decoder wait.
  static constexpr int kPoolFrames = 9;
  std::unique_ptr<CFramePool> m_pool;
  // The reference slots: each holds one pool reference to its frame.
  CImageBuffer* m_referenceFrames[3] = {};
  // The frame whose top field goes into the next frame (bottom field first), with one reference.
  CImageBuffer* m_carried = nullptr;
  // A complete frame ready for the next call (a repeated bottom field), with one reference.
  CImageBuffer* m_pendingFrame = nullptr;
  // Which reference frames hold which pictures: the two references (forward = older) and the
  // B picture; whether each holds a decoded picture, and where that picture began.
  int m_forwardIndex = 0;
  int m_backwardIndex = 1;
  static constexpr int kBIndex = 2;
  bool m_holdsPicture[3] = {};
  std::int64_t m_heldPosition[3] = {};
  bool m_heldIntra[3] = {};
  bool m_lastReferenceShown = true;
  // A picture header already read (the one after a first field that had no second field).
  bool m_headerPending = false;

  std::int64_t m_runningTime = 0;  // on the frames' time line
  std::int64_t m_picturePosition = 0;
  std::int64_t m_pictureStart = 0;
  std::int64_t m_outputFrom = 0;
  std::int64_t m_outputPosition = 0;
  std::int64_t m_pendingPosition = 0;  // frames of pictures that begin before this are not shown
  bool m_seekMode = false;
  bool m_fromPosition = false;
  bool m_timing125 = false;
  bool m_started = false;

  // The packet being read.
  CPesPacket m_packet;
  std::int64_t m_packetPosition = 0;
  std::int64_t m_previousPacketPosition = 0;
  bool m_packetTimeTaken = false;
  // The time line of the frames: presentation times count from the clock of the pack at or before
  // the position Start was given, which is where a reader started for the sound begins.
  std::uint64_t m_timeOrigin = 0;
  bool m_timeOriginKnown = false;

  CSubpictureDecoder m_subpictures;
  std::int32_t m_subpictureStreamId = mpegps::kPrivateStream1;
  std::int32_t m_substreamId = -1;
  std::uint8_t m_palette[16][4] = {};
  std::recursive_mutex m_subpictureLock;
};
