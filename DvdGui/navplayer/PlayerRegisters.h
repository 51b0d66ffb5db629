#pragma once
// The register file of the simulated player: 16 general registers with their counter-mode flags and
// the 23 system registers of the DVD-Video navigation model. A plain value, copied and compared whole.
#include <cstdint>

// System register numbers the player writes or reads by name.
enum SystemRegister : std::uint8_t {
  SPRM_MENU_LANGUAGE = 0,
  SPRM_AUDIO = 1,
  SPRM_SUBPICTURE = 2,
  SPRM_ANGLE = 3,
  SPRM_VMG_TITLE = 4,
  SPRM_VTS_TITLE = 5,
  SPRM_PGC = 6,
  SPRM_CHAPTER = 7,
  SPRM_HIGHLIGHTED_BUTTON = 8,
  SPRM_NAV_TIMER = 9,
  SPRM_NAV_TIMER_PGC = 10,
  SPRM_KARAOKE_MODE = 11,
  SPRM_COUNTRY = 12,
  SPRM_PARENTAL_LEVEL = 13,
  SPRM_VIDEO_CONFIG = 14,
  SPRM_AUDIO_CONFIG = 15,
  SPRM_AUDIO_LANGUAGE = 16,
  SPRM_AUDIO_EXTENSION = 17,
  SPRM_SUBPICTURE_LANGUAGE = 18,
  SPRM_SUBPICTURE_EXTENSION = 19,
  SPRM_REGION = 20,
  SPRM_COUNT = 23,
};

inline constexpr int kGeneralRegisterCount = 16;
// Register 8 holds the highlighted button's number times this.
inline constexpr std::uint16_t kButtonUnit = 1024;

struct CPlayerRegisters {
  std::uint16_t gprm[kGeneralRegisterCount] = {};
  std::uint8_t counterMode[kGeneralRegisterCount] = {};
  std::uint16_t sprm[SPRM_COUNT] = {};

  // The values of a player that was just switched on (general registers 0, no counters).
  void Reset();
  void Copy(const CPlayerRegisters& source) { *this = source; }
  bool Equals(const CPlayerRegisters& other) const;
  bool operator==(const CPlayerRegisters& other) const { return Equals(other); }
};
