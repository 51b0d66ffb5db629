#pragma once
// A high-resolution monotonic counter: its frequency (counts per second) and its current value.
// The playback clock and the benchmarks measure time with it.
#include <cstdint>

namespace platform {

// Counts per second; false when the system has no monotonic clock.
bool QueryPerformanceFrequency(std::int64_t* frequency);
// The counter's current value; 0 when the system has no monotonic clock.
std::int64_t QueryPerformanceCounter();

}  // namespace platform
