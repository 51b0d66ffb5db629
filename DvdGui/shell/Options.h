#pragma once
// The user's options: values of the section "Quillmoor Pro Options", each read through a getter
// with its built-in default, and the globals the rest of the program reads, filled by ApplyOptions.
#include <cstdint>
#include <string>

#include "controls/ColorFont.h"

inline constexpr const char* kOptionsSection = "Quillmoor Pro Options";
// The size of a single-layer disc ("DVD5") in MB, the target size by default.
inline constexpr int kDvd5SizeMb = 4486;
// REV is kept within this range whatever the file says.
inline constexpr int kMaxRevisionsToKeep = 1000;

// The built-in defaults: a value missing from the section reads as its default, and the globals
// below hold the defaults until the first ApplyOptions (INC's default is the disc model's,
// kDefaultShortestBovDuration).
inline constexpr bool kDefaultSkipBlankFrames = true;         // SB
inline constexpr int kDefaultButtonLinkDisplay = 3;           // BLDP: outside
inline constexpr bool kDefaultShowTreeSizes = true;           // OPSS
inline constexpr bool kDefaultShowPreviewInfo = true;         // OPSPI
inline constexpr bool kDefaultShowButtonSegmentInfo = true;   // OPSBSI
inline constexpr bool kDefaultHighlightNavErrors = true;      // OPHL
inline constexpr bool kDefaultShowGotoPgc = true;             // OPSGT
inline constexpr bool kDefaultShowPgcsUsingBlocks = false;    // OPSU
inline constexpr int kDefaultRevisionsToKeep = 10;            // REV
inline constexpr bool kDefaultCutMotionMenus = true;          // CUT
inline constexpr int kDefaultTestCutDuration = 5;             // DUR
inline constexpr int kDefaultTestMenuCutDuration = 5;         // MDUR
inline constexpr bool kDefaultBypassHiddenParts = true;       // ABP

// The bits of g_blockPreviewFlags and g_treeOptions.
constexpr std::uint32_t BlockPreviewFlags(bool showPgcsUsingBlocks, bool showGotoPgc, bool skipBlankFrames) {
  return (showPgcsUsingBlocks ? 1u : 0u) | (showGotoPgc ? 2u : 0u) | (skipBlankFrames ? 4u : 0u);
}
constexpr std::uint32_t TreeOptions(bool showTreeSizes, bool highlightNavErrors) {
  return (showTreeSizes ? 1u : 0u) | (highlightNavErrors ? 2u : 0u);
}

// A stored size of 0 or less would make every disc too large: it reads as the default.
int GetTargetSizeMb();
bool GetSkipBlankFrames();
int GetButtonLinkDisplay();
bool GetShowTreeSizes();
bool GetShowPreviewInfo();
bool GetShowButtonSegmentInfo();
bool GetHighlightNavErrors();
bool GetShowGotoPgc();
bool GetShowPgcsUsingBlocks();
// 0 to 1000: a negative stored count keeps no revisions, a larger one 1000.
int GetRevisionsToKeep();
int GetShortestBovDuration();
bool GetCutMotionMenus();
int GetTestCutDuration();
int GetTestMenuCutDuration();
bool GetBypassHiddenParts();
std::string GetDefaultImportFolder();
std::string GetDefaultExportFolder();
std::string GetDefaultTestExportFolder();
std::string GetDefaultModifiedExportFolder();

void SetSkipBlankFrames(bool skip);

// The options font: the default GUI font until LoadOptionsFont reads "FNT" (its text form) at start.
CColorFont& GetOptionsFont();
void LoadOptionsFont();
// Keeps the font as the options font and writes its text form to "FNT".
void SaveOptionsFont(const CColorFont& font);

// Copies the options into the globals below (and g_shortestBovDuration, which the disc model's
// button-over-video search reads, DVD/vob/VobCell.h).
void ApplyOptions();

extern bool g_skipBlankFrames;
extern std::uint32_t g_blockPreviewFlags;  // 1 OPSU, 2 OPSGT, 4 SB
extern std::uint32_t g_treeOptions;        // 1 OPSS, 2 OPHL
extern std::int32_t g_targetSizeMb;
extern std::int32_t g_buttonLinkDisplay;
extern std::uint32_t g_showPreviewInfo;
extern std::uint32_t g_showButtonSegmentInfo;
extern std::int32_t g_revisionsToKeep;
