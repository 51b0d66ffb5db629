/*
 * Shows a small arrow by masking an 80 x 80 window to a seven-point polygon, so paintEvent can
 * fill the whole rectangle and still only the arrow appears. MoveTo places, shows and fades the
 * window.
 */
#include "controls/TreeListDropArrowWnd.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include "controls/DragWindow.h"

CTreeListDropArrowWnd::CTreeListDropArrowWnd(CTreeListCtrl* control) : m_control(control) {
  MakeDragWindow(this);
  resize(80, 80);
  const QPolygon arrow({QPoint(0, 5), QPoint(6, 5), QPoint(6, 0), QPoint(15, 8), QPoint(6, 16), QPoint(6, 12), QPoint(0, 12)});
  setMask(QRegion(arrow));
}

void CTreeListDropArrowWnd::MoveTo(const QPoint& screenPoint) {
  move(screenPoint.x() - 18, screenPoint.y() - 9);
  show();
  setWindowOpacity(kDragWindowAlpha / 255.0);
}

void CTreeListDropArrowWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0xFF));
}
