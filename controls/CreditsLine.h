#pragma once
// A text line of the credits, drawn in a thin Arial of the given pixel height and colour; its
// height is measured for the window's width, so a long text wraps when its format asks for it.
#include <QColor>
#include <QFont>
#include <QString>

#include "controls/CreditsItem.h"

class CCreditsLine : public CCreditsItem {
public:
  CCreditsLine(const QString& text, int fontHeight, const QColor& colour, std::uint32_t format);

  void Draw(QPainter& painter, const QRect& area) const override;
  int GetHeight() const override { return m_height; }
  void Measure(int width) override;

private:
  QString m_text;
  QFont m_font;
  QColor m_colour;
  int m_height = 0;
};
