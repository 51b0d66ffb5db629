/*
 * Skips an old video source record: checks its version, drops the nested frames-set record, which
 * reports its own errors, then six more bytes.
 */
#include "VDS/MPEGVideoSource.h"

#include "VDS/MPEGFramesSet.h"

bool ReadLegacyVideoSource(CMessageSink& sink, CInStream& stream) {
  std::uint8_t version = 0;
  if (!stream.TransferValue(version)) return stream.CheckOk(sink);
  if (version != 1) {
    sink.Error(kBadArchive);
    return false;
  }
  if (!ReadLegacyFramesSet(sink, stream)) return false;
  // Three 16-bit values.
  if (!DropLegacyBytes(stream, 2 + 2 + 2)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  return true;
}
