/*
 * A combo box, hidden at first, on the control's viewport. The control sees each key first and the
 * combo gets what it declines; a loss of focus is passed on too.
 */
#include "controls/TreeListCombo.h"

#include <QApplication>
#include <QKeyEvent>

#include "controls/TreeListCtrl.h"

CTreeListCombo::CTreeListCombo(CTreeListCtrl* control) : QComboBox(control->viewport()), m_control(control) {
  setEditable(false);
  setMaxVisibleItems(6);
  hide();
}

void CTreeListCombo::keyPressEvent(QKeyEvent* event) {
  if (!m_control->ProcessEditKey(event)) QComboBox::keyPressEvent(event);
}

void CTreeListCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  m_control->OnFocusChange(QApplication::focusWidget(), false);
}
