/*
 * Formats byte counts and playback times as text. Both megabyte functions divide by 1 048 576, and
 * the overload taking four bytes builds a CTimeCode and hands it to the other.
 */
#include "DvdGui/common/SizeAndTimeText.h"

#include "DVD/ifo/TimeCode.h"
#include "Shared/StringHelpers.h"

namespace {

constexpr double kMegabyte = 1048576.0;

}  // namespace

std::string FormatMegabytes(std::uint64_t bytes) {
  return FormatText("%.2f Mb", static_cast<double>(bytes) / kMegabyte);
}

// 1 048 576 bytes give "1 Mb" and 1 048 577 give "2 Mb".
std::string FormatMegabytesCeil(std::uint64_t bytes) {
  // Whole megabytes plus one for any rest: exact for every count, where a double quotient rounds.
  std::uint64_t whole = bytes / 1048576u + (bytes % 1048576u != 0 ? 1 : 0);
  return FormatText("%.0f Mb", static_cast<double>(whole));
}

std::string FormatPlaybackTime(const CTimeCode& time) {
  return FormatText("%02d:%02d:%02d.%02d", time.GetHours(), time.GetMinutes(), time.GetSeconds(), time.GetFrames());
}

std::string FormatPlaybackTime(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t frames) {
  // The order is fixed: hours, minutes, seconds, frames.
  const std::uint8_t bytes[4] = {hours, minutes, seconds, frames};
  return FormatPlaybackTime(CTimeCode(bytes));
}
