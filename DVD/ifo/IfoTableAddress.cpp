#include "DVD/ifo/IfoTableAddress.h"

#include "DVD/ifo/AddressTables.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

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
