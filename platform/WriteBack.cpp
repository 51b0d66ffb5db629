/*
 * Passes byte ranges to the kernel as hints to start disk transfers early, dropping both results.
 */
#include "platform/WriteBack.h"

#include <fcntl.h>

#include <limits>

namespace platform {

void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count) {
  constexpr std::uint64_t kMaxOffset = std::uint64_t(std::numeric_limits<off_t>::max());
  // Testing offset first keeps the subtraction from wrapping. A count of 0 passes and means up to
  // the end of the file.
  if (offset > kMaxOffset || count > kMaxOffset - offset) return;
  (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
}

void StartReading(int fd, std::uint64_t offset, std::uint64_t count) {
  constexpr std::uint64_t kMaxOffset = std::uint64_t(std::numeric_limits<off_t>::max());
  if (offset > kMaxOffset || count > kMaxOffset - offset) return;
  (void)::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(count), POSIX_FADV_WILLNEED);
}

}  // namespace platform
