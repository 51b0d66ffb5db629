/*
 * Plays a DVD through libdvdnav without a screen and turns what happens into text lines or video
 * bytes that tests can compare. The three players share one pattern: open, switch read-ahead off,
 * pull events one by one into a sector-sized buffer, answer waits and stills themselves, and
 * close. Each loop has a cap on events, since a disc's menus can loop without end. Where libdvdnav
 * doesn't tell a menu's PGC, it is looked up in the disc's IFO tables through a second reader.
 */
#include "tests/support/DiscPlayback.h"

#include <dvdnav/dvdnav.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "Shared/MpegProgramStream.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {
// The size of a DVD sector, which holds one pack; the event structures of libdvdnav arrive in a
// buffer of this size too.
constexpr std::size_t kSector = 2048;
}  // namespace

// Appends the video elementary stream bytes of one sector to out, walking its packets from the
// first one after the pack header. A sector that doesn't start with a pack adds nothing. The
// caller must pass a full 2048-byte sector, as the bounds are checked against that size only.
void AppendVideoPayload(const std::uint8_t* pack, std::vector<std::uint8_t>& out) {
  if (!mpegps::IsStartCode(pack, mpegps::kPackStartCode)) return;
  std::size_t at = mpegps::FirstPacketOffset(pack);
  while (at + mpegps::kPacketHeaderSize <= kSector && mpegps::HasStartCodePrefix(pack + at)) {
    // The length field counts the bytes after itself, so the end is the packet's start plus its
    // header plus that length. A packet that would run past the sector ends the walk, and none of
    // it is appended.
    const std::size_t end = at + mpegps::kPacketHeaderSize + mpegps::PacketLength(pack + at);
    if (end > kSector) return;
    const std::uint8_t id = pack[at + 3];
    // MPEG-2 PES header: two flag bytes, then the length of the optional fields.
    if (id >= mpegps::kVideoStream && id <= mpegps::kLastVideoStream && at + 9 <= end) {
      // For a packet at offset 14 with 5 bytes of optional fields, the payload starts at 14 + 9 +
      // 5 = 28. The optional length comes from the disc, so a start beyond the packet's end is
      // passed over; a start equal to the end adds no bytes.
      const std::size_t payload = at + 9 + pack[at + 8];
      if (payload <= end) out.insert(out.end(), pack + payload, pack + end);
    }
    at = end;
  }
}

namespace {

// The number (from 1) of the menu PGC of a domain whose cell cellN (from 1) plays the VOB and cell
// ids of a NAV pack: in the language unit of "en", else the first. 0 when none does (libdvdnav does
// not tell the PGC of a VMG menu).
int MenuPgcOfCell(const testsupport::DvdReadDisc& reader, int vts, int cellN, int vobId, int cellId) {
  // Title set 0 stands for the VMG. A file that can't be opened, or one without a menu table,
  // leaves the result at 0.
  const testsupport::IfoHandle ifo = reader.Open(vts);
  int found = 0;
  if (ifo && ifo->pgci_ut && ifo->pgci_ut->nr_of_lus > 0) {
    const pgci_lu_t* unit = &ifo->pgci_ut->lu[0];
    for (int i = 0; i < ifo->pgci_ut->nr_of_lus; ++i)
      if (ifo->pgci_ut->lu[i].lang_code == ('e' << 8 | 'n')) unit = &ifo->pgci_ut->lu[i];
    // Stops at the first match, so when two PGCs play the same cell the lower number is given. The
    // tables count from 0 and the result from 1.
    for (int p = 0; p < unit->pgcit->nr_of_pgci_srp && !found; ++p) {
      const pgc_t* pgc = unit->pgcit->pgci_srp[p].pgc;
      if (pgc && cellN >= 1 && cellN <= pgc->nr_of_cells && pgc->cell_position[cellN - 1].vob_id_nr == vobId &&
          pgc->cell_position[cellN - 1].cell_nr == cellId)
        found = p + 1;
    }
  }
  return found;
}

// Presses one remote key at an endless still and gives its line (as navplay -k prints it).
std::string PressKey(dvdnav_t* nav, pci_t* pci, const std::string& key) {
  struct MenuKey {
    const char* name;
    dvdnav_status_t (*press)(dvdnav_t*);
  };
  // These keys need no button on screen, so they are tried before the button count is looked at.
  // The lambdas capture nothing and so convert to plain function pointers, which lets the menu
  // calls with their extra argument share a table with the program searches.
  static const MenuKey kMenuKeys[] = {
      {"title", [](dvdnav_t* n) { return dvdnav_menu_call(n, DVD_MENU_Title); }},
      {"menu", [](dvdnav_t* n) { return dvdnav_menu_call(n, DVD_MENU_Root); }},
      {"escape", [](dvdnav_t* n) { return dvdnav_menu_call(n, DVD_MENU_Escape); }},
      {"prev", dvdnav_prev_pg_search},
      {"next", dvdnav_next_pg_search},
  };
  for (const MenuKey& k : kMenuKeys)
    if (key == k.name) return "KEY " + key + (k.press(nav) == DVDNAV_STATUS_OK ? "" : " ignored");
  // The remaining keys act on buttons; without a NAV pack or without buttons they only report that
  // they were ignored.
  const int count = pci ? pci->hli.hl_gi.btn_ns : 0;
  if (count == 0) return "KEY " + key + " ignored";
  // A "b" with a number picks that button directly: "b3" selects and activates button 3, wherever
  // the highlight is.
  if (key.size() > 1 && key[0] == 'b' && key != "select") {
    dvdnav_button_select_and_activate(nav, pci, std::atoi(key.c_str() + 1));
    return "KEY " + key;
  }
  // Read before activating, because the button's command may move the highlight or leave the menu.
  std::int32_t button = 0;
  dvdnav_get_current_highlight(nav, &button);
  if (key == "select") {
    dvdnav_button_activate(nav, pci);
    return "KEY select button=" + std::to_string(button);
  }
  dvdnav_status_t (*arrow)(dvdnav_t*, pci_t*) = key == "up"     ? dvdnav_upper_button_select
                                                : key == "down" ? dvdnav_lower_button_select
                                                : key == "left" ? dvdnav_left_button_select
                                                                : dvdnav_right_button_select;
  // The new highlight is read before the key: a button with auto action runs its command at once.
  const btni_t* current = button >= 1 && button <= count ? &pci->hli.btnit[button - 1] : nullptr;
  // Stays on the current button when the link leads nowhere: with 4 buttons, a link of 0 or 5
  // reports the button that was highlighted already.
  int target = button;
  if (current) {
    const int link = key == "up"     ? current->up
                     : key == "down" ? current->down
                     : key == "left" ? current->left
                                     : current->right;
    if (link >= 1 && link <= count) target = link;
  }
  arrow(nav, pci);
  return "KEY " + key + " button=" + std::to_string(target);
}

}  // namespace

// Runs lsdvd on the disc and returns its report without the disc title line, so that discs
// differing only in that name compare equal. A failing command gives a fixed text in place of a
// report.
std::string LsdvdReport(const fs::path& disc) {
  std::string text;
  if (RunCommand("lsdvd -x '" + disc.string() + "' 2>/dev/null", &text) != 0) return "lsdvd failed";
  return std::regex_replace(text, std::regex("Disc Title: .*\n"), "");
}

// Traces a walk through the disc from its first play. At stills with buttons it first uses up the
// chosen buttons in order, then presses up to 12 more in rotation. The trace ends with "stop", an
// error, a timed still, the last press or a cap.
std::vector<std::string> WalkDisc(const fs::path& disc, const std::vector<int>& chosen) {
  std::vector<std::string> trace;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, disc.c_str()) != DVDNAV_STATUS_OK) return {"dvdnav_open failed"};
  dvdnav_set_readahead_flag(nav, 0);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  std::vector<std::uint8_t> block(kSector);
  int presses = 0;
  std::size_t selected = 0;
  // The length is checked before each event only, and a still adds up to two lines, so a trace of
  // 399 lines can end with 401.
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
      // The buffer holds the event's structure here, not a sector. The pointer is good only until
      // the next block overwrites it.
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
      // libdvdnav repeats this event until told that the player's buffers have drained. Nothing is
      // buffered here, so the answer is given at once; without it the loop would only spin.
      dvdnav_wait_skip(nav);
    } else if (event == DVDNAV_STILL_FRAME) {
      const auto* still = reinterpret_cast<const dvdnav_still_event_t*>(block.data());
      trace.push_back("still " + std::to_string(still->length));
      // What a player does after a timed still depends on how long it waited (disc timers count
      // real time), so the walk ends there.
      if (still->length > 0 && still->length < 255) break;
      pci_t* pci = dvdnav_get_current_nav_pci(nav);
      const int buttons = pci ? pci->hli.hl_gi.btn_ns : 0;
      // The chosen buttons don't count toward the 12 presses, and the rotation starts only when
      // they are used up.
      if (buttons > 0 && selected < chosen.size()) {
        trace.push_back("select " + std::to_string(chosen[selected]));
        dvdnav_button_select_and_activate(nav, pci, chosen[selected++]);
        continue;
      }
      if (buttons > 0 && presses < 12) {
        // Numbers from 1 and wraps at this menu's own count: in menus of 3 buttons the presses go
        // 1, 2, 3, 1. The counter runs on across menus, so a new menu needn't start at button 1.
        const int button = 1 + presses++ % buttons;
        trace.push_back("press " + std::to_string(button));
        dvdnav_button_select_and_activate(nav, pci, button);
      } else {
        // A still without buttons would otherwise hold the walk for good, even an endless one.
        dvdnav_still_skip(nav);
      }
      // The twelfth press is traced, but not where it leads.
      if (presses >= 12 && buttons > 0) break;
    }
  }
  dvdnav_close(nav);
  return trace;
}

// Records the cells played as lines, from the first play on. Timed stills are skipped; at an
// endless still one of the keys is pressed while any are left, then a button is activated: the
// first, or with cyclic the next one at each visit to the same menu. The path ends at STOP, an
// error, an endless still without buttons once the keys are spent, or maxLines.
std::vector<std::string> NavigationPath(const fs::path& disc, bool cyclic, int angle, std::size_t maxLines,
                                        const std::vector<std::string>& keys) {
  std::vector<std::string> path;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, disc.c_str()) != DVDNAV_STATUS_OK) return {"dvdnav_open failed"};
  dvdnav_set_readahead_flag(nav, 0);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  // Fixed languages keep the path independent of the library's defaults, and "en" is also the menu
  // language unit that MenuPgcOfCell prefers. The cast is there because the call takes a non-const
  // pointer.
  dvdnav_menu_language_select(nav, const_cast<char*>("en"));
  dvdnav_audio_language_select(nav, const_cast<char*>("en"));
  dvdnav_spu_language_select(nav, const_cast<char*>("en"));
  const testsupport::DvdReadDisc reader(disc);
  std::vector<std::uint8_t> block(kSector);
  // Kept from the last title set change, since a cell change doesn't carry the number.
  int vts = 0;
  // Angle 1 is what a disc plays unasked, so it counts as set from the start.
  bool angleSet = angle <= 1;
  // A VMG menu cell's line waits for the cell's first NAV pack, which names its VOB and cell ids.
  std::size_t pendingMenuLine = std::string::npos;
  int pendingCell = 0;
  // Visits are counted per menu PGC, so going to another menu and back continues the first one's
  // rotation.
  std::map<std::string, int> visits;
  std::string menu;  // the menu PGC of the last cell
  std::size_t nextKey = 0;
  for (int events = 0; events < 400000 && path.size() < maxLines; ++events) {
    std::int32_t event = 0, length = 0;
    if (dvdnav_get_next_block(nav, block.data(), &event, &length) != DVDNAV_STATUS_OK) {
      path.push_back(std::string("error: ") + dvdnav_err_to_string(nav));
      break;
    }
    if (event == DVDNAV_STOP) {
      path.push_back("STOP");
      break;
    }
    if (event == DVDNAV_NAV_PACKET && pendingMenuLine != std::string::npos) {
      // Looks in file 0, the VMG, by the ids from the NAV pack. Without one the number stays 0.
      const dsi_t* dsi = dvdnav_get_current_nav_dsi(nav);
      const int pgcn = dsi ? MenuPgcOfCell(reader, 0, pendingCell, dsi->dsi_gi.vobu_vob_idn, dsi->dsi_gi.vobu_c_idn) : 0;
      path[pendingMenuLine] = "CELL dom=VMGM pgcn=" + std::to_string(pgcn) + " cell=" + std::to_string(pendingCell);
      // The key must get the found number as well: otherwise all menus reported as 0 would share
      // one visit count, and their rotations would mix.
      menu = "VMGM " + std::to_string(pgcn);
      pendingMenuLine = std::string::npos;
    } else if (event == DVDNAV_VTS_CHANGE) {
      vts = reinterpret_cast<const dvdnav_vts_change_event_t*>(block.data())->new_vtsN;
    } else if (event == DVDNAV_CELL_CHANGE) {
      const auto* cell = reinterpret_cast<const dvdnav_cell_change_event_t*>(block.data());
      std::int32_t title = 0, part = 0, pgcn = 0, pgn = 0;
      dvdnav_current_title_info(nav, &title, &part);
      dvdnav_current_title_program(nav, &title, &pgcn, &pgn);
      const std::string cellText = " cell=" + std::to_string(cell->cellN);
      std::string line;
      if (dvdnav_is_domain_vts(nav)) {
        // Tried again at each title cell until it is accepted, because a title without that angle
        // refuses it and a later one may have it.
        if (!angleSet) angleSet = dvdnav_angle_change(nav, angle) == DVDNAV_STATUS_OK;
        // Asked again because the program query above wrote to the same title variable, and the
        // angle may have changed since.
        dvdnav_current_title_info(nav, &title, &part);
        line = "CELL dom=TT vts=" + std::to_string(vts) + " title=" + std::to_string(title) + " part=" +
               std::to_string(part) + " pgcn=" + std::to_string(pgcn) + " pgn=" + std::to_string(cell->pgN) + cellText;
        // Leaves no menu current, so buttons inside a title are counted apart from those of the
        // menu before.
        menu.clear();
      } else if (dvdnav_is_domain_vmgm(nav)) {
        line = "CELL dom=VMGM pgcn=" + std::to_string(pgcn) + cellText;
        menu = "VMGM " + std::to_string(pgcn);
        if (pgcn == 0) {
          // The index of the line pushed below. It stays right until the NAV pack comes, as lines
          // are only appended.
          pendingMenuLine = path.size();
          pendingCell = cell->cellN;
        }
      } else if (dvdnav_is_domain_vtsm(nav)) {
        line = "CELL dom=VTSM vts=" + std::to_string(vts) + " pgcn=" + std::to_string(pgcn) + cellText;
        menu = "VTSM " + std::to_string(vts) + " " + std::to_string(pgcn);
      } else {
        line = "CELL dom=FP" + cellText;
      }
      path.push_back(line);
    } else if (event == DVDNAV_WAIT) {
      dvdnav_wait_skip(nav);
    } else if (event == DVDNAV_STILL_FRAME) {
      const auto* still = reinterpret_cast<const dvdnav_still_event_t*>(block.data());
      pci_t* pci = dvdnav_get_current_nav_pci(nav);
      const int buttons = pci ? pci->hli.hl_gi.btn_ns : 0;
      if (still->length < 255) {
        dvdnav_still_skip(nav);
      } else if (nextKey < keys.size()) {
        // A key is spent even when it is ignored; the still goes on and the next key gets its
        // turn.
        path.push_back(PressKey(nav, pci, keys[nextKey++]));
      } else if (buttons == 0) {
        // No key is left and no button can leave this still, so playback would stay here.
        path.push_back("WAIT");
        break;
      } else {
        const int visit = ++visits[menu];
        // With 3 buttons, visits 1 to 4 activate 1, 2, 3 and 1. Without cyclic the visit is still
        // counted and shown in the line.
        const int button = cyclic ? (visit - 1) % buttons + 1 : 1;
        path.push_back("ACTIVATE button=" + std::to_string(button) + " visit=" + std::to_string(visit));
        dvdnav_button_select_and_activate(nav, pci, button);
      }
    }
  }
  dvdnav_close(nav);
  return path;
}

// Collects the video stream of one title in one angle, from its first cell until playback leaves
// it. A failed open gives an empty result; a later error or the event cap gives what was gathered
// up to then.
std::vector<std::uint8_t> TitleVideo(const fs::path& disc, int title, int angle) {
  std::vector<std::uint8_t> video;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, disc.c_str()) != DVDNAV_STATUS_OK) return video;
  dvdnav_set_readahead_flag(nav, 0);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  std::vector<std::uint8_t> block(kSector);
  bool jumped = false, inTitle = false, restarted = false;
  for (int events = 0; events < 200000; ++events) {
    std::int32_t event = 0, length = 0;
    if (dvdnav_get_next_block(nav, block.data(), &event, &length) != DVDNAV_STATUS_OK || event == DVDNAV_STOP) break;
    if (event == DVDNAV_WAIT) dvdnav_wait_skip(nav);
    if (event == DVDNAV_STILL_FRAME) dvdnav_still_skip(nav);
    // The machine runs once the first block was asked for; only then does a title jump take.
    if (!jumped) {
      if (dvdnav_title_play(nav, title) != DVDNAV_STATUS_OK) break;
      jumped = true;
      continue;
    }
    if (event == DVDNAV_CELL_CHANGE) {
      std::int32_t current = 0, part = 0;
      const bool playing = dvdnav_is_domain_vts(nav) && dvdnav_current_title_info(nav, &current, &part) ==
                                                             DVDNAV_STATUS_OK && current == title;
      // The first cell outside the title ends the collection, so menus or other titles that follow
      // add nothing.
      if (inTitle && !playing) break;
      // The angle register is read when an angle block starts, so setting it in the title's first
      // cell chooses the angle of every block; a title of one angle refuses it and plays its first.
      // A title that starts with an angle block has chosen that block's cell already: it starts
      // again with the register set.
      if (playing && !inTitle && !restarted) {
        // Set before the attempt, so the title is started over at most once; the second arrival at
        // its first cell goes straight on to collecting.
        restarted = true;
        if (dvdnav_angle_change(nav, angle) == DVDNAV_STATUS_OK && angle != 1) {
          if (dvdnav_title_play(nav, title) != DVDNAV_STATUS_OK) break;
          // Leaves inTitle false, so no block of the first start is collected before the title
          // begins anew.
          continue;
        }
      }
      inTitle = playing;
    }
    if (event == DVDNAV_BLOCK_OK && inTitle) AppendVideoPayload(block.data(), video);
  }
  dvdnav_close(nav);
  return video;
}

// Opens one IFO file of the disc, 0 being the VMG, and hands it to read. When it can't be opened,
// read isn't called and the result is false. The handle is let go on return, so read must copy
// what it wants to keep.
bool ReadIfo(const fs::path& disc, int titleSet, const std::function<void(const ifo_handle_t&)>& read) {
  DvdReadDisc reader(disc);
  IfoHandle ifo = reader.Open(titleSet);
  if (!ifo) return false;
  read(*ifo);
  return true;
}

}  // namespace testsupport
