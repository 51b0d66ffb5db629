#pragma once
// State of a video parser as older project files stored it (read and dropped; 196 bytes).
#include "LegacyRecord.h"

// Reads an old parser record (version 1). False with "Bad archive" for an unknown version or a short
// block of values, with "Unexpected archive content" when the stream ends elsewhere inside the record.
bool ReadLegacyVideoParser(CMessageSink& sink, CInStream& stream);
