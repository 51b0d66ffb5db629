#pragma once
// State of a video parser as older project files stored it (read and dropped; 196 bytes).
#include "VDS/LegacyRecord.h"

// Reads an old parser record (version 1). False with "Bad archive" for an unknown version or when the
// stream ends before the end of its block of values, with "Unexpected archive content" when it ends
// after the block.
bool ReadLegacyVideoParser(CMessageSink& sink, CInStream& stream);
