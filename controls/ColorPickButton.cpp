/*
 * Shows m_colour on a push button's face and lets a click change it. The click signal runs
 * OnClicked, whose modal dialog writes m_colour, and paintEvent reads it for both the face and the
 * caption's contrast. Code that sets m_colour directly needs its own update() to repaint.
 */
#include "controls/ColorPickButton.h"

#include <QColorDialog>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "controls/CustomDrawCtrl.h"
#include "controls/NotifyReceiver.h"

CColorPickButton::CColorPickButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

bool CColorPickButton::Create(const std::string& text, std::uint32_t style, const QRect& rect, QWidget* parent,
                              std::uint32_t id) {
  // setParent hides the widget, so without kVisible in style it stays hidden after this call.
  setParent(parent);
  setText(QString::fromStdString(text));
  setGeometry(rect);
  CNotifyReceiver::SetControlId(this, id);
  if (style & CCustomDrawCtrl::kVisible) show();
  return true;
}

void CColorPickButton::OnClicked() {
  QColorDialog dialog(m_colour, this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  m_colour = dialog.selectedColor();
  update();
}

QColor CColorPickButton::TextColorFor(const QColor& colour) {
  // One dark component is enough for white text: (200, 200, 100) fails on blue.
  bool light = colour.red() >= 128 && colour.green() >= 128 && colour.blue() >= 128;
  return light ? QColor(Qt::black) : QColor(Qt::white);
}

void CColorPickButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Cleared so that the style draws the bare bevel; the caption is drawn last, over the fill.
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButtonBevel, option);
  const bool enabled = isEnabled();
  if (enabled) painter.fillRect(rect().adjusted(2, 2, -2, -2), m_colour);
  painter.setPen(enabled ? TextColorFor(m_colour) : palette().color(QPalette::Disabled, QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
