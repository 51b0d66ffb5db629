/*
 * Mirrors the MDI area's windows as tabs and passes tab changes back to the area. Sync pulls the
 * state in and the currentChanged handler sends it out, with m_syncing keeping the two apart. Tab
 * i always stands for m_windows[i].
 */
#include "DvdGui/app/ProjectsTabWnd.h"

#include <QMdiArea>
#include <QMdiSubWindow>

CProjectsTabWnd::CProjectsTabWnd(QMdiArea* area, QWidget* parent) : QTabBar(parent), m_area(area) {
  setObjectName("projectsTabBar");
  setDocumentMode(true);
  setExpanding(false);
  setDrawBase(true);
  setShape(QTabBar::RoundedSouth);
  connect(this, &QTabBar::currentChanged, this, [this](int index) {
    // Changes made by Sync itself must not activate windows. The index is -1 once the last tab is
    // gone.
    if (m_syncing || index < 0 || index >= static_cast<int>(m_windows.size())) return;
    m_area->setActiveSubWindow(m_windows[index]);
  });
  hide();
}

void CProjectsTabWnd::SetOrientation(int orientation) {
  static const QTabBar::Shape kShapes[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest,
                                           QTabBar::RoundedEast};
  m_orientation = orientation >= 0 && orientation <= 3 ? orientation : 1;
  setShape(kShapes[m_orientation]);
}

void CProjectsTabWnd::Sync() {
  m_syncing = true;
  std::vector<QMdiSubWindow*> windows;
  // A closed window can still be in the area's list but is hidden, so it gets no tab; a minimized
  // one keeps its tab.
  for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::CreationOrder))
    if (window->isVisible() || window->isMinimized()) windows.push_back(window);
  // The tabs are rebuilt only when the windows or their order differ; otherwise just titles and
  // selection are refreshed.
  if (windows != m_windows) {
    while (count() > 0) removeTab(count() - 1);
    for (QMdiSubWindow* window : windows) addTab(window->windowTitle());
    m_windows = windows;
  }
  for (std::size_t i = 0; i < m_windows.size(); ++i) {
    if (tabText(static_cast<int>(i)) != m_windows[i]->windowTitle())
      setTabText(static_cast<int>(i), m_windows[i]->windowTitle());
    if (m_windows[i] == m_area->activeSubWindow() && currentIndex() != static_cast<int>(i))
      setCurrentIndex(static_cast<int>(i));
  }
  m_syncing = false;
  // SetShown only stores its flag, so a change takes effect here.
  setVisible(m_shown && m_windows.size() > 1);
}
