#pragma once
// Off-screen painting for the tree-list control, its header and its drag windows: drawing goes into a
// pixmap of the clip box with the same coordinates as the target, and the box is copied to the target
// in one step when the object goes away. A printer target is drawn on directly.
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <memory>

class CTreeListMemDC {
public:
  CTreeListMemDC(QPainter* target, const QRect& clipBox);
  ~CTreeListMemDC();
  CTreeListMemDC(const CTreeListMemDC&) = delete;
  CTreeListMemDC& operator=(const CTreeListMemDC&) = delete;

  QPainter& Painter() { return m_printing ? *m_target : *m_painter; }
  const QRect& GetRect() const { return m_rect; }
  bool IsPrinting() const { return m_printing; }

private:
  QPixmap m_bitmap;
  QPainter* m_target;
  QRect m_rect;
  bool m_printing = false;
  std::unique_ptr<QPainter> m_painter;
};
