#include "platform/audio/SilentPcmDevice.h"

#include <algorithm>

namespace platform {

bool CSilentPcmDevice::Open(int channels, int rate, std::uint32_t queueFrames) {
  if (channels <= 0 || rate <= 0 || queueFrames == 0) return false;
  m_rate = rate;
  m_capacity = queueFrames;
  m_written = m_heard = 0;
  return true;
}

void CSilentPcmDevice::Advance() {
  if (m_written == 0) return;
  const std::int64_t elapsed = std::max<std::int64_t>(0, m_clock.NowMicroseconds() - m_startMicroseconds);
  m_heard = std::min<std::uint64_t>(m_written, static_cast<std::uint64_t>(elapsed) * static_cast<std::uint64_t>(m_rate) / 1000000u);
  if (m_heard == m_written) m_written = m_heard = 0;
}

std::int64_t CSilentPcmDevice::Write(const std::int16_t*, std::uint32_t count) {
  if (m_rate == 0) return -1;
  Advance();
  const std::uint64_t queued = m_written - m_heard;
  const std::uint64_t taken = std::min<std::uint64_t>(m_capacity - std::min<std::uint64_t>(queued, m_capacity), count);
  if (m_written == 0 && taken > 0) m_startMicroseconds = m_clock.NowMicroseconds();
  m_written += taken;
  return static_cast<std::int64_t>(taken);
}

bool CSilentPcmDevice::WaitWritable(int milliseconds) {
  if (m_rate == 0) return false;
  Advance();
  // Like a sound card, report room only once a piece of the queue (a twentieth) is free, so the
  // writer hands over pieces rather than single frames.
  const std::uint64_t piece = std::max<std::uint32_t>(1, m_capacity / 20);
  if (m_written - m_heard + piece <= m_capacity) return true;
  // Sleep until that piece has been heard, or for the whole time when that is sooner.
  const std::uint64_t needed = m_written + piece - m_capacity;
  const std::int64_t due = m_startMicroseconds +
      static_cast<std::int64_t>((needed * 1000000u + static_cast<std::uint64_t>(m_rate) - 1) / static_cast<std::uint64_t>(m_rate));
  const std::int64_t wait = std::min<std::int64_t>(due - m_clock.NowMicroseconds(), std::int64_t(milliseconds) * 1000);
  m_clock.SleepMicroseconds(std::max<std::int64_t>(1, wait));
  Advance();
  return m_written - m_heard + piece <= m_capacity;
}

std::uint32_t CSilentPcmDevice::GetQueuedFrames() {
  Advance();
  return static_cast<std::uint32_t>(m_written - m_heard);
}

void CSilentPcmDevice::Drop() { m_written = m_heard = 0; }

void CSilentPcmDevice::Close() {
  Drop();
  m_rate = 0;
  m_capacity = 0;
}

}  // namespace platform
