/*
 * Builds pop-up menus whose command entries carry an integer id, and reports the id of the entry
 * the user chose. AddMenuItem stores the id as a dynamic property of the action, GetMenuCommandId
 * reads it back, and RunPopupMenu hands it to a callback. The language and country menus share one
 * template that splits a name table into letter sub-menus. It walks the table once, so the names
 * must be ordered by first letter.
 */
#include "DvdGui/common/PopupMenus.h"

#include <QAction>
#include <QMenu>

#include <cctype>

#include "DVD/ifo/DVDTypes.h"
#include "Shared/StringHelpers.h"

namespace {

constexpr const char* kCommandIdProperty = "quillmoorCommandId";

// A letter range of the language and country menus: entries whose name begins with first..last.
struct CLetterRange {
  char first;
  char last;
};

constexpr CLetterRange kLanguageRanges[] = {{'A', 'A'}, {'B', 'B'}, {'C', 'E'}, {'F', 'H'}, {'I', 'K'},
                                            {'L', 'N'}, {'O', 'R'}, {'S', 'S'}, {'T', 'T'}, {'U', 'Z'}};
constexpr CLetterRange kCountryRanges[] = {{'A', 'A'}, {'B', 'B'}, {'C', 'C'}, {'D', 'F'}, {'G', 'H'}, {'I', 'L'},
                                           {'M', 'M'}, {'N', 'O'}, {'P', 'R'}, {'S', 'S'}, {'T', 'T'}, {'U', 'Z'}};

std::string RangeLabel(const CLetterRange& range) {
  std::string label(1, range.first);
  if (range.last != range.first) label += std::string(" - ") + range.last;
  return label;
}

// "undefined", then one sub-menu per letter range; the table is walked once in its order, each
// range taking the following entries while their first letter is not beyond its last letter.
template <std::size_t N>
std::unique_ptr<QMenu> CreateTableMenu(QWidget* owner, const CLetterRange (&ranges)[N], int count,
                                       std::string (*name)(int), int undefinedId, int current) {
  auto menu = std::make_unique<QMenu>(owner);
  AddMenuItem(menu.get(), undefinedId, "undefined", "", true, current == -1);
  int i = 0;
  for (const CLetterRange& range : ranges) {
    QMenu* sub = menu->addMenu(QString::fromStdString(RangeLabel(range)));
    bool holdsCurrent = false;
    for (; i < count; ++i) {
      std::string entry = name(i);
      // toupper needs the cast, as a negative char is undefined for it. An empty name counts as
      // 'Z' and so ends every range but the last; the entries after it follow it there.
      char letter = entry.empty() ? 'Z' : static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
      // The break leaves i on this entry for the next range to read again: with Afar and Basque,
      // the A range takes index 0 and stops at 1, which the B range takes.
      if (letter > range.last) break;
      AddMenuItem(sub, undefinedId + 1 + i, entry, "", true, i == current);
      holdsCurrent = holdsCurrent || i == current;
    }
    // The sub-menu's own item shows that it holds the marked entry.
    sub->menuAction()->setCheckable(holdsCurrent);
    sub->menuAction()->setChecked(holdsCurrent);
  }
  return menu;
}

std::string LanguageName(int i) { return GetLanguageName(i); }

std::string CountryName(int i) { return GetCountryName(i); }

}  // namespace

int GetMenuCommandId(const QAction* action) {
  return action ? action->property(kCommandIdProperty).toInt() : 0;
}

std::unique_ptr<QMenu> CreateLanguageMenu(QWidget* owner, const char* code) {
  // -2 matches neither an index nor the -1 of "undefined", so without a code nothing is marked.
  int current = code ? FindLanguage(code) : -2;
  return CreateTableMenu(owner, kLanguageRanges, GetLanguageCount(), LanguageName, kLanguageMenuUndefined, current);
}

std::unique_ptr<QMenu> CreateCountryMenu(QWidget* owner, std::optional<std::uint16_t> number) {
  int current = number ? FindCountry(*number) : -2;
  return CreateTableMenu(owner, kCountryRanges, GetCountryCount(), CountryName, kCountryMenuUndefined, current);
}

std::unique_ptr<QMenu> CreateButtonNumberMenu(QWidget* owner, int current) {
  auto menu = std::make_unique<QMenu>(owner);
  for (int i = 0; i < kButtonMenuCount; ++i)
    AddMenuItem(menu.get(), kButtonMenuFirst + i, FormatText("Button %d", i + 1), "", true, i == current);
  return menu;
}

std::unique_ptr<QMenu> CreateLanguageOrButtonMenu(QWidget* owner, int currentButton, const char* code) {
  auto menu = std::make_unique<QMenu>(owner);
  // The ids tell the two sub-menus apart: languages start at 3025 and buttons at 3225, so they
  // stay distinct for up to 200 languages.
  std::unique_ptr<QMenu> languages = CreateLanguageMenu(menu.get(), code);
  languages->setTitle("Language Code");
  // The sub-menu has menu as its parent, which deletes it. addMenu takes no ownership, and a
  // pointer still held here would delete the sub-menu on return.
  menu->addMenu(languages.release());
  std::unique_ptr<QMenu> buttons = CreateButtonNumberMenu(menu.get(), currentButton);
  buttons->setTitle("Button");
  menu->addMenu(buttons.release());
  return menu;
}

void RunPopupMenu(QMenu& menu, const QPoint& at, const std::function<void(int)>& run) {
  // exec blocks until the menu closes and also returns an action chosen in a sub-menu. It gives
  // null when the menu is dismissed, and run is then not called.
  if (QAction* chosen = menu.exec(at)) run(GetMenuCommandId(chosen));
}

void AddMenuSeparator(QMenu* menu) { menu->addSeparator(); }

QAction* AddMenuItem(QMenu* menu, int id, const std::string& text, const std::string& accelerator, bool enabled,
                     bool checked) {
  // A tab before the accelerator text makes the menu show it right-aligned.
  QString shown = QString::fromStdString(text);
  if (!accelerator.empty()) shown += '\t' + QString::fromStdString(accelerator);
  QAction* action = menu->addAction(shown);
  action->setProperty(kCommandIdProperty, id);
  action->setCheckable(checked);
  action->setChecked(checked);
  action->setEnabled(enabled);
  return action;
}
