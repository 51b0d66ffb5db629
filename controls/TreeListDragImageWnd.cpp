/*
 * Draws the control's rows off screen into a transparent square, fades them by distance from the
 * press point and shows the result as a window. ShowImage calls Render before showing, since
 * paintEvent just copies the finished m_image.
 */
#include "controls/TreeListDragImageWnd.h"

#include <QPainter>

#include "controls/DragWindow.h"
#include "controls/TreeListCtrl.h"

CTreeListDragImageWnd::CTreeListDragImageWnd(CTreeListCtrl* control, const QPoint& dragStart)
    : m_control(control), m_dragStart(dragStart) {
  MakeDragWindow(this);
  resize(kSize, kSize);
}

void CTreeListDragImageWnd::Render() {
  m_image = QImage(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  m_image.fill(Qt::transparent);  // alpha 0 marks the pixels no row touched
  {
    QPainter p(&m_image);
    const int half = kSize / 2;
    p.translate(half - m_dragStart.x(), half - m_dragStart.y());
    const int h = m_control->GetItemHeight();
    if (h > 0) {
      const QRect area = m_control->GetRowArea();
      const int first = m_control->GetScrollPosV();
      // Rows whose band meets the image, counted from the first row on screen.
      int offset = (m_dragStart.y() - half - area.top());
      // Rounds down for negative offsets too: with 18-pixel rows, offset -80 gives -5, not -4, so
      // a row cut by the image's top edge is included.
      int firstRow = first + (offset >= 0 ? offset / h : -((-offset + h - 1) / h));
      if (firstRow < 0) firstRow = 0;
      int top = area.top() + (firstRow - first) * h;
      // Kept and put back so that this extra DrawRows pass leaves the control's painted row count
      // unchanged.
      int saved = m_control->GetPaintedRowCount();
      m_control->DrawRows(p, QRect(m_dragStart.x() - half, m_dragStart.y() - half, kSize, kSize), firstRow, kSize / h + 1, top);
      m_control->m_paintedRows = saved;
    }
  }
  for (int j = 0; j < kSize; ++j) {
    auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(j));
    for (int i = 0; i < kSize; ++i) {
      QRgb px = line[i];
      if (qAlpha(px) == 0) continue;
      // The premultiplied format needs channels scaled by alpha: at alpha 160, red 255 is stored
      // as 160.
      int a = CTreeListCtrl::DragImageAlpha(i, j);
      // The painted pixels are opaque, so their channels are the colour itself.
      line[i] = qRgba(qRed(px) * a / 255, qGreen(px) * a / 255, qBlue(px) * a / 255, a);
    }
  }
}

void CTreeListDragImageWnd::ShowImage() {
  Render();
  show();
  update();
}

void CTreeListDragImageWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode replaces the window's pixels, alpha included, instead of blending over them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, m_image);
}
