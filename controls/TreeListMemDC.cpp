/*
 * Redirects painting to a pixmap in the constructor and copies it back in the destructor, so the
 * target painter must outlive this object.
 */
#include "controls/TreeListMemDC.h"

#include <QPaintDevice>

CTreeListMemDC::CTreeListMemDC(QPainter* target, const QRect& clipBox) : m_target(target), m_rect(clipBox) {
  m_printing = target->device() && target->device()->devType() == QInternal::Printer;
  if (m_printing || m_rect.isEmpty()) {
    m_printing = true;  // nothing to buffer: draw straight on the target
    return;
  }
  m_bitmap = QPixmap(m_rect.size());
  m_painter = std::make_unique<QPainter>(&m_bitmap);
  m_painter->setFont(target->font());
  // With the box at (100, 50), drawing at (100, 50) lands on pixmap pixel (0, 0).
  m_painter->translate(-m_rect.topLeft());
}

CTreeListMemDC::~CTreeListMemDC() {
  if (m_printing) return;
  m_painter->end();
  m_target->drawPixmap(m_rect.topLeft(), m_bitmap);
}
