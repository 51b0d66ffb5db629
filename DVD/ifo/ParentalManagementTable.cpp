/*
 * Converts two tables between their stored bytes and the model: the parental masks per country and
 * level, and the copies of each title set's attributes. Writing the parental table takes two steps
 * that must see the same tables: the size is computed first, then the buffer is filled, and both
 * collect the countries in the same way so that their layouts agree. Reading checks every offset
 * before it builds an entry. The attribute table is written from the model, while its stored form
 * is only examined for damage, which is returned as text.
 */
#include "DVD/ifo/ParentalManagementTable.h"

#include <memory>

#include "DVD/ifo/StreamAttributes.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

namespace {

// PTL_MAIT: header, then per country its code and the offset of its mask block, 8 bytes each.
constexpr std::size_t kPtlHeaderSize = 8;
constexpr std::size_t kPtlCountrySize = 8;
constexpr int kLevels = 8;

// A mask block holds 8 rows (row 0 level 8 ... row 7 level 1) of n + 1 masks (the VMG, then title
// set 1 to n).
std::size_t MaskBlockSize(std::uint32_t titleSets) { return 2u * kLevels * (titleSets + 1); }
// Offset of one mask within its block; rows run from level 8 down to level 1. With 2 title sets a
// row is 6 bytes and a block 48: level 7 of title set 1 is at 6 + 2 = 8, and level 1 of title set
// 2 at 42 + 4 = 46, the last mask.
std::size_t MaskOffset(std::uint32_t titleSets, int level, std::uint32_t column) {
  const int row = kLevels - level;
  return 2u * (titleSets + 1) * row + 2u * column;
}

// VTS_ATRT: header, the offset table, then the records.
constexpr std::size_t kAtrtHeaderSize = 8;
constexpr std::size_t kMenuAttributes = 8;
constexpr std::size_t kTitleAttributes = 264;

}  // namespace

// Countries keep the order of first appearance, the VMG's before those of the title sets, and a
// code found again is not added. This order becomes the order of the country entries on disc. A
// null title set adds no country but still counts as a column elsewhere.
void CollectParentalCountries(const CParentalTable& vmg, const std::vector<const CParentalTable*>& titleSets,
                              CDynArray<std::uint16_t>& countries) {
  countries.RemoveAll();
  auto collect = [&countries](const CParentalTable& table) {
    for (const CParentalEntry* entry : table) {
      bool known = false;
      for (std::uint16_t code : countries) known = known || code == entry->m_country;
      if (!known) countries.Add(entry->m_country);
    }
  };
  collect(vmg);
  for (const CParentalTable* table : titleSets)
    if (table) collect(*table);
}

// Two countries and three title sets give 8 + 2 * (8 + 64) = 152 bytes. Without any country the
// result is 0, not the size of a bare header.
std::uint32_t GetParentalTableSize(const CParentalTable& vmg, const std::vector<const CParentalTable*>& titleSets) {
  CDynArray<std::uint16_t> countries;
  CollectParentalCountries(vmg, titleSets, countries);
  if (countries.IsEmpty()) return 0;
  const auto n = static_cast<std::uint32_t>(titleSets.size());
  return static_cast<std::uint32_t>(kPtlHeaderSize + countries.GetCount() * (kPtlCountrySize + MaskBlockSize(n)));
}

// Appends to vmg and titleSets without clearing them, and leaves both untouched when it refuses.
// The result points just past the country entries, not past the mask blocks; null means an error
// was reported.
const std::uint8_t* ReadParentalTable(const std::uint8_t* image, std::size_t size, CParentalTable& vmg,
                                      COwningArray<CParentalTable>& titleSets, CMessageSink& sink) {
  auto refuse = [&sink](const char* why) -> const std::uint8_t* {
    sink.Error(FormatText("Bad PTL_MAIT table: %s.", why));
    return nullptr;
  };
  if (size < kPtlHeaderSize) return refuse("the header does not fit in the IFO");
  const std::uint32_t countryCount = GetBigEndian16(image);
  const std::uint32_t n = GetBigEndian16(image + 2);
  // This bound also keeps a mask block at 1600 bytes or less in the checks below.
  if (n > kMaxTitleSets) return refuse("more than 99 title sets");
  if (kPtlHeaderSize + std::size_t{countryCount} * kPtlCountrySize > size)
    return refuse("the country entries do not fit in the IFO");
  // Every mask block must lie within the bytes before anything is built.
  for (std::uint32_t i = 0; i < countryCount; ++i) {
    const std::size_t block = GetBigEndian16(image + kPtlHeaderSize + i * kPtlCountrySize + 4);
    if (block < kPtlHeaderSize || block + MaskBlockSize(n) > size)
      return refuse("a mask block lies beyond the IFO");
  }
  // The new tables go after any the caller already holds, so column 1 belongs to index firstNew,
  // not to index 0.
  const std::uint32_t firstNew = titleSets.GetCount();
  for (std::uint32_t m = 0; m < n; ++m) titleSets.Add(std::make_unique<CParentalTable>());
  for (std::uint32_t i = 0; i < countryCount; ++i) {
    const std::uint8_t* country = image + kPtlHeaderSize + i * kPtlCountrySize;
    const std::uint8_t* block = image + GetBigEndian16(country + 4);
    for (std::uint32_t column = 0; column <= n; ++column) {
      // One entry is made per country and column, even when all its masks are zero. The stored
      // block is turned around here: m_masks[0] holds level 1, which is the last row on disc.
      auto entry = std::make_unique<CParentalEntry>();
      entry->m_country = GetBigEndian16(country);
      for (int level = 1; level <= kLevels; ++level)
        entry->m_masks[static_cast<std::size_t>(level - 1)] = GetBigEndian16(block + MaskOffset(n, level, column));
      CParentalTable& table = column == 0 ? vmg : *titleSets[firstNew + column - 1];
      table.Add(std::move(entry));
    }
  }
  return image + kPtlHeaderSize + std::size_t{countryCount} * kPtlCountrySize;
}

// The image must have room for GetParentalTableSize bytes for the same tables.
bool WriteParentalTable(std::uint8_t* image, const CParentalTable& vmg,
                        const std::vector<const CParentalTable*>& titleSets) {
  CDynArray<std::uint16_t> countries;
  CollectParentalCountries(vmg, titleSets, countries);
  const auto n = static_cast<std::uint32_t>(titleSets.size());
  const std::uint32_t c = countries.GetCount();
  PutBigEndian16(image, static_cast<std::uint16_t>(c));
  PutBigEndian16(image + 2, static_cast<std::uint16_t>(n));
  PutBigEndian32(image + 4, static_cast<std::uint32_t>(kPtlHeaderSize + c * (kPtlCountrySize + MaskBlockSize(n)) - 1));
  // Mask blocks follow the last country entry in country order, without gaps. With 2 countries and
  // 3 title sets they start at 24 and 88.
  std::size_t blockOffset = kPtlHeaderSize + c * kPtlCountrySize;
  for (std::uint32_t i = 0; i < c; ++i, blockOffset += MaskBlockSize(n)) {
    std::uint8_t* country = image + kPtlHeaderSize + i * kPtlCountrySize;
    PutBigEndian16(country, countries[i]);
    PutBigEndian16(country + 4, static_cast<std::uint16_t>(blockOffset));
    for (std::uint32_t column = 0; column <= n; ++column) {
      const CParentalTable* table = column == 0 ? &vmg : titleSets[column - 1];
      const std::int32_t found = table ? table->FindCountry(countries[i]) : -1;
      // A table that is null or lacks this country writes nothing, so its column keeps what the
      // buffer held before.
      if (found < 0) continue;
      const CParentalEntry& entry = *(*table)[static_cast<std::uint32_t>(found)];
      for (int level = 1; level <= kLevels; ++level)
        PutBigEndian16(image + blockOffset + MaskOffset(n, level, column),
                       entry.m_masks[static_cast<std::size_t>(level - 1)]);
    }
  }
  return true;
}

// The record opens with the offset of its own last byte, counted from the record's start. Menu
// attributes get the 256 bytes from 8 to 263 and title attributes the rest; a null stream set
// leaves its part of the buffer as it was.
void WriteVtsAttributes(std::uint8_t* record, const CVtsAttributes& titleSet) {
  PutBigEndian32(record, GetVtsAttributesSize() - 1);
  PutBigEndian32(record + 4, titleSet.category);
  if (titleSet.menuStreams)
    titleSet.menuStreams->WriteIfo(record + kMenuAttributes, kTitleAttributes - kMenuAttributes);
  if (titleSet.titleStreams)
    titleSet.titleStreams->WriteIfo(record + kTitleAttributes, GetVtsAttributesSize() - kTitleAttributes);
}

void WriteVtsAttributeTable(std::uint8_t* image, const std::vector<CVtsAttributes>& titleSets) {
  const auto n = static_cast<std::uint32_t>(titleSets.size());
  PutBigEndian16(image, static_cast<std::uint16_t>(n));
  // Offsets count from the start of the table. With 3 title sets the first record is at 8 + 12 =
  // 20.
  std::uint32_t offset = static_cast<std::uint32_t>(kAtrtHeaderSize + 4 * n);
  for (std::uint32_t i = 0; i < n; ++i, offset += GetVtsAttributesSize()) {
    PutBigEndian32(image + kAtrtHeaderSize + 4 * i, offset);
    WriteVtsAttributes(image + offset, titleSets[i]);
  }
  // After the loop offset is one past the last record, so this end address can be stored only now.
  PutBigEndian32(image + 4, offset - 1);
}

// Gathers every problem it can instead of stopping at the first, and returns early only where
// further reads would leave the buffer. An empty list means that none of these checks failed.
std::vector<std::string> FindVtsAttributeTableDamage(const std::uint8_t* image, std::size_t size,
                                                     std::uint32_t titleSets) {
  std::vector<std::string> damage;
  if (size < kAtrtHeaderSize) {
    damage.push_back("it is cut short");
    return damage;
  }
  const std::uint32_t n = GetBigEndian16(image);
  const std::uint64_t end = std::uint64_t(GetBigEndian32(image + 4)) + 1;
  if (n == 0 || n > kMaxTitleSets) damage.push_back(FormatText("it describes %u title sets", n));
  else if (n != titleSets) damage.push_back(FormatText("it describes %u title sets where the VMG has %u", n, titleSets));
  if (end > size)
    damage.push_back(FormatText("it claims %llu bytes where the file has %zu left",
                                static_cast<unsigned long long>(end), size));
  // The loop below reads n offsets, using the table's own count even if it differs from the VMG's,
  // so they must all be present first.
  if (kAtrtHeaderSize + 4ull * n > size) {
    damage.push_back(FormatText("the offsets of its %u title sets run past the end of the file", n));
    return damage;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    // Held in 64 bits so that adding the record size to a huge stored offset cannot wrap. With 2
    // title sets the offsets end at byte 16, so a record said to start at 12 is reported as inside
    // them.
    const std::uint64_t offset = GetBigEndian32(image + kAtrtHeaderSize + 4 * i);
    if (offset < kAtrtHeaderSize + 4ull * n || offset + GetVtsAttributesSize() > size)
      damage.push_back(FormatText("the attributes of VTS %u lie %s", i + 1,
                                  offset < kAtrtHeaderSize + 4ull * n ? "inside its offsets"
                                                                     : "past the end of the file"));
  }
  return damage;
}
