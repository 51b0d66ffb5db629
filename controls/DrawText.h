#pragma once
// Text format words of the controls and the one place that turns them into Qt drawing.
//
// A format word says how a text sits in its rectangle: horizontal alignment, vertical placement,
// single line, no prefix characters, ellipsis. Columns keep their formats as these words, the tooltip
// and the header draw with them.
#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>

class QFont;
class QPainter;

namespace textformat {
inline constexpr std::uint32_t kLeft = 0x0;
inline constexpr std::uint32_t kCenter = 0x1;
inline constexpr std::uint32_t kRight = 0x2;
inline constexpr std::uint32_t kTop = 0x0;
inline constexpr std::uint32_t kVCenter = 0x4;
inline constexpr std::uint32_t kBottom = 0x8;
inline constexpr std::uint32_t kSingleLine = 0x20;
inline constexpr std::uint32_t kCalcRect = 0x400;
inline constexpr std::uint32_t kNoPrefix = 0x800;
inline constexpr std::uint32_t kWordEllipsis = 0x40000;
}  // namespace textformat

// Draws `text` in `rect` with the painter's font and pen, placed by a format word; clipped to rect.
// A text wider than rect starts at its left edge whatever the alignment: its end is cut, never its
// beginning.
void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, std::uint32_t format);
// The width and height `text` needs in `font` (the single-line extent).
QSize MeasureText(const QFont& font, const QString& text);

// A colour value 0x00BBGGRR as a Qt colour.
inline QColor ColorFromRef(std::uint32_t ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}
// A Qt colour as 0x00BBGGRR.
inline std::uint32_t RefFromColor(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}
