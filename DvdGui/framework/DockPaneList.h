#pragma once
// The panes a window declares to its docking pane frame: for each a caption and where it docks by
// default (a frame edge, or against an earlier pane: beside it with a share of its space, or as a
// tab with it). A pane's index is its place in the list; the frame creates a bar for each.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QDockWidget;

// Dock sides: the edges of the frame.
enum DockSide : std::uint32_t {
  DOCK_SIDE_TOP = 0xE81B,
  DOCK_SIDE_LEFT = 0xE81C,
  DOCK_SIDE_RIGHT = 0xE81D,
  DOCK_SIDE_BOTTOM = 0xE81E,
};

struct CDockPaneDesc {
  std::string caption;
  QDockWidget* bar = nullptr;  // owned by the frame
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t neighbour = -1;  // -1: docked at the frame edge `side`
  std::uint32_t side = DOCK_SIDE_LEFT;
  std::int32_t percent = 100;  // share of the neighbour's space
  bool tabbed = false;         // a tab in the neighbour's group
  bool autoHide = false;       // starts auto-hidden (panes at an edge only)
};

class CDockPaneList {
public:
  virtual ~CDockPaneList() = default;

  // A pane tabbed with an earlier one (its sizes copied from it); -1 when the neighbour is no
  // earlier pane or the bar cannot be made.
  virtual int AddTabbedPane(const std::string& caption, int neighbour);
  // A pane at an edge (neighbour -1) or beside an earlier pane; -1 when the bar cannot be made.
  virtual int AddPane(const std::string& caption, int width, int height, std::uint32_t side, bool autoHide,
                      int neighbour, int percent);
  // Makes the bar of a pane; null when it cannot.
  virtual QDockWidget* CreateBar(const std::string& caption) = 0;

  int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
  const CDockPaneDesc& GetPane(int index) const { return *m_panes[index]; }

protected:
  std::vector<std::unique_ptr<CDockPaneDesc>> m_panes;
};
