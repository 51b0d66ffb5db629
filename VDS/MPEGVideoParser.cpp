#include "VDS/MPEGVideoParser.h"

namespace {
// The values before the block (8, 4, 4, 1, 1 bytes), the block, and the values after it
// (4, 4, 8, 4, 4, 8, 4 and five single bytes).
constexpr std::uint64_t kHeadSize = 8 + 4 + 4 + 1 + 1;
constexpr std::uint32_t kBlockSize = 136;
constexpr std::uint64_t kTailSize = 4 + 4 + 8 + 4 + 4 + 8 + 4 + 5;
}  // namespace

bool ReadLegacyVideoParser(CMessageSink& sink, CInStream& stream) {
  std::uint8_t version = 0;
  if (!stream.TransferValue(version)) return stream.CheckOk(sink);
  if (version != 1) {
    sink.Error(kBadArchive);
    return false;
  }
  // A stream that ends before the block leaves the block short as well.
  std::uint8_t block[kBlockSize];
  if (!DropLegacyBytes(stream, kHeadSize) || stream.Transfer(block, kBlockSize) != kBlockSize) {
    sink.Error(kBadArchive);
    return false;
  }
  if (!DropLegacyBytes(stream, kTailSize)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  return true;
}
