#include "DvdGui/shell/Options.h"

#include "DVD/vob/VobCell.h"
#include "platform/qt/Profile.h"

bool g_skipBlankFrames = true;
std::uint32_t g_blockPreviewFlags = 7;
std::uint32_t g_treeOptions = 3;
std::int32_t g_targetSizeMb = 4486;
std::int32_t g_buttonLinkDisplay = 3;
std::uint32_t g_showPreviewInfo = 1;
std::uint32_t g_showButtonSegmentInfo = 1;
std::int32_t g_revisionsToKeep = 1;
CColorFont g_optionsFont;

namespace {

int ReadInt(const char* name, int defaultValue) { return platform::GetProfileInt(kOptionsSection, name, defaultValue); }
bool ReadBool(const char* name, bool defaultValue) { return ReadInt(name, defaultValue ? 1 : 0) != 0; }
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
bool GetSkipBlankFrames() { return ReadBool("SB", true); }
int GetButtonLinkDisplay() { return ReadInt("BLDP", 3); }
bool GetShowTreeSizes() { return ReadBool("OPSS", true); }
bool GetShowPreviewInfo() { return ReadBool("OPSPI", true); }
bool GetShowButtonSegmentInfo() { return ReadBool("OPSBSI", true); }
bool GetHighlightNavErrors() { return ReadBool("OPHL", true); }
bool GetShowGotoPgc() { return ReadBool("OPSGT", true); }
bool GetShowPgcsUsingBlocks() { return ReadBool("OPSU", false); }

int GetRevisionsToKeep() {
  int value = ReadInt("REV", 10);
  if (value < 0) return 0;
  return value > kMaxRevisionsToKeep ? kMaxRevisionsToKeep : value;
}

int GetShortestBovDuration() { return ReadAtLeastOne("INC", 6); }
bool GetCutMotionMenus() { return ReadBool("CUT", true); }
int GetTestCutDuration() { return ReadAtLeastOne("DUR", 5); }
int GetTestMenuCutDuration() { return ReadAtLeastOne("MDUR", 5); }
bool GetBypassHiddenParts() { return ReadBool("ABP", true); }
std::string GetDefaultImportFolder() { return ReadText("IMP"); }
std::string GetDefaultExportFolder() { return ReadText("EXP"); }
std::string GetDefaultTestExportFolder() { return ReadText("EXPTST"); }
std::string GetDefaultModifiedExportFolder() { return ReadText("EXPMOD"); }

void SetSkipBlankFrames(bool skip) { platform::WriteProfileInt(kOptionsSection, "SB", skip ? 1 : 0); }

CColorFont& GetOptionsFont() { return g_optionsFont; }

void LoadOptionsFont() {
  g_optionsFont.FromStockFont(CColorFont::kDefaultGuiFont);
  g_optionsFont.SetColor(0);
  g_optionsFont.FromString(platform::GetProfileString(kOptionsSection, "FNT", g_optionsFont.ToString()));
}

void SaveOptionsFont(const CColorFont& font) {
  g_optionsFont.Assign(font);
  platform::WriteProfileString(kOptionsSection, "FNT", font.ToString());
}

void ApplyOptions() {
  g_skipBlankFrames = GetSkipBlankFrames();
  g_blockPreviewFlags = (GetShowPgcsUsingBlocks() ? 1u : 0u) | (GetShowGotoPgc() ? 2u : 0u) | (g_skipBlankFrames ? 4u : 0u);
  g_treeOptions = (GetShowTreeSizes() ? 1u : 0u) | (GetHighlightNavErrors() ? 2u : 0u);
  g_targetSizeMb = GetTargetSizeMb();
  g_buttonLinkDisplay = GetButtonLinkDisplay();
  g_showPreviewInfo = GetShowPreviewInfo() ? 1 : 0;
  g_showButtonSegmentInfo = GetShowButtonSegmentInfo() ? 1 : 0;
  g_shortestBovDuration = GetShortestBovDuration();
  g_revisionsToKeep = GetRevisionsToKeep();
}
