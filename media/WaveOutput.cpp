/*
 * Plays PCM through a single process-wide device kept in State(), whose mutex each public function
 * holds while it uses the state. OpenWaveOutput stores the device with its frame size and rate,
 * and writes and the queue measure go by those stored values. A write keeps the mutex while it
 * waits for room, so calls from other threads wait until it returns.
 */
#include "media/WaveOutput.h"

#include <mutex>

#include "platform/audio/AlsaPcmDevice.h"
#include "platform/audio/SilentPcmDevice.h"

namespace {

struct CWaveOutputState {
  std::mutex mutex;
  CWaveDeviceFactory factory;
  std::unique_ptr<platform::CPcmDevice> device;
  bool silent = false;
  int frameBytes = 0;
  int rate = 0;
};

CWaveOutputState& State() {
  static CWaveOutputState state;
  return state;
}

bool IsValidSpec(const CWaveFormat* spec) {
  if (!spec) return false;
  const int channels = spec->channels & 0xFFFF;
  return channels > 0 && spec->sampleRate > 0 && spec->bytesPerWrite > 0 && spec->bytesPerWrite % kWaveBufferSize == 0;
}

// How long one wait for room may take before the device is asked again.
constexpr int kWaitSliceMilliseconds = 100;

}  // namespace

void SetWaveDeviceFactory(CWaveDeviceFactory factory) {
  CWaveOutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.factory = std::move(factory);
}

bool IsWaveOutputSilent() {
  CWaveOutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.device && s.silent;
}

int OpenWaveOutput(const CWaveFormat* spec) {
  if (!IsValidSpec(spec)) return 0;
  CWaveOutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The old device is closed before a new one is made, so the two are never open together; if both
  // opens below fail, no output is left.
  if (s.device) s.device->Close();
  s.device.reset();
  const int channels = spec->channels & 0xFFFF;
  const int frameBytes = channels * 2;
  // The queue limit is set in bytes but devices count frames: for stereo, 20 * 16384 / 4 gives
  // 81,920 frames.
  const std::uint32_t queueFrames = static_cast<std::uint32_t>(kWaveBufferCount * kWaveBufferSize / frameBytes);
  std::unique_ptr<platform::CPcmDevice> device =
      s.factory ? s.factory() : std::unique_ptr<platform::CPcmDevice>(new platform::CAlsaPcmDevice());
  s.silent = false;
  if (!device || !device->Open(channels, spec->sampleRate, queueFrames)) {
    // No sound device: play silence in real time so the clock driven by the output still runs.
    device = std::make_unique<platform::CSilentPcmDevice>();
    if (!device->Open(channels, spec->sampleRate, queueFrames)) return 0;
    s.silent = true;
  }
  s.device = std::move(device);
  s.frameBytes = frameBytes;
  s.rate = spec->sampleRate;
  return 1;
}

int WriteWaveOutput(const CWaveFormat* spec, const std::int16_t* pcm) {
  if (!IsValidSpec(spec) || !pcm) return 0;
  CWaveOutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.device) return 0;
  // The frame size is that of the open device, not of this spec: 16,384 bytes at 4 bytes a frame
  // make 4,096 frames.
  const std::uint32_t total = static_cast<std::uint32_t>(spec->bytesPerWrite / s.frameBytes);
  const int samplesPerFrame = s.frameBytes / 2;
  std::uint32_t done = 0;
  int stalledMilliseconds = 0;
  while (done < total) {
    // The device may take only part of the rest. pcm counts samples, so after 1,000 stereo frames
    // the next piece begins at pcm + 2000.
    const std::int64_t taken = s.device->Write(pcm + std::size_t(done) * samplesPerFrame, total - done);
    if (taken < 0) break;
    if (taken > 0) {
      done += static_cast<std::uint32_t>(taken);
      stalledMilliseconds = 0;
      continue;
    }
    // The queue is full: wait for the device to finish a piece, but not for ever.
    if (s.device->WaitWritable(kWaitSliceMilliseconds)) continue;
    // Only accepted frames clear this count, so twenty failed waits, counted as 100 ms each, end
    // the write when nothing was taken between them.
    stalledMilliseconds += kWaitSliceMilliseconds;
    if (stalledMilliseconds >= kWaveStallMilliseconds) break;
  }
  if (done == total) return 1;
  // A device that fails or stops playing loses what it holds; the next write starts afresh.
  s.device->Drop();
  return 0;
}

int GetQueuedMilliseconds(const CWaveFormat* spec) {
  CWaveOutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.device || s.rate <= 0) return 0;
  const std::uint64_t bytes = std::uint64_t(s.device->GetQueuedFrames()) * std::uint64_t(s.frameBytes);
  // 81,920 queued frames at 48,000 Hz give 1,706 ms; the spec is not read.
  return static_cast<int>(bytes * 1000u / (std::uint64_t(s.rate) * std::uint64_t(s.frameBytes)));
}

int ResetWaveOutput() {
  CWaveOutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The device stays open, so writing can go on without another OpenWaveOutput.
  if (s.device) s.device->Drop();
  return 0;
}

int CloseWaveOutput(const CWaveFormat*) {
  CWaveOutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.device) {
    s.device->Drop();
    s.device->Close();
  }
  s.device.reset();
  s.silent = false;
  return 1;
}
