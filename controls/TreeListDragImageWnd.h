#pragma once
// The translucent picture of dragged rows: 320 x 320 pixels of the rows around the point where the drag
// began, that point at the centre, fading out from it (alpha 160 at the centre, 0 from 160 pixels out).
#include <QImage>
#include <QPoint>
#include <QWidget>

class CTreeListCtrl;

class CTreeListDragImageWnd : public QWidget {
public:
  static constexpr int kSize = 320;
  // `dragStart` is the press point in the control's client coordinates.
  CTreeListDragImageWnd(CTreeListCtrl* control, const QPoint& dragStart);
  // Renders the rows and shows the window at its screen rectangle.
  void ShowImage();
  const QImage& GetImage() const { return m_image; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void Render();

  CTreeListCtrl* m_control;
  QPoint m_dragStart;
  QImage m_image;
};
