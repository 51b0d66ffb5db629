#pragma once
// Frame tables of a video source as older project files stored them (read and dropped).
#include "VDS/LegacyRecord.h"

// Reads an old frames-set record (versions 0 to 3). False with "Bad archive" for an unknown version,
// with "Unexpected archive content" when the stream ends inside the record.
bool ReadLegacyFramesSet(CMessageSink& sink, CInStream& stream);
