#pragma once
// The modal "Command Edit" dialog: one navigation command as its one-line text, its kind, and the
// panels of the parts the kind uses, stacked in the kind's order. The panels edit the dialog's copy of
// the command; the dialog ties them together by the kind's rules and keeps the text up to date. The
// caller reads the edited command after OK; the dialog never touches the model.
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "Shared/Callback.h"

class CCmdEditorPanel;
class CCmdInstructionPanel;
class CCmdOperationPanel;
class CCmdSystemSetPanel;
class QComboBox;
class QFrame;
class QLineEdit;

class CCmdEditDlg : public QDialog {
public:
  enum : int { kTextId = 16428, kKindId = 16440, kFrameId = 17555 };

  CCmdEditDlg(const CNavCommand& command, std::uint16_t usedMask, QWidget* parent);
  ~CCmdEditDlg() override;

  // The edited command: encode it after OK.
  const CNavCommand& GetCommand() const { return m_command; }

  // Applies the kind's rules after a change the sender made (none: after opening or a new kind) and
  // rewrites the command text.
  std::int64_t UpdateCommandText(CCmdEditorPanel* sender);
  // Hides the panels, refills and shows those of the kind in its order below the kind combo.
  void RecalcLayout();

  CCmdOperationPanel* GetConditionPanel() const { return m_condition; }
  CCmdOperationPanel* GetSetPanel() const { return m_set; }
  CCmdSystemSetPanel* GetSystemSetPanel() const { return m_systemSet; }
  CCmdInstructionPanel* GetInstructionPanel() const { return m_instruction; }
  // The panels shown, top to bottom.
  const std::vector<CCmdEditorPanel*>& GetShownPanels() const { return m_shown; }

  // OK: refuses a number that its field cannot hold, a part whose operands break the rules and a
  // command that its domain does not run (a pre or post command of kinds 5 to 7 without a link), with
  // a message box, and stays open.
  void accept() override;

protected:
  // A shown panel whose contents changed size (an argument row came or went) is placed anew.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnKindChanged();
  // False, with the reason, when the command as stored would not run in its domain.
  bool CheckStoredForm(std::string* message) const;
  // The shown panels as one column of equal width under the kind combo, each at its own height.
  void PlacePanels();

  CNavCommand m_command;
  std::uint16_t m_usedMask;
  std::unique_ptr<CMemberCallback<CCmdEditorPanel*, CCmdEditDlg>> m_callback;
  bool m_ready = false;  // every panel exists
  QLineEdit* m_text;
  QComboBox* m_kind;
  QFrame* m_frame;
  CCmdOperationPanel* m_condition;
  CCmdOperationPanel* m_set;
  CCmdSystemSetPanel* m_systemSet;
  CCmdInstructionPanel* m_instruction;
  std::vector<CCmdEditorPanel*> m_shown;
};
