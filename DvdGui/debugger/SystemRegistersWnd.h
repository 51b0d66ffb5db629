#pragma once
// The debugger's "System Registers" pane: system registers 0 to 19 of the shown player state with
// their names as tips and readable forms of language codes and of the highlighted button.
#include <string>

#include "DvdGui/debugger/RegistersWnd.h"

class CSystemRegistersWnd : public CRegistersWnd {
public:
  static constexpr int kShownRegisters = 20;

  explicit CSystemRegistersWnd(QWidget* parent = nullptr);

  // " %d " of the value; then the two bytes as letters in quotes when both are printable (high byte
  // first); for register 8 "(button %d) " of the value shifted right by 10.
  static std::string FormatValue(const CPlayerRegisters& registers, int index);

protected:
  std::string FormatRegister(const CPlayerRegisters& registers, int i) const override {
    return FormatValue(registers, i);
  }
  std::string RegisterTip(int i) const override;
};
