#pragma once
// Helpers of the command editor tests: reaching a control by its id and working it as a user does.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cstdint>

#include "DVD/tree/Dvd.h"
#include "tests/DVD/VobDataTestSupport.h"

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

// Waits for the background scans of every domain of the disc: a project record holds what they found,
// so two saves compare equal only once they are done.
inline bool WaitForDiscScans(const CDvd& dvd) {
  std::vector<const CAngleBlockList*> lists{&dvd.GetVmg().GetMenuBlocks()};
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    lists.push_back(&dvd.GetVts(i)->GetMenuBlocks());
    lists.push_back(&dvd.GetVts(i)->GetTitleBlocks());
  }
  return vobtest::WaitForScans(lists);
}

}  // namespace cmdedittest
