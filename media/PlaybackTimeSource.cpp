/*
 * Backs the playback clock with the platform's performance counter and the standard thread sleep,
 * through one stateless object shared by all callers.
 */
#include "media/PlaybackTimeSource.h"

#include <chrono>
#include <thread>

#include "platform/PerformanceCounter.h"

namespace {

class CSystemTimeSource final : public CPlaybackTimeSource {
public:
  bool QueryFrequency(std::int64_t* frequency) override { return platform::QueryPerformanceFrequency(frequency); }
  std::int64_t ReadCounter() override { return platform::QueryPerformanceCounter(); }
  void SleepMilliseconds(std::int64_t milliseconds) override {
    // Waits below one millisecond arrive as 0 and still let other threads run.
    if (milliseconds <= 0) {
      std::this_thread::yield();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

CPlaybackTimeSource& CPlaybackTimeSource::System() {
  static CSystemTimeSource source;
  return source;
}
