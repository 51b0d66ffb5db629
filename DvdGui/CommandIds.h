#pragma once
// Command ids of the menus, the toolbar and the accelerators; every window routes them by these
// numbers.
#include <cstdint>

enum CommandId : std::uint32_t {
  ID_WINDOWS_LIST = 102,
  ID_VIEW_HISTORY = 103,
  ID_VIEW_LOG = 117,
  ID_IMPORT_DVD = 32771,
  ID_EXPORT_DVD = 32772,
  ID_EXPORT_TEST_DVD = 32773,
  ID_OPTIONS = 32777,
  ID_RELEASE_ASSETS = 32778,
  ID_MERGE_DVDS = 32782,
  ID_EXPORT_ALL = 32795,
  ID_SKIP_BLANK_FRAMES = 32799,
  ID_LAYOUT_RESET = 32827,
  ID_LAYOUT_SAVE = 32828,
  ID_LAYOUT_LOAD = 32829,
  ID_HELP_MANUAL = 32834,
  ID_HELP_FORUM = 32835,
  ID_HELP_DOWNLOAD = 32836,
  ID_DEBUG_STEP = 32842,
  ID_DEBUG_STOP = 32844,
  ID_DEBUG_LOCATE = 32846,
  ID_DEBUG_GO = 32848,
  ID_DEBUG_BREAK = 32851,
  ID_PLAYER_SETTINGS = 32856,
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_CLOSE = 57602,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_MRU_FIRST = 57616,  // the four recent files: 57616 to 57619
  ID_FILE_MRU_LAST = 57619,
  ID_EDIT_UNDO = 57643,
  ID_EDIT_REDO = 57644,
  ID_WINDOW_NEW = 57648,
  ID_WINDOW_ARRANGE = 57649,
  ID_WINDOW_CASCADE = 57650,
  ID_WINDOW_TILE_HORZ = 57651,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
};

// Resource ids of the two menus: no project window active, a project window active.
inline constexpr std::uint32_t IDR_MAINFRAME = 128;
inline constexpr std::uint32_t IDR_PROJECT = 129;
