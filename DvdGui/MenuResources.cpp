/*
 * Holds the two menu trees and the key table as plain data that the main window turns into Qt
 * objects. Small builder functions return the pop-ups, so the View, Tools and Help menus are
 * written once and used in both trees. The trees and the table are built on the first request and
 * then shared by reference. Menu texts and keys are separate: the shortcut after a tab is only
 * displayed, and the key works through the accelerator table, so a change of key has to be made in
 * both.
 */
#include "DvdGui/MenuResources.h"

#include "DvdGui/CommandIds.h"

namespace {

const CMenuItem kSeparator{};

// View > Layout, the bars and the look; shared by both menus.
std::vector<CMenuItem> ViewMenu(bool project) {
  // Reset is offered in both menus; saving and loading a layout need a project window and appear
  // only in menu 129.
  std::vector<CMenuItem> layout{{"Reset ", ID_LAYOUT_RESET, {}}};
  if (project) {
    layout.push_back({"Save ...", ID_LAYOUT_SAVE, {}});
    layout.push_back({"Load ...", ID_LAYOUT_LOAD, {}});
  }
  // The Layout entry has id 0 like a separator, but its text and items make it a pop-up. Bare
  // numbers here are command ids without a name in CommandIds.h, and they are routed like the
  // others.
  std::vector<CMenuItem> view{
      {"Layout", 0, layout},
      kSeparator,
      {"&Toolbar", 59392, {}},
      {"&Status Bar", 59393, {}},
      {"&History", ID_VIEW_HISTORY, {}},
      {"&Log", ID_VIEW_LOG, {}},
  };
  // Appended at this point so that the pop-up follows Log and stays above the separator.
  if (project)
    view.push_back({"&Projects Bar", 0,
                    {{"&Hide", 32815, {}}, {"&Bottom", 32816, {}}, {"&Left side", 32818, {}},
                     {"&Right side", 32819, {}}, {"&Top", 32820, {}}}});
  view.push_back(kSeparator);
  view.push_back({"UI theme", 0,
                  {{"Visual Studio 200&5", 32794, {}}, {"MS Office 200&3", 32791, {}},
                   {"MS Office &XP", 32792, {}}, {"MS Office &2000", 32793, {}}}});
  view.push_back({"Docking Type", 0,
                  {{"Select by UI &theme", 32800, {}}, {"Like Studio 200&3", 32801, {}},
                   {"Like Studio 200&5", 32802, {}}}});
  // A single ampersand marks the letter that follows as the access key; a doubled one shows as a
  // real ampersand, so "Ro&ll && Stretch" reads "Roll & Stretch".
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

std::vector<CMenuItem> MainMenu() {
  // The "Recent File" item must keep the id ID_FILE_MRU_FIRST: the main window recognises the
  // place for the recent files by that id, not by the text.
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

std::vector<CMenuItem> ProjectMenu() {
  return {
      {"&File", 0,
       {{"&Import DVD...\tCtrl+I", ID_IMPORT_DVD, {}},
        {"&Export DVD...\tCtrl+E", ID_EXPORT_DVD, {}},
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

const std::vector<CMenuItem>& GetMenuResource(std::uint32_t resourceId) {
  static const std::vector<CMenuItem> main = MainMenu();
  static const std::vector<CMenuItem> project = ProjectMenu();
  // Every id except 129 gets the main menu, so an unknown id still yields a usable tree.
  return resourceId == IDR_PROJECT ? project : main;
}

const std::vector<CAccelerator>& GetAcceleratorTable() {
  // Several keys may share a command, as Ctrl+C and Ctrl+Ins do with 57634, but a key may stand
  // here only once: Qt treats two shortcuts on the same key as ambiguous and activates neither.
  // F10 has no menu item, so this entry is its only way in from these tables.
  static const std::vector<CAccelerator> table{
      {"Ctrl+C", 57634},         {"Ctrl+Ins", 57634},          {"Ctrl+E", ID_EXPORT_DVD},
      {"Ctrl+Shift+E", ID_EXPORT_ALL}, {"Ctrl+I", ID_IMPORT_DVD}, {"Ctrl+M", 32831},
      {"Ctrl+N", ID_FILE_NEW},   {"Ctrl+O", ID_FILE_OPEN},     {"Ctrl+S", ID_FILE_SAVE},
      {"Ctrl+T", ID_EXPORT_TEST_DVD}, {"Ctrl+U", 32780},       {"Ctrl+V", 57637},
      {"Shift+Ins", 57637},      {"Ctrl+X", 57635},            {"Shift+Del", 57635},
      {"Ctrl+Z", ID_EDIT_UNDO},  {"Alt+Backspace", ID_EDIT_UNDO}, {"Ctrl+Y", ID_EDIT_REDO},
      {"Ctrl+W", ID_WINDOW_NEW}, {"F5", ID_DEBUG_GO},          {"Shift+F5", ID_DEBUG_STOP},
      {"F10", ID_DEBUG_STEP},    {"F6", 57680},                {"Shift+F6", 57681},
  };
  return table;
}
