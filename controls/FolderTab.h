#pragma once
// One tab of a folder tab bar: its label, its place along the strip (the strip starts at 0) and the
// trapezoid that is filled and hit-tested. A horizontal tab has its wide edge on top, against the
// page above; a vertical one on the right.
#include <QFont>
#include <QRect>
#include <QRegion>
#include <string>

class QPainter;

class CFolderTab {
public:
  // Slant of the near and far edges, in pixels along the strip.
  static constexpr int kSlant = 8;
  // Room around the label along the strip: the text width plus this is the tab's length.
  static constexpr int kLabelRoom = 22;

  CFolderTab(bool horizontal, const std::string& label, int height);

  const std::string& GetText() const { return m_label; }
  void SetText(const std::string& label) { m_label = label; }
  bool IsHorizontal() const { return m_horizontal; }
  // In strip coordinates.
  const QRect& GetRect() const { return m_rect; }
  const QRegion& GetRegion() const { return m_region; }
  // Along the strip: the first pixel and one past the last.
  int Near() const { return m_horizontal ? m_rect.left() : m_rect.top(); }
  int Far() const { return Near() + Length(); }
  int Length() const { return m_horizontal ? m_rect.width() : m_rect.height(); }

  // Places the tab at offset with the given label width; returns its length along the strip.
  int Layout(int offset, int textWidth);
  // Draws the tab and its label (painter already in strip coordinates).
  void Draw(QPainter& painter, const QFont& font, bool selected) const;

private:
  bool m_horizontal;
  std::string m_label;
  QRect m_rect;
  QRegion m_region;
  int m_height;
};
