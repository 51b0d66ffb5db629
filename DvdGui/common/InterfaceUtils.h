#pragma once
// Small functions many windows share: texts for sizes and playback times, combo box helpers, the
// register combo of the command editors, the pop-up menus for language codes, country codes and
// button numbers, entries of pop-up menus, the check of an export destination with its free-space
// test, and the addresses of the maker's pages. They hold no state.
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DVD/vob/HighlightInfo.h"

class CDockPaneList;
class CFieldRef;
class CTimeCode;
class CTreeListCtrl;
class QPoint;
class QRect;
class QAbstractScrollArea;
class QAction;
class QEvent;
class QKeyEvent;
class QObject;
class QPushButton;
class QBoxLayout;
class QComboBox;
class QDialog;
class QMenu;
class QWidget;

// "%.2f Mb" of count / 1 048 576.
std::string FormatMegabytes(std::uint64_t bytes);
// "%.0f Mb" of the quotient raised to the next whole number (a whole quotient stays).
std::string FormatMegabytesCeil(std::uint64_t bytes);
// "hh:mm:ss.ff" of a DVD playback time; its frame-rate code does not count.
std::string FormatPlaybackTime(const CTimeCode& time);
// The same of a playback time's four stored BCD bytes.
std::string FormatPlaybackTime(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t frames);

// The address of one of the maker's pages from a setting: only a well-formed https:// address is
// accepted (anything else gives an empty, invalid address, so it is never handed to the desktop).
QUrl MakeSiteUrl(const std::string& text);
// A mail address from a setting: "mailto:" and an address with one "@" and no query (a bare address
// gets the scheme); anything else gives an empty, invalid address.
QUrl MakeMailUrl(const std::string& text);

// The item data of the selected item, or -1 with nothing selected.
int GetComboSelData(const QComboBox* combo);
// Selects the first item with that data and returns true; else selects item 0 and returns false.
bool SelectComboByData(QComboBox* combo, int value);
// Empties the combo, then adds "value" (data -1), the general registers R[0]..R[15] (data 0-15,
// "*" after a register whose bit is set in usedMask) and the system registers (data 0x80-0x96),
// each group when asked for.
void FillRegisterCombo(QComboBox* combo, bool generalRegisters, bool systemRegisters, bool value,
                       std::uint16_t usedMask);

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

// Makes a window a child of the parent with its name, control id and rectangle, shown when the style
// has WS_VISIBLE (0x10000000); false without a parent.
bool CreateChildWindow(QWidget* window, const std::string& name, std::uint32_t style, const QRect& rect,
                       QWidget* parent, std::uintptr_t id);
// Gives the panes from index first on an empty content window named after the pane (the detail
// views whose panes are not filled yet).
void GiveEmptyPaneContents(CDockPaneList& panes, int first);

// The key press or release that reaches a list pane's list (the control or its viewport), null for
// any other event. A shortcut override of a key the pane handles (`handles`) is accepted, so the pane
// sees the key before the shortcuts of the windows around it.
QKeyEvent* PaneKeyEvent(QObject* watched, QEvent* event, const QAbstractScrollArea* list,
                        const std::function<bool(const QKeyEvent&)>& handles);

// A text column of a list pane whose width the user sets and the settings keep.
struct CSavedColumn {
  const char* caption;
  int width;  // while no width is kept
  int minimum;
};
// Inserts the columns with the widths kept in "Settings" under prefix + column index (at least each
// one's minimum), then an empty last column that the list stretches over the rest of its width.
void InsertSavedColumns(CTreeListCtrl& list, const std::string& prefix, std::span<const CSavedColumn> columns);
// Keeps the width of a resized column (a saved one or the stretched last one) under prefix + index.
void SaveColumnWidth(const CTreeListCtrl& list, const std::string& prefix, std::size_t columns, int column);
// Shows a pane's pop-up menu at a screen point and runs the command chosen in it, if any.
void RunPopupMenu(QMenu& menu, const QPoint& at, const std::function<void(int)>& run);

// The button row of a dialog built in code, appended to the layout: a stretch, then "OK" (object
// name "1", the default button, accepts) and "Cancel" ("2", rejects). Returns OK.
QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout);

void AddMenuSeparator(QMenu* menu);
// A command entry with the text and, right-aligned, the accelerator text.
QAction* AddMenuItem(QMenu* menu, int id, const std::string& text, const std::string& accelerator, bool enabled,
                     bool checked);

// Checks a folder before an export writes into it: it must exist, and no output may replace, remove
// or write through a file a project reads its material from: the folder must not be, or lie inside,
// a folder a project reads from, and no source file may lead (links followed) to a name directly in
// it. Paths are compared as real paths, so a symbolic link, "./" or a trailing "/" hides nothing; a
// folder that only holds a source folder is fine. Old IFO, BUP and VOB files in it are removed after
// a question that lists them (removeOldFiles); then the free space must cover neededBytes. Every
// refusal is shown in a message box; false means the export is abandoned.
bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles);
// The same against the given sources, each a disc folder or a loose VOB file (CheckExportDestination
// takes those of the open VOB data sets).
bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles,
                            const std::vector<std::string>& sources);
// True when the bytes available in the folder's file system cover neededBytes; when that space
// cannot be told, the user is asked whether to go on.
bool CheckFreeSpace(const std::string& folder, std::uint64_t neededBytes);


// Asks the disc the referenced node belongs to to show it in the active project window (or in a new
// window); nothing happens for a reference without a node or a node outside a disc.
void OpenDestination(const CFieldRef& destination);
void OpenDestinationInNewWindow(const CFieldRef& destination);
void OpenDestination(const CFieldRef& destination, bool newWindow);

// A file dialog of the program's own (not the desktop's, so tests can answer it): filter in the
// form "Name (*.ext)|*.ext|...||", the default extension added to a name typed without one; a save
// dialog asks before overwriting. The chosen path, or "" on Cancel.
std::string PromptFileName(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& defaultExtension, bool open);
