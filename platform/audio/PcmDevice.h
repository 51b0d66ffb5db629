#pragma once
// A sound output for interleaved 16-bit PCM with a bounded queue: what the wave output needs of the
// operating system. Writes never block; the caller waits with a time limit, so a device that stops
// taking data cannot freeze the thread that feeds it.
#include <cstdint>

namespace platform {

class CPcmDevice {
public:
  virtual ~CPcmDevice() = default;

  // Prepares the device for the format with a queue of queueFrames frames (the sound that may be
  // handed over and not yet heard). False when the device cannot play it.
  virtual bool Open(int channels, int rate, std::uint32_t queueFrames) = 0;
  // Hands over up to count frames without waiting: the number taken (0 while the queue is full),
  // or -1 after a failure the device could not recover from.
  virtual std::int64_t Write(const std::int16_t* frames, std::uint32_t count) = 0;
  // Waits at most the time for room in the queue: true when there is room, false on time-out or
  // failure.
  virtual bool WaitWritable(int milliseconds) = 0;
  // Frames handed over and not yet heard.
  virtual std::uint32_t GetQueuedFrames() = 0;
  // Stops at once and forgets everything queued; the device stays open.
  virtual void Drop() = 0;
  virtual void Close() = 0;
};

}  // namespace platform
