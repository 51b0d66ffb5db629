#pragma once
// A group box drawn with a flat frame while the interface theme has a skin (style not 0), with the
// standard frame otherwise.
#include <QGroupBox>

class CSkinGroupBox : public QGroupBox {
public:
  explicit CSkinGroupBox(const QString& title = QString(), QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};
