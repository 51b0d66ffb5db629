#pragma once
// Moves and stretches a window's controls when it is resized: each control's top-left and
// bottom-right corners follow the given percentages of the change of the window's width and height
// (0: stays where it was, 100: moves with the right or bottom edge). The geometry each control has
// when it is added is its place at the window's size at that moment.
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

class CControlAnchors : public QObject {
public:
  explicit CControlAnchors(QWidget* host);

  // Percentages (x, y) of the top-left and the bottom-right corner.
  void Add(QWidget* control, QPointF topLeft, QPointF bottomRight);
  // Horizontal anchors only: the control keeps its top and height.
  void AddHorizontal(QWidget* control, double left, double right) { Add(control, {left, 0}, {right, 0}); }
  // Places every control for the host's current size.
  void Apply();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct CAnchor {
    QWidget* control;
    QRect base;
    QSize hostBase;
    QPointF topLeft;
    QPointF bottomRight;
  };
  QWidget* m_host;
  std::vector<CAnchor> m_anchors;
};
