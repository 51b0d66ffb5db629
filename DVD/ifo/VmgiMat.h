#pragma once
// VMGI_MAT, the management table at the start of VIDEO_TS.IFO, held as its stored bytes. Every number
// is big-endian on disc; each accessor converts the one field it touches. Sectors count 2048-byte
// sectors from the start of the file.
//   bytes 0-11    identifier "DVDVIDEO-VMG"
//   bytes 12-15   last sector of the VMG (both IFOs and VIDEO_TS.VOB)
//   bytes 28-31   last sector of the IFO
//   bytes 32-33   format version (0x0011)
//   bytes 34-37   VMG category
//   bytes 38-39   number of volumes
//   bytes 40-41   volume number
//   byte 42       side
//   bytes 62-63   number of title sets
//   bytes 64-95   provider identifier
//   bytes 96-103  POS code
//   bytes 128-131 last byte of VMGI_MAT
//   bytes 132-135 byte address of the First Play PGC (0 none)
//   bytes 192-195 start sector of VIDEO_TS.VOB (0 no menu VOB)
//   bytes 196-223 sectors of TT_SRPT, VMGM_PGCI_UT, PTL_MAIT, VTS_ATRT, TXTDT_MG, VMGM_C_ADT and
//                 VMGM_VOBU_ADMAP, 4 bytes each (0 none)
// The menu attribute block follows at byte 256; the writer places the First Play PGC at byte 1024.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DVD/ifo/IfoManagementTable.h"

class CVmgiMat : public CIfoManagementTable<7, 196> {
public:
  static constexpr std::size_t kMenuAttributes = 256;
  static constexpr std::uint32_t kFirstPlayAddress = 1024;
  // The smallest last byte of a VMGI_MAT: its fields reach at least to the menu sub-picture count of
  // the attribute block (bytes 340-341).
  static constexpr std::uint32_t kSmallestLastByte = 341;
  static constexpr char kIdentifierText[] = "DVDVIDEO-VMG";
  static constexpr std::size_t kProviderSize = 32;
  // The identifier of the program that wrote the disc, in the provider field.
  static constexpr char kProviderText[] = "QLVP 1.0.0";

  // The tables in the order their sectors stand in the record (and the writer places them).
  enum Table { kTitleSearchTable, kMenuUnitTable, kParentalTable, kAttributeTable, kTextData, kMenuCellTable,
               kMenuVobuMap, kTableCount };
  // Each table's name in the reader's checks.
  static constexpr std::array<const char*, kTableCount> kTableName = {
      "tt_srpt", "vmgm_pgci_ut", "ptl_mait", "vts_atrt", "txtdt_mgi", "vmgm_c_adt", "vmgm_vobu_admap"};

  bool HasIdentifier() const { return HasIdentifierText(kIdentifierText); }
  void SetIdentifier() { SetIdentifierText(kIdentifierText); }
  std::uint32_t GetLastSectorOfVmg() const { return GetBigEndian32(m_bytes + 12); }
  void SetLastSectorOfVmg(std::uint32_t v) { PutBigEndian32(m_bytes + 12, v); }
  std::uint16_t GetVolumeCount() const { return GetBigEndian16(m_bytes + 38); }
  void SetVolumeCount(std::uint16_t v) { PutBigEndian16(m_bytes + 38, v); }
  std::uint16_t GetVolumeNumber() const { return GetBigEndian16(m_bytes + 40); }
  void SetVolumeNumber(std::uint16_t v) { PutBigEndian16(m_bytes + 40, v); }
  std::uint8_t GetSide() const { return m_bytes[42]; }
  void SetSide(std::uint8_t v) { m_bytes[42] = v; }
  std::uint16_t GetTitleSetCount() const { return GetBigEndian16(m_bytes + 62); }
  void SetTitleSetCount(std::uint16_t v) { PutBigEndian16(m_bytes + 62, v); }
  const std::uint8_t* GetProvider() const { return m_bytes + 64; }
  // The text, cut to the field and padded with zeros.
  void SetProvider(const char* text) {
    std::memset(m_bytes + 64, 0, kProviderSize);
    std::memcpy(m_bytes + 64, text, std::min(std::strlen(text), kProviderSize));
  }
  std::uint64_t GetPosCode() const {
    return (std::uint64_t(GetBigEndian32(m_bytes + 96)) << 32) | GetBigEndian32(m_bytes + 100);
  }
  void SetPosCode(std::uint64_t v) {
    PutBigEndian32(m_bytes + 96, static_cast<std::uint32_t>(v >> 32));
    PutBigEndian32(m_bytes + 100, static_cast<std::uint32_t>(v));
  }
  std::uint32_t GetFirstPlayPgc() const { return GetBigEndian32(m_bytes + 132); }
  void SetFirstPlayPgc(std::uint32_t v) { PutBigEndian32(m_bytes + 132, v); }
  std::uint32_t GetMenuVobs() const { return GetBigEndian32(m_bytes + 192); }
  void SetMenuVobs(std::uint32_t v) { PutBigEndian32(m_bytes + 192, v); }
  std::uint32_t GetTableSector(Table t) const { return GetSectorOfTable(t); }
  void SetTableSector(Table t, std::uint32_t sector) { SetSectorOfTable(t, sector); }
  std::array<CIfoTableAddress, kTableCount> GetTableAddresses() const { return MakeTableAddresses(kTableName); }
};
static_assert(sizeof(CVmgiMat) == CVmgiMat::kSize && CVmgiMat::kTableCount == 7);
