#pragma once
// Starting the disk's writing of what a file was given, ahead of a sync that must wait for it.
#include <cstdint>

namespace platform {

// Starts writing the range of the file to the disk and returns at once: a sync of the file later
// has that much less left to wait for. Nothing changes for a reader; a failure shows in the later
// sync, so none is reported here.
void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count);

}  // namespace platform
