#pragma once
// The texts windows show for sizes in megabytes and for playback times.
#include <cstdint>
#include <string>

class CTimeCode;

// "%.2f Mb" of count / 1 048 576.
std::string FormatMegabytes(std::uint64_t bytes);
// "%.0f Mb" of the quotient raised to the next whole number (a whole quotient stays).
std::string FormatMegabytesCeil(std::uint64_t bytes);
// "hh:mm:ss.ff" of a DVD playback time; its frame-rate code does not count.
std::string FormatPlaybackTime(const CTimeCode& time);
// The same of a playback time's four stored BCD bytes.
std::string FormatPlaybackTime(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t frames);
