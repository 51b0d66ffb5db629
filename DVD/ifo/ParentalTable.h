#pragma once
// Parental management as the model keeps it: per country, eight 16-bit masks (one per parental level)
// for the VMG and for each title set. PTL_MAIT of the VMG's IFO spreads them over all title sets;
// the model holds one CParentalTable in the VMG and one in each title set (ParentalManagementTable.h
// splits and assembles the IFO table).
#include <array>
#include <cstdint>

#include "Shared/DynArray.h"

class CInStream;
class CMessageSink;
class COutStream;

// One country's masks. The code holds the two letters of the ISO 3166 alpha-2 code, the first in the
// high byte, as PTL_MAIT stores it; mask k is the one of parental level k + 1.
struct CParentalEntry {
  std::uint16_t m_country = 0;
  std::array<std::uint16_t, 8> m_masks = {};
};

// The entries of one VMG or title set, in the country order of PTL_MAIT.
class CParentalTable : public COwningArray<CParentalEntry> {
public:
  // Project record: a 32-bit count, then per entry the code and the eight masks (18 bytes).
  bool Load(CMessageSink& sink, CInStream& in);
  bool Save(COutStream& out) const;

  // Index of the first entry with that country code, or -1.
  std::int32_t FindCountry(std::uint16_t country) const;
};

// The country code of two letters ("US" gives 0x5553).
constexpr std::uint16_t ParentalCountryCode(char first, char second) {
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(first) << 8) | static_cast<std::uint8_t>(second));
}
