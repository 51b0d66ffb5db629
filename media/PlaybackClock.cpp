/*
 * Keeps time as an offset: SetTime stores the converted counter minus the wanted ticks, and
 * GetTime subtracts that offset from a fresh reading. Init comes first, because until a frequency
 * is known the clock stays at the ticks last set.
 */
#include "media/PlaybackClock.h"

#include <algorithm>

CPlaybackClock::CPlaybackClock(CPlaybackTimeSource& source) : m_source(source) {}

bool CPlaybackClock::Init() {
  std::lock_guard<std::mutex> lock(m_lock);
  std::int64_t frequency = 0;
  if (!m_source.QueryFrequency(&frequency) || frequency <= 0) return false;
  m_frequency = frequency;
  return true;
}

std::int64_t CPlaybackClock::ToTicks(std::int64_t counter) const {
  if (m_frequency <= 0) return 0;  // no counter: the clock stands still
  // c x 10000 / f in two steps: the product alone passes 64 bits after some weeks of a
  // nanosecond counter.
  const std::uint64_t c = static_cast<std::uint64_t>(counter);
  const std::uint64_t f = static_cast<std::uint64_t>(m_frequency);
  // With f = 10000000 and c = 25000000, the whole seconds give 20000 and the remainder 5000000
  // gives 5000, together 25000 ticks.
  return static_cast<std::int64_t>(c / f * kTicksPerSecond + c % f * kTicksPerSecond / f);
}

void CPlaybackClock::SetTime(std::int64_t ticks) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_lastReading = m_source.ReadCounter();
  const std::int64_t now = ToTicks(m_lastReading);
  m_setTimeStamp = now;
  m_base = now - ticks;
}

std::int64_t CPlaybackClock::GetTime() {
  std::lock_guard<std::mutex> lock(m_lock);
  return ToTicks(m_source.ReadCounter()) - m_base;
}

void CPlaybackClock::SleepTicks(std::int64_t a, std::int64_t b) {
  // A negative argument turns into a huge unsigned value, so a non-negative other one wins.
  const std::uint64_t ticks = std::min(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
  m_source.SleepMilliseconds(static_cast<std::int64_t>(ticks / 10));
}
