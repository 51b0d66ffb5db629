/*
 * Keeps named values of the program in the INI settings file, each found by a section path and an
 * entry. Every call opens the settings through OpenSettings and lets them go before it returns, so
 * nothing is held here between calls. Key builds the full key for single values. Numbers and
 * strings are stored as plain text, while bytes pass through EncodeSettingsValue and
 * DecodeSettingsValue.
 */
#include "platform/qt/Profile.h"

#include "platform/qt/Settings.h"

namespace platform {
namespace {

// Section "Docking\Profiles" with entry "State" gives "Docking/Profiles/State". An empty section
// gives the bare entry, without a leading slash.
QString Key(const std::string& section, const std::string& entry) {
  QString group = SettingsGroupPath(section);
  return group.isEmpty() ? QString::fromStdString(entry) : group + QChar('/') + QString::fromStdString(entry);
}

}  // namespace

int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
  auto settings = OpenSettings();
  QVariant stored = settings->value(Key(section, entry));
  std::uint32_t number = 0;
  // The number parser refuses leading blanks, so they are trimmed first: " 42 " reads as 42, while
  // "42x" gives the default.
  if (!stored.isValid() || !ParseSettingsNumber(stored.toString().trimmed(), &number)) return defaultValue;
  // The 32-bit pattern is taken as signed, so "-1" and "4294967295" both return -1.
  return static_cast<int>(number);
}

void WriteProfileInt(const std::string& section, const std::string& entry, int value) {
  OpenSettings()->setValue(Key(section, entry), QString::number(value));
}

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& defaultValue) {
  auto settings = OpenSettings();
  QVariant stored = settings->value(Key(section, entry));
  if (!stored.isValid()) return defaultValue;
  // The stored form is returned undecoded: a bytes value reads here as its "hex:" text.
  return stored.toString().toStdString();
}

void WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
  OpenSettings()->setValue(Key(section, entry), QString::fromStdString(value));
}

bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<std::uint8_t>* bytes) {
  // Cleared before anything can fail, so that old contents never survive a false return.
  bytes->clear();
  auto settings = OpenSettings();
  QVariant stored = settings->value(Key(section, entry));
  if (!stored.isValid()) return false;
  CSettingsValue value = DecodeSettingsValue(stored);
  // An empty byte array is stored as a bare "hex:" and reads as false, just like a missing value.
  if (value.type != SettingsValueType::Bytes || value.bytes.empty()) return false;
  *bytes = std::move(value.bytes);
  return true;
}

void WriteProfileBinary(const std::string& section, const std::string& entry, const std::vector<std::uint8_t>& bytes) {
  CSettingsValue value;
  value.type = SettingsValueType::Bytes;
  value.bytes = bytes;
  OpenSettings()->setValue(Key(section, entry), EncodeSettingsValue(value));
}

void DeleteProfileValue(const std::string& section, const std::string& entry) {
  // With an empty entry the key would name the section itself, or everything when the section is
  // empty too.
  if (entry.empty()) return;
  OpenSettings()->remove(Key(section, entry));
}

void DeleteProfileSection(const std::string& section) {
  QString group = SettingsGroupPath(section);
  if (group.isEmpty()) return;  // never the whole file
  OpenSettings()->remove(group);
}

}  // namespace platform
