#pragma once
// The pseudo-random numbers of the IEEE 1180 inverse DCT accuracy test: a 32-bit linear
// congruential generator scaled into a range. The accuracy test and the inverse DCT timing draw
// their blocks from it, so every run sees the same blocks.
#include <cstdint>

class CIeee1180Random {
public:
  explicit CIeee1180Random(std::uint32_t seed = 1) : m_x(seed) {}

  // A number in -low..high.
  long Next(long low, long high) {
    m_x = m_x * 1103515245u + 12345u;
    const double scaled = (m_x & 0x7FFFFFFEu) * (1.0 / 2147483647.0) * double(low + high + 1);
    return static_cast<long>(scaled) - low;
  }

private:
  std::uint32_t m_x;
};
