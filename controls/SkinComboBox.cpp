/*
 * Draws a one-pixel frame over the standard combo box unless the skin style is 0.
 */
#include "controls/SkinComboBox.h"

#include <QPainter>

#include "controls/SkinStyle.h"

CSkinComboBox::CSkinComboBox(QWidget* parent) : QComboBox(parent) {}

void CSkinComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  if (g_skinStyle == 0) return;
  QPainter painter(this);
  painter.setPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid));
  // The outline extends one pixel past the given size.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
