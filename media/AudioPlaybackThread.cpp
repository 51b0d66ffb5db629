/*
 * Plays the sound on a thread of its own. Callers hand in commands; Run takes at most one per
 * round, carries it out, replies, and then, while playing, renders a block, sets the clock and
 * writes the block out. The renderer and the settings are used from Run, while the state and
 * stream ids are atomics that other threads may read.
 */
#include "media/AudioPlaybackThread.h"

#include "media/AudioRenderer.h"
#include "media/WaveOutput.h"
#include "platform/ThreadPriority.h"

CAudioPlaybackThread::CAudioPlaybackThread(std::unique_ptr<CPlaybackAudioRenderer> renderer)
    : m_renderer(renderer ? std::move(renderer) : std::make_unique<CAudioRenderer>()) {
  // The wave output's state is created now, before this thread uses it, so that it outlives a
  // player that lives until the program's exit.
  IsWaveOutputSilent();
  // Run uses the members, so the thread starts only after they are built.
  Start();
}

// Ends the thread here, while the members Run uses still exist.
CAudioPlaybackThread::~CAudioPlaybackThread() { StopThread(); }

void CAudioPlaybackThread::SetOwner(CPlaybackClock* clock, CPlayerEventSink* eventTarget) {
  m_clock = clock;
  m_eventTarget = eventTarget;
}

bool CAudioPlaybackThread::IsPlayStateCommand(const CWorkerCommand& command) {
  return command.type == kAudioCommandSeek || command.type == kAudioCommandPlay || command.type == kAudioCommandStop;
}

void CAudioPlaybackThread::SelectStream(std::uint8_t streamId, std::uint8_t substreamId) {
  // Both ids travel in one argument: stream 0xBD with substream 0x80 becomes 0xBD80, which Run
  // splits again.
  PostCommand(kAudioCommandSelectStream, (std::int64_t(streamId) << 8) | substreamId);
}

void CAudioPlaybackThread::Stop() {
  // Cleared first, so that no queued seek or play runs ahead of the stop.
  ClearCommands(IsPlayStateCommand);
  SendCommand(kAudioCommandStop, 0);
}

void CAudioPlaybackThread::Raise(std::int32_t code) {
  if (!m_eventTarget) return;
  CPlayerEvent event{code, 0, 0};
  m_eventTarget->Invoke(&event);
}

void CAudioPlaybackThread::EndPlaying(bool report) {
  // Callers need not check the state, and event 3 is not repeated for a run that has already
  // ended.
  if (m_state == kAudioIdle) return;
  m_renderer->Stop();
  m_state = kAudioIdle;
  if (report) Raise(kPlayerEventStopped);
}

int CAudioPlaybackThread::Run() {
  const CWaveFormat spec{2, kSampleRate, kBlockFrames * 4};
  const bool waveOpen = OpenWaveOutput(&spec) > 0;
  // Refused without privileges; the sound then plays at normal priority.
  platform::SetCurrentThreadPriority(platform::ThreadPriority::AboveNormal);
  std::uint64_t playedFrames = 0;
  for (;;) {
    CWorkerCommand command;
    const bool took = GetCommand(command);
    if (took) {
      switch (command.type) {
        case kAudioCommandQuit:
          EndPlaying(true);
          ReplyCommand(command, 0);
          if (waveOpen) CloseWaveOutput(&spec);
          return 0;
        case kAudioCommandSeek:
          EndPlaying(true);
          m_renderer->SeekSource(command.argument);
          break;
        case kAudioCommandPlay:
          if (waveOpen) {
            // A restart ends the old run without event 3 and counts frames from 0 again, so the
            // clock starts over.
            EndPlaying(false);
            playedFrames = 0;
            if (m_renderer->Start(kSampleRate, 6, &m_settings)) {
              m_state = kAudioPlaying;
              Raise(kPlayerEventStarted);
            }
          }
          break;
        case kAudioCommandStop:
          EndPlaying(true);
          if (waveOpen) ResetWaveOutput();
          break;
        case kAudioCommandOpen:
          EndPlaying(true);
          m_renderer->Open(reinterpret_cast<CByteStream*>(command.argument), false);
          break;
        case kAudioCommandSelectStream: {
          const auto streamId = static_cast<std::uint8_t>(command.argument >> 8);
          const auto substreamId = static_cast<std::uint8_t>(command.argument);
          m_renderer->SelectStream(streamId, substreamId);
          // Start selects the stream named in m_settings, so the choice is kept there for the next
          // play.
          m_settings.streamId = streamId;
          m_settings.substreamId = substreamId;
          m_streamId = streamId;
          m_substreamId = substreamId;
          Raise(kPlayerEventAudioChanged);
          break;
        }
        default:
          break;
      }
      ReplyCommand(command, 0);
    }
    if (m_state == kAudioIdle) {
      // Sleeps only when no command was taken, so waiting commands are worked off first.
      if (!took) WaitForWork();
      continue;
    }
    std::int16_t* block = nullptr;
    if (!m_renderer->Read(&block, kBlockFrames)) {
      EndPlaying(true);
      if (waveOpen) ResetWaveOutput();
      continue;
    }
    playedFrames += kBlockFrames;
    const std::int64_t position =
        static_cast<std::int64_t>(playedFrames * CPlaybackClock::kTicksPerSecond / kSampleRate);
    // One block of 8192 frames lasts about 170.7 ms; the factor 10 turns the queued milliseconds
    // into clock ticks.
    m_clock->SetTime(position - std::int64_t(GetQueuedMilliseconds(&spec)) * 10);
    if (!WriteWaveOutput(&spec, block)) {
      // The device failed or stalled: the sound ends here and the clock runs on by itself.
      EndPlaying(true);
      ResetWaveOutput();
    }
  }
}
