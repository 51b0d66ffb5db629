#pragma once
// The small text helpers the model shares: printf-style formatting, hex text of bytes, and the
// system's text for an error.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Shared/PlainString.h"

class CProgressSink;

// printf-style formatting into a string of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
// Formats and hands the text to the progress sink's SetText (nothing when the sink is null).
void FormatProgressText(CProgressSink* progress, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Two upper-case hex digits per byte, high nibble first; with terminate a zero follows.
char* BytesToHex(const std::uint8_t* bytes, char* out, std::size_t count, bool terminate);
std::string BytesToHex(const std::uint8_t* bytes, std::size_t count);
// Zeroes textLength/2 bytes, then decodes; any character other than 0-9 A-F stops and returns false.
bool HexToBytes(const char* text, std::uint8_t* out, std::size_t textLength);

// The system's text for an error code (errno of the calling thread by default).
CPlainString GetLastErrorText();
CPlainString GetErrorText(int errorCode);
// Shows text + the last error's system text in a box titled "Error".
void ShowLastErrorBox(const char* text);
