/*
 * Supplies the fixed contents of the frame's interface: the two menu bars, the key table, the
 * toolbar and the status bar texts. The command id is the link between them, so one command can
 * appear in several tables, each with its own wording. Small builders return the popups by value,
 * and the two menu bar builders put them together, sharing View, Tools and Help. Each table is
 * built on the first call of its getter and then kept, so callers get references to shared
 * constant data. Nothing here decides whether a command is enabled.
 */
#include "DvdGui/app/MenuResources.h"

#include "DvdGui/framework/CommandIds.h"

#include <map>

namespace {

// A default item stands for a separator line. Submenu titles carry id 0 too, so a zero id alone
// does not mark a separator.
const CMenuItem kSeparator{};

// View > Layout, the bars and the look; shared by both menus.
std::vector<CMenuItem> ViewMenu(bool project) {
  // The popup is finished before the view list below copies it; an entry added to it after that
  // would not show.
  std::vector<CMenuItem> layout{{"Reset ", ID_LAYOUT_RESET, {}}};
  if (project) {
    layout.push_back({"Save ...", ID_LAYOUT_SAVE, {}});
    layout.push_back({"Load ...", ID_LAYOUT_LOAD, {}});
  }
  std::vector<CMenuItem> view{
      {"Layout", 0, layout},
      kSeparator,
      {"&Toolbar", 59392, {}},
      {"&Status Bar", 59393, {}},
      {"&History", ID_VIEW_HISTORY, {}},
      {"&Log", ID_VIEW_LOG, {}},
  };
  // Entries show in the order they are pushed. This popup joins the group of bars before the
  // separator closes it, so the View menu has 11 entries with a project and 10 without.
  if (project)
    view.push_back({"&Projects Bar", 0,
                    {{"&Hide", 32815, {}}, {"&Bottom", 32816, {}}, {"&Left side", 32818, {}},
                     {"&Right side", 32819, {}}, {"&Top", 32820, {}}}});
  view.push_back(kSeparator);
  // The ids follow neither the menu order nor the theme numbers of SetUiTheme: 32791 is Office
  // 2003, which is theme 3, while 32793 is Office 2000, theme 1. A handler has to map them one by
  // one rather than subtract a base.
  view.push_back({"UI theme", 0,
                  {{"Visual Studio 200&5", 32794, {}}, {"MS Office 200&3", 32791, {}},
                   {"MS Office &XP", 32792, {}}, {"MS Office &2000", 32793, {}}}});
  view.push_back({"Docking Type", 0,
                  {{"Select by UI &theme", 32800, {}}, {"Like Studio 200&3", 32801, {}},
                   {"Like Studio 200&5", 32802, {}}}});
  // Here the ids do run in step with the animation numbers 0 to 10: Fade is 32807, and 32807 -
  // 32803 = 4. A new entry in the middle would break that. The doubled && shows as a single
  // ampersand.
  view.push_back({"Menus animation", 0,
                  {{"&None", 32803, {}}, {"&Random", 32804, {}}, {"R&oll", 32805, {}}, {"Sli&de", 32806, {}},
                   {"&Fade", 32807, {}}, {"Ro&ll && Stretch", 32808, {}}, {"Sl&ide && Stretch", 32809, {}},
                   {"Noi&se", 32810, {}}, {"&Boxes", 32811, {}}, {"&Circles", 32812, {}}, {"&Holes", 32813, {}}}});
  return view;
}

std::vector<CMenuItem> ToolsMenu() {
  return {{"&Merge DVDs...", ID_MERGE_DVDS, {}}, {"Player Settings...", ID_PLAYER_SETTINGS, {}}, kSeparator,
          {"&Options...", ID_OPTIONS, {}}};
}

std::vector<CMenuItem> HelpMenu() {
  return {{"&Download user manual ...", ID_HELP_MANUAL, {}},
          {"&Download latest version ...", ID_HELP_DOWNLOAD, {}},
          {"Support Forum ...", ID_HELP_FORUM, {}},
          kSeparator,
          {"&About Quillmoor Pro...", ID_APP_ABOUT, {}}};
}

// The part of a label after the tab is only the key's text. The key itself is listed in
// GetAcceleratorTable, so a changed key has to be changed in both places.
std::vector<CMenuItem> MainMenu() {
  return {
      {"&File", 0,
       {{"&Import DVD...\tCtrl+I", ID_IMPORT_DVD, {}}, kSeparator, {"&New project\tCtrl+N", ID_FILE_NEW, {}},
        {"&Open project...\tCtrl+O", ID_FILE_OPEN, {}}, kSeparator, {"Recent File", ID_FILE_MRU_FIRST, {}},
        kSeparator, {"E&xit", ID_APP_EXIT, {}}}},
      {"&View", 0, ViewMenu(false)},
      {"&Tools", 0, ToolsMenu()},
      {"&Help", 0, HelpMenu()},
  };
}

// The mnemonics within File all differ, which is why Export All uses L: A belongs to Save project
// As. The Debug popup has no Step entry; that command is listed only in the toolbar and under F10.
std::vector<CMenuItem> ProjectMenu() {
  return {
      {"&File", 0,
       {{"&Import DVD...\tCtrl+I", ID_IMPORT_DVD, {}},
        {"&Export DVD...\tCtrl+E", ID_EXPORT_DVD, {}},
        {"&Update export\tCtrl+U", ID_UPDATE_EXPORT, {}},
        {"Export &modified files...\tCtrl+M", ID_EXPORT_MODIFIED, {}},
        {"Export &test DVD...\tCtrl+T", ID_EXPORT_TEST_DVD, {}},
        {"Export A&ll...\tCtrl+Shift+E", ID_EXPORT_ALL, {}},
        kSeparator,
        {"&New project\tCtrl+N", ID_FILE_NEW, {}},
        {"&Open project...\tCtrl+O", ID_FILE_OPEN, {}},
        {"&Close", ID_FILE_CLOSE, {}},
        {"&Save project\tCtrl+S", ID_FILE_SAVE, {}},
        {"Save project &As...", ID_FILE_SAVE_AS, {}},
        kSeparator,
        {"Recent File", ID_FILE_MRU_FIRST, {}},
        kSeparator,
        {"E&xit", ID_APP_EXIT, {}}}},
      {"&Edit", 0, {{"&Undo\tCtrl+Z", ID_EDIT_UNDO, {}}, {"Redo\tCtrl+Y", ID_EDIT_REDO, {}}}},
      {"&View", 0, ViewMenu(true)},
      {"&Debug", 0,
       {{"&Go\tF5", ID_DEBUG_GO, {}}, {"&Break", ID_DEBUG_BREAK, {}}, {"&Stop\tShift+F5", ID_DEBUG_STOP, {}},
        {"&Locate", ID_DEBUG_LOCATE, {}}}},
      {"&Tools", 0, ToolsMenu()},
      {"&Window", 0,
       {{"&New Window\tCtrl+W", ID_WINDOW_NEW, {}}, {"&Cascade", ID_WINDOW_CASCADE, {}},
        {"&Tile", ID_WINDOW_TILE_HORZ, {}}, {"&Arrange Icons", ID_WINDOW_ARRANGE, {}}}},
      {"&Help", 0, HelpMenu()},
  };
}

}  // namespace

// Any id other than IDR_PROJECT gives the main menu, so an unknown id is not reported as an error.
// The first call builds both menus, whichever is asked for.
const std::vector<CMenuItem>& GetMenuResource(std::uint32_t resourceId) {
  static const std::vector<CMenuItem> main = MainMenu();
  static const std::vector<CMenuItem> project = ProjectMenu();
  return resourceId == IDR_PROJECT ? project : main;
}

// Each key appears once, but a command may have several keys: Ctrl+Z and Alt+Backspace both undo.
// Look up from key to command, not the other way. The one table serves both menus, so it also
// holds keys for commands that only the project menu lists.
const std::vector<CAccelerator>& GetAcceleratorTable() {
  static const std::vector<CAccelerator> table{
      {"Ctrl+C", 57634},         {"Ctrl+Ins", 57634},          {"Ctrl+E", ID_EXPORT_DVD},
      {"Ctrl+Shift+E", ID_EXPORT_ALL}, {"Ctrl+I", ID_IMPORT_DVD}, {"Ctrl+M", ID_EXPORT_MODIFIED},
      {"Ctrl+N", ID_FILE_NEW},   {"Ctrl+O", ID_FILE_OPEN},     {"Ctrl+S", ID_FILE_SAVE},
      {"Ctrl+T", ID_EXPORT_TEST_DVD}, {"Ctrl+U", ID_UPDATE_EXPORT},       {"Ctrl+V", 57637},
      {"Shift+Ins", 57637},      {"Ctrl+X", 57635},            {"Shift+Del", 57635},
      {"Ctrl+Z", ID_EDIT_UNDO},  {"Alt+Backspace", ID_EDIT_UNDO}, {"Ctrl+Y", ID_EDIT_REDO},
      {"Ctrl+W", ID_WINDOW_NEW}, {"F5", ID_DEBUG_GO},          {"Shift+F5", ID_DEBUG_STOP},
      {"F10", ID_DEBUG_STEP},    {"F6", 57680},                {"Shift+F6", 57681},
  };
  return table;
}

// Entries with id 0 are separators and have a null text, so test the id before using the text. The
// last number counts the buttons without the separators: New project is the fifth entry but has 3.
// It therefore cannot be replaced by the position in the list.
const std::vector<CToolBarButton>& GetToolBarResource() {
  static const std::vector<CToolBarButton> buttons{
      {ID_IMPORT_DVD, "Import DVD", 0},
      {ID_EXPORT_DVD, "Export DVD", 1},
      {ID_EXPORT_TEST_DVD, "Export test DVD", 2},
      {0, nullptr, -1},
      {ID_FILE_NEW, "New project", 3},
      {0, nullptr, -1},
      {ID_FILE_OPEN, "Open project", 4},
      {ID_FILE_SAVE, "Save project", 5},
      {0, nullptr, -1},
      {ID_EDIT_UNDO, "Undo", 6},
      {ID_EDIT_REDO, "Redo", 7},
      {0, nullptr, -1},
      {ID_UNDO_OPEN_DESTINATION, "Undo \"Open Destination\"", 8},
      {ID_REDO_OPEN_DESTINATION, "Redo \"Open Destination\"", 9},
      {0, nullptr, -1},
      {ID_EASY_EDITING, "Easy editing mode", 10},
      {ID_ADVANCED_EDITING, "Advanced editing mode", 11},
      {0, nullptr, -1},
      {ID_SKIP_BLANK_FRAMES, "Skip blank frames", 12},
      {0, nullptr, -1},
      {ID_WINDOW_NEW, "New Window", 13},
      {0, nullptr, -1},
      {ID_DEBUG_GO, "Run Debug", 14},
      {ID_DEBUG_STEP, "Step", 15},
      {ID_DEBUG_BREAK, "Break playback", 16},
      {ID_DEBUG_LOCATE, "Locate", 17},
      {ID_DEBUG_STOP, "Stop Debug", 18},
      {0, nullptr, -1},
      {ID_APP_ABOUT, "About", 19},
  };
  return buttons;
}

std::string GetStatusText(std::uint32_t id) {
  // An id may be listed once only; the map would keep the first text and silently drop a second.
  static const std::map<std::uint32_t, const char*> texts{
      {ID_WINDOWS_LIST, "Manages the currently open windows"},
      {ID_IMPORT_DVD, "Imports a DVD from its VIDEO_TS folder into a new project"},
      {ID_EXPORT_DVD, "Writes the edited DVD to a folder"},
      {ID_UPDATE_EXPORT, "Update parts of the disk changed since the last export \nUpdate export (Ctrl+U)"},
      {ID_EXPORT_MODIFIED, "Export only modified files\nExport modified files (Ctrl+M)"},
      {ID_EXPORT_TEST_DVD, "Fast export test DVD to specified directory \nExport test DVD (Ctrl+T)"},
      {ID_EXPORT_ALL, "Export all projects to specified directory \nExport all projects (Ctrl+Shift+E)"},
      {ID_FILE_NEW, "Creates a new project"},
      {ID_FILE_OPEN, "Opens a saved project"},
      {ID_FILE_SAVE, "Saves the active project"},
      {ID_EDIT_UNDO, "Undoes the last change"},
      {ID_EDIT_REDO, "Redoes the change undone last"},
      {ID_VIEW_HISTORY, "Shows or hides the History bar"},
      {ID_VIEW_LOG, "Shows or hides the Log bar"},
      {ID_APP_ABOUT, "Shows the program's version and credits"},
      {ID_APP_EXIT, "Quits the program; open projects are asked to be saved"},
      {32803, "No animation."},
      {32804, "Random animation."},
      {32805, "Menu sliding from the right top corner."},
      {32806, "Menu sliding from the top."},
      {32807, "Menu gradually emerging out of shadow."},
      {32808, "Is the same as Roll but scaling is used."},
      {32809, "Is the same as Slide, but scaling is used."},
      {32810, "Menu forming up out of pixels."},
      {32811, "Menu forming up out of little squares."},
      {32812, "Menu forming up out of little circles."},
      {32813, "Operation opposite to that of Circles."},
  };
  auto it = texts.find(id);
  // Many commands have no text, such as Close or the UI themes; they give an empty string.
  if (it == texts.end()) return std::string();
  // A text may carry its tooltip after a line break; the status bar shows the part before it.
  std::string text = it->second;
  // Without a line break find returns npos and substr keeps the whole text. For ID_EXPORT_MODIFIED
  // the result is "Export only modified files".
  return text.substr(0, text.find('\n'));
}
