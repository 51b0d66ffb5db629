/*
 * Copies from a buffer the caller must keep alive, since Set stores only the pointer; Read
 * advances a cursor that SetPosition can move, and returns 0 at the end.
 */
#pragma once
// A CMpegAudioInput over bytes in memory: the decoder reads them in order until they run out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "media/MpegAudioDecoder.h"

class CMpegAudioMemoryInput final : public CMpegAudioInput {
public:
  void Set(const std::uint8_t* data, std::size_t size) {
    m_data = data;
    m_size = size;
    m_position = 0;
  }
  int Read(void* buffer, int n) override {
    if (n <= 0) return 0;
    // The position never exceeds the size, so this difference cannot wrap around.
    const std::size_t count = std::min<std::size_t>(std::size_t(n), m_size - m_position);
    if (count) std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return static_cast<int>(count);
  }
  std::size_t GetPosition() const { return m_position; }
  void SetPosition(std::size_t position) { m_position = std::min(position, m_size); }

private:
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_position = 0;
};
