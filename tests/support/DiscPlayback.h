#pragma once
// A disc as independent readers play it: lsdvd's report, the walk libdvdnav takes through menus and
// titles, the video a title plays at a chosen angle, and the IFOs libdvdread reads.
#include <dvdread/ifo_types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// lsdvd's report of a disc (the folder that holds VIDEO_TS), without the line that names where it lies.
std::string LsdvdReport(const std::filesystem::path& disc);

// What a player passes through when it plays the disc from First Play: one line per cell entered
// (domain, title set, title and part, program, cell, cell length in sectors), per still and per
// highlighted button. At each still of a menu with buttons the next button in turn is activated, so
// the walk goes through the menus the way a user pressing buttons would; other infinite stills are
// skipped, and the walk ends at the first timed one.
//
// With chosen, the first stills with buttons are answered with those buttons in turn ("select n"
// lines); the turns of the other stills start after them.
std::vector<std::string> WalkDisc(const std::filesystem::path& disc, const std::vector<int>& chosen = {});

// The path libdvdnav takes from First Play in the lines of quillmoor-bench navplay: one per cell
// entered ("CELL dom=TT vts=V title=T part=C pgcn=P pgn=G cell=N", "CELL dom=VMGM pgcn=P cell=N",
// "CELL dom=VTSM vts=V pgcn=P cell=N"), one per button activated at an endless still with buttons
// ("ACTIVATE button=B visit=K": button 1, or with cyclic ((K - 1) mod count) + 1, K counting the
// activations of that menu PGC), then "STOP" or "WAIT" (an endless still without buttons). Timed stills
// are skipped. angle (from 1) is set when the first title cell starts. At most maxLines lines.
// keys answers the first endless stills with remote keys in turn, in the lines of navplay -k ("KEY
// title", "KEY up button=B", ...); "escape" is libdvdnav's own menu key (resume, else the root menu).
std::vector<std::string> NavigationPath(const std::filesystem::path& disc, bool cyclic, int angle, std::size_t maxLines,
                                        const std::vector<std::string>& keys = {});

// The MPEG-2 video elementary stream libdvdnav delivers while it plays the title from its start with
// the angle register set to angle (1 for the first; a title of fewer angles plays its first), up to
// the end of the title. Empty when the title cannot be played.
std::vector<std::uint8_t> TitleVideo(const std::filesystem::path& disc, int title, int angle);

// Appends the payload of every video PES packet of one pack (2048 bytes): what a player delivers of it.
void AppendVideoPayload(const std::uint8_t* pack, std::vector<std::uint8_t>& out);

// Hands read the IFO of title set titleSet (0: the VMG) as libdvdread reads it from disc (the folder
// that holds VIDEO_TS, or VIDEO_TS itself); false, without calling read, when either does not open.
bool ReadIfo(const std::filesystem::path& disc, int titleSet, const std::function<void(const ifo_handle_t&)>& read);

}  // namespace testsupport
