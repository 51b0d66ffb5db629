/*
 * Fills the button with its own or the theme's colour, then has the style draw the control over
 * it; setting a colour schedules a repaint.
 */
#include "controls/SkinButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CSkinButton::CSkinButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void CSkinButton::SetBackgroundColor(const QColor& colour) {
  m_background = colour;
  update();
}

void CSkinButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  // Filling after drawControl would cover the label.
  painter.fillRect(rect(), m_background.isValid() ? m_background : palette().color(QPalette::Button));
  QStyleOptionButton option;
  initStyleOption(&option);
  option.features &= ~QStyleOptionButton::DefaultButton;  // no bold face for the default button
  painter.drawControl(QStyle::CE_PushButton, option);
}
