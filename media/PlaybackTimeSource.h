#pragma once
// Where the playback clock takes its time from and how it sleeps: the performance counter and the
// system's sleep by default; tests give the clock a virtual counter that only sleeping advances.
#include <cstdint>

class CPlaybackTimeSource {
public:
  virtual ~CPlaybackTimeSource() = default;

  // Counter counts per second; false when there is no counter.
  virtual bool QueryFrequency(std::int64_t* frequency) = 0;
  virtual std::int64_t ReadCounter() = 0;
  virtual void SleepMilliseconds(std::int64_t milliseconds) = 0;

  // The performance counter and the calling thread's sleep.
  static CPlaybackTimeSource& System();
};
