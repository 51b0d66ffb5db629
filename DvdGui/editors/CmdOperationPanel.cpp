/*
 * Edits one operation of a command, a compare or a set: a left register, an operator, and a right
 * operand that is a register or a typed value. Fill loads the controls from the part, and the
 * handlers write user changes straight back and report them through Changed. UpdateControls,
 * SelectLeftOperand and SetRightIsRegister change controls and part without a report, so the
 * dialog can call them from within its own handling of one. An operator of 0 in the part means
 * that the operation is switched off.
 */
#include "DvdGui/editors/CmdOperationPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/DVDTypes.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/CmdValueEdit.h"

CCmdOperationPanel::CCmdOperationPanel(const std::string& caption, CNavOperation* part, std::uint16_t usedMask,
                                       CCmdPanelCallback* callback, QWidget* parent)
    : CCmdEditorPanel(usedMask, callback, parent), m_part(part), m_caption(caption) {
  setObjectName(QString::fromStdString(caption));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_frame = new QFrame(this);
  m_frame->setObjectName(IdName(kFrameId));
  m_frame->setFrameShape(QFrame::StyledPanel);
  // The frame's mouse presses go through this panel's eventFilter, which makes the area around the
  // controls act as part of the check box.
  m_frame->installEventFilter(this);
  outer->addWidget(m_frame);

  auto* row = new QHBoxLayout(m_frame);
  m_check = new QCheckBox(QString::fromStdString(caption), m_frame);
  m_check->setObjectName(IdName(kCheckId));
  m_check->setMinimumWidth(m_check->fontMetrics().horizontalAdvance("Condition") + 30);
  m_left = new QComboBox(m_frame);
  m_left->setObjectName(IdName(kLeftId));
  m_operator = new QComboBox(m_frame);
  m_operator->setObjectName(IdName(kOperatorId));
  m_right = new QComboBox(m_frame);
  m_right->setObjectName(IdName(kRightId));
  m_value = new CCmdValueEdit(caption + " value", CNavOperation::kImmediateBits, m_frame);
  m_value->setObjectName(IdName(kValueId));
  m_value->setFixedWidth(m_value->fontMetrics().horizontalAdvance("-000000") + 12);
  m_valueMenu = new QPushButton("...", m_frame);
  m_valueMenu->setObjectName(IdName(kValueMenuId));
  m_valueMenu->setFixedWidth(m_valueMenu->fontMetrics().horizontalAdvance("...") + 16);
  for (QWidget* w : std::initializer_list<QWidget*>{m_check, m_left, m_operator, m_right, m_value, m_valueMenu})
    row->addWidget(w);
  row->addStretch(1);

  QObject::connect(m_check, &QCheckBox::clicked, this, [this](bool on) { OnCheckClicked(on); });
  QObject::connect(m_left, &QComboBox::activated, this, [this](int) {
    m_part->m_left = static_cast<std::uint8_t>(GetComboSelData(m_left));
    Changed();
  });
  QObject::connect(m_operator, &QComboBox::activated, this, [this](int) {
    m_part->m_operator = static_cast<std::uint8_t>(GetComboSelData(m_operator));
    Changed();
  });
  QObject::connect(m_right, &QComboBox::activated, this, [this](int) { OnRightChanged(true); });
  QObject::connect(m_value, &QLineEdit::textEdited, this, [this](const QString&) {
    m_part->m_right = m_value->GetNumber();
    Changed();
  });
  QObject::connect(m_valueMenu, &QPushButton::clicked, this, [this] { ShowValueMenu(); });
}

// The order matters: lists first, then selections, then the number field, and the check state
// last, because UpdateControls reads the operator combo.
void CCmdOperationPanel::Fill() {
  QSignalBlocker b1(m_left), b2(m_operator), b3(m_right);
  m_check->setText(QString::fromStdString(m_caption));
  const bool leftGeneralOnly = (m_part->m_allowedKinds & OPERAND_LEFT_GENERAL) != 0;
  FillRegisterCombo(m_left, true, !leftGeneralOnly, false, m_usedMask);
  SelectComboByData(m_left, m_part->m_left);

  m_operator->clear();
  // Starts at 1 because code 0 stands for no operation, which the check box expresses.
  for (int code = 1; code < m_part->GetOperatorCount(); ++code)
    m_operator->addItem(m_part->GetOperatorName(code), code);
  SelectComboByData(m_operator, m_part->m_operator);

  const bool immediateAllowed = (m_part->m_allowedKinds & OPERAND_IMMEDIATE) != 0;
  const bool registersAllowed = (m_part->m_allowedKinds & OPERAND_REGISTER) != 0;
  FillRegisterCombo(m_right, registersAllowed, registersAllowed, immediateAllowed, m_usedMask);
  const bool immediate = m_part->m_immediate && immediateAllowed;
  // The entry for a typed value carries the data -1, while registers carry their own number.
  if (!SelectComboByData(m_right, immediate ? -1 : m_part->m_right) && !immediate)
    m_right->setCurrentIndex(-1);  // a register the list does not hold stays as it is
  // Has to come before OnRightChanged, which reads the field back into the part; otherwise an old
  // number would overwrite the command's value. For a register the field gets 0, so that the
  // register's number does not turn up as a value later.
  m_value->SetNumber(m_part->m_immediate ? m_part->m_right : 0);
  OnRightChanged(false);
  UpdateControls(m_part->m_operator != 0);
}

void CCmdOperationPanel::UpdateControls(bool on) {
  m_check->setChecked(on);
  for (QWidget* w : std::initializer_list<QWidget*>{m_left, m_operator, m_right, m_value, m_valueMenu})
    w->setEnabled(on);
  // The operands stay in the part when it is switched off, and the combo keeps its operator, so
  // ticking the box again restores the operation.
  m_part->m_operator = on ? static_cast<std::uint8_t>(GetComboSelData(m_operator)) : 0;
}

bool CCmdOperationPanel::IsOperationChecked() const { return m_check->isChecked(); }

void CCmdOperationPanel::SelectLeftOperand(std::uint8_t reg) {
  QSignalBlocker blocker(m_left);
  SelectComboByData(m_left, reg);
  m_part->m_left = reg;
}

// True selects the typed value and false the entry with data 0, which OnRightChanged then stores.
// An operand already in the wanted form is left alone, so a chosen register is not reset.
void CCmdOperationPanel::SetRightIsRegister(bool immediateWanted) {
  if ((m_part->m_immediate != 0) == immediateWanted) return;
  QSignalBlocker blocker(m_right);
  SelectComboByData(m_right, immediateWanted ? -1 : 0);
  OnRightChanged(false);
}

void CCmdOperationPanel::OnCheckClicked(bool on) {
  UpdateControls(on);
  Changed();
}

// Copies the right-hand selection into the part and shows the value field and its menu button just
// for a typed value. Callers pass false for notify when the change does not come from the user.
void CCmdOperationPanel::OnRightChanged(bool notify) {
  const int data = GetComboSelData(m_right);
  // The data -1 counts as a typed value only if an entry is selected, which tells that entry from
  // an empty selection.
  const bool immediate = data == -1 && m_right->currentIndex() >= 0;
  m_value->setVisible(immediate);
  m_valueMenu->setVisible(immediate);
  // With nothing selected the part keeps its operand, which preserves a register that the list
  // does not offer.
  if (m_right->currentIndex() >= 0) {
    m_part->m_immediate = immediate ? 1 : 0;
    m_part->m_right = immediate ? m_value->GetNumber() : static_cast<std::uint16_t>(data);
  }
  if (notify) Changed();
}

std::unique_ptr<QMenu> CCmdOperationPanel::CreateValueMenu() { return CreateLanguageOrButtonMenu(this, -1, nullptr); }

// Menu ids map to values by range. The undefined entry gives 0 and the languages follow it, so the
// id one above it is language 0. Buttons are stored shifted up by ten bits: the third button entry
// gives 3 * 1024 = 3072. Ids outside both ranges change nothing.
void CCmdOperationPanel::OnValueMenuCommand(int id) {
  std::uint16_t value;
  if (id >= kLanguageMenuUndefined && id < kLanguageMenuUndefined + 1 + GetLanguageCount())
    value = id == kLanguageMenuUndefined ? 0 : GetLanguageCodeValue(id - kLanguageMenuUndefined - 1);
  else if (id >= kButtonMenuFirst && id < kButtonMenuFirst + kButtonMenuCount)
    value = static_cast<std::uint16_t>((id - kButtonMenuFirst + 1) * 1024);
  else
    return;
  // A number set in code sends no textEdited, so the part is written and the change reported here
  // as well.
  m_value->SetNumber(value);
  m_part->m_right = value;
  Changed();
}

void CCmdOperationPanel::ShowValueMenu() {
  std::unique_ptr<QMenu> menu = CreateValueMenu();
  // The call waits until the menu closes and returns null if nothing was chosen. The menu must
  // outlive the use of the chosen action, so it is held until the function ends.
  QAction* chosen = menu->exec(m_valueMenu->mapToGlobal(m_valueMenu->rect().topRight()));
  if (chosen) OnValueMenuCommand(GetMenuCommandId(chosen));
}

bool CCmdOperationPanel::eventFilter(QObject* watched, QEvent* event) {
  // A click on the frame around the controls toggles the part like its check box.
  if (watched == m_frame && event->type() == QEvent::MouseButtonPress) {
    // The box has not changed yet, so its opposite state is passed on, with the same effect as a
    // click on it. Returning true ends the handling of the press here.
    OnCheckClicked(!m_check->isChecked());
    return true;
  }
  return CCmdEditorPanel::eventFilter(watched, event);
}
