#pragma once
// Pop-up menus built in code: command entries that carry their command id, and the menus of
// language codes, country codes and button numbers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DVD/vob/HighlightInfo.h"

class QAction;
class QMenu;
class QPoint;
class QWidget;

// Command ids of the pop-up menus' entries; an entry's id is kept as its action's data.
inline constexpr int kLanguageMenuUndefined = 3024;  // then 3025 + language index
inline constexpr int kCountryMenuUndefined = 7024;   // then 7025 + country index
inline constexpr int kButtonMenuFirst = 3225;        // "Button 1" .. "Button 36": 3225 .. 3260
inline constexpr int kButtonMenuCount = CHighlightInfo::kMaxButtons;

// The command id an action of these menus carries (0 for none).
int GetMenuCommandId(const QAction* action);

// "undefined", then the languages in sub-menus by letter range (A, B, C - E, ...). code null marks
// nothing; a code missing from the table marks "undefined".
std::unique_ptr<QMenu> CreateLanguageMenu(QWidget* owner, const char* code);
// The same for the country table with a numeric country code.
std::unique_ptr<QMenu> CreateCountryMenu(QWidget* owner, std::optional<std::uint16_t> number);
// "Button 1" .. "Button 36"; the entry of the current index (0-35) is marked.
std::unique_ptr<QMenu> CreateButtonNumberMenu(QWidget* owner, int current);
// Two sub-menus: "Language Code" and "Button".
std::unique_ptr<QMenu> CreateLanguageOrButtonMenu(QWidget* owner, int currentButton, const char* code);

void AddMenuSeparator(QMenu* menu);
// A command entry with the text and, right-aligned, the accelerator text.
QAction* AddMenuItem(QMenu* menu, int id, const std::string& text, const std::string& accelerator, bool enabled,
                     bool checked);
// Shows a pane's pop-up menu at a screen point and runs the command chosen in it, if any.
void RunPopupMenu(QMenu& menu, const QPoint& at, const std::function<void(int)>& run);
