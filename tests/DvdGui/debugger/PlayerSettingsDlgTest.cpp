// Player profiles kept in the settings: a round trip through "DSD_AR", damaged texts that keep the
// profiles before the damage, the history size, and the dialog's add, delete, rename and Cancel.
#include "DvdGui/debugger/PlayerSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "Shared/DataStream.h"
#include "controls/IconListBox.h"
#include "platform/qt/Profile.h"
#include "tests/support/QtTestSupport.h"

namespace {

// Checks how player profiles survive storage as hex text and editing in the dialog. Helpers build
// two known profiles and turn raw bytes into hex. A test that needs stored values opens a
// SettingsSandbox, writes them there and only then constructs the dialog, which reads them as it
// is built. Results are read through the dialog's getters and, after accept or reject, from the
// settings.
std::vector<std::string> Names(const CPlayerProfileArray& profiles) {
  std::vector<std::string> names;
  for (const auto& p : profiles) names.push_back(p->m_name);
  return names;
}

// Two profiles, the second with other settings.
CPlayerProfileArray TwoProfiles() {
  // Each call builds new profiles with the same content. The name "home" must keep its four
  // letters, because the damage test computes a byte offset from its length.
  CPlayerProfileArray profiles;
  profiles.push_back(std::make_unique<CPlayerProfile>(CPlayerSettings{}, "home"));
  CPlayerSettings other;
  other.countryCode = 276;
  other.parentalLevel = 3;
  other.audioLanguage[0] = 'd';
  other.audioLanguage[1] = 'e';
  other.sprm7Mode = 0;
  profiles.push_back(std::make_unique<CPlayerProfile>(other, "kids"));
  return profiles;
}

// The hex text of raw bytes.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  CHexOutStream out;
  out.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return out.GetText();
}

}  // namespace

TEST(PlayerSettingsDlgTest, ProfilesRoundTripThroughTheSettings) {
  testsupport::SettingsSandbox sandbox;
  const std::string text = CPlayerSettingsDlg::WriteProfiles(TwoProfiles());
  EXPECT_EQ(text.substr(0, 6), "010200") << "version 1, count 2 little-endian";
  // These values must be stored before the dialog is built. DSD_LST 1 picks the second profile, so
  // the checks for 276 and "kids" also prove that the index was used.
  platform::WriteProfileString("Settings", "DSD_AR", text);
  platform::WriteProfileInt("Settings", "DSD_LST", 1);
  platform::WriteProfileInt("Settings", "DSD_SH", 0);
  platform::WriteProfileInt("Settings", "DSD_HSZ", 5000);

  CPlayerSettingsDlg dialog;
  EXPECT_EQ(Names(dialog.GetProfiles()), (std::vector<std::string>{"home", "kids"}));
  EXPECT_EQ(dialog.GetSelectedIndex(), 1);
  EXPECT_EQ(dialog.GetSelectedSettings().countryCode, 276);
  EXPECT_EQ(dialog.GetSelectedSettings().sprm7Mode, 0);
  EXPECT_EQ(dialog.GetNameEdit()->text(), "kids");
  EXPECT_EQ(dialog.GetLanguageEdit(1)->text(), "English") << "the menu language of a new profile is en";
  EXPECT_EQ(dialog.GetLanguageEdit(3)->text(), "undefined");
  EXPECT_FALSE(dialog.GetShowAtStart());
  EXPECT_EQ(dialog.GetHistorySize(), 5000);
  EXPECT_EQ(dialog.GetHistoryCombo()->currentText(), "5000");

  // OK writes what it read back unchanged.
  dialog.accept();
  EXPECT_EQ(platform::GetProfileString("Settings", "DSD_AR"), text);
  // The fallbacks 0 and -1 differ from the expected 5000 and 0, so a missing key cannot pass for a
  // stored value.
  EXPECT_EQ(platform::GetProfileInt("Settings", "DSD_HSZ", 0), 5000);
  EXPECT_EQ(platform::GetProfileInt("Settings", "DSD_SH", -1), 0);
}

TEST(PlayerSettingsDlgTest, DamagedProfileTextsKeepTheProfilesBeforeTheDamage) {
  const std::string good = CPlayerSettingsDlg::WriteProfiles(TwoProfiles());
  // The first profile's record and name end at byte 3 + 22 + 4 + 5.
  const std::size_t firstEnd = 2 * (3 + 22 + 4 + 5);
  // firstEnd is 34 bytes, or 68 hex digits. The second record's 22 bytes follow, then a
  // little-endian name length of 0x80000000, far more than the data holds.
  std::string longName = good.substr(0, firstEnd) + good.substr(firstEnd, 2 * 22) + "00000080";
  std::string shortRecord = good.substr(0, firstEnd + 2 * 10);
  std::string countPast = good;
  // Digits 2 to 5 hold the count. It becomes 5 while only two profiles follow, so reading runs out
  // of data at the third and keeps both.
  countPast.replace(2, 4, "0500");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  };
  // "Default" means that no profile could be read and the dialog supplied one. Hex({1, 2}) is the
  // version and half of the two-byte count; the last row keeps the 3-byte header and 10 of the
  // first record's 22 bytes.
  const Case cases[] = {
      {"empty", "", {"Default"}},
      {"not hexadecimal", "zz", {"Default"}},
      {"short count", Hex({1, 2}), {"Default"}},
      {"version 2", "02" + good.substr(2), {"Default"}},
      {"whole", good, {"home", "kids"}},
      {"count past the data", countPast, {"home", "kids"}},
      {"short second record", shortRecord, {"home"}},
      {"name length 2^31", longName, {"home"}},
      {"first record short", good.substr(0, 2 * 3 + 20), {"Default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SettingsSandbox sandbox;
    if (!c.text.empty()) platform::WriteProfileString("Settings", "DSD_AR", c.text);
    CPlayerSettingsDlg dialog;
    EXPECT_EQ(Names(dialog.GetProfiles()), c.expected);
  }
  // A name longer than the bound is damage too.
  CPlayerProfileArray huge;
  huge.push_back(std::make_unique<CPlayerProfile>(CPlayerSettings{}, std::string(3000, 'x')));
  // ReadProfiles itself returns an empty list here; putting "Default" in its place is left to the
  // dialog.
  EXPECT_TRUE(CPlayerSettingsDlg::ReadProfiles(CPlayerSettingsDlg::WriteProfiles(huge)).empty());
}

TEST(PlayerSettingsDlgTest, StoredValuesOutOfRangeReadAsTheNearestChoice) {
  struct Case {
    int stored, selected, size;
  };
  // 700 is 200 from 500 but 300 from 1000, so it reads as 500. 3100 is 1900 from 5000 but 2100
  // from 1000. Values beyond either end become 500 or 10000.
  const Case cases[] = {{-5, -1, 500}, {0, 7, 500}, {700, 0, 500}, {800, 0, 1000}, {3100, 0, 5000},
                        {100000, 0, 10000}, {1000, 0, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    testsupport::SettingsSandbox sandbox;
    platform::WriteProfileInt("Settings", "DSD_HSZ", c.stored);
    platform::WriteProfileInt("Settings", "DSD_LST", c.selected);
    CPlayerSettingsDlg dialog;
    EXPECT_EQ(dialog.GetHistorySize(), c.size);
    // No DSD_AR is stored, so the list holds one profile and the stored indices -1 and 7 both give
    // way to 0.
    EXPECT_EQ(dialog.GetSelectedIndex(), 0);
    EXPECT_TRUE(dialog.GetShowAtStart()) << "shown at start by default";
  }
}

TEST(PlayerSettingsDlgTest, AddDeleteRenameAndCancel) {
  testsupport::SettingsSandbox sandbox;
  platform::WriteProfileString("Settings", "DSD_AR", CPlayerSettingsDlg::WriteProfiles(TwoProfiles()));
  {
    CPlayerSettingsDlg dialog;
    dialog.OnAdd();
    ASSERT_EQ(dialog.GetProfiles().size(), 3u);
    EXPECT_EQ(dialog.GetSelectedIndex(), 2);
    EXPECT_EQ(dialog.GetProfiles()[2]->m_name.rfind("profile ", 0), 0u);
    // Renaming follows every keystroke in the list.
    dialog.GetNameEdit()->clear();
    QTest::keyClicks(dialog.GetNameEdit(), "tv");
    EXPECT_EQ(dialog.GetProfiles()[2]->m_name, "tv");
    EXPECT_EQ(dialog.GetProfileList()->GetIconItem(2)->text, "tv");
    // Audio boxes keep only their four bits.
    dialog.GetProfiles()[2]->m_settings.audioCapabilities = 0xFFFF;
    // All 16 bits were set directly to give the click something to clear. The expected value is
    // 0x5400, so only bits 10, 12 and 14 remain.
    dialog.GetAudioBox(1)->click();
    EXPECT_EQ(dialog.GetProfiles()[2]->m_settings.audioCapabilities, 0x1400 | 0x4000);
    // "undefined" in a language pop-up stores 0.
    dialog.SetLanguageTarget(2);
    dialog.OnLanguageCommand(3024);
    EXPECT_EQ(dialog.GetProfiles()[2]->m_settings.audioLanguage[0], 0);
    EXPECT_EQ(dialog.GetLanguageEdit(2)->text(), "undefined");
    // Deleting the last profile selects the new last one.
    dialog.OnDelete();
    EXPECT_EQ(dialog.GetSelectedIndex(), 1);
    EXPECT_EQ(dialog.GetNameEdit()->text(), "kids");
    dialog.reject();
  }
  EXPECT_EQ(platform::GetProfileString("Settings", "DSD_AR"), CPlayerSettingsDlg::WriteProfiles(TwoProfiles()))
      << "Cancel writes nothing";
  CPlayerSettingsDlg dialog;
  dialog.OnDelete();
  // The first delete leaves one profile; the second replaces that one with "Default", so the list
  // does not end up empty.
  dialog.OnDelete();
  EXPECT_EQ(Names(dialog.GetProfiles()), std::vector<std::string>{"Default"}) << "the only profile gives way";
  EXPECT_EQ(dialog.GetProfileList()->GetItemCount(), 1);
}
