#pragma once
// Combo box helpers: the item data of the selection, and the register combo of the command editors.
#include <cstdint>

class QComboBox;

// The item data of the selected item, or -1 with nothing selected.
int GetComboSelData(const QComboBox* combo);
// Selects the first item with that data and returns true; else selects item 0 and returns false.
bool SelectComboByData(QComboBox* combo, int value);
// Empties the combo, then adds "value" (data -1), the general registers R[0]..R[15] (data 0-15,
// "*" after a register whose bit is set in usedMask) and the system registers (data 0x80-0x96),
// each group when asked for.
void FillRegisterCombo(QComboBox* combo, bool generalRegisters, bool systemRegisters, bool value,
                       std::uint16_t usedMask);
