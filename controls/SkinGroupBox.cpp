/*
 * With a skin, draws the frame itself and leaves just the title to the style; style 0 keeps the
 * standard painting.
 */
#include "controls/SkinGroupBox.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include "controls/SkinStyle.h"

CSkinGroupBox::CSkinGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void CSkinGroupBox::paintEvent(QPaintEvent* event) {
  if (g_skinStyle == 0) return QGroupBox::paintEvent(event);
  QStylePainter painter(this);
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  option.features |= QStyleOptionFrame::Flat;
  // The flat style draws only a line under the title: the frame is drawn around the whole box.
  const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
  painter.setPen(palette().color(QPalette::Mid));
  const int top = label.center().y();
  // The top edge runs through the middle of the title. With top 7 and height 100 the rectangle is
  // 92 high, and its bottom line falls on row 99, the last.
  painter.drawRect(QRect(0, top, width() - 1, height() - top - 1));
  // Clears the frame line behind the title, with two pixels to spare on either side.
  painter.fillRect(label.adjusted(-2, 0, 2, 0), palette().color(QPalette::Window));
  option.subControls = QStyle::SC_GroupBoxLabel;
  painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
