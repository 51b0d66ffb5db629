#pragma once
// One position of an edit mask: an input position that takes one typed character of a class, or a
// literal that shows a fixed character.
#include <cstdint>

class CMaskData {
public:
  enum Type : int {
    kDecimalSeparator = 0,   // "."
    kThousandsSeparator = 1, // ","
    kTimeSeparator = 2,      // ":"
    kDateSeparator = 3,      // "/"
    kDigit = 4,              // "#": 0-9
    kHexDigit = 5,           // "H": stored upper case
    kBinaryDigit = 6,        // "B": 0 or 1
    kAlphanumeric = 7,       // "A": a letter or a digit
    kLetter = 8,             // "?"
    kUpperLetter = 9,        // ">": stored upper case
    kLowerLetter = 10,       // "<": stored lower case
    kAnyCharacter = 11,      // "&": codes 32-126 and 128-255
    kEscaped = 12,           // "\" and the character after it
    kLiteral = 13,           // any other character
  };

  bool IsInput() const { return type >= kDigit && type <= kAnyCharacter; }

  int type = kLiteral;
  char character = 0;
};
