#pragma once
// Helpers of the preview player tests: a sink that records the events, a sound device that takes
// every write at once and keeps what it was given, and the guard that installs it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/PlayerEvent.h"
#include "media/WaveOutput.h"
#include "platform/audio/PcmDevice.h"

namespace playertest {

struct CRecordedEvent {
  std::int32_t code = 0;
  std::int32_t flag = 0;
  std::uint64_t frameTime = 0;  // event 2: the frame's presentation time
  double meanLuma = 0;          // event 2: the mean of the frame's luma
};

// Records every event; Wait blocks until a condition on the events holds (or 20 s pass).
class CRecordingSink final : public CPlayerEventSink {
public:
  std::int64_t Invoke(CPlayerEvent* event) override {
    CRecordedEvent recorded{event->code, event->flag, 0, 0};
    if (event->code == kPlayerEventFrame) {
      auto* frame = reinterpret_cast<CImageBuffer*>(event->value);
      recorded.frameTime = frame->GetPresentationTime();
      recorded.meanLuma = MeanLuma(*frame);
    }
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_closedForGood) ++m_lateEvents;
      m_events.push_back(recorded);
    }
    m_changed.notify_all();
    return 0;
  }

  std::vector<CRecordedEvent> Events() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
  }
  std::vector<std::int32_t> Codes() {
    std::vector<std::int32_t> codes;
    for (const CRecordedEvent& e : Events()) codes.push_back(e.code);
    return codes;
  }
  int Count(std::int32_t code) {
    int n = 0;
    for (const CRecordedEvent& e : Events()) n += e.code == code;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.clear();
  }
  // True when the condition held within the time.
  bool Wait(const std::function<bool(const std::vector<CRecordedEvent>&)>& done) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return done(m_events); });
  }
  bool WaitForCode(std::int32_t code, int count = 1) {
    return Wait([&](const std::vector<CRecordedEvent>& events) {
      int n = 0;
      for (const CRecordedEvent& e : events) n += e.code == code;
      return n >= count;
    });
  }
  // From now on every event counts as one that came after the player was closed.
  void MarkClosed(bool closed) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closedForGood = closed;
  }
  int LateEvents() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lateEvents;
  }

  static double MeanLuma(CImageBuffer& frame) {
    const CImagePlanes planes = frame.GetPlanes();
    if (!planes.y || frame.GetWidth() == 0 || frame.GetHeight() == 0) return 0;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < frame.GetWidth() * frame.GetHeight(); ++i) sum += planes.y[i];
    return double(sum) / (double(frame.GetWidth()) * frame.GetHeight());
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<CRecordedEvent> m_events;
  bool m_closedForGood = false;
  int m_lateEvents = 0;
};

// Takes every write at once (nothing stays queued) and keeps the samples.
class CRecordingPcmDevice final : public platform::CPcmDevice {
public:
  struct CShared {
    bool keep = true;
    std::mutex lock;
    std::vector<std::int16_t> samples;  // interleaved stereo
    int drops = 0;
  };
  explicit CRecordingPcmDevice(std::shared_ptr<CShared> shared) : m_shared(std::move(shared)) {}

  bool Open(int channels, int, std::uint32_t) override { return channels == 2; }
  std::int64_t Write(const std::int16_t* frames, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    if (m_shared->keep) m_shared->samples.insert(m_shared->samples.end(), frames, frames + 2 * count);
    return count;
  }
  bool WaitWritable(int) override { return true; }
  std::uint32_t GetQueuedFrames() override { return 0; }
  void Drop() override {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    ++m_shared->drops;
  }
  void Close() override {}

private:
  std::shared_ptr<CShared> m_shared;
};

// Installs the recording device as the wave output's device for the guard's life.
class CRecordingWaveOutput {
public:
  // Without keepSamples the device only takes the sound (for endless sound).
  explicit CRecordingWaveOutput(bool keepSamples = true) : m_shared(std::make_shared<CRecordingPcmDevice::CShared>()) {
    m_shared->keep = keepSamples;
    auto shared = m_shared;
    SetWaveDeviceFactory([shared] { return std::make_unique<CRecordingPcmDevice>(shared); });
  }
  ~CRecordingWaveOutput() { SetWaveDeviceFactory(nullptr); }
  CRecordingWaveOutput(const CRecordingWaveOutput&) = delete;
  CRecordingWaveOutput& operator=(const CRecordingWaveOutput&) = delete;

  std::vector<std::int16_t> Samples() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    return m_shared->samples;
  }
  void ClearSamples() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->samples.clear();
  }

private:
  std::shared_ptr<CRecordingPcmDevice::CShared> m_shared;
};

}  // namespace playertest
