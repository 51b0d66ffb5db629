/*
 * Fills one buffer and hands out its bits, most significant first. Load replaces the contents and
 * can be read at once. Append only stores new bytes behind the kept ones, so BeginMainData must
 * follow it to set the base and end that GetBits, GetBit and SkipBits check against.
 */
#include "media/MpaBitReader.h"

#include <cstring>

#include "Shared/ByteOrder.h"
#include "media/MpegAudioDecoder.h"

void CMpaBitReader::Reset() {
  m_start = m_writeIndex = m_available = m_base = 0;
  m_position = m_end = 0;
}

void CMpaBitReader::Load(CMpegAudioInput* input, int bytes) {
  Reset();
  if (bytes < 0 || bytes > kMaxFrameData) throw 1;
  if (bytes > 0 && (!input || input->Read(m_buffer, bytes) < bytes)) throw 1;
  std::memset(m_buffer + bytes, 0, 8);
  m_writeIndex = bytes;
  m_end = std::int64_t(bytes) * 8;
}

void CMpaBitReader::Append(CMpegAudioInput* input, int bytes) {
  if (bytes < 0 || bytes > kMaxFrameData) throw 1;
  // Keep at most the reservoir's worth of older data in front of the new frame.
  const int keep = m_available < kReservoirSize ? m_available : kReservoirSize;
  // The newest bytes slide to the front, and the ranges may overlap. With 3000 bytes held, bytes
  // 952 to 2999 move to 0, which leaves room for a full frame.
  std::memmove(m_buffer, m_buffer + m_writeIndex - keep, std::size_t(keep));
  m_writeIndex = keep;
  m_available = keep;
  if (bytes > 0 && (!input || input->Read(m_buffer + m_writeIndex, bytes) < bytes)) {
    // What arrived is unusable; the reservoir keeps the complete frames before it.
    throw 1;
  }
  m_writeIndex += bytes;
  m_available += bytes;
  std::memset(m_buffer + m_writeIndex, 0, 8);
}

void CMpaBitReader::BeginMainData(int mainDataBegin, int frameBytes) {
  if (mainDataBegin < 0 || mainDataBegin + frameBytes > m_available) throw 8;
  // With 100 bytes kept, 400 appended and a reach back of 100, the base is 500 - 400 - 100 = 0 and
  // the end is bit 4000.
  m_base = m_writeIndex - frameBytes - mainDataBegin;
  m_position = 0;
  m_end = std::int64_t(mainDataBegin + frameBytes) * 8;
}

std::uint32_t CMpaBitReader::GetBits(int count) {
  // A count of 0 would shift a 32-bit word by 32 below, which is undefined.
  if (count == 0) return 0;
  if (m_position + count > m_end) throw 8;
  const std::uint8_t* p = m_buffer + m_base + (m_position >> 3);
  // Up to 7 bits already read are shifted out at the top, so only 25 are sure to remain; this sets
  // the limit on count.
  const std::uint32_t word = GetBigEndian32(p) << (m_position & 7);
  m_position += count;
  return word >> (32 - count);
}

std::uint32_t CMpaBitReader::GetBit() {
  if (m_position >= m_end) throw 8;
  const std::uint32_t bit = (m_buffer[m_base + (m_position >> 3)] >> (7 - (m_position & 7))) & 1u;
  ++m_position;
  return bit;
}

void CMpaBitReader::SetPosition(std::int64_t position) {
  if (position < 0 || position > m_end) throw 8;
  m_position = position;
}
