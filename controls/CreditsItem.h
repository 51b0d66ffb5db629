#pragma once
// One entry of the scrolling credits: a text line or an empty gap, with its height in pixels.
#include <QRect>
#include <cstdint>

class QPainter;

class CCreditsItem {
public:
  explicit CCreditsItem(std::uint32_t format) : m_format(format) {}
  virtual ~CCreditsItem() = default;

  // Draws the entry into area, its top at area's top.
  virtual void Draw(QPainter& painter, const QRect& area) const = 0;
  virtual int GetHeight() const = 0;
  // Measures the entry again for a window of that width (text lines wrap to it).
  virtual void Measure(int width) {}
  std::uint32_t GetFormat() const { return m_format; }

private:
  std::uint32_t m_format;  // Qt alignment and text flags
};
