/*
 * Reads the user's options from the profile and publishes some of them as globals. Each getter
 * goes back to the profile on every call, while the globals change only when ApplyOptions runs.
 * The font takes its own path: LoadOptionsFont and SaveOptionsFont update g_optionsFont directly.
 */
#include "DvdGui/shell/Options.h"

#include "DVD/vob/VobCell.h"
#include "platform/qt/Profile.h"

bool g_skipBlankFrames = kDefaultSkipBlankFrames;
// With the built-in defaults this is 0 | 2 | 4 = 6.
std::uint32_t g_blockPreviewFlags =
    BlockPreviewFlags(kDefaultShowPgcsUsingBlocks, kDefaultShowGotoPgc, kDefaultSkipBlankFrames);
std::uint32_t g_treeOptions = TreeOptions(kDefaultShowTreeSizes, kDefaultHighlightNavErrors);
std::int32_t g_targetSizeMb = kDvd5SizeMb;
std::int32_t g_buttonLinkDisplay = kDefaultButtonLinkDisplay;
std::uint32_t g_showPreviewInfo = kDefaultShowPreviewInfo ? 1 : 0;
std::uint32_t g_showButtonSegmentInfo = kDefaultShowButtonSegmentInfo ? 1 : 0;
std::int32_t g_revisionsToKeep = kDefaultRevisionsToKeep;
CColorFont g_optionsFont;

namespace {

int ReadInt(const char* name, int defaultValue) { return platform::GetProfileInt(kOptionsSection, name, defaultValue); }
bool ReadBool(const char* name, bool defaultValue) { return ReadInt(name, defaultValue ? 1 : 0) != 0; }
// A stored 0 or negative number becomes 1, not the default: for DUR, -3 gives 1 while a missing
// value gives 5.
int ReadAtLeastOne(const char* name, int defaultValue) {
  int value = ReadInt(name, defaultValue);
  return value <= 0 ? 1 : value;
}
std::string ReadText(const char* name) { return platform::GetProfileString(kOptionsSection, name, ""); }

}  // namespace

int GetTargetSizeMb() {
  int value = ReadInt("SZ", kDvd5SizeMb);
  return value <= 0 ? kDvd5SizeMb : value;
}
bool GetSkipBlankFrames() { return ReadBool("SB", kDefaultSkipBlankFrames); }
int GetButtonLinkDisplay() { return ReadInt("BLDP", kDefaultButtonLinkDisplay); }
bool GetShowTreeSizes() { return ReadBool("OPSS", kDefaultShowTreeSizes); }
bool GetShowPreviewInfo() { return ReadBool("OPSPI", kDefaultShowPreviewInfo); }
bool GetShowButtonSegmentInfo() { return ReadBool("OPSBSI", kDefaultShowButtonSegmentInfo); }
bool GetHighlightNavErrors() { return ReadBool("OPHL", kDefaultHighlightNavErrors); }
bool GetShowGotoPgc() { return ReadBool("OPSGT", kDefaultShowGotoPgc); }
bool GetShowPgcsUsingBlocks() { return ReadBool("OPSU", kDefaultShowPgcsUsingBlocks); }

// Zero is a valid count here, so it is kept: a missing value gives 10, -1 gives 0 and 5000 gives
// 1000.
int GetRevisionsToKeep() {
  int value = ReadInt("REV", kDefaultRevisionsToKeep);
  if (value < 0) return 0;
  return value > kMaxRevisionsToKeep ? kMaxRevisionsToKeep : value;
}

int GetShortestBovDuration() { return ReadAtLeastOne("INC", kDefaultShortestBovDuration); }
bool GetCutMotionMenus() { return ReadBool("CUT", kDefaultCutMotionMenus); }
int GetTestCutDuration() { return ReadAtLeastOne("DUR", kDefaultTestCutDuration); }
int GetTestMenuCutDuration() { return ReadAtLeastOne("MDUR", kDefaultTestMenuCutDuration); }
bool GetBypassHiddenParts() { return ReadBool("ABP", kDefaultBypassHiddenParts); }
std::string GetDefaultImportFolder() { return ReadText("IMP"); }
std::string GetDefaultExportFolder() { return ReadText("EXP"); }
std::string GetDefaultTestExportFolder() { return ReadText("EXPTST"); }
std::string GetDefaultModifiedExportFolder() { return ReadText("EXPMOD"); }

// Writes the profile only. GetSkipBlankFrames reads the new value back, but g_skipBlankFrames and
// bit 4 of g_blockPreviewFlags keep the old one until ApplyOptions runs.
void SetSkipBlankFrames(bool skip) { platform::WriteProfileInt(kOptionsSection, "SB", skip ? 1 : 0); }

CColorFont& GetOptionsFont() { return g_optionsFont; }

// The stock font and colour 0 must be set first, because their text form is the default passed for
// a missing FNT.
void LoadOptionsFont() {
  g_optionsFont.FromStockFont(CColorFont::kDefaultGuiFont);
  g_optionsFont.SetColor(0);
  g_optionsFont.FromString(platform::GetProfileString(kOptionsSection, "FNT", g_optionsFont.ToString()));
}

// The shared font changes at once, so no ApplyOptions call is needed for it.
void SaveOptionsFont(const CColorFont& font) {
  g_optionsFont.Assign(font);
  platform::WriteProfileString(kOptionsSection, "FNT", font.ToString());
}

void ApplyOptions() {
  // Set first because the next line reuses it, which keeps the bool and bit 4 in agreement. For
  // example, OPSU 1, OPSGT 0 and SB 1 give 1 | 4 = 5.
  g_skipBlankFrames = GetSkipBlankFrames();
  g_blockPreviewFlags = BlockPreviewFlags(GetShowPgcsUsingBlocks(), GetShowGotoPgc(), g_skipBlankFrames);
  g_treeOptions = TreeOptions(GetShowTreeSizes(), GetHighlightNavErrors());
  g_targetSizeMb = GetTargetSizeMb();
  g_buttonLinkDisplay = GetButtonLinkDisplay();
  g_showPreviewInfo = GetShowPreviewInfo() ? 1 : 0;
  g_showButtonSegmentInfo = GetShowButtonSegmentInfo() ? 1 : 0;
  g_shortestBovDuration = GetShortestBovDuration();
  g_revisionsToKeep = GetRevisionsToKeep();
}
