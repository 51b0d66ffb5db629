#pragma once
// The clock of the preview: the time of the sound being heard, in ticks of 0.1 ms. The audio
// thread sets it from the samples it has played; between settings (and when there is no sound) it
// runs on with the performance counter. The video thread reads it to pace the frames. Every read
// and write takes the clock's lock.
#include <cstdint>
#include <mutex>

#include "media/PlaybackTimeSource.h"

class CPlaybackClock {
public:
  static constexpr std::int64_t kTicksPerSecond = 10000;

  explicit CPlaybackClock(CPlaybackTimeSource& source = CPlaybackTimeSource::System());
  CPlaybackClock(const CPlaybackClock&) = delete;
  CPlaybackClock& operator=(const CPlaybackClock&) = delete;

  // Reads the counter's frequency; true when the counter exists.
  bool Init();
  // The clock reads ticks now and counts on from there.
  void SetTime(std::int64_t ticks);
  std::int64_t GetTime();
  // Sleeps the smaller of a and b (taken unsigned) in whole milliseconds.
  void SleepTicks(std::int64_t a, std::int64_t b);

private:
  // Counter value to ticks, without overflow for any counter value.
  std::int64_t ToTicks(std::int64_t counter) const;

  CPlaybackTimeSource& m_source;
  std::int64_t m_frequency = 0;
  std::int64_t m_lastReading = 0;
  std::int64_t m_base = 0;          // ticks subtracted from the converted counter
  std::int64_t m_setTimeStamp = 0;  // converted counter at the last SetTime
  std::mutex m_lock;
};
