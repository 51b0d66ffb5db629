// The options as read from the settings file: defaults, limits, booleans and the options font.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "DvdGui/common/Options.h"
#include "platform/qt/Profile.h"
#include "tests/support/QtTestSupport.h"

namespace {

TEST(Options, FreshSettingsGiveEveryDefault) {
  testsupport::SettingsSandbox sandbox;
  const COptionValues options = LoadOptions();
  EXPECT_EQ(options.targetSizeMb, 4486);
  EXPECT_TRUE(options.skipBlankFrames);
  EXPECT_EQ(options.buttonLinkDisplay, 3);
  EXPECT_TRUE(options.showTreeSizes);
  EXPECT_TRUE(options.showPreviewInfo);
  EXPECT_TRUE(options.showButtonSegmentInfo);
  EXPECT_TRUE(options.highlightNavErrors);
  EXPECT_TRUE(options.showGotoPgc);
  EXPECT_FALSE(options.showPgcsUsingBlocks);
  EXPECT_EQ(options.revisionsToKeep, 10);
  EXPECT_EQ(options.shortestBovDuration, 6);
  EXPECT_TRUE(options.cutMotionMenus);
  EXPECT_EQ(options.testCutDuration, 5);
  EXPECT_EQ(options.testMenuCutDuration, 5);
  EXPECT_TRUE(options.bypassHiddenParts);
  EXPECT_EQ(options.importFolder, "");
  EXPECT_EQ(options.exportFolder, "");
  EXPECT_EQ(options.testExportFolder, "");
  EXPECT_EQ(options.modifiedExportFolder, "");

  // The expected font is built by hand: the stock interface font with the color set to 0. Both are
  // compared through their text, the form in which a font is stored.
  CColorFont gui;
  gui.FromStockFont(CColorFont::kDefaultGuiFont);
  gui.SetColor(0);
  EXPECT_EQ(LoadOptionsFont().ToString(), gui.ToString());
  EXPECT_EQ(sandbox.IniText(), "");  // reading writes nothing

  // The table's defaults are the values of an empty file.
  SaveOptions(DefaultOptions());
  // The two sets of options are compared through the file they produce, so each value that
  // SaveOptions writes takes part, even one that has no line of its own above.
  const std::string written = sandbox.IniText();
  SaveOptions(options);
  EXPECT_EQ(sandbox.IniText(), written);
}

TEST(Options, StoredValuesAreReadWithTheirLimits) {
  testsupport::SettingsSandbox sandbox;
  struct Case {
    const char* name;
    int stored;
    int COptionValues::* member;
    int expected;
  };
  // The limits aren't all of one kind. The durations are raised to at least 1, and the number of
  // revisions is held between 0 and 1000, so -4 gives 0 and 5000 gives 1000. A target size of 0 or
  // less isn't raised to a minimum but replaced by the default, 4486.
  const Case cases[] = {
      {"INC", 0, &COptionValues::shortestBovDuration, 1},
      {"INC", -5, &COptionValues::shortestBovDuration, 1},
      {"DUR", 0, &COptionValues::testCutDuration, 1},
      {"MDUR", -1, &COptionValues::testMenuCutDuration, 1},
      {"DUR", 9, &COptionValues::testCutDuration, 9},
      {"SZ", 0, &COptionValues::targetSizeMb, 4486},
      {"SZ", -3, &COptionValues::targetSizeMb, 4486},
      {"SZ", 8000, &COptionValues::targetSizeMb, 8000},
      {"REV", 20, &COptionValues::revisionsToKeep, 20},
      {"REV", -4, &COptionValues::revisionsToKeep, 0},
      {"REV", 5000, &COptionValues::revisionsToKeep, 1000},
      {"BLDP", 7, &COptionValues::buttonLinkDisplay, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
    // Earlier rows stay in the file, which does no harm: each row writes its own key again and
    // checks only the member that belongs to it.
    platform::WriteProfileInt(kOptionsSection, c.name, c.stored);
    EXPECT_EQ(LoadOptions().*c.member, c.expected);
  }
  // A boolean is stored as a number, and one other than 0 and 1 still counts as true.
  platform::WriteProfileInt(kOptionsSection, "OPSU", 7);
  EXPECT_TRUE(LoadOptions().showPgcsUsingBlocks);

  // One option written alone: the others stay as stored.
  platform::WriteProfileInt(kOptionsSection, "SB", 7);
  platform::WriteProfileInt(kOptionsSection, "OPSS", 7);
  COptionValues options = LoadOptions();
  options.showTreeSizes = false;
  // Only "SB" may be written: it was loaded from 7 as true and goes back as 1. The changed
  // showTreeSizes stays in memory, so "OPSS" keeps its 7; saving the whole set would have replaced
  // it.
  SaveOption(options, &COptionValues::skipBlankFrames);
  EXPECT_EQ(platform::GetProfileInt(kOptionsSection, "SB", -1), 1);
  EXPECT_EQ(platform::GetProfileInt(kOptionsSection, "OPSS", -1), 7);
}

// A settings file as the program has always written it: every value loads as it was meant, and
// saving what was loaded writes the same lines back.
TEST(Options, AnExistingSettingsFileLoadsTheSameAndSavesBackUnchanged) {
  testsupport::SettingsSandbox sandbox;
  // Each value differs from its default, so a key that was misspelled or not read would show up as
  // the default below. The text is compared as a whole at the end, so the order of the keys and
  // the escaped blanks in the section name count too.
  const std::string stored =
      "[Quillmoor%20Pro%20Options]\n"
      "ABP=0\nBLDP=1\nCUT=0\nDUR=12\nEXP=/media/out\nEXPMOD=/media/modified\nEXPTST=/media/test\n"
      "IMP=/media/discs\nINC=18\nMDUR=3\nOPHL=0\nOPSBSI=0\nOPSGT=0\nOPSPI=0\nOPSS=0\nOPSU=1\n"
      "REV=25\nSB=0\nSZ=8152\n";
  // An ofstream doesn't create folders, so the one for the settings file has to exist first. The
  // stream is a temporary, closed at the end of its statement, and the text is therefore on disk
  // before LoadOptions reads it.
  std::filesystem::create_directories(sandbox.IniPath().parent_path());
  std::ofstream(sandbox.IniPath()) << stored;

  const COptionValues options = LoadOptions();
  EXPECT_EQ(options.targetSizeMb, 8152);
  EXPECT_FALSE(options.skipBlankFrames);
  EXPECT_EQ(options.buttonLinkDisplay, 1);
  EXPECT_FALSE(options.showTreeSizes);
  EXPECT_FALSE(options.showPreviewInfo);
  EXPECT_FALSE(options.showButtonSegmentInfo);
  EXPECT_FALSE(options.highlightNavErrors);
  EXPECT_FALSE(options.showGotoPgc);
  EXPECT_TRUE(options.showPgcsUsingBlocks);
  EXPECT_EQ(options.revisionsToKeep, 25);
  EXPECT_EQ(options.shortestBovDuration, 18);
  EXPECT_FALSE(options.cutMotionMenus);
  EXPECT_EQ(options.testCutDuration, 12);
  EXPECT_EQ(options.testMenuCutDuration, 3);
  EXPECT_FALSE(options.bypassHiddenParts);
  EXPECT_EQ(options.importFolder, "/media/discs");
  EXPECT_EQ(options.exportFolder, "/media/out");
  EXPECT_EQ(options.testExportFolder, "/media/test");
  EXPECT_EQ(options.modifiedExportFolder, "/media/modified");

  SaveOptions(options);
  EXPECT_EQ(sandbox.IniText(), stored);
}

TEST(Options, OptionsFontComesFromItsTextAndGoesBack) {
  testsupport::SettingsSandbox sandbox;
  // The ninth field is the character set, here 200, and the last one, after the face name, is the
  // color, here 255.
  platform::WriteProfileString(kOptionsSection, "FNT", "-14,0,0,0,400,0,0,0,200,0,0,2,34,Liberation Sans,255");
  EXPECT_EQ(LoadOptionsFont().GetLogFont().charSet, 200);
  EXPECT_EQ(LoadOptionsFont().GetColor(), 255u);
  CColorFont font;
  font.FromString("-11,0,0,0,400,0,0,0,0,0,0,2,18,Liberation Serif,0");
  SaveOptionsFont(font);
  EXPECT_EQ(LoadOptionsFont().ToString(), font.ToString());
  // The stored text has to equal ToString() exactly, since FromString is what reads it back.
  EXPECT_EQ(platform::GetProfileString(kOptionsSection, "FNT"), font.ToString());
}

}  // namespace
