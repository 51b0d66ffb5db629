#pragma once
// The menus and the accelerator table of the main window, as data: menu 128 while no project
// window is active, menu 129 while one is.
#include <cstdint>
#include <string>
#include <vector>

struct CMenuItem {
  std::string text;  // "&Undo\tCtrl+Z": the part after the tab is the shortcut shown
  std::uint32_t id = 0;  // 0 with no text and no items: a separator
  std::vector<CMenuItem> items;  // a pop-up when not empty

  bool IsSeparator() const { return id == 0 && text.empty() && items.empty(); }
};

struct CAccelerator {
  const char* keys;  // in QKeySequence's portable text
  std::uint32_t id;
};

const std::vector<CMenuItem>& GetMenuResource(std::uint32_t resourceId);
const std::vector<CAccelerator>& GetAcceleratorTable();
