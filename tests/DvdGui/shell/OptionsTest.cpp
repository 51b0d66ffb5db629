// The options as read from the settings file: defaults, limits, booleans and the options font.
#include <gtest/gtest.h>

#include "DvdGui/shell/Options.h"
#include "platform/qt/Profile.h"
#include "tests/support/QtTestSupport.h"

namespace {

// Runs the option getters against a settings sandbox that each test opens for itself. The plain
// getters follow the stored value from call to call, so a write shows in the next read. The font
// takes an extra step: LoadOptionsFont has to run before GetOptionsFont reflects the settings.
// With nothing stored, the getters must fall back to their defaults.
TEST(Options, FreshSettingsGiveEveryDefault) {
  testsupport::SettingsSandbox sandbox;
  EXPECT_EQ(GetTargetSizeMb(), 4486);
  EXPECT_TRUE(GetSkipBlankFrames());
  EXPECT_EQ(GetButtonLinkDisplay(), 3);
  EXPECT_TRUE(GetShowTreeSizes());
  EXPECT_TRUE(GetShowPreviewInfo());
  EXPECT_TRUE(GetShowButtonSegmentInfo());
  EXPECT_TRUE(GetHighlightNavErrors());
  EXPECT_TRUE(GetShowGotoPgc());
  EXPECT_FALSE(GetShowPgcsUsingBlocks());
  EXPECT_EQ(GetRevisionsToKeep(), 10);
  EXPECT_EQ(GetShortestBovDuration(), 6);
  EXPECT_TRUE(GetCutMotionMenus());
  EXPECT_EQ(GetTestCutDuration(), 5);
  EXPECT_EQ(GetTestMenuCutDuration(), 5);
  EXPECT_TRUE(GetBypassHiddenParts());
  EXPECT_EQ(GetDefaultImportFolder(), "");
  EXPECT_EQ(GetDefaultExportFolder(), "");
  EXPECT_EQ(GetDefaultTestExportFolder(), "");
  EXPECT_EQ(GetDefaultModifiedExportFolder(), "");

  LoadOptionsFont();
  CColorFont gui;
  gui.FromStockFont(CColorFont::kDefaultGuiFont);
  // The colour is part of the font's text, so it has to be set for the two strings to match.
  gui.SetColor(0);
  EXPECT_EQ(GetOptionsFont().ToString(), gui.ToString());
  EXPECT_EQ(sandbox.IniText(), "");  // reading writes nothing
}

TEST(Options, StoredValuesAreReadWithTheirLimits) {
  testsupport::SettingsSandbox sandbox;
  struct Case {
    const char* name;
    int stored;
    int (*read)();
    int expected;
  };
  // The durations are raised to at least 1, so -5 reads as 1, while a size of 0 or -3 falls back
  // to the default 4486 instead of a minimum.
  const Case cases[] = {
      {"INC", 0, GetShortestBovDuration, 1},   {"INC", -5, GetShortestBovDuration, 1},
      {"DUR", 0, GetTestCutDuration, 1},       {"MDUR", -1, GetTestMenuCutDuration, 1},
      {"DUR", 9, GetTestCutDuration, 9},       {"SZ", 0, GetTargetSizeMb, 4486},
      {"SZ", -3, GetTargetSizeMb, 4486},       {"SZ", 8000, GetTargetSizeMb, 8000},
      {"REV", 20, GetRevisionsToKeep, 20},     {"BLDP", 7, GetButtonLinkDisplay, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
    platform::WriteProfileInt(kOptionsSection, c.name, c.stored);
    EXPECT_EQ(c.read(), c.expected);
  }
  // Any non-zero number counts as true: 7 turns on an option that is off by default, and writing
  // back the value read for SB stores 1 in place of 7.
  platform::WriteProfileInt(kOptionsSection, "OPSU", 7);
  EXPECT_TRUE(GetShowPgcsUsingBlocks());
  platform::WriteProfileInt(kOptionsSection, "SB", 7);
  SetSkipBlankFrames(GetSkipBlankFrames());
  EXPECT_EQ(platform::GetProfileInt(kOptionsSection, "SB", -1), 1);
}

TEST(Options, OptionsFontComesFromItsTextAndGoesBack) {
  testsupport::SettingsSandbox sandbox;
  // The ninth field, 200, is the character set and the last, 255, the colour.
  platform::WriteProfileString(kOptionsSection, "FNT", "-14,0,0,0,400,0,0,0,200,0,0,2,34,Liberation Sans,255");
  LoadOptionsFont();
  EXPECT_EQ(GetOptionsFont().GetLogFont().charSet, 200);
  EXPECT_EQ(GetOptionsFont().GetColor(), 255u);
  CColorFont font;
  font.FromString("-11,0,0,0,400,0,0,0,0,0,0,2,18,Liberation Serif,0");
  SaveOptionsFont(font);
  // Saving replaces the font in use as well as the stored text, with no second LoadOptionsFont.
  EXPECT_EQ(GetOptionsFont().ToString(), font.ToString());
  EXPECT_EQ(platform::GetProfileString(kOptionsSection, "FNT"), font.ToString());
}

}  // namespace
