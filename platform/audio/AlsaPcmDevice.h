#pragma once
// The sound card through ALSA's PCM interface ("default" device), opened non-blocking: writes take
// what fits, waits have a time limit, and an underrun or a suspend is recovered in place.
#include <string>

#include "platform/audio/PcmDevice.h"

typedef struct _snd_pcm snd_pcm_t;

namespace platform {

class CAlsaPcmDevice final : public CPcmDevice {
public:
  explicit CAlsaPcmDevice(std::string name = "default") : m_name(std::move(name)) {}
  ~CAlsaPcmDevice() override;
  CAlsaPcmDevice(const CAlsaPcmDevice&) = delete;
  CAlsaPcmDevice& operator=(const CAlsaPcmDevice&) = delete;

  bool Open(int channels, int rate, std::uint32_t queueFrames) override;
  std::int64_t Write(const std::int16_t* frames, std::uint32_t count) override;
  bool WaitWritable(int milliseconds) override;
  std::uint32_t GetQueuedFrames() override;
  void Drop() override;
  void Close() override;

private:
  // True when the device plays again after the error (an underrun, a suspend).
  bool Recover(int error);

  std::string m_name;
  snd_pcm_t* m_pcm = nullptr;
};

}  // namespace platform
