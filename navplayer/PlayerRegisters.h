#pragma once
// The register file of the simulated player: 16 general registers with their counter-mode flags and
// the 23 system registers of the DVD-Video navigation model. A plain value, copied and compared whole.
#include <cstdint>

#include "DVD/commands/NavCommand.h"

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
