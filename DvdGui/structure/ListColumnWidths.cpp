/*
 * Sets a list column to its saved width, or fits it to its content while none is saved; nothing
 * here stores a width, so fitting repeats on every call until one is.
 */
#include "DvdGui/structure/ListColumnWidths.h"

#include <algorithm>

#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

namespace {
constexpr const char* kSection = "Settings";
constexpr int kUnsaved = -1;
}  // namespace

void RestoreColumnWidth(CTreeListCtrl& list, int column, const std::string& setting, int defaultWidth, int minimum) {
  const int saved = platform::GetProfileInt(kSection, setting, kUnsaved);
  list.SetColumnWidth(column, std::max(minimum, saved == kUnsaved ? defaultWidth : saved), minimum);
  if (saved == kUnsaved) FitUnsavedColumnWidth(list, column, setting, defaultWidth, minimum);
}

void FitUnsavedColumnWidth(CTreeListCtrl& list, int column, const std::string& setting, int defaultWidth, int minimum) {
  if (platform::GetProfileInt(kSection, setting, kUnsaved) != kUnsaved) return;
  const int before = list.GetColumnWidth(column);
  // The caption and every row, also those of collapsed rows: expanding one later cuts nothing.
  const int content = list.GetWidthForAllRows(column);
  // The present width takes part, so refitting only ever widens: content 120, default 100 and
  // present width 150 keep 150.
  list.SetColumnWidth(column, std::max({content, defaultWidth, before, minimum}), minimum);
}
