#pragma once
// The operation panel of the "Command Edit" dialog: a compare ("Condition") or a set ("Set") part as
// a check box that switches the part on, the left register, the operator, and the right operand as a
// register or a typed value with its "..." pop-up of language codes and button numbers.
#include <cstdint>
#include <memory>
#include <string>

#include "DvdGui/editors/CmdEditorPanel.h"

class CCmdValueEdit;
class CNavOperation;
class QCheckBox;
class QComboBox;
class QFrame;
class QMenu;
class QPushButton;

class CCmdOperationPanel : public CCmdEditorPanel {
public:
  enum : int {
    kCheckId = 16434,
    kLeftId = 16436,
    kOperatorId = 16437,
    kRightId = 16438,
    kValueId = 16432,
    kValueMenuId = 17048,
    kFrameId = 16439,
  };

  CCmdOperationPanel(const std::string& caption, CNavOperation* part, std::uint16_t usedMask,
                     CCmdPanelCallback* callback, QWidget* parent);

  // Shows the part in the controls.
  void Fill() override;
  // Switches the part on (the operator selected in the combo) or off (operator 0).
  void UpdateControls(bool on);
  bool IsOperationChecked() const;
  // Selects the register as the left operand and stores it, without a callback.
  void SelectLeftOperand(std::uint8_t reg);
  // Makes the right operand a typed value (true) or general register 0 (false), without a callback.
  void SetRightIsRegister(bool immediateWanted);

  // The "..." pop-up: "Language Code" and "Button" sub-menus.
  std::unique_ptr<QMenu> CreateValueMenu();
  // A command of the pop-up: a language puts its two letters as a big-endian number into the value
  // field, a button its number times 1024.
  void OnValueMenuCommand(int id);

  CNavOperation* GetPart() const { return m_part; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnCheckClicked(bool on);
  void OnRightChanged(bool notify);
  void ShowValueMenu();

  CNavOperation* m_part;
  std::string m_caption;
  QFrame* m_frame;
  QCheckBox* m_check;
  QComboBox* m_left;
  QComboBox* m_operator;
  QComboBox* m_right;
  CCmdValueEdit* m_value;
  QPushButton* m_valueMenu;
};
