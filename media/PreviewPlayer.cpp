/*
 * Runs a video thread and an audio thread on one shared clock and merges their events into one
 * stream for the caller's sink. Operations halt the threads before they change the clock, the
 * source or the stream, then restart them where playback should go on. Events return through two
 * relays, which drop or combine some of them and pass on the rest under the sink lock.
 */
#include "media/PreviewPlayer.h"

#include <cstring>

#include "media/AudioRenderer.h"
#include "media/MpegVideoDecoder.h"

CPreviewPlayer::CPreviewPlayer() : CPreviewPlayer(nullptr, nullptr, CPlaybackTimeSource::System()) {}

CPreviewPlayer::CPreviewPlayer(std::unique_ptr<CPlaybackVideoDecoder> decoder,
                               std::unique_ptr<CPlaybackAudioRenderer> renderer, CPlaybackTimeSource& timeSource)
    : m_clock(timeSource), m_videoThread(std::move(decoder)), m_audioThread(std::move(renderer)) {
  m_videoRelay = std::make_unique<CRelay>(this, &CPreviewPlayer::OnVideoEvent);
  m_audioRelay = std::make_unique<CRelay>(this, &CPreviewPlayer::OnAudioEvent);
  m_clock.Init();
  m_videoThread.SetClock(&m_clock);
  m_videoThread.SetEventTarget(m_videoRelay.get());
  m_audioThread.SetOwner(&m_clock, m_audioRelay.get());
}

// The relays are declared after the threads, so member destruction alone would remove them while
// the threads could still raise events.
CPreviewPlayer::~CPreviewPlayer() {
  Close();
  // The threads end before the relays go: a stream selection still queued raises its event.
  m_audioThread.StopThread();
  m_videoThread.StopThread();
}

bool CPreviewPlayer::Open(CByteStream* source, bool timing125, const std::uint8_t palette[64],
                          CPlayerEventSink* sink) {
  if (!source) {
    Close();
    return false;
  }
  if (m_open) Close();
  {
    // The sink is installed before the threads get their sources, so an event raised during
    // opening already finds it.
    std::lock_guard<std::mutex> lock(m_sinkLock);
    m_sink = sink;
    m_stopReported = false;
  }
  // The sound reads the cell through a position of its own.
  m_audioSource.reset(source->Clone(true));
  CVideoDecoderParams params;
  params.source = source;
  params.videoStreamId = mpegps::kVideoStream;
  params.secondId = 0xFF;
  params.subpictureSubstreamId = 0x20;  // sub-picture stream 0
  if (palette) std::memcpy(params.palette, palette, sizeof(params.palette));
  m_audioThread.OpenSource(m_audioSource.get());
  if (m_videoThread.Open(&params, timing125)) {
    m_open = true;
    return true;
  }
  // The audio thread must let go of the cloned stream before the clone is destroyed.
  m_audioThread.Stop();
  m_audioThread.OpenSource(nullptr);
  m_audioSource.reset();
  std::lock_guard<std::mutex> lock(m_sinkLock);
  m_sink = nullptr;
  return false;
}

bool CPreviewPlayer::Close() {
  m_audioThread.Stop();
  m_audioThread.OpenSource(nullptr);
  m_audioSource.reset();
  m_videoThread.Close();
  m_videoStarting = false;
  m_open = false;
  // The lock is taken only after both threads have been dealt with: their events need it too, and
  // waiting for a thread that waits for this lock would never end.
  std::lock_guard<std::mutex> lock(m_sinkLock);
  if (m_sink) {
    CPlayerEvent closed{kPlayerEventClosed, 0, 0};
    m_sink->Invoke(&closed);
  }
  m_sink = nullptr;
  return true;
}

std::int64_t CPreviewPlayer::Seek(std::int64_t position) {
  m_audioThread.Stop();
  const std::int64_t reply = m_videoThread.SendCommand(kVideoCommandShowAt, position);
  m_videoStarting = false;
  return reply;
}

void CPreviewPlayer::RestartPlayback(bool seekAudio) {
  if (seekAudio) {
    // The sound starts at the pack holding or preceding the shown picture, so both threads resume
    // from about the same place in the stream.
    const std::int64_t picture = m_videoThread.QueryPosition();
    m_audioThread.Seek(m_videoThread.FindPackStart(picture));
  }
  // Set before the sound starts, since very short sound could end before the pictures begin.
  m_videoStarting = true;
  m_audioThread.Play();
  m_videoThread.PostPlay();
}

void CPreviewPlayer::Play() {
  if (!m_open) return;
  // Both threads are halted before the clock goes to 0, so that neither works with it during the
  // change.
  m_audioThread.Stop();
  m_videoThread.Halt();
  m_clock.SetTime(0);
  RestartPlayback(true);
}

void CPreviewPlayer::Pause() {
  m_audioThread.Stop();
  m_videoThread.Halt();
  m_videoStarting = false;
}

void CPreviewPlayer::SelectAudioStream(std::uint8_t streamId, std::uint8_t substreamId) {
  // Read before Halt changes the state. It decides below whether the sound is moved to the shown
  // picture; when only the sound was playing, it is not.
  const bool videoPlaying = m_videoThread.GetState() == kVideoPlaying;
  // With nothing playing, the choice is just passed on and playback is not started.
  if (!videoPlaying && m_audioThread.GetState() != kAudioPlaying) {
    m_audioThread.SelectStream(streamId, substreamId);
    return;
  }
  m_audioThread.Stop();
  m_videoThread.Halt();
  m_clock.SetTime(0);
  m_audioThread.SelectStream(streamId, substreamId);
  RestartPlayback(videoPlaying);
}

void CPreviewPlayer::SelectSubpictureStream(std::uint8_t substreamId) {
  m_videoThread.SelectSubpictureStream(substreamId);
}

std::int64_t CPreviewPlayer::Deliver(CPlayerEvent* event) {
  // The sink runs with this lock held, so it must not call Open or Close itself.
  std::lock_guard<std::mutex> lock(m_sinkLock);
  // A new start makes the next stop reportable again.
  if (event->code == kPlayerEventStarted) m_stopReported = false;
  return m_sink ? m_sink->Invoke(event) : -1;
}

std::int64_t CPreviewPlayer::DeliverStopped(CPlayerEvent* event, bool otherPlaying) {
  std::lock_guard<std::mutex> lock(m_sinkLock);
  // Each thread marks itself stopped before it reports, so of two threads stopping together at
  // least one sees the other stopped; the mark keeps the second from reporting again.
  if (otherPlaying || m_stopReported) return -1;
  m_stopReported = true;
  return m_sink ? m_sink->Invoke(event) : -1;
}

std::int64_t CPreviewPlayer::OnVideoEvent(CPlayerEvent* event) {
  switch (event->code) {
    // Close raises the closed event itself, and audio changes are reported by the audio side.
    case kPlayerEventClosed:
    case kPlayerEventAudioChanged:
      return -1;
    case kPlayerEventStopped:
      // If the pictures end while the sound still plays, this stop is dropped, and the later one
      // from the audio thread reaches the sink.
      return DeliverStopped(event, m_audioThread.GetState() == kAudioPlaying);
    case kPlayerEventStarted:
      m_videoStarting = false;
      return Deliver(event);
    default:
      return Deliver(event);
  }
}

std::int64_t CPreviewPlayer::OnAudioEvent(CPlayerEvent* event) {
  switch (event->code) {
    case kPlayerEventStopped:
      return DeliverStopped(event, m_videoThread.GetState() == kVideoPlaying || m_videoStarting);
    case kPlayerEventAudioChanged:
      return Deliver(event);
    // The sink hears of a start from the video side only; here the start just clears the stopped
    // mark.
    case kPlayerEventStarted: {
      std::lock_guard<std::mutex> lock(m_sinkLock);
      m_stopReported = false;
      return -1;
    }
    default:
      return -1;
  }
}
