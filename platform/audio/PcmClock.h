#pragma once
// The time base of a sound output that plays without hardware: real time by default, a virtual
// clock in tests so that pacing is checked without waiting for it.
#include <chrono>
#include <cstdint>

namespace platform {

class CPcmClock {
public:
  virtual ~CPcmClock() = default;
  // Microseconds since an arbitrary fixed start.
  virtual std::int64_t NowMicroseconds() = 0;
  virtual void SleepMicroseconds(std::int64_t duration) = 0;

  // The process's monotonic clock.
  static CPcmClock& RealTime();
};

}  // namespace platform
