/*
 * Measures and draws one text with the same font and format flags, so that the height reported for
 * scrolling matches what is painted. The height holds for the last measured width and must be
 * measured again when that changes.
 */
#include "controls/CreditsLine.h"

#include <QFontMetrics>
#include <QPainter>

CCreditsLine::CCreditsLine(const QString& text, int fontHeight, const QColor& colour, std::uint32_t format)
    : CCreditsItem(format), m_text(text), m_colour(colour) {
  m_font.setFamilies({"Arial"});
  m_font.setStyleHint(QFont::SansSerif);
  m_font.setPixelSize(std::max(1, fontHeight));
  m_font.setWeight(QFont::Thin);
  Measure(0);
}

void CCreditsLine::Measure(int width) {
  if (m_text.isEmpty()) {
    m_height = 0;
    return;
  }
  // Without a known width the room is so wide that practically no text wraps.
  const QRect room(0, 0, width > 0 ? width : 100000, 100000);
  m_height = QFontMetrics(m_font).boundingRect(room, static_cast<int>(GetFormat()), m_text).height();
}

void CCreditsLine::Draw(QPainter& painter, const QRect& area) const {
  painter.save();
  painter.setFont(m_font);
  painter.setPen(m_colour);
  painter.drawText(area, static_cast<int>(GetFormat()), m_text);
  painter.restore();
}
