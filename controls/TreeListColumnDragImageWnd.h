#pragma once
// The translucent picture of a dragged column caption, drawn as the header draws it.
#include <QWidget>

class CTreeListHeaderWnd;

class CTreeListColumnDragImageWnd : public QWidget {
public:
  CTreeListColumnDragImageWnd(CTreeListHeaderWnd* header, int column);
  void ShowImage();
  int GetColumn() const { return m_column; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  CTreeListHeaderWnd* m_header;
  int m_column;
};
