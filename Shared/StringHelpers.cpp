/*
 * Formats printf-style text, converts bytes to and from hex, and turns error codes into text. The
 * variadic functions share FormatTextV, which tries a stack buffer first and allocates only for
 * longer results; the error functions build on each other, from the code's text up to the message
 * box.
 */
#include "Shared/StringHelpers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Shared/ProgressSink.h"
#include "platform/MessageBox.h"

std::string FormatTextV(const char* format, va_list args) {
  // The first pass uses up the copy, which leaves args intact for a second pass.
  va_list copy;
  va_copy(copy, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the closing zero: 511 characters still fit, 512 need the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  // One byte more for the zero that vsnprintf writes; the resize below drops it again.
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatTextV(format, args);
  va_end(args);
  return s;
}

void FormatProgressText(CProgressSink* progress, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatTextV(format, args);
  va_end(args);
  if (progress) progress->SetText(s);
}

char* BytesToHex(const std::uint8_t* bytes, char* out, std::size_t count, bool terminate) {
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  if (terminate) out[2 * count] = '\0';
  return out;
}

std::string BytesToHex(const std::uint8_t* bytes, std::size_t count) {
  std::string s(count * 2, '\0');
  BytesToHex(bytes, s.data(), count, false);
  return s;
}

// out must have room for textLength / 2 bytes. On false, the bytes decoded before the bad
// character stay in out. An odd last character is still checked, though it is not stored.
bool HexToBytes(const char* text, std::uint8_t* out, std::size_t textLength) {
  std::memset(out, 0, textLength / 2);
  for (std::size_t i = 0; i < textLength; ++i) {
    char c = text[i];
    std::uint8_t v;
    if (c >= '0' && c <= '9')
      v = static_cast<std::uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      v = static_cast<std::uint8_t>(c - 'A' + 10);
    else
      return false;
    if (i / 2 >= textLength / 2) return true;  // odd trailing digit: nothing to fill
    // For "4A" the 4 stores 0x40, then the A adds 0x0A to give 0x4A.
    if (i % 2 == 0)
      out[i / 2] = static_cast<std::uint8_t>(v << 4);
    else
      out[i / 2] |= v;
  }
  return true;
}

CPlainString GetErrorText(int errorCode) {
  char buf[512];
  buf[0] = '\0';
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(errorCode, buf, sizeof buf);
  if (!text || !*text) return CPlainString(FormatText("Unknown error %d", errorCode).c_str());
  return CPlainString(text);
}

CPlainString GetLastErrorText() { return GetErrorText(errno); }

void ShowLastErrorBox(const char* text) {
  // Fetched before the message is built, since other calls may change errno.
  CPlainString errorText = GetLastErrorText();
  std::string message = std::string(text ? text : "") + errorText.GetText();
  platform::ShowMessageBox("Error", message, platform::MessageBoxIcon::Information);
}
