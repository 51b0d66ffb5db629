#pragma once
// The pieces both options pages are built of: skinned group boxes behind their controls, plain
// labels, and the reading of a numeric edit.
#include <QLabel>
#include <QRect>
#include <QString>
#include <cstdint>

#include "controls/SkinGroupBox.h"

namespace options_page {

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

// The edit's unsigned number, 0 when it holds none.
inline std::int32_t NumberIn(const QString& text) {
  bool ok = false;
  const unsigned value = text.trimmed().toUInt(&ok);
  return ok && value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value) : 0;
}

}  // namespace options_page
