#pragma once
// A player profile: the preferences and capabilities of the simulated player (languages, country
// and parental level, audio capabilities, region, what system register 7 counts). It seeds the
// system registers when a run starts and is stored by the settings dialog as a 22-byte record:
//
//   0  1  version, always 1
//   1  2  menuLanguage, first character first
//   3  2  countryCode          (numbers little-endian)
//   5  2  parentalLevel
//   7  2  videoPreference      (kept in the record, never applied to a register)
//   9  2  audioCapabilities
//  11  2  audioExtension
//  13  2  subpictureExtension
//  15  2  regionMask           (bit n - 1 allows region n)
//  17  2  audioLanguage, first byte first
//  19  2  subpictureLanguage, first byte first
//  21  1  sprm7Mode            (1: register 7 holds the chapter number, 0: the program number)
#include <cstdint>

class CInStream;
class COutStream;

struct CPlayerSettings {
  static constexpr std::uint8_t kVersion = 1;
  static constexpr std::uint32_t kRecordSize = 22;

  char menuLanguage[2] = {'e', 'n'};
  std::uint16_t countryCode = 840;
  std::uint16_t parentalLevel = 15;
  std::uint16_t videoPreference = 0x400;
  std::uint16_t audioCapabilities = 0x5C00;
  std::uint16_t audioExtension = 0;
  std::uint16_t subpictureExtension = 0;
  std::uint16_t regionMask = 0x00FF;
  std::uint8_t audioLanguage[2] = {0xFF, 0xFF};
  std::uint8_t subpictureLanguage[2] = {0xFF, 0xFF};
  std::uint8_t sprm7Mode = 1;

  // False, the fields untouched, for a version other than 1 and for a record that ends early (the
  // stream's ok flag cleared by a short transfer).
  bool Read(CInStream& in);
  bool Write(COutStream& out) const;
};
