/*
 * Reads and writes the two address tables of an IFO between big-endian bytes and lists. The
 * readers that take a sector first find the table in the image and then hand over to the readers
 * that take memory, which check the header and then the end address before they touch an entry.
 * The writers work the other way round, and the cell table is sorted and merged before its size is
 * known. Failures go to the sink and answer false; a failed read leaves the list empty.
 */
#include "DVD/ifo/AddressTables.h"

#include <algorithm>
#include <tuple>

#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"

namespace {

// Finds the table at a sector of the IFO image; false with an error when the sector lies outside it.
bool TableAt(CMessageSink& sink, const char* name, const std::uint8_t* ifo, std::size_t ifoSize, std::uint32_t sector,
             const std::uint8_t** table, std::size_t* available) {
  // Multiplied in 64 bits: with 2048-byte sectors, sector 0x200000 would wrap to offset 0 in 32
  // bits and pass the test.
  std::uint64_t offset = std::uint64_t(sector) * kSectorSize;
  if (!ifo || offset >= ifoSize) {
    sink.Error(FormatText("%s: sector %u lies beyond the IFO data (%llu bytes)", name, sector,
                          static_cast<unsigned long long>(ifoSize)));
    return false;
  }
  *table = ifo + offset;
  *available = ifoSize - static_cast<std::size_t>(offset);
  return true;
}

}  // namespace

bool ReadCellAddressTable(CMessageSink& sink, const std::uint8_t* table, std::size_t available,
                          CCellAddressList& list) {
  // Emptied before the checks, so no early return leaves old entries behind.
  list.Clear();
  list.SetGrowStep(2048);
  if (!table || available < kCellAddressHeaderSize) {
    sink.Error(FormatText("C_ADT: the table header needs %zu bytes, %zu are there", kCellAddressHeaderSize,
                          table ? available : std::size_t(0)));
    return false;
  }
  std::uint32_t endAddress = GetBigEndian32(table + 4);
  // The end address is the offset of the table's last byte, so 7 means a header without entries.
  // Smaller values would also make the subtraction below wrap to a huge count.
  if (endAddress < kCellAddressHeaderSize - 1) {
    sink.Error(FormatText("C_ADT: end address %u is below 7", endAddress));
    return false;
  }
  // An offset equal to the available size already points one byte past the data, hence >=.
  if (endAddress >= available) {
    sink.Error(FormatText("C_ADT: end address %u lies beyond the IFO data (%zu bytes from the table)", endAddress,
                          available));
    return false;
  }
  // The count comes from the end address alone: 31 gives (31 - 7) / 12 = 2, and 40 gives 2 as
  // well, since a partial entry at the end is ignored.
  std::uint32_t count = (endAddress - 7) / kCellAddressEntrySize;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint8_t* p = table + kCellAddressHeaderSize + kCellAddressEntrySize * k;
    auto* a = new CCellAddress();
    a->m_vobId = GetBigEndian16(p);
    a->m_cellId = p[2];
    a->m_firstSector = GetBigEndian32(p + 4);
    a->m_lastSector = GetBigEndian32(p + 8);
    // The list owns its entries from here on.
    list.Add(a);
  }
  return true;
}

bool ReadCellAddressTable(CMessageSink& sink, const std::uint8_t* ifo, std::size_t ifoSize, std::uint32_t sector,
                          CCellAddressList& list) {
  const std::uint8_t* table = nullptr;
  std::size_t available = 0;
  if (!TableAt(sink, "C_ADT", ifo, ifoSize, sector, &table, &available)) {
    // The reader below, which empties the list itself, is not reached on this path.
    list.Clear();
    return false;
  }
  return ReadCellAddressTable(sink, table, available, list);
}

bool ReadVobuAddressMap(CMessageSink& sink, const std::uint8_t* map, std::size_t available, CVobuAddressList& list) {
  list.SetGrowStep(4096);
  list.SetSize(0);
  if (!map || available < kVobuAddressHeaderSize) {
    sink.Error(FormatText("VOBU_ADMAP: the map header needs %zu bytes, %zu are there", kVobuAddressHeaderSize,
                          map ? available : std::size_t(0)));
    return false;
  }
  std::uint32_t endAddress = GetBigEndian32(map);
  // An end address of 3 is a map without entries; anything less would wrap in the count below.
  if (endAddress < kVobuAddressHeaderSize - 1) {
    sink.Error(FormatText("VOBU_ADMAP: end address %u is below 3", endAddress));
    return false;
  }
  if (endAddress >= available) {
    sink.Error(FormatText("VOBU_ADMAP: end address %u lies beyond the IFO data (%zu bytes from the map)", endAddress,
                          available));
    return false;
  }
  // Only whole entries inside the map count (a well-formed end address is 3 + 4 x entries).
  std::uint32_t count = (endAddress - 3) / 4;
  list.SetSize(static_cast<std::int32_t>(count));
  for (std::uint32_t i = 0; i < count; ++i) list[i] = GetBigEndian32(map + kVobuAddressHeaderSize + 4 * i);
  return true;
}

bool ReadVobuAddressMap(CMessageSink& sink, const std::uint8_t* ifo, std::size_t ifoSize, std::uint32_t sector,
                        CVobuAddressList& list) {
  const std::uint8_t* map = nullptr;
  std::size_t available = 0;
  if (!TableAt(sink, "VOBU_ADMAP", ifo, ifoSize, sector, &map, &available)) {
    list.SetSize(0);
    return false;
  }
  return ReadVobuAddressMap(sink, map, available, list);
}

// Works on the raw pointer array, where a moved entry must stand in one slot only, because the
// list owns what its slots point to.
void SortAndMergeCellAddresses(CCellAddressList& list) {
  CCellAddress** data = list.GetData();
  std::uint32_t n = list.GetCount();
  // Null slots carry nothing; close them up first.
  std::uint32_t used = 0;
  for (std::uint32_t i = 0; i < n; ++i)
    if (data[i]) {
      CCellAddress* e = data[i];
      // Cleared before the store: when no gap has been met, i equals used, and the other order
      // would wipe out the entry.
      data[i] = nullptr;
      data[used++] = e;
    }
  std::stable_sort(data, data + used, [](const CCellAddress* a, const CCellAddress* b) {
    return std::tie(a->m_vobId, a->m_cellId, a->m_firstSector) < std::tie(b->m_vobId, b->m_cellId, b->m_firstSector);
  });
  // Merge in place: data[kept] is the entry kept last; merged entries are deleted.
  std::uint32_t kept = 0;
  for (std::uint32_t i = 1; i < used; ++i) {
    CCellAddress* last = data[kept];
    CCellAddress* e = data[i];
    data[i] = nullptr;
    // Only pieces that touch exactly are joined: 100-199 and 200-299 of one cell become 100-299,
    // while a gap or an overlap keeps both. The test for 0xFFFFFFFF stops the + 1 from wrapping to
    // 0 and matching a piece at sector 0.
    if (e->m_vobId == last->m_vobId && e->m_cellId == last->m_cellId && last->m_lastSector != 0xFFFFFFFFu &&
        e->m_firstSector == last->m_lastSector + 1) {
      last->m_lastSector = e->m_lastSector;
      delete e;
    } else {
      data[++kept] = e;
    }
  }
  // The slots cut off here are null by now, so no live entry goes with them. An empty list needs
  // its own case, as kept + 1 would be 1.
  list.SetSize(used ? kept + 1 : 0);
}

bool WriteCellAddressTable(CMessageSink& sink, std::uint8_t* image, std::size_t imageSize, CCellAddressList& list) {
  // Changes the caller's list, and must come first, because merging lowers the count that the size
  // is worked out from.
  SortAndMergeCellAddresses(list);
  std::uint32_t count = list.GetCount();
  std::size_t bytes = CellAddressTableBytes(count);
  if (!image || imageSize < bytes || bytes - 1 > 0xFFFFFFFFu) {
    sink.Error(FormatText("C_ADT: %u entries need %zu bytes, the IFO has room for %zu", count, bytes,
                          image ? imageSize : std::size_t(0)));
    return false;
  }
  // After the sort the last entry has the highest VOB id; an empty table gets 0.
  PutBigEndian16(image, count ? list[count - 1]->m_vobId : 0);
  // The offset of the last byte, as the reader expects it: two entries take 32 bytes and give 31.
  PutBigEndian32(image + 4, static_cast<std::uint32_t>(bytes - 1));
  for (std::uint32_t k = 0; k < count; ++k) {
    const CCellAddress* a = list[k];
    std::uint8_t* p = image + kCellAddressHeaderSize + kCellAddressEntrySize * k;
    PutBigEndian16(p, a->m_vobId);
    p[2] = a->m_cellId;
    PutBigEndian32(p + 4, a->m_firstSector);
    PutBigEndian32(p + 8, a->m_lastSector);
  }
  return true;
}

bool WriteVobuAddressMap(CMessageSink& sink, std::uint8_t* image, std::size_t imageSize, const CVobuAddressList& list) {
  std::uint32_t count = list.GetCount();
  std::size_t bytes = VobuAddressMapBytes(count);
  if (!image || imageSize < bytes || bytes - 1 > 0xFFFFFFFFu) {
    sink.Error(FormatText("VOBU_ADMAP: %u entries need %zu bytes, the IFO has room for %zu", count, bytes,
                          image ? imageSize : std::size_t(0)));
    return false;
  }
  // Three entries take 16 bytes and give 15, from which the reader gets (15 - 3) / 4 = 3 again.
  PutBigEndian32(image, static_cast<std::uint32_t>(bytes - 1));
  for (std::uint32_t i = 0; i < count; ++i) PutBigEndian32(image + kVobuAddressHeaderSize + 4 * i, list[i]);
  return true;
}
