/*
 * Reads CLOCK_MONOTONIC as a count of nanoseconds, so the frequency is a constant.
 */
#include "platform/PerformanceCounter.h"

#include <ctime>

namespace platform {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
}  // namespace

bool QueryPerformanceFrequency(std::int64_t* frequency) {
  // The reading only proves that the clock works; on failure the caller's value stays untouched.
  timespec probe{};
  if (!frequency || clock_gettime(CLOCK_MONOTONIC, &probe) != 0) return false;
  *frequency = kNanosecondsPerSecond;
  return true;
}

std::int64_t QueryPerformanceCounter() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  // 3 s and 7 ns give 3000000007.
  return std::int64_t(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace platform
