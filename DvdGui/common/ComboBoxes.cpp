/*
 * Reads and sets combo selections through the number stored with each item, and fills the register
 * list with such numbers.
 */
#include "DvdGui/common/ComboBoxes.h"

#include <QComboBox>

#include <string>

#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"
#include "DVD/ifo/DVDTypes.h"

int GetComboSelData(const QComboBox* combo) {
  // An item whose data is -1, such as "value", gives the same result as no selection.
  int index = combo->currentIndex();
  if (index < 0) return -1;
  return combo->itemData(index).toInt();
}

bool SelectComboByData(QComboBox* combo, int value) {
  int index = combo->findData(value);
  combo->setCurrentIndex(index >= 0 ? index : 0);
  return index >= 0;
}

void FillRegisterCombo(QComboBox* combo, bool generalRegisters, bool systemRegisters, bool value,
                       std::uint16_t usedMask) {
  combo->clear();
  if (value) combo->addItem("value", -1);
  if (generalRegisters)
    for (int r = 0; r < kGeneralRegisterCount; ++r) {
      std::string text = RegisterName(r);
      // Bit r stands for register r: a mask of 0x0005 marks registers 0 and 2.
      if (usedMask & (1u << r)) text += "*";
      combo->addItem(QString::fromStdString(text), r);
    }
  if (systemRegisters)
    for (int r = kSystemRegisterBase; r <= kSystemRegisterLast; ++r) combo->addItem(QString::fromStdString(RegisterName(r)), r);
}
