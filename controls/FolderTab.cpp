/*
 * Shapes and paints one tab of a folder tab bar, lying along the bar or standing upright. Layout
 * computes the rectangle and the slanted region that Draw uses, so it has to run first and again
 * whenever the offset or the text width changes.
 */
#include "controls/FolderTab.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

CFolderTab::CFolderTab(bool horizontal, const std::string& label, int height)
    : m_horizontal(horizontal), m_label(label), m_height(height) {}

// Places the tab at offset along the bar and returns its length. The far side is narrower by fixed
// steps: a horizontal tab at offset 100 with length 60 spans 100 to 159 at the top and ends at 151
// at the bottom.
int CFolderTab::Layout(int offset, int textWidth) {
  const int length = textWidth + kLabelRoom;
  QPolygon points;
  if (m_horizontal) {
    const int left = offset, right = offset + length, top = 0, bottom = m_height;
    m_rect = QRect(left, top, length, m_height);
    points << QPoint(left, top) << QPoint(left + kSlant, bottom) << QPoint(right - 9, bottom) << QPoint(right - 1, top);
  } else {
    const int top = offset, bottom = offset + length, left = 0, right = m_height;
    m_rect = QRect(left, top, m_height, length);
    points << QPoint(right, top) << QPoint(left, top + kSlant) << QPoint(left, bottom - 9) << QPoint(right, bottom - 1);
  }
  m_region = QRegion(points);
  return length;
}

void CFolderTab::Draw(QPainter& painter, const QFont& font, bool selected) const {
  const QPalette palette = QApplication::palette();
  painter.save();
  // The clip cuts the fill off at the slants and stays within the caller's own clip. It is dropped
  // before the edges are drawn, since the region leaves out pixels on its right and bottom border.
  painter.setClipRegion(m_region, Qt::IntersectClip);
  painter.fillRect(m_rect, palette.color(selected ? QPalette::Base : QPalette::Button));
  painter.restore();

  // The edges: near slant black, base shadow, far slant black; the edge along the page is open.
  const int l = m_rect.left(), t = m_rect.top(), r = m_rect.left() + m_rect.width(), b = m_rect.top() + m_rect.height();
  const QColor shadow = palette.color(QPalette::Dark);
  if (m_horizontal) {
    painter.setPen(Qt::black);
    painter.drawLine(l, t, l + kSlant, b - 1);
    painter.setPen(shadow);
    painter.drawLine(l + kSlant, b - 1, r - 9, b - 1);
    painter.setPen(Qt::black);
    painter.drawLine(r - 9, b - 1, r - 1, t);
    // An unselected tab gets a second, shadow-coloured line one pixel inside the far slant.
    if (!selected) {
      painter.setPen(shadow);
      painter.drawLine(r - 10, b - 2, r - 2, t);
    }
  } else {
    painter.setPen(Qt::black);
    painter.drawLine(r - 1, t, l, t + kSlant);
    painter.setPen(shadow);
    painter.drawLine(l, t + kSlant, l, b - 9);
    painter.setPen(Qt::black);
    painter.drawLine(l, b - 9, r - 1, b - 1);
    if (!selected) {
      painter.setPen(shadow);
      painter.drawLine(l + 1, b - 10, r - 1, b - 2);
    }
  }

  painter.setFont(font);
  painter.setPen(palette.color(selected ? QPalette::Text : QPalette::ButtonText));
  const QString label = QString::fromStdString(m_label);
  if (m_horizontal) {
    painter.drawText(m_rect.adjusted(10, 1, -10, -1), Qt::AlignCenter | Qt::TextSingleLine, label);
  } else {
    const QRect inset = m_rect.adjusted(1, 10, -1, -10);
    painter.save();
    painter.translate(inset.topLeft());
    painter.rotate(-90);  // reads upwards, its end at the top of the tab
    // After the turn, x runs upwards from the inset's top-left corner. For an inset 60 high and 18
    // wide the rectangle is (-60, 0, 60, 18): x -60 is the bottom and 0 the top, so right
    // alignment puts the text's end at the top.
    painter.drawText(QRect(-inset.height(), 0, inset.height(), inset.width()), Qt::AlignRight | Qt::AlignVCenter, label);
    painter.restore();
  }
}
