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

// A button of toolbar resource 129: its command and its tooltip; id 0 is a separator. image is the
// button's place in the image strip resources/toolbar/main.png (16 x 15 pixels each).
struct CToolBarButton {
  std::uint32_t id;
  const char* tooltip;
  int image;
};

const std::vector<CMenuItem>& GetMenuResource(std::uint32_t resourceId);
const std::vector<CToolBarButton>& GetToolBarResource();
// The status text of a command from the string table; empty for none.
std::string GetStatusText(std::uint32_t id);
const std::vector<CAccelerator>& GetAcceleratorTable();
