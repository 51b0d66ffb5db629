#pragma once
// The audio thread of the preview player: pulls 16-bit stereo PCM from the audio renderer, writes
// it to the wave output and sets the playback clock to the time of the sound being heard (what was
// handed to the output minus what is still queued there). Driven only by commands:
//
//   1 quit · 2 stop and seek the renderer's source · 3 play from there (event 4) · 4 stop and drop
//   the queued sound · 5 open the renderer on a source (null detaches it) · 6 select the stream
//   (posted; event 6)
//
// Leaving playing reports event 3. Without a wave output play does nothing, so the clock runs
// free and the video plays silently. The thread asks for above-normal priority and goes on at
// normal priority when the system refuses.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Shared/WorkerThread.h"
#include "media/AudioPlaybackSettings.h"
#include "media/PlaybackAudioRenderer.h"
#include "media/PlaybackClock.h"
#include "media/PlayerEvent.h"

class CByteStream;

enum AudioPlaybackCommand : std::int32_t {
  kAudioCommandQuit = 1,
  kAudioCommandSeek = 2,
  kAudioCommandPlay = 3,
  kAudioCommandStop = 4,
  kAudioCommandOpen = 5,
  kAudioCommandSelectStream = 6,
};

enum AudioPlaybackState : std::int32_t {
  kAudioIdle = 0,
  kAudioPlaying = 1,
};

class CAudioPlaybackThread final : public CWorkerThread {
public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kBlockFrames = 8192;  // stereo frames per write: 32768 bytes

  // With no renderer given, the thread renders with a CAudioRenderer. The thread starts at once and
  // opens the wave output.
  explicit CAudioPlaybackThread(std::unique_ptr<CPlaybackAudioRenderer> renderer = nullptr);
  ~CAudioPlaybackThread() override;

  // Set before the first command.
  void SetOwner(CPlaybackClock* clock, CPlayerEventSink* eventTarget);

  // Opens the renderer on a source without probing (null detaches it); stops playing first.
  void OpenSource(CByteStream* source) { SendCommand(kAudioCommandOpen, reinterpret_cast<std::intptr_t>(source)); }
  void Seek(std::int64_t position) { SendCommand(kAudioCommandSeek, position); }
  void Play() { SendCommand(kAudioCommandPlay, 0); }
  void SelectStream(std::uint8_t streamId, std::uint8_t substreamId);
  // Drops the queued commands that seek, play or stop (a stream selection stays queued) and waits
  // until the thread is idle.
  void Stop();

  // Read by any thread.
  std::int32_t GetState() const { return m_state.load(); }
  std::uint8_t GetStreamId() const { return m_streamId.load(); }
  std::uint8_t GetSubstreamId() const { return m_substreamId.load(); }

  static bool IsPlayStateCommand(const CWorkerCommand& command);

protected:
  int Run() override;

private:
  // Stops the renderer, goes idle and, when reporting, raises event 3; nothing when idle.
  void EndPlaying(bool report);
  void Raise(std::int32_t code);

  CPlaybackClock* m_clock = nullptr;
  std::atomic<std::int32_t> m_state{kAudioIdle};
  CPlayerEventSink* m_eventTarget = nullptr;
  std::unique_ptr<CPlaybackAudioRenderer> m_renderer;
  CAudioPlaybackSettings m_settings;
  std::atomic<std::uint8_t> m_streamId{0};
  std::atomic<std::uint8_t> m_substreamId{0};
};
