#pragma once
// The drop-down-list in-place editor of a tree-list cell, filled from the column's choices.
#include <QComboBox>

class CTreeListCtrl;

class CTreeListCombo : public QComboBox {
public:
  explicit CTreeListCombo(CTreeListCtrl* control);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  CTreeListCtrl* m_control;
};
