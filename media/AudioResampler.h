#pragma once
// Converts 16-bit PCM from one sample rate to another by linear interpolation, in blocks of 4076
// input samples per channel with 10 samples of history carried from block to block.
#include <cstdint>
#include <vector>

#include "media/AudioPullBuffer.h"
#include "media/AudioSource.h"

class CAudioResampler final : public CAudioSource {
public:
  static constexpr int kInputSize = 4096;
  static constexpr std::uint16_t kHistory = 10;
  static constexpr std::uint16_t kBlock = 4076;
  static constexpr std::uint32_t kOne = 32768;  // phase units per input sample

  // ratio = output rate / input rate; channels 1 or 2.
  CAudioResampler(double ratio, int channels, CAudioPullBuffer* source);

  void Allocate();
  void Free();
  int Read(std::int16_t* destination) override;
  int GetMaxReadBytes() const override;

private:
  double m_ratio;
  std::uint32_t m_phase = 0;
  std::uint16_t m_history = kHistory;
  std::uint16_t m_blockLength = kBlock;
  std::vector<std::int16_t> m_input[2];
  int m_fill = 0;
  std::vector<std::int16_t> m_output[2];
  CAudioPullBuffer* m_source;
  int m_lastCount = 0;
  bool m_sourceGaveData = false;
  int m_channels;
};
