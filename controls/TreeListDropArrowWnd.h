#pragma once
// The blue arrow that marks where dragged rows would drop.
#include <QWidget>

class CTreeListCtrl;

class CTreeListDropArrowWnd : public QWidget {
public:
  explicit CTreeListDropArrowWnd(CTreeListCtrl* control);
  // Shows the arrow with its tip region at the screen point (the window's corner at x - 18, y - 9).
  void MoveTo(const QPoint& screenPoint);
  void Hide() { hide(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  [[maybe_unused]] CTreeListCtrl* m_control;
};
