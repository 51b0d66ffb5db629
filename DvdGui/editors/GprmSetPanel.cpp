/*
 * Edits a register assignment: m_a of the part is the target register, m_b the value or source
 * register as m_immediate tells, and m_c the mode. Fill loads the controls from the part and then
 * stores what they show back into it, so a choice the lists do not offer cannot linger unseen.
 * After that each user action stores its own field and calls Changed.
 */
#include "DvdGui/editors/GprmSetPanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

#include "DVD/commands/NavCommand.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/editors/CmdValueEdit.h"

CGprmSetPanel::CGprmSetPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback,
                             QWidget* parent)
    : CCmdEditorPanel(usedMask, callback, parent), m_part(part) {
  setObjectName("Set register value and mode");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  m_target = new QComboBox(this);
  m_target->setObjectName(IdName(kTargetId));
  m_source = new QComboBox(this);
  m_source->setObjectName(IdName(kSourceId));
  m_value = new CCmdValueEdit("value", 16, this);
  m_value->setObjectName(IdName(kValueId));
  m_value->setFixedWidth(m_value->fontMetrics().horizontalAdvance("-000000") + 12);
  m_registerMode = new QRadioButton("Register", this);
  m_registerMode->setObjectName(IdName(kRegisterModeId));
  m_counterMode = new QRadioButton("Counter", this);
  m_counterMode->setObjectName(IdName(kCounterModeId));
  auto* modes = new QButtonGroup(this);
  modes->addButton(m_registerMode);
  modes->addButton(m_counterMode);
  grid->addWidget(m_target, 0, 0);
  grid->addWidget(new QLabel("=", this), 0, 1);
  grid->addWidget(m_source, 0, 2);
  grid->addWidget(m_value, 0, 3);
  grid->addWidget(new QLabel("Mode:", this), 1, 0, Qt::AlignRight);
  grid->addWidget(m_registerMode, 1, 2);
  grid->addWidget(m_counterMode, 1, 3);
  grid->setColumnStretch(4, 1);

  // The handlers use activated, textEdited and clicked, which Qt emits for user actions and not
  // for the setters that Fill calls.
  QObject::connect(m_target, &QComboBox::activated, this, [this](int) {
    m_part->m_a = static_cast<std::uint16_t>(GetComboSelData(m_target));
    Changed();
  });
  QObject::connect(m_source, &QComboBox::activated, this, [this](int) {
    StoreSource();
    Changed();
  });
  QObject::connect(m_value, &QLineEdit::textEdited, this, [this](const QString&) {
    // Stores on every keystroke, so a half-typed "-" counts as 0 until digits follow.
    m_part->m_b = m_value->GetNumber();
    Changed();
  });
  for (QRadioButton* radio : {m_registerMode, m_counterMode})
    QObject::connect(radio, &QRadioButton::clicked, this, [this] {
      StoreMode();
      Changed();
    });
}

void CGprmSetPanel::Fill() {
  {
    // Refilling a combo moves its current index; the blockers keep those passing states from being
    // announced.
    QSignalBlocker b1(m_target), b2(m_source);
    FillRegisterCombo(m_target, true, false, false, m_usedMask);
    SelectComboByData(m_target, m_part->m_a);
    FillRegisterCombo(m_source, true, true, true, m_usedMask);
    // Entry data -1 stands for the typed value; other entries carry the register number. For a
    // register source the value field shows 0, so that a register number is not mistaken for a
    // value.
    SelectComboByData(m_source, m_part->m_immediate ? -1 : m_part->m_b);
    m_value->SetNumber(m_part->m_immediate ? m_part->m_b : 0);
    (m_part->m_c ? m_counterMode : m_registerMode)->setChecked(true);
  }
  // Storing starts only after all controls are loaded, since StoreSource overwrites m_b and
  // m_immediate, which the lines above still read.
  m_part->m_a = static_cast<std::uint16_t>(GetComboSelData(m_target));
  StoreSource();
  StoreMode();
  Changed();
}

void CGprmSetPanel::StoreSource() {
  // The value and its m_immediate flag come from the same call, so m_b is not left to be read in
  // the wrong sense. Index 1 asks for the width of the second operand, the one kept in m_b.
  m_part->m_b = ReadSource(m_source, m_value, m_part->GetValueBits(1), &m_part->m_immediate);
}

// Any nonzero m_c is shown as Counter by Fill and becomes exactly 1 here.
void CGprmSetPanel::StoreMode() { m_part->m_c = m_registerMode->isChecked() ? 0 : 1; }
