#pragma once
// What the management tables at the start of an IFO file (VMGI_MAT, VTSI_MAT) share, over their
// stored bytes: the identifier, the IFO's last sector, the format version, the category, the last
// byte of the table and the sectors of the tables the file holds, 4 bytes each from firstTableField.
//   bytes 0-11    identifier ("DVDVIDEO-VMG" or "DVDVIDEO-VTS")
//   bytes 28-31   last sector of the IFO
//   bytes 32-33   format version (0x0011)
//   bytes 34-37   category
//   bytes 128-131 last byte of the management table
// Every number is big-endian on disc; each accessor converts the one field it touches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DVD/ifo/IfoTableAddress.h"
#include "Shared/ByteOrder.h"

template <std::size_t kTables, std::size_t kFirstTableField>
class CIfoManagementTable {
public:
  // The fixed fields; the menu attribute block follows at byte 256.
  static constexpr std::size_t kSize = 256;
  static constexpr std::uint16_t kFormatVersion = 0x0011;
  static constexpr std::size_t kIdentifierSize = 12;

  std::uint32_t GetLastSectorOfIfo() const { return GetBigEndian32(m_bytes + 28); }
  void SetLastSectorOfIfo(std::uint32_t v) { PutBigEndian32(m_bytes + 28, v); }
  std::uint16_t GetVersion() const { return GetBigEndian16(m_bytes + 32); }
  void SetVersion(std::uint16_t v) { PutBigEndian16(m_bytes + 32, v); }
  std::uint32_t GetCategory() const { return GetBigEndian32(m_bytes + 34); }
  void SetCategory(std::uint32_t v) { PutBigEndian32(m_bytes + 34, v); }
  std::uint32_t GetLastByteOfMat() const { return GetBigEndian32(m_bytes + 128); }
  void SetLastByteOfMat(std::uint32_t v) { PutBigEndian32(m_bytes + 128, v); }

  const std::uint8_t* GetBytes() const { return m_bytes; }
  std::uint8_t* GetBytes() { return m_bytes; }

protected:
  bool HasIdentifierText(const char* text) const { return std::memcmp(m_bytes, text, kIdentifierSize) == 0; }
  void SetIdentifierText(const char* text) { std::memcpy(m_bytes, text, kIdentifierSize); }
  std::uint32_t GetSectorOfTable(std::size_t t) const { return GetBigEndian32(m_bytes + kFirstTableField + 4 * t); }
  void SetSectorOfTable(std::size_t t, std::uint32_t sector) { PutBigEndian32(m_bytes + kFirstTableField + 4 * t, sector); }
  std::array<CIfoTableAddress, kTables> MakeTableAddresses(const std::array<const char*, kTables>& names) const {
    std::array<CIfoTableAddress, kTables> tables;
    for (std::size_t t = 0; t < kTables; ++t) tables[t] = {names[t], GetSectorOfTable(t)};
    return tables;
  }

  std::uint8_t m_bytes[kSize] = {};
};
