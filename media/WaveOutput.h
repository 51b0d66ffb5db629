#pragma once
// The sound output of the preview: 16-bit PCM played through the sound device, with a measure of
// how much of what was written has not been heard yet (it drives the playback clock). There is one
// wave output per process. When no sound device opens, a silent output takes its place and plays
// in real time, so everything paced by the output keeps its pace.
//
// The output queues at most kWaveBufferCount pieces of kWaveBufferSize bytes (327,680 bytes, about
// 1.7 s of 48 kHz stereo); a write returns once all its bytes are queued, which paces the writer to
// the device once the queue is full. Waits are bounded: a device that stops playing for
// kWaveStallMilliseconds makes the write fail instead of holding its thread for ever.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/PcmDevice.h"

// The caller's description of the sound, passed to every operation.
struct CWaveFormat {
  std::int32_t channels;       // only the low 16 bits are used
  std::int32_t sampleRate;     // Hz
  std::int32_t bytesPerWrite;  // a multiple of kWaveBufferSize
};

constexpr int kWaveBufferCount = 20;
constexpr int kWaveBufferSize = 16384;
constexpr int kWaveStallMilliseconds = 2000;

// 1 when the output is open (a sound device, or the silent output when none opens), 0 for a bad spec.
int OpenWaveOutput(const CWaveFormat* spec);
// Queues the format's bytes-per-write from pcm, waiting while the queue is full: 1 when all of it was
// queued, 0 when the output is not open or the device failed or stalled (what it still held is dropped).
int WriteWaveOutput(const CWaveFormat* spec, const std::int16_t* pcm);
// Milliseconds of sound queued and not yet heard (truncated).
int GetQueuedMilliseconds(const CWaveFormat* spec);
// Stops at once and forgets everything queued. Returns 0.
int ResetWaveOutput();
// Resets and closes the output. Returns 1.
int CloseWaveOutput(const CWaveFormat* spec);

// Where OpenWaveOutput takes its devices from: the sound card first, then the silent output. Tests
// install their own; an empty function restores the default.
using CWaveDeviceFactory = std::function<std::unique_ptr<platform::CPcmDevice>()>;
void SetWaveDeviceFactory(CWaveDeviceFactory factory);
// True while the open output is the silent one because no sound device could be opened.
bool IsWaveOutputSilent();
