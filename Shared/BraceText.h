#pragma once
// The brace texts of the colour table (.clt), colour scheme (.mct) and button layout (.mbl) files:
// blocks in "{" "}", integers, names and the punctuation "," and "=", separated by any white space.
// Each reader fails on the first thing it does not expect; what was read before stays taken.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

// Skips white space and takes one character; false when there is none or it is not the expected one.
bool ExpectChar(std::istream& in, char expected);
// Skips white space and shows the next character without taking it; false at the end of the text.
bool PeekChar(std::istream& in, char& c);
// A decimal integer after white space.
bool ReadInteger(std::istream& in, long long& value);
// An integer that must lie in low..high.
bool ReadIntegerIn(std::istream& in, long long low, long long high, long long& value);
// An integer of which the low byte is kept (the files' 0-255 values; larger ones wrap).
bool ReadLowByte(std::istream& in, std::uint8_t& value);
// Skips white space, then takes letters, digits and - . / : \ _ (at most 4095); the first other
// character stays in the stream.
void ReadToken(std::istream& in, std::string& token);

// The longest brace-text file read: far above any layout of 36 buttons with three groups each.
inline constexpr std::size_t kBraceTextFileLimit = 1 << 20;
// Opens a brace-text file that a user named and holds its text in in. Only a regular file of at most
// kBraceTextFileLimit bytes is read: a FIFO, a device or a folder is refused at once instead of
// blocking the program. False (errno set) when the file cannot be read.
bool OpenBraceTextFile(const std::string& path, std::istringstream& in);
