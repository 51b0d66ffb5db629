#pragma once
// Starting the disk's writing of what a file was given, ahead of a sync that must wait for it, and
// its reading of what a file is about to be asked for.
#include <cstdint>

namespace platform {

// Starts writing the range of the file to the disk and returns at once: a sync of the file later
// has that much less left to wait for. Nothing changes for a reader; a failure shows in the later
// sync, so none is reported here.
void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count);
// Starts reading the range of the file into memory and returns at once: many small reads asked for
// together go to the disk together, where one read after the other waits for each.
void StartReading(int fd, std::uint64_t offset, std::uint64_t count);

}  // namespace platform
