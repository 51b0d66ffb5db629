#pragma once
// The cell address table (C_ADT) and the VOBU address map (VOBU_ADMAP) of an IFO file.
//
// The readers take the table's bytes in memory together with the number of bytes that are really
// there (from the table's first byte to the end of the IFO data), so a damaged end address can never
// take them outside the buffer; the IFO-level forms take the whole IFO image and the table's sector.
#include <cstddef>
#include <cstdint>

#include "Shared/DvdSector.h"
#include "Shared/DynArray.h"

class CMessageSink;

// One piece of a cell: its VOB id, cell id and sectors (inclusive) in the domain's VOB file set.
struct CCellAddress {
  std::uint16_t m_vobId = 0;
  std::uint8_t m_cellId = 0;
  std::uint32_t m_firstSector = 0;
  std::uint32_t m_lastSector = 0;
};

class CCellAddressList : public COwningArray<CCellAddress> {};
using CVobuAddressList = CDynArray<std::uint32_t>;

inline constexpr std::size_t kCellAddressHeaderSize = 8;
inline constexpr std::size_t kCellAddressEntrySize = 12;
inline constexpr std::size_t kVobuAddressHeaderSize = 4;

// Bytes a table of n entries takes.
inline constexpr std::size_t CellAddressTableBytes(std::size_t n) { return kCellAddressHeaderSize + kCellAddressEntrySize * n; }
inline constexpr std::size_t VobuAddressMapBytes(std::size_t n) { return kVobuAddressHeaderSize + 4 * n; }

// Reads a C_ADT: the list is emptied and gets one entry per table entry, in table order. False, with
// an error through the sink, when the end address is below 7 or lies beyond the available bytes.
bool ReadCellAddressTable(CMessageSink& sink, const std::uint8_t* table, std::size_t available,
                          CCellAddressList& list);
// The same for the table at the given sector of an IFO image of ifoSize bytes.
bool ReadCellAddressTable(CMessageSink& sink, const std::uint8_t* ifo, std::size_t ifoSize, std::uint32_t sector,
                          CCellAddressList& list);

// Reads a VOBU_ADMAP: the list holds the (end address - 3) / 4 sectors that lie wholly in the map.
// False, with an error through the sink, when the end address is below 3 or lies beyond the
// available bytes.
bool ReadVobuAddressMap(CMessageSink& sink, const std::uint8_t* map, std::size_t available, CVobuAddressList& list);
bool ReadVobuAddressMap(CMessageSink& sink, const std::uint8_t* ifo, std::size_t ifoSize, std::uint32_t sector,
                        CVobuAddressList& list);

// Sorts the list by VOB id, cell id and first sector and merges the contiguous pieces of one cell;
// the list holds the merged table afterwards. Null slots are dropped.
void SortAndMergeCellAddresses(CCellAddressList& list);

// Sorts and merges the list, then writes the C_ADT into a zero-filled image of imageSize bytes
// (reserved bytes are not written). False, with an error, when the table does not fit.
bool WriteCellAddressTable(CMessageSink& sink, std::uint8_t* image, std::size_t imageSize, CCellAddressList& list);

// Writes the VOBU_ADMAP in list order (the caller sorts ascending). False, with an error, when it does not fit.
bool WriteVobuAddressMap(CMessageSink& sink, std::uint8_t* image, std::size_t imageSize, const CVobuAddressList& list);
