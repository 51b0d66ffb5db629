#pragma once
// The instruction panel of the "Command Edit" dialog: a check box that switches the instruction on,
// the instructions the command's domain and kind allow, up to three arguments with their names and
// help tips, and the instruction's description.
#include <cstdint>

#include "DvdGui/editors/CmdEditorPanel.h"

class CCmdValueEdit;
class CNavInstruction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;

class CCmdInstructionPanel : public CCmdEditorPanel {
public:
  enum : int {
    kCheckId = 16407,
    kInstructionId = 16251,
    kFirstLabelId = 16253,     // 16253 to 16255
    kFirstArgumentId = 16257,  // 16257 to 16259
    kDescriptionId = 17029,
    kFrameId = 17555,
  };

  CCmdInstructionPanel(CNavInstruction* part, CCmdPanelCallback* callback, QWidget* parent);

  // Lists the allowed instructions and shows the part's; one the list lacks becomes "none" (38).
  void FillInstructions();
  // Switches the instruction on (the combo's selection) or off (38).
  void UpdateControls(bool on);
  bool IsEnabled() const;
  // Shows the arguments and the description of the selected instruction.
  void ShowArguments();

  CNavInstruction* GetPart() const { return m_part; }

private:
  CNavInstruction* m_part;
  QCheckBox* m_check;
  QComboBox* m_instruction;
  QLabel* m_labels[3];
  CCmdValueEdit* m_arguments[3];
  QPlainTextEdit* m_description;
};
