#pragma once
// A thin bar between two panes that the user drags. While the mouse button is held, a line follows
// the mouse within the range the owner set; on release the bar moves there and tells its parent
// (SPLN_MOVED), which stores the new split and lays itself out again. The owner moves the bar in its
// own layout; the bar moves itself only on release.
#include <QWidget>

#include <cstdint>

#include "controls/NotifyReceiver.h"

class QRubberBand;

// Sent to the parent when a drag ends.
inline constexpr std::int32_t SPLN_MOVED = 5025;

struct NMSPLITTER {
  NMHDR hdr;
  std::int32_t offset = 0;    // pixels moved: final tracker coordinate minus the one the drag began at
  std::int32_t position = 0;  // the bar's new left (vertical bar) or top (horizontal bar) edge
};

class CSplitterBar : public QWidget {
public:
  enum Orientation : int { kVertical = 1, kHorizontal = 2 };
  static constexpr int kThickness = 5;

  CSplitterBar();
  ~CSplitterBar() override;

  // A bar taller than wide is vertical (moves left and right), any other horizontal; it is made
  // kThickness pixels thick and cannot move until SetRange gives it room.
  bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  int SetOrientation(int orientation);
  int GetOrientation() const { return m_orientation; }
  // The allowed range of the bar's centre line, in the parent's coordinates.
  void SetRange(int minimum, int maximum);
  int GetMinimum() const { return m_minimum; }
  int GetMaximum() const { return m_maximum; }
  bool IsTracking() const { return m_tracking; }

protected:
  // Shows the line that follows the mouse with its centre at the coordinate (parent coordinates);
  // a hidden line when show is false.
  virtual void DrawTracker(int coordinate, bool show);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int CentreOf(const QRect& rect) const;
  int ParentCoordinate(const QPointF& local) const;

  bool m_tracking = false;
  int m_orientation = kVertical;
  int m_tracker = 0;  // centre of the tracker along the moving axis, parent coordinates
  int m_minimum = -1;
  int m_maximum = -1;
  int m_start = 0;
  QRubberBand* m_band = nullptr;
};
