#pragma once
// The video thread of the preview player: decodes frames, paces them on the playback clock and
// reports each one (event 2) to its event target, on this thread. Driven only by commands:
//
//   1 quit · 2 show the first frame from a byte position · 3 show the first frame · 4 answer where
//   the picture shown last began · 5 play from there (event 4) · 6 halt · 8 select the sub-picture
//   stream (posted; event 5) · 9 open the decoder · 10 close it
//
// Leaving showing or playing stops the decoder and reports event 3; the end of the data reports
// event 7 and then ends playing the same way. While the decoder has no source, commands other than
// 1, 9 and 10 are answered with 0 and do nothing. A frame is waited for until the clock reaches its
// time, but never longer than four frame durations at once, so a command is taken within that time;
// a frame three durations late or more is flagged late and still shown.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Shared/WorkerThread.h"
#include "media/PlaybackClock.h"
#include "media/PlaybackVideoDecoder.h"
#include "media/PlayerEvent.h"

enum VideoPlaybackCommand : std::int32_t {
  kVideoCommandQuit = 1,
  kVideoCommandShowAt = 2,
  kVideoCommandShowFirst = 3,
  kVideoCommandGetPosition = 4,
  kVideoCommandPlay = 5,
  kVideoCommandHalt = 6,
  kVideoCommandSelectSubpicture = 8,
  kVideoCommandOpen = 9,
  kVideoCommandClose = 10,
};

enum VideoPlaybackState : std::int32_t {
  kVideoShowingOneFrame = 0,
  kVideoHalted = 1,
  kVideoPlaying = 2,
};

class CVideoPlaybackThread final : public CWorkerThread {
public:
  // With no decoder given, the thread decodes with a CMpegVideoDecoder. The thread starts at once.
  explicit CVideoPlaybackThread(std::unique_ptr<CPlaybackVideoDecoder> decoder = nullptr);
  ~CVideoPlaybackThread() override;

  // Set before the first command.
  void SetClock(CPlaybackClock* clock) { m_clock = clock; }
  void SetEventTarget(CPlayerEventSink* target) { m_eventTarget = target; }

  // Closes, then opens the decoder on the parameters' source and decodes its first picture; the
  // thread stays halted. False without a clock or when the decoder cannot open the source.
  bool Open(const CVideoDecoderParams* params, bool timing125);
  // Halts, detaches the decoder from its source (the caller may free it afterwards) and reports
  // event 1. True.
  bool Close();
  // Drops the queued commands that start, show or halt (a stream selection stays queued) and
  // waits until the thread is halted.
  void Halt();
  void SelectSubpictureStream(std::uint8_t substreamId);
  // Command 4: where the picture shown last began.
  std::int64_t QueryPosition() { return SendCommand(kVideoCommandGetPosition, 0); }
  void PostPlay() { PostCommand(kVideoCommandPlay, 0); }
  // The pack start at or before a position of the decoder's source (0 when there is none).
  std::int64_t FindPackStart(std::int64_t position);

  // Read by any thread.
  std::int32_t GetState() const { return m_state.load(); }
  std::uint32_t GetFrameWidth() const { return m_frameWidth.load(); }
  std::uint32_t GetFrameHeight() const { return m_frameHeight.load(); }
  std::int64_t GetPicturePosition() const { return m_picturePosition.load(); }
  std::int32_t GetSubpictureSubstreamId() const { return m_substreamId.load(); }

  // Whether a queued command is one that Halt drops.
  static bool IsPlayStateCommand(const CWorkerCommand& command);

protected:
  int Run() override;

private:
  struct COpenRequest {
    const CVideoDecoderParams* params;
    bool timing125;
  };

  bool OpenDecoder(const COpenRequest& request);
  // Stops the decoder, halts and reports event 3 when showing or playing.
  void EndShowing();
  // Waits for the frame's time; true when the frame is late.
  bool Pace(const CImageBuffer& frame);
  void Report(CImageBuffer* frame, bool late);
  void Raise(std::int32_t code, std::int64_t value = 0, std::int32_t flag = 0);
  // Copies what other threads read of the decoder.
  void Publish();

  CPlayerEventSink* m_eventTarget = nullptr;
  std::unique_ptr<CPlaybackVideoDecoder> m_decoder;
  CPlaybackClock* m_clock = nullptr;
  bool m_timing125 = false;
  std::atomic<std::int32_t> m_state{kVideoHalted};
  std::atomic<std::uint32_t> m_frameWidth{0};
  std::atomic<std::uint32_t> m_frameHeight{0};
  std::atomic<std::int64_t> m_picturePosition{0};
  std::atomic<std::int32_t> m_substreamId{-1};
};
