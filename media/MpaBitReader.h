#pragma once
// The bit reader of the MPEG audio decoder. Layers I and II load one frame's bytes and read them
// most significant bit first. Layer III appends each frame's main data to a bit reservoir and starts
// reading a number of bytes back (main data begin); what a frame may reach back to is bounded by
// what the earlier frames left. Reading past the data throws 8; an input that delivers too few
// bytes throws 1.
#include <cstdint>

class CMpegAudioInput;

class CMpaBitReader {
public:
  static constexpr int kReservoirSize = 2048;  // bytes kept for frames that reach back
  static constexpr int kMaxFrameData = 2048;   // bytes one frame may bring (free format is not decoded)

  // Empties the reader.
  void Reset();
  // Layers I and II: the frame's bytes become the data.
  void Load(CMpegAudioInput* input, int bytes);
  // Layer III: appends the frame's main data; available data is capped at the reservoir size.
  void Append(CMpegAudioInput* input, int bytes);
  // Layer III: reading starts mainDataBegin bytes before the last appended frame's data. Throws 8
  // when the reservoir does not hold that much.
  void BeginMainData(int mainDataBegin, int frameBytes);

  std::uint32_t GetBits(int count);  // 0..25 bits
  std::uint32_t GetBit();
  // The next eight bits without moving (zeros past the end of the data); SkipBits moves on and
  // throws 8 past the end.
  std::uint32_t PeekByte() const {
    const std::uint8_t* p = m_buffer + m_base + (m_position >> 3);
    return ((std::uint32_t(p[0]) << 8 | p[1]) >> (8 - (m_position & 7))) & 0xFF;
  }
  void SkipBits(int count) {
    if (m_position + count > m_end) throw 8;
    m_position += count;
  }
  // Bit positions relative to the start of the data being read.
  std::int64_t GetPosition() const { return m_position; }
  // Moves to a bit position; throws 8 beyond the end of the data.
  void SetPosition(std::int64_t position);
  std::int64_t GetEnd() const { return m_end; }
  // The data positions count from; at least eight zero bytes follow its end, so a reader may load
  // eight bytes at any byte up to the end without checking.
  const std::uint8_t* GetData() const { return m_buffer + m_base; }

private:
  std::uint8_t m_buffer[kReservoirSize + kMaxFrameData + 8] = {};
  int m_start = 0;        // first byte of the data (layer III: reservoir start)
  int m_writeIndex = 0;   // end of the data
  int m_available = 0;    // layer III: bytes held
  int m_base = 0;         // byte where positions count from
  std::int64_t m_position = 0;
  std::int64_t m_end = 0;  // bits from the base to the end of the data
};
