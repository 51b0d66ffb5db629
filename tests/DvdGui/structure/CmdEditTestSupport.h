#pragma once
// Helpers of the command editor tests: reaching a control by its id and working it as a user does.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cstdint>

#include "DvdGui/InterfaceUtils.h"

namespace cmdedittest {

template <typename T>
T* Control(const QWidget* parent, int id) {
  return parent->findChild<T*>(QString::number(id));
}

// Chooses the entry with the data as a user does (the activated signal follows).
inline bool Choose(QComboBox* combo, int data) {
  const int index = combo->findData(data);
  if (index < 0) return false;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
  return true;
}

// Replaces the field's text by typing.
inline void Type(QLineEdit* field, const char* text) {
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

// The data of every entry of a combo.
inline std::vector<int> Entries(const QComboBox* combo) {
  std::vector<int> data;
  for (int i = 0; i < combo->count(); ++i) data.push_back(combo->itemData(i).toInt());
  return data;
}

// A command made the way the editor makes it.
struct CommandSpec {
  std::uint8_t kind = 0;
  std::uint8_t instruction = 38;
  std::uint16_t params[3] = {};
};

}  // namespace cmdedittest
