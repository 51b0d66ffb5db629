/*
 * Stretches or squeezes the PCM pulled from the source by stepping a fixed-point phase through a
 * window of input samples per channel. Each Read tops the window up, interpolates, then slides the
 * unread rest to the front, so m_phase and m_fill carry the position into the next call. Allocate
 * has to come before the first Read, which otherwise returns 0.
 */
#include "media/AudioResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CAudioResampler::CAudioResampler(double ratio, int channels, CAudioPullBuffer* source)
    : m_ratio(ratio > 0 ? ratio : 1.0), m_source(source), m_channels(channels == 1 ? 1 : 2) {}

int CAudioResampler::GetMaxReadBytes() const {
  // Allocate sizes the output by the same expression and Read stops at that size, so a block stays
  // within this bound. At ratio 1 with two channels it is 4098 * 4 = 16392 bytes.
  return static_cast<int>(m_ratio * kInputSize + 2) * m_channels * 2;
}

void CAudioResampler::Allocate() {
  const std::size_t outputSize = static_cast<std::size_t>(m_ratio * kInputSize + 2);
  for (int c = 0; c < 2; ++c) {
    m_input[c].assign(kInputSize, 0);
    m_output[c].assign(outputSize, 0);
  }
  m_history = kHistory;
  m_blockLength = kBlock;
  m_phase = kHistory * kOne;
  m_fill = kHistory;
  m_lastCount = 0;
  m_sourceGaveData = false;
}

void CAudioResampler::Free() {
  for (int c = 0; c < 2; ++c) {
    m_input[c] = {};
    m_output[c] = {};
  }
}

int CAudioResampler::Read(std::int16_t* destination) {
  if (m_input[0].empty() || !m_source) return 0;
  // 1. Top the input up to a whole buffer with one pull.
  const int wanted = kInputSize - m_fill;
  std::uint8_t* bytes = nullptr;
  m_sourceGaveData = m_source->Read(&bytes, wanted * m_channels * 2) > 0;
  const std::int16_t* pulled = reinterpret_cast<const std::int16_t*>(bytes);
  for (int i = 0; i < wanted; ++i)
    for (int c = 0; c < m_channels; ++c) m_input[c][std::size_t(m_fill + i)] = pulled[i * m_channels + c];

  // 2. Interpolate each channel from the same phase.
  const std::uint32_t step = static_cast<std::uint32_t>(std::lround(kOne / m_ratio));
  const std::uint32_t end = m_phase + std::uint32_t(m_blockLength) * kOne;
  const std::size_t capacity = m_output[0].size();
  std::uint32_t phase = m_phase;
  int count = 0;
  for (int c = 0; c < m_channels; ++c) {
    const std::int16_t* in = m_input[c].data();
    std::int16_t* out = m_output[c].data();
    phase = m_phase;
    count = 0;
    while (phase < end && std::size_t(count) < capacity) {
      const std::uint32_t i = phase / kOne;
      const std::int32_t f = static_cast<std::int32_t>(phase % kOne);
      const std::int32_t next = i + 1 < kInputSize ? in[i + 1] : in[i];
      // The two weights add up to kOne, so the sum fits 32 bits; 16384 is half of kOne, for
      // rounding. Halfway between 100 and 201 gives 151.
      const std::int32_t v = ((std::int32_t(kOne) - f) * in[i] + f * next + 16384) / std::int32_t(kOne);
      out[count++] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
      phase += step;
    }
  }
  m_lastCount = count;

  // 3. Move the phase back by a block; whole samples beyond the history are consumed too.
  phase -= std::uint32_t(m_blockLength) * kOne;
  int consumed = m_blockLength;
  const int whole = static_cast<int>(phase / kOne);
  // A step longer than one sample can overshoot the block. At ratio 1/3, 1359 steps of 3 samples
  // lead from 10 to 4087, so whole is 11, 4077 samples are consumed and the phase returns to 10.
  if (whole != m_history) {
    consumed = std::clamp(consumed + whole - int(m_history), 0, kInputSize - int(m_history));
    phase = m_history * kOne + phase % kOne;
  }
  m_phase = phase;
  for (int c = 0; c < m_channels; ++c)
    std::memmove(m_input[c].data(), m_input[c].data() + consumed, std::size_t(kInputSize - consumed) * 2);
  m_fill = kInputSize - consumed;

  // 4. Interleave the channels.
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < m_channels; ++c) destination[i * m_channels + c] = m_output[c][std::size_t(i)];
  return m_sourceGaveData ? count * m_channels * 2 : 0;
}
