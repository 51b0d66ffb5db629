#pragma once
// The preview of a cell: its video with sub-pictures and its sound in step, single frames at any
// byte position, pause, and the choice of audio and sub-picture stream. The player owns the
// playback clock, the video thread (with the video decoder) and the audio thread (with the audio
// renderer), and reports through the event sink its caller installs with Open:
//
//   1 closed · 2 frame (value: the CImageBuffer*, valid during the call; flag: late) · 3 stopped,
//   once when both threads have stopped · 4 started, once per play · 5 sub-picture stream changed ·
//   6 audio stream changed · 7 end of stream (followed by 3)
//
// The operations are called on one thread (the interface's); the sink is called on the player's
// threads, never after Close has returned. The caller must not hold a lock its sink takes while it
// calls an operation.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Shared/ByteStream.h"
#include "Shared/Callback.h"
#include "media/AudioPlaybackThread.h"
#include "media/PlaybackClock.h"
#include "media/PlayerEvent.h"
#include "media/VideoPlaybackThread.h"

class CPreviewPlayer {
public:
  // Decodes with CMpegVideoDecoder and CAudioRenderer on the system's clock.
  CPreviewPlayer();
  // Tests give their own decoder, renderer and time source (null: the default one).
  CPreviewPlayer(std::unique_ptr<CPlaybackVideoDecoder> decoder, std::unique_ptr<CPlaybackAudioRenderer> renderer,
                 CPlaybackTimeSource& timeSource);
  CPreviewPlayer(const CPreviewPlayer&) = delete;
  CPreviewPlayer& operator=(const CPreviewPlayer&) = delete;
  ~CPreviewPlayer();

  // Opens a cell's byte stream (not owned; it must outlive the player's use of it, until Close or
  // the next Open) with the 16-entry sub-picture palette; sub-picture stream 0 is shown. A null
  // source closes the player and returns false. False, without event 1, when no video opens.
  bool Open(CByteStream* source, bool timing125, const std::uint8_t palette[64], CPlayerEventSink* sink);
  // Stops, forgets the source and reports event 1 to the sink, which is then forgotten. True.
  bool Close();
  // Shows the first frame found from the byte position (one event 2) and halts.
  std::int64_t Seek(std::int64_t position);
  // Plays from the picture shown last, the sound from the pack at or before it.
  void Play();
  void Pause();
  void SelectAudioStream(std::uint8_t streamId, std::uint8_t substreamId);
  // 0x20 + n shows sub-picture stream n; an id no packet has (0xFF) shows none.
  void SelectSubpictureStream(std::uint8_t substreamId);

  // The relays through which the threads' events reach the sink.
  std::int64_t OnVideoEvent(CPlayerEvent* event);
  std::int64_t OnAudioEvent(CPlayerEvent* event);

  // Read without waiting for the threads.
  std::int32_t GetVideoState() const { return m_videoThread.GetState(); }
  std::int32_t GetAudioState() const { return m_audioThread.GetState(); }
  std::uint32_t GetFrameWidth() const { return m_videoThread.GetFrameWidth(); }
  std::uint32_t GetFrameHeight() const { return m_videoThread.GetFrameHeight(); }
  std::int64_t GetPicturePosition() const { return m_videoThread.GetPicturePosition(); }
  std::int32_t GetSubpictureSubstreamId() const { return m_videoThread.GetSubpictureSubstreamId(); }
  std::uint8_t GetAudioStreamId() const { return m_audioThread.GetStreamId(); }
  std::uint8_t GetAudioSubstreamId() const { return m_audioThread.GetSubstreamId(); }
  CPlaybackClock& GetClock() { return m_clock; }

private:
  using CRelay = CMemberCallback<CPlayerEvent*, CPreviewPlayer>;

  // Restarts both threads from the picture shown last (the sound from its pack) on a clock at 0.
  void RestartPlayback(bool seekAudio);
  // Passes an event to the sink when one is installed; -1 otherwise.
  std::int64_t Deliver(CPlayerEvent* event);
  // Event 3 of one thread reaches the sink when the other is not playing, once per stop.
  std::int64_t DeliverStopped(CPlayerEvent* event, bool otherPlaying);

  CPlaybackClock m_clock;
  CVideoPlaybackThread m_videoThread;
  CAudioPlaybackThread m_audioThread;
  std::unique_ptr<CByteStream> m_audioSource;
  bool m_open = false;
  std::unique_ptr<CRelay> m_videoRelay;
  std::unique_ptr<CRelay> m_audioRelay;

  // Guards the sink and the stopped mark; held while the sink runs.
  std::mutex m_sinkLock;
  CPlayerEventSink* m_sink = nullptr;
  bool m_stopReported = false;
  // From a restart until the video thread reports it has started: the sound ending meanwhile is
  // not a stop of the playback (the pictures have not begun).
  std::atomic<bool> m_videoStarting{false};
};
