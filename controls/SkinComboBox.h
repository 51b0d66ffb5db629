#pragma once
// A combo box whose frame follows the interface theme: drawn in the highlight colour while the
// focus is in it, in the theme's frame colour otherwise.
#include <QComboBox>

class CSkinComboBox : public QComboBox {
public:
  explicit CSkinComboBox(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};
