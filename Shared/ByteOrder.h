#pragma once
// Multi-byte numbers in byte buffers: big-endian for everything on a DVD (IFO tables, NAV packs, MPEG
// headers), little-endian for Windows bitmaps and the button records of project files. Every reader
// and writer of such fields goes through these, in place, on the bytes that hold them.
#include <cstdint>

inline std::uint16_t GetBigEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t GetBigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint64_t GetBigEndian64(const std::uint8_t* p) {
  return (std::uint64_t(GetBigEndian32(p)) << 32) | GetBigEndian32(p + 4);
}
inline void PutBigEndian16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutBigEndian32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint16_t GetLittleEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLittleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void PutLittleEndian16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLittleEndian32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
// Two's complement signed fields.
inline std::int32_t GetLittleEndianInt32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLittleEndian32(p)); }
inline void PutLittleEndianInt32(std::uint8_t* p, std::int32_t v) { PutLittleEndian32(p, static_cast<std::uint32_t>(v)); }

// The same on a byte stream (anything with Transfer(void*, n), such as the project record streams):
// four bytes moved in one transfer, so a short stream leaves the stream's own failure flag set and
// the value read as 0.
template <typename Stream>
std::uint32_t ReadBigEndian32(Stream& in) {
  std::uint8_t b[4] = {};
  in.Transfer(b, 4);
  return GetBigEndian32(b);
}
template <typename Stream>
void WriteBigEndian32(Stream& out, std::uint32_t v) {
  std::uint8_t b[4];
  PutBigEndian32(b, v);
  out.Transfer(b, 4);
}
