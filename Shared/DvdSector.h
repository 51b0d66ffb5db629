#pragma once
// The unit of a DVD-Video disc: every file on it, IFO, BUP or VOB, is a whole number of 2048-byte
// logical sectors. IFO tables address their tables and the VOB material in sectors, a VOB's packs
// fill one sector each, and a VOBU's NAV pack is the first sector of the VOBU.
#include <cstddef>

inline constexpr std::size_t kSectorSize = 2048;
