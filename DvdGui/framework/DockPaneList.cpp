/*
 * Appends panes to the declaration list: the neighbour index is checked first, then the derived
 * class makes the bar, and the entry is stored last, so a refused call leaves the list and the
 * indices already handed out unchanged.
 */
#include "DvdGui/framework/DockPaneList.h"

int CDockPaneList::AddTabbedPane(const std::string& caption, int neighbour) {
  // Unlike AddPane, -1 is refused here, so the first pane of an empty list must come from AddPane.
  if (neighbour < 0 || neighbour >= GetPaneCount()) return -1;
  QDockWidget* bar = CreateBar(caption);
  if (!bar) return -1;
  auto pane = std::make_unique<CDockPaneDesc>();
  pane->caption = caption;
  pane->bar = bar;
  pane->width = m_panes[neighbour]->width;
  pane->height = m_panes[neighbour]->height;
  pane->neighbour = neighbour;
  pane->side = 0;
  pane->percent = 100;
  pane->tabbed = true;
  pane->autoHide = false;
  m_panes.push_back(std::move(pane));
  return GetPaneCount() - 1;
}

int CDockPaneList::AddPane(const std::string& caption, int width, int height, std::uint32_t side, bool autoHide,
                           int neighbour, int percent) {
  // A neighbour must be declared before the pane that docks against it.
  if (neighbour < -1 || neighbour >= GetPaneCount()) return -1;
  QDockWidget* bar = CreateBar(caption);
  if (!bar) return -1;
  auto pane = std::make_unique<CDockPaneDesc>();
  pane->caption = caption;
  pane->bar = bar;
  pane->width = width;
  pane->height = height;
  pane->neighbour = neighbour;
  pane->side = side;
  pane->percent = percent;
  pane->autoHide = autoHide;
  m_panes.push_back(std::move(pane));
  // With two panes declared before, the count is now 3 and the index 2.
  return GetPaneCount() - 1;
}
