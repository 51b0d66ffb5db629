/*
 * Reads the elements of brace texts from a stream, skipping white space before each. Most readers
 * answer false on a mismatch, but ReadToken signals one by an empty token.
 */
#include "Shared/BraceText.h"

#include <cctype>
#include <utility>

#include "platform/File.h"

namespace {

bool IsTokenChar(int c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '/' || c == ':' || c == '\\' || c == '_';
}

}  // namespace

bool ExpectChar(std::istream& in, char expected) {
  char c = 0;
  // A wrong character is taken too, so a caller with alternatives must use PeekChar first.
  if (!(in >> std::ws) || !in.get(c)) return false;
  return c == expected;
}

bool PeekChar(std::istream& in, char& c) {
  if (!(in >> std::ws)) return false;
  const int next = in.peek();
  if (next == std::char_traits<char>::eof()) return false;
  c = static_cast<char>(next);
  return true;
}

bool ReadInteger(std::istream& in, long long& value) { return static_cast<bool>(in >> value); }

bool ReadIntegerIn(std::istream& in, long long low, long long high, long long& value) {
  return ReadInteger(in, value) && value >= low && value <= high;
}

bool ReadLowByte(std::istream& in, std::uint8_t& value) {
  long long v = 0;
  if (!ReadInteger(in, v)) return false;
  // 300 is kept as 44, and -1 as 255.
  value = static_cast<std::uint8_t>(static_cast<unsigned long long>(v) & 0xFF);
  return true;
}

void ReadToken(std::istream& in, std::string& token) {
  token.clear();
  in >> std::ws;
  // The rest of a longer name stays in the stream.
  while (token.size() < 4095) {
    int c = in.peek();
    if (c == std::char_traits<char>::eof() || !IsTokenChar(c)) break;
    token.push_back(static_cast<char>(in.get()));
  }
}

bool OpenBraceTextFile(const std::string& path, std::istringstream& in) {
  std::string text;
  if (!platform::ReadSmallFile(path, kBraceTextFileLimit, text)) return false;
  in.str(std::move(text));
  // Replacing the text keeps old end or failure flags, which would make a reused stream fail at
  // once.
  in.clear();
  return true;
}
