#pragma once
// Where a table of an IFO file starts, as its management table (VMGI_MAT or VTSI_MAT) names it, and
// the one check every reader makes before it follows such an address.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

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

// One table of an IFO as the import of a file cut short sees it.
struct CIfoTableExtent {
  const char* label = nullptr;  // as the user reads it: "the VOBU address map of the titles (VTS_VOBU_ADMAP)"
  std::uint32_t sector = 0;     // 0: the file has no such table
  std::size_t lastByteAt = 0;   // where in the table its end address (the offset of its last byte) is
  // Tables of fixed-size entries after a header (the address tables) can be read up to their last
  // whole entry; 0 for the others, which their readers take whole or refuse.
  std::size_t headerSize = 0;
  std::size_t entrySize = 0;
};

// An IFO file that ends before its last sector does (a copy cut short, or missing its last bytes) is
// read for what it holds. Every table the cut runs through is named in a warning of owner ("VTS 2")
// with the bytes that are there; an address table's end address is lowered in the image to its last
// whole entry, so that it reads. When every table is whole, the warning names the file and its last
// table. A table whose header the cut takes is left to its reader, which refuses it. A file as long as
// it says is not touched.
void RepairCutIfoTables(CMessageSink& sink, const std::string& owner, const std::string& fileName,
                        std::span<std::uint8_t> image, std::uint32_t ifoLastSector,
                        std::span<const CIfoTableExtent> tables);
