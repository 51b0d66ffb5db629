#pragma once
// The projects tab bar: one tab per window of the main frame's MDI area, the active window's tab
// selected; a click on a tab activates its window. It shows only while it holds more than one tab
// and its shown flag is set. Orientation: 0 top, 1 bottom, 2 left, 3 right of the MDI area.
#include <QTabBar>

#include <vector>

class QMdiArea;
class QMdiSubWindow;

class CProjectsTabWnd : public QTabBar {
public:
  CProjectsTabWnd(QMdiArea* area, QWidget* parent);

  void SetShown(bool shown) { m_shown = shown; }
  bool IsShown() const { return m_shown; }
  // Values outside 0-3 count as 1 (bottom).
  void SetOrientation(int orientation);
  int GetOrientation() const { return m_orientation; }

  // Brings the tabs in line with the area's windows and the visibility with the rule above.
  void Sync();

private:
  QMdiArea* m_area;
  std::vector<QMdiSubWindow*> m_windows;
  bool m_shown = true;
  int m_orientation = 1;
  bool m_syncing = false;
};
