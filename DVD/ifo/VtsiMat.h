#pragma once
// VTSI_MAT, the management table at the start of a title set's IFO, held as its stored bytes. Every
// number is big-endian on disc; each accessor converts the one field it touches. Sectors count
// 2048-byte sectors from the start of the file.
//   bytes 0-11    identifier "DVDVIDEO-VTS"
//   bytes 12-15   last sector of the title set (both IFOs and every VOB)
//   bytes 28-31   last sector of the IFO
//   bytes 32-33   format version (0x0011)
//   bytes 34-37   title set category
//   bytes 128-131 last byte of VTSI_MAT
//   bytes 192-195 start sector of the menu VOB (0 none)
//   bytes 196-199 start sector of the title VOBs (0 none)
//   bytes 200-231 sectors of VTS_PTT_SRPT, VTS_PGCIT, VTSM_PGCI_UT, VTS_TMAPT, VTSM_C_ADT,
//                 VTSM_VOBU_ADMAP, VTS_C_ADT and VTS_VOBU_ADMAP, 4 bytes each (0 none)
// The menu attribute block follows at byte 256, the title attribute block at byte 512.
#include <array>
#include <cstddef>
#include <cstdint>

#include "DVD/ifo/IfoManagementTable.h"

class CVtsiMat : public CIfoManagementTable<8, 200> {
public:
  static constexpr char kIdentifierText[] = "DVDVIDEO-VTS";

  // The tables in the order their sectors stand in the record (and the writer places them).
  enum Table { kPttSrpt, kPgcit, kMenuPgciUt, kTimeMaps, kMenuCellTable, kMenuVobuMap, kTitleCellTable, kTitleVobuMap,
               kTableCount };
  // Each table's name in the reader's checks.
  static constexpr std::array<const char*, kTableCount> kTableName = {
      "vts_ptt_srpt", "vts_pgcit", "vtsm_pgci_ut", "vts_tmapt", "vtsm_c_adt", "vtsm_vobu_admap", "vts_c_adt",
      "vts_vobu_admap"};

  bool HasIdentifier() const { return HasIdentifierText(kIdentifierText); }
  void SetIdentifier() { SetIdentifierText(kIdentifierText); }
  std::uint32_t GetLastSectorOfTitleSet() const { return GetBigEndian32(m_bytes + 12); }
  void SetLastSectorOfTitleSet(std::uint32_t v) { PutBigEndian32(m_bytes + 12, v); }
  std::uint32_t GetMenuVobStart() const { return GetBigEndian32(m_bytes + 192); }
  void SetMenuVobStart(std::uint32_t v) { PutBigEndian32(m_bytes + 192, v); }
  std::uint32_t GetTitleVobStart() const { return GetBigEndian32(m_bytes + 196); }
  void SetTitleVobStart(std::uint32_t v) { PutBigEndian32(m_bytes + 196, v); }
  std::uint32_t GetTableSector(Table t) const { return GetSectorOfTable(t); }
  void SetTableSector(Table t, std::uint32_t sector) { SetSectorOfTable(t, sector); }
  std::array<CIfoTableAddress, kTableCount> GetTableAddresses() const { return MakeTableAddresses(kTableName); }
};
static_assert(sizeof(CVtsiMat) == CVtsiMat::kSize && CVtsiMat::kTableCount == 8);
