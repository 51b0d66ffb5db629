#pragma once
// A push button whose face shows a colour; clicking it opens the colour dialog, and the colour
// chosen there becomes the button's. The owner sets and reads m_colour directly. The caption is
// drawn in black on light colours (each component 128 or more), in white on the others.
#include <QColor>
#include <QPushButton>
#include <cstdint>
#include <string>

class CColorPickButton : public QPushButton {
public:
  explicit CColorPickButton(QWidget* parent = nullptr);

  bool Create(const std::string& text, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  // Opens the colour dialog on the colour; OK takes its choice and repaints.
  void OnClicked();
  // The caption's colour on a face of that colour.
  static QColor TextColorFor(const QColor& colour);

  QColor m_colour = Qt::black;

protected:
  void paintEvent(QPaintEvent* event) override;
};
