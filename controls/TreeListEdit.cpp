/*
 * Puts a centred line editor in the control's viewport. The control sees each key first and
 * QLineEdit gets those it declines; focus loss is reported to the control.
 */
#include "controls/TreeListEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include "controls/TreeListCtrl.h"

CTreeListEdit::CTreeListEdit(CTreeListCtrl* control) : QLineEdit(control->viewport()), m_control(control) {
  setAlignment(Qt::AlignHCenter);
  hide();
}

void CTreeListEdit::keyPressEvent(QKeyEvent* event) {
  if (!m_control->ProcessEditKey(event)) QLineEdit::keyPressEvent(event);
}

void CTreeListEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  m_control->OnFocusChange(QApplication::focusWidget(), false);
}
