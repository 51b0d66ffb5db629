/*
 * Implements the real-time clock on steady_clock, so that changes to the system time do not
 * disturb it; one stateless instance serves every caller.
 */
#include "platform/audio/PcmClock.h"

#include <thread>

namespace platform {
namespace {

class CSteadyPcmClock final : public CPcmClock {
public:
  std::int64_t NowMicroseconds() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepMicroseconds(std::int64_t duration) override {
    // A zero or negative duration returns at once.
    if (duration > 0) std::this_thread::sleep_for(std::chrono::microseconds(duration));
  }
};

}  // namespace

CPcmClock& CPcmClock::RealTime() {
  static CSteadyPcmClock clock;
  return clock;
}

}  // namespace platform
