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

// Sets of domains as the rules of the DVD virtual machine name them. A command is decoded for one
// domain, with DOMAIN_BUTTON when it is a button or cell command; DOMAIN_ANY holds every flag at once.
constexpr std::uint8_t kFirstPlay = DOMAIN_FP;
constexpr std::uint8_t kTitleDomains = DOMAIN_TT;
constexpr std::uint8_t kVmgMenu = DOMAIN_VMGM;
constexpr std::uint8_t kVtsMenu = DOMAIN_VTSM;
constexpr std::uint8_t kButtonAndCell = DOMAIN_BUTTON;
constexpr std::uint8_t kMenuDomains = kVmgMenu | kVtsMenu;
constexpr std::uint8_t kVmgDomains = kFirstPlay | kVmgMenu;                // the video manager's PGCs
constexpr std::uint8_t kTitleSetDomains = kTitleDomains | kVtsMenu;        // the PGCs of a title set
constexpr std::uint8_t kFirstPlayAndMenus = kFirstPlay | kMenuDomains;     // every domain but titles
constexpr std::uint8_t kTitlesAndMenus = kTitleDomains | kMenuDomains;     // every domain but First Play
constexpr std::uint8_t kFirstPlayAndTitleSets = kFirstPlay | kTitleSetDomains;  // every domain but VMG menus
