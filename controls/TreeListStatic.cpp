/*
 * Shows a cell's text in a child widget of the control's viewport, hidden until it is needed, and
 * reports keys and loss of focus back to the control.
 */
#include "controls/TreeListStatic.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "controls/TreeListCtrl.h"

CTreeListStatic::CTreeListStatic(CTreeListCtrl* control) : QWidget(control->viewport()), m_control(control) {
  setFocusPolicy(Qt::StrongFocus);
  hide();
}

void CTreeListStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // A very small cell leaves no text area; then only the background is painted.
  QRect text = rect().adjusted(3, 1, -4, 0);
  if (text.isEmpty()) return;
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(text, static_cast<int>(m_alignment | Qt::AlignVCenter | Qt::TextSingleLine), m_text);
}

void CTreeListStatic::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      event->accept();
      return;
    default:
      // The control gets other keys first; QWidget sees just those it declines.
      if (!m_control->ProcessEditKey(event)) QWidget::keyPressEvent(event);
  }
}

void CTreeListStatic::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  m_control->OnFocusChange(QApplication::focusWidget(), false);
}
