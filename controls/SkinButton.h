#pragma once
// A push button that always fills its background with its own colour (the theme's button colour
// when none is set) and keeps its font, also as the default button.
#include <QColor>
#include <QPushButton>

class CSkinButton : public QPushButton {
public:
  explicit CSkinButton(const QString& text = QString(), QWidget* parent = nullptr);

  // An invalid colour brings back the theme's.
  void SetBackgroundColor(const QColor& colour);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor m_background;
};
