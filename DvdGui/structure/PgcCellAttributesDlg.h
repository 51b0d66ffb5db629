#pragma once
// "PGC Block Attributes": the cell command, still time and the seamless and restricted flags of PGC
// blocks. The dialog starts from one block's values; every change of a control is kept at once, and
// the owner reads the values after OK (with which of them the user changed, so that the values of the
// other selected blocks stay their own).
#include <QDialog>

#include <cstdint>

class CCommandGroup;
class QCheckBox;
class QComboBox;

class CPgcCellAttributesDlg : public QDialog {
public:
  // Control ids (each control's object name is its id).
  static constexpr int kCommandLabel = 17569;
  static constexpr int kStillLabel = 17570;
  static constexpr int kCommandCombo = 17030;
  static constexpr int kStillCombo = 17031;
  static constexpr int kRestrictedCheck = 16409;
  static constexpr int kSeamlessCheck = 16410;

  // cellCommands supplies the number of cell commands (none: no command can be chosen).
  CPgcCellAttributesDlg(const CCommandGroup* cellCommands, std::uint8_t commandNumber, std::uint8_t stillTime,
                        std::uint8_t restricted, std::uint8_t seamless, QWidget* parent);

  // "no still" (0), "infinity" (255), then "%d seconds" for 1 to 254; the value is selected.
  static void FillStillTimes(QComboBox* combo, std::uint8_t value);

  std::uint8_t m_commandNumber;
  std::uint8_t m_stillTime;
  std::uint8_t m_restricted;
  std::uint8_t m_seamless;

  // Whether the value differs from the one the dialog started with.
  bool CommandNumberChanged() const { return m_commandNumber != m_initial[0]; }
  bool StillTimeChanged() const { return m_stillTime != m_initial[1]; }
  bool RestrictedChanged() const { return m_restricted != m_initial[2]; }
  bool SeamlessChanged() const { return m_seamless != m_initial[3]; }

private:
  std::uint8_t m_initial[4];
};
