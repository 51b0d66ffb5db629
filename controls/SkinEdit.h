#pragma once
// An edit box whose frame follows the interface theme: drawn hovered and enabled at all times, and
// focused while the edit has the keyboard focus.
#include <QLineEdit>

class CSkinEdit : public QLineEdit {
public:
  explicit CSkinEdit(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};
