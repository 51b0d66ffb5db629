/*
 * Edits one system-register assignment directly in the CNavSystemSet it is given, with no separate
 * apply step. Fill copies the part into the widgets and then takes the same path as a choice in
 * the combo. Typing, choosing a source and picking a button number all end by storing into the
 * part and calling Changed. The part's m_a is either a number or a register, and m_immediate tells
 * which.
 */
#include "DvdGui/editors/SprmSetPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include "DVD/commands/NavCommand.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/CmdValueEdit.h"

CSprmSetPanel::CSprmSetPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback,
                             QWidget* parent, const std::string& registerName, bool buttonMenu)
    : CCmdEditorPanel(usedMask, callback, parent), m_part(part), m_buttonMenu(buttonMenu) {
  setObjectName(QString::fromStdString(registerName));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_label = new QLabel(QString::fromStdString(registerName + "  ="), this);
  m_label->setObjectName(IdName(kLabelId));
  m_source = new QComboBox(this);
  m_source->setObjectName(IdName(kSourceId));
  m_value = new CCmdValueEdit(registerName, 16, this);
  m_value->setObjectName(IdName(kValueId));
  m_value->setFixedWidth(m_value->fontMetrics().horizontalAdvance("-000000") + 12);
  m_valueMenu = new QPushButton("...", this);
  m_valueMenu->setObjectName(IdName(kValueMenuId));
  m_valueMenu->setFixedWidth(m_valueMenu->fontMetrics().horizontalAdvance("...") + 16);
  for (QWidget* w : std::initializer_list<QWidget*>{m_label, m_source, m_value, m_valueMenu}) row->addWidget(w);
  row->addStretch(1);

  QObject::connect(m_source, &QComboBox::activated, this, [this](int) { OnSourceChanged(); });
  // Qt emits textEdited for the user's typing but not for setText.
  QObject::connect(m_value, &QLineEdit::textEdited, this, [this](const QString&) {
    m_part->m_a = m_value->GetNumber();
    Changed();
  });
  QObject::connect(m_valueMenu, &QPushButton::clicked, this, [this] {
    std::unique_ptr<QMenu> menu = CreateValueMenu();
    QAction* chosen = menu->exec(m_valueMenu->mapToGlobal(m_valueMenu->rect().topRight()));
    if (chosen) OnValueMenuCommand(GetMenuCommandId(chosen));
  });
}

void CSprmSetPanel::Fill() {
  {
    QSignalBlocker blocker(m_source);
    FillRegisterCombo(m_source, true, true, true, m_usedMask);
    SelectComboByData(m_source, m_part->m_immediate ? -1 : m_part->m_a);
    // With a register source m_a is a register number, so the field shows 0 instead.
    m_value->SetNumber(m_part->m_immediate ? m_part->m_a : 0);
  }
  OnSourceChanged();
}

void CSprmSetPanel::OnSourceChanged() {
  // ReadSource also sets m_immediate, so it must run before the button's visibility is worked out
  // from it.
  m_part->m_a = ReadSource(m_source, m_value, m_part->GetValueBits(0), &m_part->m_immediate);
  m_valueMenu->setVisible(m_part->m_immediate && m_buttonMenu);
  Changed();
}

std::unique_ptr<QMenu> CSprmSetPanel::CreateValueMenu() { return CreateButtonNumberMenu(this, -1); }

void CSprmSetPanel::OnValueMenuCommand(int id) {
  if (id < kButtonMenuFirst || id >= kButtonMenuFirst + kButtonMenuCount) return;
  // The first menu entry gives 1 * 1024 = 1024, the third 3072. The button number thus sits in
  // bits 10 to 15, and 63 is the largest that fits.
  const auto value = static_cast<std::uint16_t>((id - kButtonMenuFirst + 1) * 1024);
  m_value->SetNumber(value);
  m_part->m_a = value;
  Changed();
}
