#include "controls/FolderButton.h"

#include <QPainter>
#include <QStyleOptionButton>

CFolderButton::CFolderButton(int id, bool horizontal, QWidget* parent)
    : QToolButton(parent), m_id(id), m_horizontal(horizontal) {
  setAutoRepeat(true);
  setAutoRepeatDelay(kFirstDelayMs);
  setAutoRepeatInterval(kRepeatMs);
  setFocusPolicy(Qt::NoFocus);
}

void CFolderButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& pal = palette();
  const bool pressed = isDown();
  const int w = width(), h = height();
  painter.fillRect(rect(), pal.color(QPalette::Button));
  // A line along the top and two nested 3-D frames.
  painter.setPen(pal.color(QPalette::Dark));
  painter.drawLine(0, 0, w - 1, 0);
  const QColor light = pressed ? pal.color(QPalette::Button) : pal.color(QPalette::Light);
  for (int inset = 0; inset < 2; ++inset) {
    QRect frame = rect().adjusted(inset, inset + 1, -inset - 1, -inset - 1);
    painter.setPen(light);
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
  }

  // A triangle of lines 7, 5, 3 and 1 long pointing back (1, 2) or forward (3, 4), with a bar of 7
  // at its tip for first and last.
  painter.setPen(isEnabled() ? QColor(Qt::black) : pal.color(QPalette::Dark));
  const int shift = pressed ? 1 : 0;
  const bool back = m_id <= 2;
  const int cx = w / 2 + shift, cy = h / 2 + shift;
  for (int i = 0; i < 4; ++i) {
    const int half = 3 - i;              // lines 7, 5, 3, 1
    const int along = back ? 1 - i : -2 + i;  // the long line at the base, the point at the tip
    if (m_horizontal)
      painter.drawLine(cx + along, cy - half, cx + along, cy + half);
    else
      painter.drawLine(cx - half, cy + along, cx + half, cy + along);
  }
  if (m_id == 1 || m_id == 4) {
    const int tip = back ? -3 : 2;
    if (m_horizontal)
      painter.drawLine(cx + tip, cy - 3, cx + tip, cy + 3);
    else
      painter.drawLine(cx - 3, cy + tip, cx + 3, cy + tip);
  }
}
