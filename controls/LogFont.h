#pragma once
// The full description of a font as the program stores it: thirteen numeric fields and a face name
// of at most 31 characters. A negative height is the character height in pixels, a positive one the
// cell height; weight 400 is regular, 700 bold.
#include <cstdint>

// Pitch-and-family value: the low two bits the pitch, the high nibble the family.
inline constexpr std::uint8_t kFixedPitch = 1;
inline constexpr std::uint8_t kVariablePitch = 2;
inline constexpr std::uint8_t kFamilyRoman = 0x10;
inline constexpr std::uint8_t kFamilySwiss = 0x20;
inline constexpr std::uint8_t kFamilyModern = 0x30;
inline constexpr std::uint8_t kFamilyScript = 0x40;
inline constexpr std::uint8_t kFamilyDecorative = 0x50;
inline constexpr std::uint8_t kSymbolCharset = 2;

struct LOGFONT {
  static constexpr int kFaceSize = 32;  // 31 characters and the terminating zero

  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t escapement = 0;   // tenths of a degree
  std::int32_t orientation = 0;  // tenths of a degree
  std::int32_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  char faceName[kFaceSize] = {};

  friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};
