// The wave output against a device that plays in virtual time: the queue's measure, the pacing of
// writes, the bounded waits on a stuck device and the silent output that stands in for a missing card.
#include "media/WaveOutput.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/SilentPcmDevice.h"

namespace {

// Time that moves only when someone sleeps: the device's pacing is measured, not waited for.
class CVirtualClock final : public platform::CPcmClock {
public:
  std::int64_t NowMicroseconds() override { return m_now; }
  void SleepMicroseconds(std::int64_t duration) override {
    if (duration > 0) m_now += duration;
  }
  std::int64_t m_now = 1000000;
};

// A device that never takes anything and whose waits time out at once.
class CStuckDevice final : public platform::CPcmDevice {
public:
  explicit CStuckDevice(bool failing) : m_failing(failing) {}
  bool Open(int, int, std::uint32_t) override { return true; }
  std::int64_t Write(const std::int16_t*, std::uint32_t) override { return m_failing ? -1 : 0; }
  bool WaitWritable(int) override {
    ++m_waits;
    return false;
  }
  std::uint32_t GetQueuedFrames() override { return 0; }
  void Drop() override {}
  void Close() override {}
  bool m_failing;
  int m_waits = 0;
};

class CNoDevice final : public platform::CPcmDevice {
public:
  bool Open(int, int, std::uint32_t) override { return false; }
  std::int64_t Write(const std::int16_t*, std::uint32_t) override { return -1; }
  bool WaitWritable(int) override { return false; }
  std::uint32_t GetQueuedFrames() override { return 0; }
  void Drop() override {}
  void Close() override {}
};

// Installs a device factory for one test and restores the sound card and a closed output after it.
class CWaveDeviceGuard {
public:
  explicit CWaveDeviceGuard(CWaveDeviceFactory factory) { SetWaveDeviceFactory(std::move(factory)); }
  ~CWaveDeviceGuard() {
    CloseWaveOutput(nullptr);
    SetWaveDeviceFactory(nullptr);
  }
};

const CWaveFormat kStereo48k{2, 48000, 32768};

class WaveOutputTest : public ::testing::Test {
protected:
  CVirtualClock m_clock;
  CWaveDeviceGuard m_guard{[this] { return std::make_unique<platform::CSilentPcmDevice>(m_clock); }};
  std::vector<std::int16_t> m_pcm = std::vector<std::int16_t>(32768 / 2, 0);
};

TEST_F(WaveOutputTest, OpenAcceptsWholeBufferMultiplesOnly) {
  struct Case {
    const char* name;
    CWaveFormat spec;
    int result;
  } cases[] = {
      {"32768 bytes per write", {2, 48000, 32768}, 1},
      {"16384 bytes per write", {1, 44100, 16384}, 1},
      {"32000 bytes per write", {2, 48000, 32000}, 0},
      {"no bytes per write", {2, 48000, 0}, 0},
      {"no channels", {0, 48000, 32768}, 0},
      {"no rate", {2, 0, 32768}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenWaveOutput(&c.spec), c.result);
    CloseWaveOutput(&c.spec);
  }
  EXPECT_EQ(OpenWaveOutput(nullptr), 0);
}

TEST_F(WaveOutputTest, QueuedTimeCountsWhatWasNotHeard) {
  ASSERT_EQ(OpenWaveOutput(&kStereo48k), 1);
  EXPECT_EQ(GetQueuedMilliseconds(&kStereo48k), 0);
  // A write into an empty queue returns without waiting.
  ASSERT_EQ(WriteWaveOutput(&kStereo48k, m_pcm.data()), 1);
  EXPECT_EQ(m_clock.m_now, 1000000);
  EXPECT_EQ(GetQueuedMilliseconds(&kStereo48k), 170);  // 32,768 bytes at 192,000 bytes a second
  for (int i = 0; i < 4; ++i) ASSERT_EQ(WriteWaveOutput(&kStereo48k, m_pcm.data()), 1);
  EXPECT_EQ(GetQueuedMilliseconds(&kStereo48k), 853);  // ten pieces of 16,384 bytes
  m_clock.m_now += 500000;
  EXPECT_EQ(GetQueuedMilliseconds(&kStereo48k), 353);
  EXPECT_EQ(ResetWaveOutput(), 0);
  EXPECT_EQ(GetQueuedMilliseconds(&kStereo48k), 0);
}

TEST_F(WaveOutputTest, FullQueueMakesTheWriterWaitForTheDevice) {
  ASSERT_EQ(OpenWaveOutput(&kStereo48k), 1);
  for (int i = 0; i < kWaveBufferCount / 2; ++i) ASSERT_EQ(WriteWaveOutput(&kStereo48k, m_pcm.data()), 1);
  EXPECT_EQ(m_clock.m_now, 1000000);
  EXPECT_EQ(GetQueuedMilliseconds(&kStereo48k), 1706);
  // The next write fits only once 8192 frames have been heard: 170.7 ms later.
  ASSERT_EQ(WriteWaveOutput(&kStereo48k, m_pcm.data()), 1);
  EXPECT_NEAR(double(m_clock.m_now - 1000000), 170667.0, 50.0);
  EXPECT_EQ(GetQueuedMilliseconds(&kStereo48k), 1706);
}

TEST_F(WaveOutputTest, TenSecondsOfWritesTakeTenSeconds) {
  ASSERT_EQ(OpenWaveOutput(&kStereo48k), 1);
  const int writes = 59;  // 59 × 8192 frames = 10.07 s at 48 kHz
  const double seconds = writes * 8192 / 48000.0;
  const std::int64_t start = m_clock.m_now;
  for (int i = 0; i < writes; ++i) ASSERT_EQ(WriteWaveOutput(&kStereo48k, m_pcm.data()), 1);
  // What is still queued plays out after the last write returns.
  const double elapsed = (m_clock.m_now - start) / 1e6 + GetQueuedMilliseconds(&kStereo48k) / 1000.0;
  EXPECT_NEAR(elapsed, seconds, seconds * 0.02);
  EXPECT_GE((m_clock.m_now - start) / 1e6, seconds - kWaveBufferCount * kWaveBufferSize / 192000.0 - 0.01);
}

TEST(WaveOutputFailureTest, StuckOrFailingDeviceEndsTheWriteInsteadOfHanging) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "device fails" : "device stops taking data");
    CStuckDevice* device = nullptr;
    CWaveDeviceGuard guard([&] {
      auto d = std::make_unique<CStuckDevice>(failing);
      device = d.get();
      return d;
    });
    ASSERT_EQ(OpenWaveOutput(&kStereo48k), 1);
    EXPECT_FALSE(IsWaveOutputSilent());
    std::vector<std::int16_t> pcm(32768 / 2, 0);
    EXPECT_EQ(WriteWaveOutput(&kStereo48k, pcm.data()), 0);
    EXPECT_EQ(device->m_waits, failing ? 0 : kWaveStallMilliseconds / 100);
  }
}

TEST(WaveOutputFailureTest, MissingDeviceGivesASilentOutputThatKeepsTime) {
  CWaveDeviceGuard guard([] { return std::make_unique<CNoDevice>(); });
  ASSERT_EQ(OpenWaveOutput(&kStereo48k), 1);
  EXPECT_TRUE(IsWaveOutputSilent());
  std::vector<std::int16_t> pcm(32768 / 2, 0);
  ASSERT_EQ(WriteWaveOutput(&kStereo48k, pcm.data()), 1);
  const int queued = GetQueuedMilliseconds(&kStereo48k);
  EXPECT_GT(queued, 0);
  EXPECT_LE(queued, 170);
  EXPECT_EQ(CloseWaveOutput(&kStereo48k), 1);
  EXPECT_FALSE(IsWaveOutputSilent());
  EXPECT_EQ(WriteWaveOutput(&kStereo48k, pcm.data()), 0);
}

}  // namespace
