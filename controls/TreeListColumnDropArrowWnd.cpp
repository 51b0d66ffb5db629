/*
 * Shows two red arrows by cutting a solid red window with a mask. The shape is fixed at
 * construction, so the header's height must be set by then.
 */
#include "controls/TreeListColumnDropArrowWnd.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <algorithm>

#include "controls/DragWindow.h"
#include "controls/TreeListHeaderWnd.h"

CTreeListColumnDropArrowWnd::CTreeListColumnDropArrowWnd(CTreeListHeaderWnd* header) : m_header(header) {
  MakeDragWindow(this);
  const int lower = 21 + header->GetHeight();
  resize(80, std::max(80, lower + 13));
  // A down arrow with its tip at (6, 12), and the same arrow turned upwards `lower` pixels further down.
  const QPolygon down({QPoint(4, 0), QPoint(9, 0), QPoint(9, 6), QPoint(13, 6), QPoint(7, 12), QPoint(6, 12),
                       QPoint(0, 6), QPoint(4, 6), QPoint(4, 0)});
  QPolygon up;
  // Mirrors each point: the tip at y 12 lands on `lower` and the base at 0 on `lower` + 12, so
  // with a header 20 high the lower tip is at y 41.
  for (const QPoint& p : down) up << QPoint(p.x(), lower + 12 - p.y());
  setMask(QRegion(down).united(QRegion(up)));
}

void CTreeListColumnDropArrowWnd::MoveTo(const QPoint& screenPoint) {
  move(screenPoint.x() - 6, screenPoint.y() - 11);
  show();
  setWindowOpacity(kDragWindowAlpha / 255.0);
}

void CTreeListColumnDropArrowWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF, 0, 0));
}
