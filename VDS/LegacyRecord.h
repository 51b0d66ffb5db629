#pragma once
// Shared helpers of the readers of legacy project records: their content is read and dropped.
#include <cstdint>

#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"

// The error of a legacy record whose version or content cannot be read.
inline constexpr const char* kBadArchive = "Bad archive";

// Reads and drops n bytes. Stops at the first short read (the stream's ok flag is then clear), so a
// damaged count costs no more reads than the stream has bytes.
inline bool DropLegacyBytes(CInStream& stream, std::uint64_t n) {
  std::uint8_t scratch[4096];
  while (n > 0) {
    std::uint32_t chunk = n < sizeof scratch ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(sizeof scratch);
    if (stream.Transfer(scratch, chunk) != chunk) return false;
    n -= chunk;
  }
  return true;
}
