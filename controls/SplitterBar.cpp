/*
 * Turns a drag on a thin bar into a single move notice for the parent. A press records the bar's
 * centre as both start and tracker, mouse moves clamp the tracker to the owner's range and shift a
 * rubber band, and the release places the bar and sends the difference. Create must come first,
 * and SetRange must then open a range, or a drag ends where it began.
 */
#include "controls/SplitterBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>

CSplitterBar::CSplitterBar() = default;

CSplitterBar::~CSplitterBar() = default;

bool CSplitterBar::Create(std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id) {
  if (!parent) return false;
  QRect bar = rect;
  m_orientation = rect.height() > rect.width() ? kVertical : kHorizontal;
  if (m_orientation == kVertical)
    bar.setWidth(kThickness);
  else
    bar.setHeight(kThickness);
  setParent(parent);
  setGeometry(bar);
  CNotifyReceiver::SetControlId(this, id);
  SetOrientation(m_orientation);
  // No room until the owner gives some.
  m_minimum = m_maximum = CentreOf(bar);
  if (style & 0x10000000u) show();
  return true;
}

int CSplitterBar::SetOrientation(int orientation) {
  const int previous = m_orientation;
  m_orientation = orientation;
  setCursor(orientation == kVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  return previous;
}

void CSplitterBar::SetRange(int minimum, int maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
}

int CSplitterBar::CentreOf(const QRect& rect) const {
  // Integer division puts the centre of a 5 pixel bar 2 pixels past its edge; the release
  // subtracts the same half, so a bar that was not dragged lands exactly where it was.
  return m_orientation == kVertical ? rect.left() + rect.width() / 2 : rect.top() + rect.height() / 2;
}

int CSplitterBar::ParentCoordinate(const QPointF& local) const {
  const QPoint inParent = mapToParent(local.toPoint());
  return m_orientation == kVertical ? inParent.x() : inParent.y();
}

void CSplitterBar::DrawTracker(int coordinate, bool show) {
  if (!parentWidget()) return;
  // Made on first use as a child of the parent, not of the bar, because the line must be able to
  // leave the bar's own area; the parent then deletes it.
  if (!m_band) m_band = new QRubberBand(QRubberBand::Line, parentWidget());
  if (!show) {
    m_band->hide();
    return;
  }
  QRect line = geometry();
  if (m_orientation == kVertical)
    line.moveLeft(coordinate - line.width() / 2);
  else
    line.moveTop(coordinate - line.height() / 2);
  m_band->setGeometry(line);
  m_band->raise();
  m_band->show();
}

void CSplitterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  // A raised frame, and inside it a light face with a grey edge.
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
  const QRect inner = r.adjusted(1, 1, -1, -1);
  if (inner.width() <= 0 || inner.height() <= 0) return;
  painter.setPen(QColor(200, 200, 200));
  painter.setBrush(QColor(200, 220, 220));
  painter.drawRect(inner.adjusted(0, 0, -1, -1));
}

void CSplitterBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_tracking = true;
  m_tracker = m_start = CentreOf(geometry());
  DrawTracker(m_tracker, true);
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* event) {
  // std::clamp needs its lower bound not above the upper one, and an empty range leaves the
  // tracker at the start.
  if (m_tracking && m_minimum < m_maximum) {
    m_tracker = std::clamp(ParentCoordinate(event->position()), m_minimum, m_maximum);
    DrawTracker(m_tracker, true);
  }
  QWidget::mouseMoveEvent(event);
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_tracking || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  DrawTracker(m_tracker, false);
  m_tracking = false;
  QRect bar = geometry();
  // With the left edge at 100 the drag starts at 102; released at 150, the bar goes to 148 and the
  // notice carries offset 48 and position 148.
  if (m_orientation == kVertical)
    bar.moveLeft(m_tracker - bar.width() / 2);
  else
    bar.moveTop(m_tracker - bar.height() / 2);
  setGeometry(bar);
  NMSPLITTER notice;
  notice.hdr.code = SPLN_MOVED;
  notice.offset = m_tracker - m_start;
  notice.position = m_orientation == kVertical ? bar.left() : bar.top();
  CNotifyReceiver::Send(this, &notice.hdr);
}
