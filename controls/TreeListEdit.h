#pragma once
// The edit-box in-place editor of a tree-list cell.
#include <QLineEdit>

class CTreeListCtrl;

class CTreeListEdit : public QLineEdit {
public:
  explicit CTreeListEdit(CTreeListCtrl* control);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  CTreeListCtrl* m_control;
};
