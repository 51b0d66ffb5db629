#pragma once
// The program's settings: one INI file, $XDG_CONFIG_HOME/Brenvacor/QuillmoorPro.ini. Sections and
// keys below them are groups ("Settings", "Docking/Profiles/DBG"); a key path may be written with
// backslashes or slashes. Values keep one of four kinds, stored so that a person can read them:
//   number       MF_RVER=3            (32-bit; a stored negative number reads as its 32-bit pattern)
//   text         MF_ID=/media/disc
//   bytes        State=hex:0a00ff     (lower-case hex after "hex:")
//   text list    Names=a, b           (entries are never empty, as in the registry's lists)
#include <QSettings>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kSettingsOrganization = "Brenvacor";
inline constexpr const char* kSettingsApplication = "QuillmoorPro";

std::unique_ptr<QSettings> OpenSettings();

// "Software\\A/B\\" -> "A/B" style group path: separators become '/', empty pieces go away.
QString SettingsGroupPath(const std::string& keyPath);

enum class SettingsValueType { None, Text, Bytes, Number, TextList };

struct CSettingsValue {
  SettingsValueType type = SettingsValueType::None;
  std::uint32_t number = 0;
  std::string text;
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> texts;
};

// The stored form of a value, and the value a stored form reads as.
QVariant EncodeSettingsValue(const CSettingsValue& value);
CSettingsValue DecodeSettingsValue(const QVariant& stored);

// A stored number: decimal, optionally negative; false when the text is none.
bool ParseSettingsNumber(const QString& text, std::uint32_t* number);

}  // namespace platform
