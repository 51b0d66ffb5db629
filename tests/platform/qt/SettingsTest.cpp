/*
 * Checks the settings layer from both of its sides: values encoded, stored and decoded through
 * OpenSettings, and the profile calls that address a value by section and name. Tests that write
 * open a SettingsSandbox first, so the stored values land in the sandbox's own ini file and the
 * location used before comes back when it goes out of scope. Some tests read that file as raw
 * text, because a round trip alone would still pass if the spelling on disk changed.
 */
#include "platform/qt/Settings.h"

#include <gtest/gtest.h>

#include "platform/qt/Profile.h"
#include "tests/support/QtTestSupport.h"

namespace {

using platform::CSettingsValue;
using platform::SettingsValueType;

// Sets only the kind and its own field; the rest keep their defaults, and the round trip compares
// those as well.
CSettingsValue Number(std::uint32_t n) {
  CSettingsValue v;
  v.type = SettingsValueType::Number;
  v.number = n;
  return v;
}
CSettingsValue Text(const std::string& s) {
  CSettingsValue v;
  v.type = SettingsValueType::Text;
  v.text = s;
  return v;
}
CSettingsValue Bytes(std::vector<std::uint8_t> b) {
  CSettingsValue v;
  v.type = SettingsValueType::Bytes;
  v.bytes = std::move(b);
  return v;
}
CSettingsValue Texts(std::vector<std::string> t) {
  CSettingsValue v;
  v.type = SettingsValueType::TextList;
  v.texts = std::move(t);
  return v;
}

// Every kind written to the file and read back by a fresh settings object keeps kind and value.
TEST(Settings, EveryKindRoundTripsThroughTheFile) {
  struct Case {
    const char* name;
    CSettingsValue value;
  };
  // The texts sit close to other spellings: "hex:zz" starts like stored bytes but has no hex
  // digits after the prefix. The empty and one-entry lists check that a list doesn't come back as
  // plain text.
  const Case cases[] = {
      {"number 0", Number(0)},
      {"number 2^32-1", Number(0xFFFFFFFFu)},
      {"text", Text("/media/My Disc, part 2")},
      {"text that looks like hex but is none", Text("hex:zz")},
      {"text with digits after a letter", Text("12abc")},
      {"bytes", Bytes({0x0a, 0x00, 0xff})},
      {"empty list", Texts({})},
      {"one-entry list", Texts({"a"})},
      {"two-entry list", Texts({"a", "b"})},
      {"entries with commas and spaces", Texts({"x, y", " z "})},
  };
  testsupport::SettingsSandbox sandbox;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes the same key, so it replaces the value of the case before and also shows
    // that a change of kind leaves nothing behind.
    platform::OpenSettings()->setValue("Test/Value", platform::EncodeSettingsValue(c.value));
    CSettingsValue back = platform::DecodeSettingsValue(platform::OpenSettings()->value("Test/Value"));
    // All five fields are compared whatever the kind, so a value that also fills a field of
    // another kind fails.
    EXPECT_EQ(back.type, c.value.type);
    EXPECT_EQ(back.number, c.value.number);
    EXPECT_EQ(back.text, c.value.text);
    EXPECT_EQ(back.bytes, c.value.bytes);
    EXPECT_EQ(back.texts, c.value.texts);
  }
}

// Reads the file's text instead of decoding it. The line break in the searched text pins the end
// of the value: "MF_RVER=3" alone would also match 30. The byte 0x0A must keep its leading zero,
// giving "0abc" and not "abc".
TEST(Settings, FileSpellsNumbersInDecimalAndBytesInLowerCaseHex) {
  testsupport::SettingsSandbox sandbox;
  platform::WriteProfileInt("Settings", "MF_RVER", 3);
  platform::WriteProfileBinary("Settings", "State", {0x0A, 0xBC});
  std::string ini = sandbox.IniText();
  EXPECT_NE(ini.find("[Settings]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MF_RVER=3\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("State=hex:0abc\n"), std::string::npos) << ini;
}

TEST(Settings, ProfileValuesReadTheirDefaultsUntilWritten) {
  testsupport::SettingsSandbox sandbox;
  EXPECT_EQ(platform::GetProfileInt("Settings", "CF_M", 1), 1);
  EXPECT_EQ(platform::GetProfileString("Settings", "MF_ID", "none"), "none");
  // Starts with one byte so that the failed read has something to clear; an empty vector would
  // pass even if the call left it untouched.
  std::vector<std::uint8_t> bytes{1};
  EXPECT_FALSE(platform::GetProfileBinary("Settings", "State", &bytes));
  EXPECT_TRUE(bytes.empty());

  platform::WriteProfileInt("Quillmoor Pro Options", "REV", -5);
  platform::WriteProfileString("Settings", "MF_ID", "/media/disc");
  platform::WriteProfileBinary("Settings", "State", {0, 1, 2});
  // The default 10 differs from the stored -5, so falling back to it can't pass for a read.
  EXPECT_EQ(platform::GetProfileInt("Quillmoor Pro Options", "REV", 10), -5);
  EXPECT_EQ(platform::GetProfileString("Settings", "MF_ID"), "/media/disc");
  EXPECT_TRUE(platform::GetProfileBinary("Settings", "State", &bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST(Settings, NumbersReadFromHandEditedText) {
  struct Case {
    const char* stored;
    int expected;
  };
  // 4294967295 is 2^32-1 and fits 32 unsigned bits, so as an int it reads -1. 99999999999 doesn't
  // fit, and like "x" and the empty text it gives the default 42, a number no valid case expects.
  const Case cases[] = {{"3", 3}, {" 7 ", 7}, {"-5", -5}, {"4294967295", -1}, {"x", 42}, {"", 42}, {"99999999999", 42}};
  testsupport::SettingsSandbox sandbox;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    platform::OpenSettings()->setValue("Settings/N", QString(c.stored));
    EXPECT_EQ(platform::GetProfileInt("Settings", "N", 42), c.expected);
  }
}

TEST(Settings, DeletingASectionTakesItsSubsectionsButNeverTheWholeFile) {
  testsupport::SettingsSandbox sandbox;
  platform::WriteProfileInt("Settings", "MF_RVER", 3);
  platform::WriteProfileInt("Docking/Profiles/DBG/Bars", "A", 1);
  platform::WriteProfileInt("Docking/Profiles/DBG", "B", 1);
  platform::WriteProfileInt("Docking/Profiles/CFRMPRGR0", "C", 1);
  // These names have nothing left once the separators are trimmed. QSettings takes the removal of
  // an empty key as the removal of everything in the current group, so they must be stopped before
  // that.
  for (const char* nothing : {"", "/", "\\\\"}) platform::DeleteProfileSection(nothing);
  EXPECT_EQ(platform::GetProfileInt("Settings", "MF_RVER", 0), 3);

  // Named with backslashes although the keys were written with slashes: both must reach the same
  // group. The sibling CFRMPRGR0 shares the parent path and must survive.
  platform::DeleteProfileSection("Docking\\Profiles\\DBG");
  auto settings = platform::OpenSettings();
  EXPECT_FALSE(settings->contains("Docking/Profiles/DBG/Bars/A"));
  EXPECT_FALSE(settings->contains("Docking/Profiles/DBG/B"));
  EXPECT_TRUE(settings->contains("Docking/Profiles/CFRMPRGR0/C"));
  EXPECT_TRUE(settings->contains("Settings/MF_RVER"));
}

// Separators at either end and doubled ones at the end are dropped, so an empty path comes out
// empty and not as "/".
TEST(Settings, GroupPathsTakeEitherSeparator) {
  EXPECT_EQ(platform::SettingsGroupPath("Docking\\Profiles\\DBG"), "Docking/Profiles/DBG");
  EXPECT_EQ(platform::SettingsGroupPath("/Settings//"), "Settings");
  EXPECT_EQ(platform::SettingsGroupPath(""), "");
}

TEST(Settings, SandboxRestoresTheLocationBefore) {
  std::string outside = platform::OpenSettings()->fileName().toStdString();
  {
    // The inner scope ends the sandbox's life before the location is read again below.
    testsupport::SettingsSandbox sandbox;
    EXPECT_EQ(platform::OpenSettings()->fileName().toStdString(), sandbox.IniPath().string());
  }
  EXPECT_EQ(platform::OpenSettings()->fileName().toStdString(), outside);
}

}  // namespace
