#include "VDS/MPEGFramesSet.h"

namespace {
// Bytes of one entry of the first table (8 + 8 + 4) and of the second (8 + 4 + 4 + 4).
constexpr std::uint64_t kFirstEntrySize = 20;
constexpr std::uint64_t kSecondEntrySize = 20;

// Reads a table count whose width depends on the record version.
bool ReadCount(CInStream& stream, std::uint8_t version, std::uint64_t* count) {
  if (version < 3) {
    std::uint16_t n = 0;
    if (!stream.TransferValue(n)) return false;
    *count = n;
  } else {
    std::uint32_t n = 0;
    if (!stream.TransferValue(n)) return false;
    *count = n;
  }
  return true;
}
}  // namespace

bool ReadLegacyFramesSet(CMessageSink& sink, CInStream& stream) {
  std::uint8_t version = 0;
  if (!stream.TransferValue(version)) return stream.CheckOk(sink);
  if (version > 3) {
    sink.Error(kBadArchive);
    return false;
  }
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool ok = DropLegacyBytes(stream, 8 + 4 + (version >= 2 ? 1 : 0)) && ReadCount(stream, version, &first) &&
            DropLegacyBytes(stream, kFirstEntrySize * first) && ReadCount(stream, version, &second) &&
            DropLegacyBytes(stream, kSecondEntrySize * second);
  if (!ok) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  return true;
}
