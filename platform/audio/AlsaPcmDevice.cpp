/*
 * Plays interleaved 16-bit sound through a non-blocking ALSA handle. Open must succeed first:
 * while the handle is null, the other calls return their failure value or do nothing. Write and
 * WaitWritable both send ALSA errors through Recover, so a feeder can alternate between them
 * across an underrun.
 */
#include "platform/audio/AlsaPcmDevice.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace platform {

CAlsaPcmDevice::~CAlsaPcmDevice() { Close(); }

bool CAlsaPcmDevice::Open(int channels, int rate, std::uint32_t queueFrames) {
  Close();
  if (channels <= 0 || rate <= 0 || queueFrames == 0) return false;
  if (snd_pcm_open(&m_pcm, m_name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    m_pcm = nullptr;
    return false;
  }
  // The queue asked for becomes the device's buffer, so what it holds is what has not been heard.
  const unsigned latency = static_cast<unsigned>(std::uint64_t(queueFrames) * 1000000u / unsigned(rate));
  // The latency is in microseconds: 4800 frames at 48000 Hz give 100000. The 1 before it lets ALSA
  // resample when the card lacks the rate.
  bool ok = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1, latency) == 0;
  snd_pcm_uframes_t bufferSize = 0, periodSize = 0;
  ok = ok && snd_pcm_get_params(m_pcm, &bufferSize, &periodSize) == 0;
  // Playing starts with the first period rather than with a full buffer.
  snd_pcm_sw_params_t* sw = nullptr;
  if (ok && snd_pcm_sw_params_malloc(&sw) == 0) {
    ok = snd_pcm_sw_params_current(m_pcm, sw) == 0 && snd_pcm_sw_params_set_start_threshold(m_pcm, sw, periodSize) == 0 &&
         snd_pcm_sw_params_set_avail_min(m_pcm, sw, periodSize) == 0 && snd_pcm_sw_params(m_pcm, sw) == 0;
    snd_pcm_sw_params_free(sw);
  }
  if (!ok) Close();
  return ok;
}

bool CAlsaPcmDevice::Recover(int error) {
  if (!m_pcm) return false;
  return snd_pcm_recover(m_pcm, error, 1) == 0;
}

std::int64_t CAlsaPcmDevice::Write(const std::int16_t* frames, std::uint32_t count) {
  if (!m_pcm) return -1;
  // One retry after a recovery; a second error returns -1 even if it was recovered too, so the
  // loop cannot spin.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, frames, count);
    if (written >= 0) return written;
    // A full queue is no error, so it must not reach Recover.
    if (written == -EAGAIN) return 0;
    if (!Recover(static_cast<int>(written))) return -1;
  }
  return -1;
}

bool CAlsaPcmDevice::WaitWritable(int milliseconds) {
  if (!m_pcm) return false;
  const int ready = snd_pcm_wait(m_pcm, milliseconds);
  if (ready > 0) return true;
  if (ready == 0) return false;
  // A recovered device counts as writable without waiting again.
  return Recover(ready);
}

std::uint32_t CAlsaPcmDevice::GetQueuedFrames() {
  if (!m_pcm) return 0;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0) return 0;
  return static_cast<std::uint32_t>(delay);
}

void CAlsaPcmDevice::Drop() {
  if (!m_pcm) return;
  snd_pcm_drop(m_pcm);
  // After a drop the stream accepts no frames until it is prepared again.
  snd_pcm_prepare(m_pcm);
}

void CAlsaPcmDevice::Close() {
  if (!m_pcm) return;
  snd_pcm_drop(m_pcm);
  snd_pcm_close(m_pcm);
  m_pcm = nullptr;
}

}  // namespace platform
