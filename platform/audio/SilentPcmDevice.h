#pragma once
// A sound output without hardware: it plays silence in time, so the queue drains at the sample rate
// of a real device and everything paced by it (the playback clock above all) runs as with sound.
#include "platform/audio/PcmClock.h"
#include "platform/audio/PcmDevice.h"

namespace platform {

class CSilentPcmDevice final : public CPcmDevice {
public:
  explicit CSilentPcmDevice(CPcmClock& clock = CPcmClock::RealTime()) : m_clock(clock) {}

  bool Open(int channels, int rate, std::uint32_t queueFrames) override;
  std::int64_t Write(const std::int16_t* frames, std::uint32_t count) override;
  bool WaitWritable(int milliseconds) override;
  std::uint32_t GetQueuedFrames() override;
  void Drop() override;
  void Close() override;

private:
  // Frames heard by now of those written since playing began; an emptied queue makes the device
  // idle again, so time that passes without sound is not owed later.
  void Advance();

  CPcmClock& m_clock;
  int m_rate = 0;
  std::uint32_t m_capacity = 0;
  std::int64_t m_startMicroseconds = 0;  // when the first frame of this run of playing was handed over
  std::uint64_t m_written = 0;            // frames handed over in this run
  std::uint64_t m_heard = 0;              // of them, frames whose time has passed
};

}  // namespace platform
