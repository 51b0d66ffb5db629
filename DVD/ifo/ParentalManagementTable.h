#pragma once
// The two tables of the VMG's IFO that describe all title sets at once:
// - PTL_MAIT, the parental management information: per country and parental level a 16-bit mask for
//   the VMG and for every title set. Reading splits it into the CParentalTable of the VMG and one per
//   title set; writing assembles it from them.
// - VTS_ATRT, the title set attributes: each title set's category and stream attributes again. It is
//   never used as read, always written from the title sets; the import only tells the user what a
//   reader of the disc would find wrong with it.
// The video manager's IFO reader and writer call these at the table addresses of VMGI_MAT.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DVD/ifo/ParentalTable.h"
#include "Shared/DynArray.h"

class CMessageSink;
class CStreamSet;

// A disc holds at most this many title sets (VTS_01 to VTS_99).
inline constexpr std::uint32_t kMaxTitleSets = 99;

// PTL_MAIT --------------------------------------------------------------------------------------------

// The country codes of the VMG's entries in entry order, then those of title set 1, 2, ... each code
// once.
void CollectParentalCountries(const CParentalTable& vmg, const std::vector<const CParentalTable*>& titleSets,
                              CDynArray<std::uint16_t>& countries);
// 0 when no table has an entry, else 8 + c × (8 + 16 × (n + 1)) for c countries and n title sets.
std::uint32_t GetParentalTableSize(const CParentalTable& vmg, const std::vector<const CParentalTable*>& titleSets);

// Splits the PTL_MAIT of size bytes: the VMG's column goes to vmg, and one new table per title set
// of the table is appended to titleSets, each with one entry per country (masks of 0 included).
// Returns the pointer past the country entries, or null with an error (and nothing appended) when
// the counts or a mask block do not fit in the bytes.
const std::uint8_t* ReadParentalTable(const std::uint8_t* image, std::size_t size, CParentalTable& vmg,
                                      COwningArray<CParentalTable>& titleSets, CMessageSink& sink);
// Writes GetParentalTableSize bytes into a zeroed image. A column whose table lacks a country keeps
// its zeros.
bool WriteParentalTable(std::uint8_t* image, const CParentalTable& vmg,
                        const std::vector<const CParentalTable*>& titleSets);

// VTS_ATRT --------------------------------------------------------------------------------------------

// What one title set gives its VTS_ATTRIBUTES record.
struct CVtsAttributes {
  std::uint32_t category = 0;
  const CStreamSet* menuStreams = nullptr;
  const CStreamSet* titleStreams = nullptr;
};

constexpr std::uint32_t GetVtsAttributesSize() { return 776; }
constexpr std::uint32_t GetVtsAttributeTableSize(std::uint32_t titleSets) {
  return 8 + (4 + GetVtsAttributesSize()) * titleSets;
}
// One VTS_ATTRIBUTES record (GetVtsAttributesSize bytes, zeroed by the caller).
void WriteVtsAttributes(std::uint8_t* record, const CVtsAttributes& titleSet);
// The whole VTS_ATRT (GetVtsAttributeTableSize bytes, zeroed by the caller).
void WriteVtsAttributeTable(std::uint8_t* image, const std::vector<CVtsAttributes>& titleSets);
// What a reader of the disc finds wrong with the VTS_ATRT at image (size bytes up to the end of the
// IFO) of a VMG announcing titleSets title sets: one text per fault ("the attributes of VTS 3 lie
// past the end of the file"), none for a table that reads.
std::vector<std::string> FindVtsAttributeTableDamage(const std::uint8_t* image, std::size_t size,
                                                     std::uint32_t titleSets);
