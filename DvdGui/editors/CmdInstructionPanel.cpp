/*
 * Edits a command's instruction in place and shows the argument rows that the chosen instruction
 * uses. FillInstructions loads the list from the part, UpdateControls switches the part on or off,
 * and ShowArguments brings the rows and the description in line with it. Those three do not report
 * to the dialog, so it can call them while applying its rules; the handlers for user input report
 * through Changed.
 */
#include "DvdGui/editors/CmdInstructionPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "DVD/commands/NavCommand.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/editors/CmdValueEdit.h"

// The used-register mask is passed as 0, as this panel has no register lists.
CCmdInstructionPanel::CCmdInstructionPanel(CNavInstruction* part, CCmdPanelCallback* callback, QWidget* parent)
    : CCmdEditorPanel(0, callback, parent), m_part(part) {
  setObjectName("Instruction");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setObjectName(IdName(kFrameId));
  frame->setFrameShape(QFrame::StyledPanel);
  outer->addWidget(frame);

  auto* grid = new QGridLayout(frame);
  m_check = new QCheckBox(frame);
  m_check->setObjectName(IdName(kCheckId));
  m_instruction = new QComboBox(frame);
  m_instruction->setObjectName(IdName(kInstructionId));
  m_instruction->setMinimumContentsLength(24);
  grid->addWidget(m_check, 0, 0);
  grid->addWidget(m_instruction, 0, 1, 1, 2);
  for (int i = 0; i < 3; ++i) {
    m_labels[i] = new QLabel(frame);
    m_labels[i]->setObjectName(IdName(kFirstLabelId + i));
    m_labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The empty name and the 16 bits are placeholders until ShowArguments sets those of the actual
    // argument.
    m_arguments[i] = new CCmdValueEdit("", 16, frame);
    m_arguments[i]->setObjectName(IdName(kFirstArgumentId + i));
    m_arguments[i]->setFixedWidth(m_arguments[i]->fontMetrics().horizontalAdvance("0000000") + 12);
    grid->addWidget(m_labels[i], 1 + i, 1);
    grid->addWidget(m_arguments[i], 1 + i, 2, Qt::AlignLeft);
    // Typing sends textEdited while setting text in code does not, so loading a number in
    // ShowArguments is not taken for an edit.
    QObject::connect(m_arguments[i], &QLineEdit::textEdited, this, [this, i](const QString&) {
      m_part->SetParam(i, m_arguments[i]->GetNumber());
      Changed();
    });
  }
  m_description = new QPlainTextEdit(frame);
  m_description->setObjectName(IdName(kDescriptionId));
  m_description->setReadOnly(true);
  m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 12);
  grid->addWidget(m_description, 4, 0, 1, 3);
  grid->setColumnStretch(2, 1);

  QObject::connect(m_instruction, &QComboBox::activated, this, [this](int) {
    ShowArguments();
    Changed();
  });
  QObject::connect(m_check, &QCheckBox::clicked, this, [this](bool on) {
    UpdateControls(on);
    Changed();
  });
}

void CCmdInstructionPanel::FillInstructions() {
  QSignalBlocker blocker(m_instruction);
  m_instruction->clear();
  const CDynArray<std::uint8_t>& list = m_part->GetList();
  for (std::uint32_t i = 0; i < list.GetCount(); ++i) m_instruction->addItem(m_part->GetName(list[i]), list[i]);
  // An instruction missing from the list must become none before the calls below, since
  // UpdateControls takes the on state from the part and would otherwise switch on whatever the
  // combo selects.
  if (!SelectComboByData(m_instruction, m_part->GetIndex())) m_part->SetIndex(INSTR_NONE);
  ShowArguments();
  UpdateControls(!m_part->IsNone());
}

// Switching off stores INSTR_NONE but leaves the combo's selection, so switching on again brings
// the same instruction back. Switching on with nothing selected also stores INSTR_NONE.
void CCmdInstructionPanel::UpdateControls(bool on) {
  m_check->setChecked(on);
  m_instruction->setEnabled(on);
  m_description->setEnabled(on);
  for (int i = 0; i < 3; ++i) {
    m_labels[i]->setEnabled(on);
    m_arguments[i]->setEnabled(on);
  }
  const int selected = GetComboSelData(m_instruction);
  m_part->SetIndex(on && selected >= 0 ? static_cast<std::uint8_t>(selected) : static_cast<std::uint8_t>(INSTR_NONE));
  ShowArguments();
}

bool CCmdInstructionPanel::IsEnabled() const { return m_check->isChecked(); }

void CCmdInstructionPanel::ShowArguments() {
  const int selected = GetComboSelData(m_instruction);
  // The combo's choice reaches the part only while the part is on, so showing the arguments cannot
  // switch on an instruction that is off.
  if (!m_part->IsNone() && selected >= 0) m_part->SetIndex(static_cast<std::uint8_t>(selected));
  const int count = m_part->IsNone() ? 0 : m_part->GetParamCount();
  for (int i = 0; i < 3; ++i) {
    // With two parameters, rows 0 and 1 show and row 2 is hidden. A hidden field is skipped by
    // CheckValues, and the change in size makes the dialog place the panels anew.
    const bool shown = i < count;
    m_labels[i]->setVisible(shown);
    m_arguments[i]->setVisible(shown);
    if (!shown) continue;
    // Names, help and description may be null and are replaced by empty text.
    const char* name = m_part->GetParamName(i);
    m_labels[i]->setText(name ? name : "");
    m_arguments[i]->SetFieldName(name ? name : "");
    m_arguments[i]->SetBits(m_part->GetParamBits(i));
    m_arguments[i]->SetNumber(m_part->ParamAt(i));
    const char* help = m_part->GetParamHelp(i);
    m_arguments[i]->setToolTip(WrapTip(help ? help : ""));
  }
  const char* description = m_part->IsNone() ? "" : m_part->GetDescription();
  m_description->setPlainText(description ? description : "");
}
