/*
 * Checks CRegistryKey against a settings file inside a sandbox that each test makes for itself. A
 * key is opened by a backslash path, its values are reached through GetValue, and results are read
 * back through a second key, the platform settings or the raw INI text. Together the tests fix
 * what is loaded, stored, cut, dropped and deleted. Open has to succeed first: on a key that is
 * not open, setting a value changes only the object in memory.
 */
#include "DvdGui/framework/RegistryKey.h"

#include <gtest/gtest.h>

#include "platform/qt/Profile.h"
#include "platform/qt/Settings.h"
#include "tests/support/QtTestSupport.h"

namespace {

// The first part of the path becomes the INI section [Docking] and the rest prefixes each entry
// name. Through OpenSettings the same path is written with slashes, as Docking/Profiles/DBG.
constexpr const char* kKey = "Docking\\Profiles\\DBG";

TEST(RegistryKey, FourValueTypesRoundTripThroughTheFile) {
  testsupport::SettingsSandbox sandbox;
  {
    CRegistryKey key(CRegistryKey::kCreate);
    ASSERT_TRUE(key.Open(kKey));
    key.GetValue("Name").SetString("Tree pane");
    // With all 32 bits set, a value narrowed or clamped on its way through the file would not
    // compare equal.
    key.GetValue("Width").SetDword(0xFFFFFFFFu);
    const std::uint8_t bytes[] = {0x66, 0x00, 0xff};
    key.GetValue("State").SetBinary(bytes, sizeof bytes);
    const char list[] = "a\0b\0";  // with the usual final empty string
    key.GetValue("Bars").SetMultiString(list, sizeof list, false);
    EXPECT_EQ(key.GetValue("Bars").GetMultiString(), (std::vector<std::string>{"a", "b"}));
  }
  // The writing key is gone by now, so what this one returns was loaded from the file. Without
  // kCreate, Open succeeds only because the key is already stored.
  CRegistryKey key(0);
  ASSERT_TRUE(key.Open(kKey));
  ASSERT_EQ(key.GetValueCount(), 4u);
  // Names are matched without regard to case. A failed match would make a new value object, which
  // the second count of 4 below would show.
  EXPECT_EQ(key.GetValue("NAME").GetType(), REGVAL_STRING);
  EXPECT_EQ(key.GetValue("name").GetString(), "Tree pane");
  EXPECT_EQ(key.GetValue("Width").GetType(), REGVAL_DWORD);
  EXPECT_EQ(key.GetValue("Width").GetDword(), 0xFFFFFFFFu);
  EXPECT_EQ(key.GetValue("State").GetType(), REGVAL_BINARY);
  EXPECT_EQ(key.GetValue("State").GetBinary(), (std::vector<std::uint8_t>{0x66, 0x00, 0xff}));
  EXPECT_EQ(key.GetValue("Bars").GetType(), REGVAL_MULTI_STRING);
  EXPECT_EQ(key.GetValue("Bars").GetMultiString(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(key.GetValueCount(), 4u);  // every lookup found its loaded value
  std::string ini = sandbox.IniText();
  EXPECT_NE(ini.find("[Docking]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Profiles\\DBG\\State=hex:6600ff"), std::string::npos) << ini;
}

TEST(RegistryKey, LoadingWritesNothingBackAndSkipsValuesTooLarge) {
  testsupport::SettingsSandbox sandbox;
  platform::WriteProfileString(kKey, "Small", "x");
  // One byte over the limit: 2049 bytes are skipped while the 2048 of Fits still load, so Small
  // and Fits give the count of 2.
  platform::WriteProfileBinary(kKey, "Large", std::vector<std::uint8_t>(2049, 1));
  platform::WriteProfileBinary(kKey, "Fits", std::vector<std::uint8_t>(2048, 1));
  std::string before = sandbox.IniText();
  CRegistryKey key(0);
  ASSERT_TRUE(key.Open(kKey));
  EXPECT_EQ(key.GetValueCount(), 2u);
  EXPECT_EQ(sandbox.IniText(), before);
}

TEST(RegistryKey, ReopeningTheSamePathKeepsValuesAnotherDropsThem) {
  testsupport::SettingsSandbox sandbox;
  platform::WriteProfileInt("A", "One", 1);
  platform::WriteProfileInt("B", "Two", 2);
  CRegistryKey key(0);
  ASSERT_TRUE(key.Open("A"));
  key.GetValue("Extra");  // a value object made by a lookup stays with its key
  // The path differs only in case and counts as the same key, so nothing is dropped: One and Extra
  // make 2.
  ASSERT_TRUE(key.Open("a"));
  EXPECT_EQ(key.GetValueCount(), 2u);
  ASSERT_TRUE(key.Open("B"));
  ASSERT_EQ(key.GetValueCount(), 1u);
  EXPECT_EQ(key.GetValueAt(0).GetName(), "Two");
}

TEST(RegistryKey, OpenWithoutCreateFailsOnAMissingKey) {
  testsupport::SettingsSandbox sandbox;
  CRegistryKey key(0);
  EXPECT_FALSE(key.Open("Nothing\\Here"));
  EXPECT_FALSE(key.IsOpen());
  key.GetValue("X").SetDword(1);  // not open: kept, not written
  EXPECT_EQ(key.GetValue("X").GetDword(), 1u);
  EXPECT_FALSE(platform::OpenSettings()->contains("Nothing/Here/X"));
}

TEST(RegistryKey, DeleteKeyRemovesNestedKeysButNeverTheWholeFile) {
  testsupport::SettingsSandbox sandbox;
  platform::WriteProfileInt("Settings", "MF_RVER", 3);
  platform::WriteProfileInt("Docking\\Profiles\\DBG\\Bar0\\Inner", "A", 1);
  platform::WriteProfileInt(kKey, "B", 1);
  platform::WriteProfileInt("Docking\\Profiles\\CFRMPRGR0", "C", 1);

  CRegistryKey missing(0);
  missing.Open("Docking\\Profiles\\Missing");
  missing.DeleteKey();  // nothing to delete
  // Neither path names a key below the root. Had either cleared the file, the checks for the
  // surviving entries at the end would fail.
  CRegistryKey::DeleteSubtree("");
  CRegistryKey::DeleteSubtree("\\");

  CRegistryKey key(0);
  ASSERT_TRUE(key.Open(kKey));
  key.DeleteKey();
  EXPECT_FALSE(key.IsOpen());
  auto settings = platform::OpenSettings();
  EXPECT_FALSE(settings->contains("Docking/Profiles/DBG/Bar0/Inner/A"));
  EXPECT_FALSE(settings->contains("Docking/Profiles/DBG/B"));
  EXPECT_TRUE(settings->contains("Docking/Profiles/CFRMPRGR0/C"));
  EXPECT_TRUE(settings->contains("Settings/MF_RVER"));
}

TEST(RegistryKey, MultiStringPiecesFollowTheCountedBytes) {
  struct Case {
    const char* name;
    // Built with an explicit length, since the zeros inside the data would otherwise end the
    // string early.
    std::string data;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"usual final empty string", std::string("a\0b\0\0", 5), {"a", "b"}},
      {"two bytes or fewer", std::string("a\0", 2), {}},
      {"last piece without its zero", std::string("a\0bc", 4), {"a"}},
      {"one piece", std::string("abc\0\0", 5), {"abc"}},
  };
  testsupport::SettingsSandbox sandbox;
  CRegistryKey key(CRegistryKey::kCreate);
  ASSERT_TRUE(key.Open("Lists"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case reuses the value L, so pieces left from the case before would show up in the
    // result.
    CRegistryValue& value = key.GetValue("L");
    value.SetMultiString(c.data.data(), c.data.size(), false);
    EXPECT_EQ(value.GetMultiString(), c.expected);
  }
}

TEST(RegistryKey, LongNamesAndTextsAreCut) {
  testsupport::SettingsSandbox sandbox;
  CRegistryKey key(CRegistryKey::kCreate);
  ASSERT_TRUE(key.Open("Cut"));
  std::string longName(3000, 'n');
  CRegistryValue& value = key.GetValue(longName);
  EXPECT_EQ(value.GetName().size(), 2047u);
  value.SetString(std::string(3000, 't'));
  EXPECT_EQ(value.GetString().size(), 2047u);
}

}  // namespace
