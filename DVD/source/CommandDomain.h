#pragma once
// Command domain flags: which instructions a navigation command may use where it stands.
#include <cstdint>

enum CommandDomain : std::uint8_t {
  DOMAIN_FP = 1,        // First Play PGC
  DOMAIN_TT = 2,        // title domain
  DOMAIN_VMGM = 4,      // VMG menus
  DOMAIN_VTSM = 8,      // title-set menus
  DOMAIN_BUTTON = 0x10, // added for button commands and cell commands
  DOMAIN_ANY = 63,      // no domain could be found
};
