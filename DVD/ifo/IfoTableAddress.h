#pragma once
// Where a table of an IFO file starts, as its management table (VMGI_MAT or VTSI_MAT) names it, and
// the one check every reader makes before it follows such an address.
#include <cstddef>
#include <cstdint>
#include <span>

class CMessageSink;

// One table of an IFO: its name in the reader's messages and the sector it starts at (0: none).
struct CIfoTableAddress {
  const char* name = nullptr;
  std::uint32_t sector = 0;
};

// True when every table lies in the IFO. A table past the IFO's last sector breaks the file's own word
// about itself: Error "<name> <= <lastSectorName>". A table inside that sector but past the bytes that
// were read (a file cut short) would be read past its end: Error "<name>: sector <n> lies past the end
// of the file (<n> bytes)". Every table is held to the first rule before any to the second; the first
// failure is reported and ends the check.
bool CheckIfoTableAddresses(CMessageSink& sink, std::span<const CIfoTableAddress> tables, std::uint32_t ifoLastSector,
                            const char* lastSectorName, std::size_t ifoBytes);
