#pragma once
// The application profile: named values in sections of the settings file (platform/qt/Settings.h).
// A missing value reads as the default given; numbers are 32-bit.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
void WriteProfileInt(const std::string& section, const std::string& entry, int value);
std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue = std::string());
void WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
// False (and bytes empty) when the value is missing or holds no bytes.
bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<std::uint8_t>* bytes);
void WriteProfileBinary(const std::string& section, const std::string& entry, const std::vector<std::uint8_t>& bytes);
// Removes one value; removing a section takes its values and subsections with it.
void DeleteProfileValue(const std::string& section, const std::string& entry);
void DeleteProfileSection(const std::string& section);

}  // namespace platform
