#include "controls/DrawText.h"

#include <QFontMetrics>
#include <QPainter>

void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, std::uint32_t format) {
  if (rect.isEmpty() || text.isEmpty()) return;
  int flags = Qt::TextSingleLine;
  // A text wider than its place starts at the left edge whatever its alignment, and is cut (or
  // elided) at the right: a right-aligned size cut at the left read ".968.54 Mb" for 1968.54 Mb.
  const bool fits = QFontMetrics(painter.font()).horizontalAdvance(text) <= rect.width();
  if (!fits)
    flags |= Qt::AlignLeft;
  else if (format & textformat::kRight)
    flags |= Qt::AlignRight;
  else if (format & textformat::kCenter)
    flags |= Qt::AlignHCenter;
  else
    flags |= Qt::AlignLeft;
  if (format & textformat::kBottom)
    flags |= Qt::AlignBottom;
  else if (format & textformat::kVCenter)
    flags |= Qt::AlignVCenter;
  else
    flags |= Qt::AlignTop;
  QString shown = text;
  // Without kNoPrefix an '&' would mark a mnemonic; our texts are shown as they are, so both forms
  // draw the text literally.
  if (format & textformat::kWordEllipsis) shown = QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.drawText(rect, flags, shown);
  painter.restore();
}

QSize MeasureText(const QFont& font, const QString& text) {
  QFontMetrics metrics(font);
  return QSize(metrics.horizontalAdvance(text), metrics.height());
}
