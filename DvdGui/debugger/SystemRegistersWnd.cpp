/*
 * Turns a system register into its display text and its tip for the table that the base class
 * shows.
 */
#include "DvdGui/debugger/SystemRegistersWnd.h"

#include "DVD/commands/NavCommandText.h"
#include "Shared/StringHelpers.h"
#include "navplayer/PlayerRegisters.h"

CSystemRegistersWnd::CSystemRegistersWnd(QWidget* parent) : CRegistersWnd(parent, kShownRegisters, " S[%d] ", "SPRM") {
  setObjectName("sprms");
  CreateTables();
}

std::string CSystemRegistersWnd::FormatValue(const CPlayerRegisters& registers, int index) {
  const std::uint16_t value = registers.sprm[index];
  std::string text = FormatText(" %d ", value);
  // For example 0x656E splits into 0x65 and 0x6E, both printable, and gives " 25966 (\"en\")".
  const int high = value >> 8, low = value & 0xFF;
  auto printable = [](int c) { return c >= 0x20 && c <= 0x7E; };
  if (printable(high) && printable(low)) text += FormatText("(\"%c%c\")", high, low);
  // The button number sits above the low ten bits: 3072 gives "(button 3) ".
  if (index == SPRM_HIGHLIGHTED_BUTTON) text += FormatText("(button %d) ", value >> 10);
  return text;
}

std::string CSystemRegistersWnd::RegisterTip(int i) const { return SystemRegisterName(i); }
