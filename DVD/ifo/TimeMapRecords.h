#pragma once
// The time map table of a title set (VTS_TMAPT) as stored in its IFO: one map per title PGC, each a
// list of the VOBUs that play at whole multiples of the map's time unit. Every number is big-endian;
// offsets count from the table's first byte.
#include <cstddef>
#include <cstdint>

#include "Shared/ByteOrder.h"

// A map entry: bits 0-30 the sector of the VOBU (from the first sector of the title VOBs), bit 31
// set when playback is not continuous after this entry's VOBU (the last entry always has it).
inline constexpr std::uint32_t kTimeMapDiscontinuity = 0x80000000u;
// A map lists at most this many entries; longer PGCs take a longer time unit.
inline constexpr std::uint32_t kMaxTimeMapEntries = 2048;

// VTS_TMAPT header, followed by one 4-byte offset per map and then the maps back to back:
//   bytes 0-1  number of maps n
//   bytes 2-3  reserved (0)
//   bytes 4-7  end address: offset of the table's last byte
//   bytes 8..  offset of map i at 8 + 4i
class CTimeMapTableHeader {
public:
  static constexpr std::size_t kSize = 8;

  std::uint16_t GetMapCount() const { return GetBigEndian16(m_bytes); }
  void SetMapCount(std::uint16_t n) { PutBigEndian16(m_bytes, n); }
  std::uint32_t GetEndAddress() const { return GetBigEndian32(m_bytes + 4); }
  void SetEndAddress(std::uint32_t v) { PutBigEndian32(m_bytes + 4, v); }

  std::uint8_t m_bytes[kSize];
};
static_assert(sizeof(CTimeMapTableHeader) == CTimeMapTableHeader::kSize);

// VTS_TMAP header of one PGC, followed by its entries (4 bytes each):
//   byte 0     time unit in seconds (0 when the map has no entries)
//   byte 1     reserved (0)
//   bytes 2-3  number of entries
class CTimeMapHeader {
public:
  static constexpr std::size_t kSize = 4;

  std::uint8_t GetTimeUnit() const { return m_bytes[0]; }
  void SetTimeUnit(std::uint8_t seconds) { m_bytes[0] = seconds; }
  std::uint16_t GetEntryCount() const { return GetBigEndian16(m_bytes + 2); }
  void SetEntryCount(std::uint16_t n) { PutBigEndian16(m_bytes + 2, n); }

  std::uint8_t m_bytes[kSize];
};
static_assert(sizeof(CTimeMapHeader) == CTimeMapHeader::kSize);
