#pragma once
// State of a video-source reader as older project files stored it (read and dropped).
#include "VDS/LegacyRecord.h"

// Reads an old video-source record (version 1) with its embedded frames set. False with "Bad archive"
// for an unknown version, with "Unexpected archive content" when the stream ends inside the record.
bool ReadLegacyVideoSource(CMessageSink& sink, CInStream& stream);
