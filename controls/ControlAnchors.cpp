/*
 * Keeps controls in place relative to a host window by filtering the host's resize events. Add
 * records a control's geometry together with the host's size, and Apply computes from those
 * records, so rounding errors don't build up over repeated resizes.
 */
#include "controls/ControlAnchors.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

CControlAnchors::CControlAnchors(QWidget* host) : QObject(host), m_host(host) { host->installEventFilter(this); }

void CControlAnchors::Add(QWidget* control, QPointF topLeft, QPointF bottomRight) {
  m_anchors.push_back({control, control->geometry(), m_host->size(), topLeft, bottomRight});
}

void CControlAnchors::Apply() {
  for (const CAnchor& a : m_anchors) {
    const double dx = m_host->width() - a.hostBase.width();
    const double dy = m_host->height() - a.hostBase.height();
    const int left = a.base.left() + static_cast<int>(std::lround(dx * a.topLeft.x() / 100));
    const int top = a.base.top() + static_cast<int>(std::lround(dy * a.topLeft.y() / 100));
    // With base left 10, width 100, x anchors 50 and 100 and a host 100 wider, left becomes 60 and
    // right 210: the width grows to 150.
    const int right = a.base.left() + a.base.width() + static_cast<int>(std::lround(dx * a.bottomRight.x() / 100));
    const int bottom = a.base.top() + a.base.height() + static_cast<int>(std::lround(dy * a.bottomRight.y() / 100));
    a.control->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
  }
}

bool CControlAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_host && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}
