/*
 * Edits the timer's start value and its jump target: m_a of the part is the value or source
 * register as m_immediate tells, and m_b the PGC number. Every control leads to the same Store,
 * which rewrites all of these fields from the controls. Fill loads the controls first and then
 * runs Store too, so the part matches what is shown.
 */
#include "DvdGui/editors/NavTimerPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "DVD/commands/NavCommand.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/editors/CmdValueEdit.h"

CNavTimerPanel::CNavTimerPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback,
                               QWidget* parent)
    : CCmdEditorPanel(usedMask, callback, parent), m_part(part) {
  setObjectName("Set navigation timer");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  m_source = new QComboBox(this);
  m_source->setObjectName(IdName(kSourceId));
  m_value = new CCmdValueEdit("navigation_timer", 16, this);
  m_value->setObjectName(IdName(kValueId));
  m_pgc = new CCmdValueEdit("navigation_timer_jump_PGC", 8, this);
  m_pgc->setObjectName(IdName(kPgcId));
  for (CCmdValueEdit* field : {m_value, m_pgc}) field->setFixedWidth(field->fontMetrics().horizontalAdvance("-000000") + 12);
  grid->addWidget(new QLabel("navigation_timer  =", this), 0, 0, Qt::AlignRight);
  grid->addWidget(m_source, 0, 1);
  grid->addWidget(m_value, 0, 2);
  grid->addWidget(new QLabel("navigation_timer_jump_PGC  =", this), 1, 0, Qt::AlignRight);
  grid->addWidget(m_pgc, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(3, 1);

  QObject::connect(m_source, &QComboBox::activated, this, [this](int) {
    Store();
    Changed();
  });
  // textEdited comes from typing and not from SetNumber, so Fill does not set off Store halfway
  // through loading.
  for (CCmdValueEdit* field : {m_value, m_pgc})
    QObject::connect(field, &QLineEdit::textEdited, this, [this](const QString&) {
      Store();
      Changed();
    });
}

void CNavTimerPanel::Fill() {
  {
    QSignalBlocker blocker(m_source);
    FillRegisterCombo(m_source, true, true, true, m_usedMask);
    // Data -1 selects the typed-value entry; otherwise m_a is looked up as a register number and
    // the value field shows 0.
    SelectComboByData(m_source, m_part->m_immediate ? -1 : m_part->m_a);
    m_value->SetNumber(m_part->m_immediate ? m_part->m_a : 0);
    m_pgc->SetNumber(m_part->m_b);
  }
  Store();
  Changed();
}

void CNavTimerPanel::Store() {
  // Here the source is operand 0, kept in m_a, whereas the register-and-mode panel keeps its
  // source in m_b.
  m_part->m_a = ReadSource(m_source, m_value, m_part->GetValueBits(0), &m_part->m_immediate);
  // The width only affects what Check accepts; GetNumber on the next line reads 16 bits whatever
  // the width.
  m_pgc->SetBits(m_part->GetValueBits(1));
  m_part->m_b = m_pgc->GetNumber();
}
