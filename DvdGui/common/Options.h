#pragma once
// The user's options: the values of the section "Quillmoor Pro Options". Each option is one row of
// one table (Options.cpp): its key in the settings file, the member of COptionValues it fills (and
// so its type), its built-in default and the limit a stored number is read within. The defaults,
// the loading and the saving all come from that table; nothing else names a key.
#include <cstdint>
#include <string>

#include "controls/ColorFont.h"

inline constexpr const char* kOptionsSection = "Quillmoor Pro Options";
// The size of a single-layer disc ("DVD5") in MB, the target size by default.
inline constexpr int kDvd5SizeMb = 4486;
// REV is kept within this range whatever the file says.
inline constexpr int kMaxRevisionsToKeep = 1000;

// Every option's value. A value object made by DefaultOptions or LoadOptions has each member set.
struct COptionValues {
  // A stored size of 0 or less would make every disc too large: it reads as the default.
  int targetSizeMb = 0;
  bool skipBlankFrames = false;
  // 0 don't show, 1 center, 2 inside, 3 outside; any other stored number is kept as it is.
  int buttonLinkDisplay = 0;
  bool showTreeSizes = false;
  bool showPreviewInfo = false;
  bool showButtonSegmentInfo = false;
  bool highlightNavErrors = false;
  bool showGotoPgc = false;
  bool showPgcsUsingBlocks = false;
  // 0 to 1000: a negative stored count keeps no revisions, a larger one 1000.
  int revisionsToKeep = 0;
  // The shortest button-over-video duration and the test cut lengths are at least 1.
  int shortestBovDuration = 0;
  bool cutMotionMenus = false;
  int testCutDuration = 0;
  int testMenuCutDuration = 0;
  bool bypassHiddenParts = false;
  std::string importFolder;
  std::string exportFolder;
  std::string testExportFolder;
  std::string modifiedExportFolder;
};

// Every option at its built-in default.
COptionValues DefaultOptions();
// Every option as stored, each within its limit; a missing or unreadable value reads as its
// default. Reading writes nothing.
COptionValues LoadOptions();
// Writes every option, the booleans as 0 or 1.
void SaveOptions(const COptionValues& values);
// Writes the one option that member holds.
void SaveOption(const COptionValues& values, bool COptionValues::* member);

// The options font as stored (its text form), or the default GUI font when none is.
CColorFont LoadOptionsFont();
// Writes the font's text form.
void SaveOptionsFont(const CColorFont& font);
