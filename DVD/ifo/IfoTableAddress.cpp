/*
 * Guards the step from a table address to the table itself when an IFO is read. One function
 * rejects addresses outside the file; the other handles a file shorter than its last-sector field
 * claims, warning about what is lost and lowering end addresses inside the image. Because that
 * second function edits the image in place, it helps only readers that run after it.
 */
#include "DVD/ifo/IfoTableAddress.h"

#include "DVD/ifo/AddressTables.h"
#include "Shared/ByteOrder.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

// Only the start of a table is tested here, not its length. With 4096 bytes and 2048-byte sectors,
// sector 1 passes and sector 2 fails, since 2 * 2048 is already the end. Sector 0 passes both
// loops.
bool CheckIfoTableAddresses(CMessageSink& sink, std::span<const CIfoTableAddress> tables, std::uint32_t ifoLastSector,
                            const char* lastSectorName, std::size_t ifoBytes) {
  for (const CIfoTableAddress& t : tables)
    if (t.sector > ifoLastSector) {
      sink.Error(FormatText("%s <= %s", t.name, lastSectorName));
      return false;
    }
  // The last-sector field is the file's word about itself; the tables are read only from the bytes
  // that are there. Products in 64 bits: no sector of the file can wrap past the check.
  for (const CIfoTableAddress& t : tables)
    if (t.sector != 0 && std::uint64_t(t.sector) * kSectorSize >= ifoBytes) {
      sink.Error(FormatText("%s: sector %u lies past the end of the file (%zu bytes)", t.name, t.sector, ifoBytes));
      return false;
    }
  return true;
}

void RepairCutIfoTables(CMessageSink& sink, const std::string& owner, const std::string& fileName,
                        std::span<std::uint8_t> image, std::uint32_t ifoLastSector,
                        std::span<const CIfoTableExtent> tables) {
  const std::uint64_t whole = (std::uint64_t(ifoLastSector) + 1) * kSectorSize;
  if (image.size() >= whole) return;
  bool cut = false;
  const CIfoTableExtent* last = nullptr;
  for (const CIfoTableExtent& t : tables) {
    if (t.sector == 0) continue;
    if (!last || t.sector > last->sector) last = &t;
    const std::uint64_t at = std::uint64_t(t.sector) * kSectorSize;
    if (at + t.lastByteAt + 4 > image.size()) {
      // Without its header the table is its reader's to refuse.
      cut = true;
      continue;
    }
    std::uint8_t* table = image.data() + at;
    const std::size_t there = image.size() - static_cast<std::size_t>(at);
    // The stored value is the offset of the last byte, so the size is one more; in 64 bits
    // 0xFFFFFFFF cannot wrap to a size of 0.
    const std::uint64_t claimed = std::uint64_t(GetBigEndian32(table + t.lastByteAt)) + 1;
    if (claimed <= there) continue;
    cut = true;
    std::string text =
        FormatText("%s: %s is cut short by the end of %s (%zu of its %llu bytes are there)", owner.c_str(), t.label,
                   fileName.c_str(), there, static_cast<unsigned long long>(claimed));
    // With an 8-byte header, 12-byte entries and 1000 of 2000 bytes there, 82 of 166 entries are
    // whole and the end address becomes 8 + 82 * 12 - 1 = 991.
    if (t.entrySize != 0 && there >= t.headerSize && claimed > t.headerSize) {
      const std::size_t entries = (there - t.headerSize) / t.entrySize;
      const std::uint64_t listed = (claimed - t.headerSize) / t.entrySize;
      PutBigEndian32(table + t.lastByteAt, static_cast<std::uint32_t>(t.headerSize + entries * t.entrySize - 1));
      text += FormatText("; its %zu whole entries of %llu were read, the export writes it whole", entries,
                         static_cast<unsigned long long>(listed));
    }
    sink.Warning(text + ".");
  }
  // Reached with no table cut, only bytes after or between the tables are missing, so one warning
  // for the whole file is enough.
  if (cut) return;
  std::string text = FormatText("%s: %s ends %llu byte(s) before its last sector does", owner.c_str(), fileName.c_str(),
                                static_cast<unsigned long long>(whole - image.size()));
  if (last) text += FormatText("; its last table, %s, is whole and was read", last->label);
  sink.Warning(text + "; the export writes the file whole.");
}
