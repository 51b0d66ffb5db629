#pragma once
// The pieces the options pages are built of: skinned group boxes behind their controls, plain
// labels, and the reading of a numeric edit.
#include <QLabel>
#include <QRect>
#include <QString>
#include <cstdint>

#include "controls/SkinCheckBox.h"
#include "controls/SkinGroupBox.h"

namespace options_page {

// The pages are laid out on a 440 x 330 grid whose columns are widened so that the labels fit.
inline constexpr double kColumnScale = 1.35;
inline QRect Place(int x, int y, int width, int height) {
  return QRect(static_cast<int>(x * kColumnScale), y, static_cast<int>(width * kColumnScale), height);
}
inline constexpr int kPageWidth = static_cast<int>(440 * kColumnScale);
inline constexpr int kPageHeight = 330;

inline CSkinGroupBox* AddGroup(QWidget* page, const char* title, QRect where) {
  auto* box = new CSkinGroupBox(title, page);
  box->setGeometry(where);
  box->lower();
  return box;
}

inline QLabel* AddLabel(QWidget* page, const char* text, QRect where) {
  auto* label = new QLabel(text, page);
  label->setGeometry(where);
  return label;
}

// A check box that flips the stored boolean on each click and shows the new value.
inline CSkinCheckBox* AddFlipCheck(QWidget* page, const char* text, QRect where, bool* value) {
  auto* box = new CSkinCheckBox(text, page);
  box->setGeometry(where);
  box->setChecked(*value);
  QObject::connect(box, &QCheckBox::clicked, page, [box, value] {
    *value = !*value;
    box->setChecked(*value);
  });
  return box;
}

// The edit's unsigned number, 0 when it holds none.
inline std::int32_t NumberIn(const QString& text) {
  bool ok = false;
  const unsigned value = text.trimmed().toUInt(&ok);
  return ok && value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value) : 0;
}

}  // namespace options_page
