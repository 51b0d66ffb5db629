#pragma once
// The pair of red arrows that mark where a dragged column would drop: one pointing down onto the
// header's top, one pointing up from below the header.
#include <QWidget>

class CTreeListHeaderWnd;

class CTreeListColumnDropArrowWnd : public QWidget {
public:
  explicit CTreeListColumnDropArrowWnd(CTreeListHeaderWnd* header);
  // Shows the arrows at the screen point of the drop edge's top (the window's corner at x - 6, y - 11).
  void MoveTo(const QPoint& screenPoint);
  void Hide() { hide(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  [[maybe_unused]] CTreeListHeaderWnd* m_header;
};
