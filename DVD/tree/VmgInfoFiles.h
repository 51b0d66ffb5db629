#pragma once
// The VMG's VIDEO_TS.IFO and VIDEO_TS.BUP in an export's folder: the two files that make the folder a
// disc to a reader, which opens either of them (the BUP when the IFO is missing or unreadable) under
// any spelling of the name. An export removes an older pair before it writes anything and writes its
// own pair last, so that at every instant the folder is either no disc at all or the whole new one.
#include <cstdint>
#include <string>
#include <vector>

class CMessageSink;

// Removes VIDEO_TS.IFO and VIDEO_TS.BUP in every spelling of the names, and the files an interrupted
// export left under the names of its pair. False, with an error naming the file, when one of them
// stays (an immutable file, a folder of that name, a folder that may not be written): the older disc
// would then be read over the new files. folder ends with '/'.
bool RemoveVmgInfoFiles(CMessageSink& sink, const std::string& folder);

// Writes image as VIDEO_TS.IFO and VIDEO_TS.BUP, once every other file of the export is on the disk:
// both names first hold the bytes with the VMG identifier cleared, which no reader takes for a disc,
// as one file with two names; one write of the identifier then makes both a disc at once; last the
// BUP's own copy, written beforehand under another name, is renamed over its name. (On a file system
// without links each name is its own file from the start and the two identifiers are written one
// after the other.) On failure the identifier is cleared again and both names are removed; false
// with an error.
bool WriteVmgInfoFiles(CMessageSink& sink, const std::string& folder, const std::vector<std::uint8_t>& image);
