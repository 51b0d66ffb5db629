#include "controls/SkinEdit.h"

#include <QPainter>

#include "controls/SkinStyle.h"

CSkinEdit::CSkinEdit(QWidget* parent) : QLineEdit(parent) {}

void CSkinEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (g_skinStyle == 0 || !hasFrame()) return;
  // The theme's control frame one pixel inside the edge, in the highlight colour while focused.
  QPainter painter(this);
  painter.setPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
