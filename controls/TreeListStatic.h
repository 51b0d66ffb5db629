#pragma once
// The read-only in-place editor of a tree-list cell: the cell's text on the button face, arrow keys
// swallowed so they do not move the selection below it.
#include <QWidget>

class CTreeListCtrl;

class CTreeListStatic : public QWidget {
public:
  explicit CTreeListStatic(CTreeListCtrl* control);
  void SetText(const QString& text) { m_text = text; update(); }
  const QString& GetText() const { return m_text; }
  void SetAlignment(Qt::Alignment alignment) { m_alignment = alignment; update(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  CTreeListCtrl* m_control;
  QString m_text{"123"};
  Qt::Alignment m_alignment = Qt::AlignHCenter;
};
