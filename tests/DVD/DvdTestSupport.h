#pragma once
// What the disc-level tests share: a test disc imported whole, and the walk of a disc through
// libdvdnav as a player would play it.
#include <dvdnav/dvdnav.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DVD/source/Dvd.h"
#include "DVD/source/MessageSink.h"
#include "tests/support/TestSupport.h"

namespace dvdtest {

// The test disc imported into a new root; null when it is not built or its import fails.
inline std::unique_ptr<CDvd> ImportDisc(const std::string& disc) {
  auto dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  if (!dvd->ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr)) return nullptr;
  return dvd;
}

// What a player passes through when it plays the disc from First Play: one line per cell entered
// (domain, title set, title and part, program, cell, cell length in sectors), per still and per
// highlighted button. At each still of a menu with buttons the next button in turn is activated, so
// the walk goes through the menus the way a user pressing buttons would; other infinite stills are
// skipped, and the walk ends at the first timed one.
//
// With chosen, the first stills with buttons are answered with those buttons in turn ("select n"
// lines); the turns of the other stills start after them.
inline std::vector<std::string> WalkDisc(const std::filesystem::path& disc, const std::vector<int>& chosen = {}) {
  std::vector<std::string> trace;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, disc.c_str()) != DVDNAV_STATUS_OK) return {"dvdnav_open failed"};
  dvdnav_set_readahead_flag(nav, 0);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  std::vector<std::uint8_t> block(2048);
  int presses = 0;
  std::size_t selected = 0;
  for (int events = 0; events < 200000 && trace.size() < 400; ++events) {
    std::int32_t event = 0, length = 0;
    if (dvdnav_get_next_block(nav, block.data(), &event, &length) != DVDNAV_STATUS_OK) {
      trace.push_back(std::string("error: ") + dvdnav_err_to_string(nav));
      break;
    }
    auto domain = [&] {
      return dvdnav_is_domain_fp(nav) ? "FP" : dvdnav_is_domain_vmgm(nav) ? "VMGM"
                                             : dvdnav_is_domain_vtsm(nav) ? "VTSM" : "VTS";
    };
    if (event == DVDNAV_STOP) {
      trace.push_back("stop");
      break;
    }
    if (event == DVDNAV_CELL_CHANGE) {
      const auto* cell = reinterpret_cast<const dvdnav_cell_change_event_t*>(block.data());
      std::int32_t title = 0, part = 0;
      dvdnav_current_title_info(nav, &title, &part);
      trace.push_back(std::string(domain()) + " title " + std::to_string(title) + " part " + std::to_string(part) +
                      " program " + std::to_string(cell->pgN) + " cell " + std::to_string(cell->cellN) +
                      " sectors " + std::to_string(cell->cell_length));
    } else if (event == DVDNAV_HIGHLIGHT) {
      const auto* highlight = reinterpret_cast<const dvdnav_highlight_event_t*>(block.data());
      trace.push_back("highlight " + std::to_string(highlight->buttonN));
    } else if (event == DVDNAV_WAIT) {
      dvdnav_wait_skip(nav);
    } else if (event == DVDNAV_STILL_FRAME) {
      const auto* still = reinterpret_cast<const dvdnav_still_event_t*>(block.data());
      trace.push_back("still " + std::to_string(still->length));
      // What a player does after a timed still depends on how long it waited (disc timers count
      // real time), so the walk ends there.
      if (still->length > 0 && still->length < 255) break;
      pci_t* pci = dvdnav_get_current_nav_pci(nav);
      const int buttons = pci ? pci->hli.hl_gi.btn_ns : 0;
      if (buttons > 0 && selected < chosen.size()) {
        trace.push_back("select " + std::to_string(chosen[selected]));
        dvdnav_button_select_and_activate(nav, pci, chosen[selected++]);
        continue;
      }
      if (buttons > 0 && presses < 12) {
        const int button = 1 + presses++ % buttons;
        trace.push_back("press " + std::to_string(button));
        dvdnav_button_select_and_activate(nav, pci, button);
      } else {
        dvdnav_still_skip(nav);
      }
      if (presses >= 12 && buttons > 0) break;
    }
  }
  dvdnav_close(nav);
  return trace;
}

}  // namespace dvdtest
