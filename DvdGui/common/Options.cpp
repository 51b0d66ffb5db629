/*
 * Moves the user's options between COptionValues and the settings through one table.
 * DefaultOptions, LoadOptions and SaveOptions walk kOptionRows and hand each row to SetDefault,
 * Load or Save, where the type of the row's member pointer decides how the value is handled.
 * Limits are applied on loading only. The font stays outside the table and has its own key and
 * pair of functions.
 */
#include "DvdGui/common/Options.h"

#include <algorithm>
#include <variant>

#include "DVD/vob/VobCell.h"
#include "platform/qt/Profile.h"

namespace {

// How a stored number is brought into its option's range.
enum class Limit {
  kAsStored,
  kPositiveElseDefault,  // 0 or less reads as the default
  kAtLeastOne,           // 0 or less reads as 1
  kRevisions,            // 0 to kMaxRevisionsToKeep
};

// One option: its key, the member it fills (whose type is the option's type), its default and its
// limit. A text option's default is empty.
struct COptionRow {
  using Member = std::variant<int COptionValues::*, bool COptionValues::*, std::string COptionValues::*>;

  // The type of the member pointer selects the constructor and with it the variant's alternative,
  // which SetDefault, Load and Save later test. Only int rows can be given a limit.
  constexpr COptionRow(const char* key, int COptionValues::* member, int defaultValue, Limit limit = Limit::kAsStored)
      : key(key), member(member), defaultNumber(defaultValue), limit(limit) {}
  constexpr COptionRow(const char* key, bool COptionValues::* member, bool defaultValue)
      : key(key), member(member), defaultNumber(defaultValue ? 1 : 0) {}
  constexpr COptionRow(const char* key, std::string COptionValues::* member) : key(key), member(member) {}

  const char* key;
  Member member;
  // Holds the default of int rows and, as 0 or 1, of bool rows; text rows leave it unused.
  int defaultNumber = 0;
  Limit limit = Limit::kAsStored;
};

// INC's default is the disc model's.
constexpr COptionRow kOptionRows[] = {
    {"SZ", &COptionValues::targetSizeMb, kDvd5SizeMb, Limit::kPositiveElseDefault},
    {"SB", &COptionValues::skipBlankFrames, true},
    {"BLDP", &COptionValues::buttonLinkDisplay, 3},
    {"OPSS", &COptionValues::showTreeSizes, true},
    {"OPSPI", &COptionValues::showPreviewInfo, true},
    {"OPSBSI", &COptionValues::showButtonSegmentInfo, true},
    {"OPHL", &COptionValues::highlightNavErrors, true},
    {"OPSGT", &COptionValues::showGotoPgc, true},
    {"OPSU", &COptionValues::showPgcsUsingBlocks, false},
    {"REV", &COptionValues::revisionsToKeep, 10, Limit::kRevisions},
    {"INC", &COptionValues::shortestBovDuration, kDefaultShortestBovDuration, Limit::kAtLeastOne},
    {"CUT", &COptionValues::cutMotionMenus, true},
    {"DUR", &COptionValues::testCutDuration, 5, Limit::kAtLeastOne},
    {"MDUR", &COptionValues::testMenuCutDuration, 5, Limit::kAtLeastOne},
    {"ABP", &COptionValues::bypassHiddenParts, true},
    {"IMP", &COptionValues::importFolder},
    {"EXP", &COptionValues::exportFolder},
    {"EXPTST", &COptionValues::testExportFolder},
    {"EXPMOD", &COptionValues::modifiedExportFolder},
};

// The options font's text form (CColorFont::ToString).
constexpr const char* kOptionsFontKey = "FNT";

// With the table's rows, a stored SZ of 0 gives 4486, an INC of -2 gives 1, and a REV of -3 or
// 5000 gives 0 or 1000.
int Limited(const COptionRow& row, int stored) {
  switch (row.limit) {
    case Limit::kAsStored: return stored;
    case Limit::kPositiveElseDefault: return stored <= 0 ? row.defaultNumber : stored;
    case Limit::kAtLeastOne: return stored <= 0 ? 1 : stored;
    case Limit::kRevisions: return stored < 0 ? 0 : std::min(stored, kMaxRevisionsToKeep);
  }
  return stored;
}

// The default is set without passing through Limited, so a row's default must itself lie within
// the row's limit; otherwise DefaultOptions and LoadOptions would differ for a missing key.
void SetDefault(const COptionRow& row, COptionValues& values) {
  if (auto* number = std::get_if<int COptionValues::*>(&row.member))
    values.**number = row.defaultNumber;
  else if (auto* flag = std::get_if<bool COptionValues::*>(&row.member))
    values.**flag = row.defaultNumber != 0;
  else
    values.*std::get<std::string COptionValues::*>(row.member) = std::string();
}

void Load(const COptionRow& row, COptionValues& values) {
  // get_if yields a pointer to the stored member pointer, so ".**number" first dereferences that
  // and then applies the result to values.
  if (auto* number = std::get_if<int COptionValues::*>(&row.member))
    values.**number = Limited(row, platform::GetProfileInt(kOptionsSection, row.key, row.defaultNumber));
  else if (auto* flag = std::get_if<bool COptionValues::*>(&row.member))
    values.**flag = platform::GetProfileInt(kOptionsSection, row.key, row.defaultNumber) != 0;
  else
    values.*std::get<std::string COptionValues::*>(row.member) = platform::GetProfileString(kOptionsSection, row.key, "");
}

// Numbers are written as they stand: a revisionsToKeep of 5000 is stored as 5000 and becomes 1000
// at the next load. Booleans share the integer form that Load reads back with "!= 0".
void Save(const COptionRow& row, const COptionValues& values) {
  if (auto* number = std::get_if<int COptionValues::*>(&row.member))
    platform::WriteProfileInt(kOptionsSection, row.key, values.**number);
  else if (auto* flag = std::get_if<bool COptionValues::*>(&row.member))
    platform::WriteProfileInt(kOptionsSection, row.key, values.**flag ? 1 : 0);
  else
    platform::WriteProfileString(kOptionsSection, row.key, values.*std::get<std::string COptionValues::*>(row.member));
}

}  // namespace

COptionValues DefaultOptions() {
  COptionValues values;
  for (const COptionRow& row : kOptionRows) SetDefault(row, values);
  return values;
}

COptionValues LoadOptions() {
  COptionValues values;
  // Each member starts from its initializer in COptionValues, not from the table, so a new option
  // needs a row here to get its default or its stored value.
  for (const COptionRow& row : kOptionRows) Load(row, values);
  return values;
}

void SaveOptions(const COptionValues& values) {
  for (const COptionRow& row : kOptionRows) Save(row, values);
}

void SaveOption(const COptionValues& values, bool COptionValues::* member) {
  // Wrapping the pointer in Member makes this a variant comparison, which first compares the
  // alternative held; int and text rows therefore never match. A bool member without a row writes
  // nothing.
  for (const COptionRow& row : kOptionRows)
    if (row.member == COptionRow::Member(member)) Save(row, values);
}

CColorFont LoadOptionsFont() {
  CColorFont font;
  // The stock font and colour 0 must be set before the read, because the font's own text serves as
  // the fallback: with no stored value, FromString gets back the text of the font just built.
  font.FromStockFont(CColorFont::kDefaultGuiFont);
  font.SetColor(0);
  font.FromString(platform::GetProfileString(kOptionsSection, kOptionsFontKey, font.ToString()));
  return font;
}

void SaveOptionsFont(const CColorFont& font) {
  platform::WriteProfileString(kOptionsSection, kOptionsFontKey, font.ToString());
}
