#pragma once
// Small DVD-Video value types shared by the model and the views: the colour lookup table of a PGC with
// its RGB conversion and its text form (.clt), the country table of parental management and the
// language table of language units, stream attributes and the language registers.
// The playback time code and the sector map live next door and come with this header.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "DVD/ifo/SectorMap.h"
#include "DVD/ifo/TimeCode.h"

// One colour table entry as stored in a PGC and in the IFO: 0, Y, Cr, Cb.
using CClutEntry = std::array<std::uint8_t, 4>;
// The 16-entry colour lookup table of a PGC (64 bytes, in IFO order).
using CClut = std::array<CClutEntry, 16>;
constexpr int kClutEntries = 16;

void CopyClut(CClut& target, const CClut& source);

// A value below 0 gives 0, above 255 gives 255, anything else itself, truncated toward zero.
std::uint8_t ClampToByte(double value);
// ITU-R BT.601, studio range. An index outside 0..15 converts nothing and gives false
// (R, G and B are then 0).
bool YCrCbToRgb(const CClut& table, int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
// Writes Y, Cr and Cb of the entry; its byte 0 keeps its value.
bool RgbToYCrCb(CClut& table, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The .clt text: "{", sixteen "{ Y , Cr , Cb }" lines, "}". True when the stream has no error after.
bool WriteClutText(const CClut& table, std::ostream& out);
// Replaces the table only when the whole text was read; false and the table unchanged otherwise.
bool ReadClutText(CClut& table, std::istream& in);

// The colour table's export and import commands, as files: the text written whole through a
// replacing file, and read only from a regular file (OpenBraceTextFile), so a FIFO, a socket or a
// device is refused at once. False with the message for the user in *error: "Error saving CLUT into
// file!" (followed by the file and the reason when it could not be written, WithFileFailure), or
// "Error loading CLUT from file!" with the table unchanged.
inline constexpr const char* kClutExportFailed = "Error saving CLUT into file!";
inline constexpr const char* kClutImportFailed = "Error loading CLUT from file!";
bool ExportClutFile(const std::string& path, const CClut& table, std::string* error);
bool ImportClutFile(const std::string& path, CClut& table, std::string* error);

// The country table (ISO 3166-1 as of 2002, 240 entries in alphabetical order of the English name).
int GetCountryCount();
std::string GetCountryName(int index);    // "undefined" outside the table
std::string GetCountryCode(int index);    // alpha-2, "undefined" outside the table
std::string GetCountryCode3(int index);   // alpha-3, "undefined" outside the table
std::uint16_t GetCountryNumber(int index);  // numeric code, 0 outside the table
int FindCountry(std::uint16_t number);    // first entry with that numeric code, or -1

// The language table (ISO 639 as of 1989, 139 entries).
int GetLanguageCount();
std::string GetLanguageName(int index);  // "undefined" outside the table
// The two code characters; two zero bytes outside the table.
std::array<char, 2> GetLanguageCode(int index);
// The code as a 16-bit register value, first character in the high byte; 0 outside the table.
std::uint16_t GetLanguageCodeValue(int index);
// Index of the first entry with exactly these two characters, or -1.
int FindLanguage(const char code[2]);
inline int FindLanguage(const std::uint8_t code[2]) { return FindLanguage(reinterpret_cast<const char*>(code)); }
// The two characters as text when both are ASCII letters, else an empty text.
std::string LanguageCodeText(const char code[2]);
inline std::string LanguageCodeText(const std::uint8_t code[2]) {
  return LanguageCodeText(reinterpret_cast<const char*>(code));
}
bool SameLanguageCode(const char a[2], const char b[2]);
inline bool SameLanguageCode(const std::uint8_t a[2], const std::uint8_t b[2]) {
  return SameLanguageCode(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
}
