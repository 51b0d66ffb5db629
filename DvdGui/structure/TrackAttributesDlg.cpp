/*
 * Edits a private copy of a track's attribute record, so the caller's bytes stay untouched and the
 * result is fetched with GetRecord after OK. The constructor builds the language row and the
 * description combo, and derived dialogs can append further combos with AddCombo. Each user choice
 * is written into m_record at once, and the language field is then redrawn from those bytes.
 */
#include "DvdGui/structure/TrackAttributesDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "DVD/ifo/DVDTypes.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowPlacement.h"

// The record needs at least 6 bytes: byte 0 holds the language type bits, bytes 2 and 3 the
// language code and byte 5 the description.
CTrackAttributesDlg::CTrackAttributesDlg(const std::uint8_t* record, std::size_t size, int languageShift,
                                         const char* title, const char* placement, const CItems& descriptions,
                                         QWidget* parent)
    : QDialog(parent), m_record(record, record + size), m_languageShift(languageShift), m_placement(placement) {
  setWindowTitle(title);
  setObjectName(title);
  auto* layout = new QVBoxLayout(this);
  m_grid = new QGridLayout;
  layout->addLayout(m_grid);
  m_grid->addWidget(new QLabel("Language", this), 0, 0);
  m_language = new QLineEdit(this);
  m_language->setObjectName("Language");
  m_language->setReadOnly(true);
  m_grid->addWidget(m_language, 0, 1);
  m_pick = new QPushButton("...", this);
  m_pick->setObjectName("...");
  m_grid->addWidget(m_pick, 0, 2);
  // AddCombo reads m_record and adds to m_grid, so both must exist by now. The description takes
  // all 8 bits of byte 5.
  AddCombo("Description", descriptions, 5, 0, 8);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  QObject::connect(m_pick, &QPushButton::clicked, this, [this] {
    const char code[2] = {static_cast<char>(m_record[2]), static_cast<char>(m_record[3])};
    // The menu lives until the end of this lambda, so the chosen action is still valid when its id
    // is read.
    std::unique_ptr<QMenu> menu = CreateLanguageMenu(this, code);
    if (QAction* chosen = menu->exec(m_pick->mapToGlobal(m_pick->rect().topRight())))
      OnLanguageCommand(GetMenuCommandId(chosen));
  });
  ShowLanguageName();
}

CTrackAttributesDlg::~CTrackAttributesDlg() = default;

// With shift 2 and width 3 the mask is 0x1C. A byte of 0x55 then shows value 5, and choosing 3
// writes 0x4D, leaving the bits outside the mask alone. valueOffset is added on reading and taken
// off again on writing, for items whose data differs from the stored number by a constant.
QComboBox* CTrackAttributesDlg::AddCombo(const char* label, const CItems& items, int byte, int shift, int width,
                                         int valueOffset) {
  const int row = m_grid->rowCount();
  m_grid->addWidget(new QLabel(label, this), row, 0);
  auto* combo = new QComboBox(this);
  combo->setObjectName(label);
  for (const auto& [text, data] : items) combo->addItem(text, data);
  m_grid->addWidget(combo, row, 1, 1, 2);
  const int mask = ((1 << width) - 1) << shift;
  SelectComboByData(combo, ((m_record[byte] & mask) >> shift) + valueOffset);
  // Only a change by the user writes: a value no item names stays until then.
  QObject::connect(combo, &QComboBox::activated, this, [this, combo, byte, shift, mask, valueOffset] {
    const int value = (GetComboSelData(combo) - valueOffset) << shift;
    m_record[byte] = static_cast<std::uint8_t>((m_record[byte] & ~mask) | (value & mask));
  });
  return combo;
}

void CTrackAttributesDlg::OnLanguageCommand(int id) {
  const int index = id - (kLanguageMenuUndefined + 1);
  // Index -1 passes, as it stands for "undefined".
  if (index < -1 || index >= GetLanguageCount()) return;
  SetLanguage(index);
}

// The index must be below GetLanguageCount(), which OnLanguageCommand checks. The code is stored
// high byte first: 0x656E puts 0x65 in byte 2 and 0x6E in byte 3.
void CTrackAttributesDlg::SetLanguage(int index) {
  const std::uint16_t code = index < 0 ? 0 : GetLanguageCodeValue(index);
  m_record[2] = static_cast<std::uint8_t>(code >> 8);
  m_record[3] = static_cast<std::uint8_t>(code & 0xFF);
  // The two type bits must agree with the code: 1 when there is a language, 0 when there is none.
  // With a shift of 2 the mask is 0x0C and a language sets 0x04.
  const std::uint8_t mask = static_cast<std::uint8_t>(3 << m_languageShift);
  m_record[0] = static_cast<std::uint8_t>((m_record[0] & ~mask) | ((code != 0 ? 1 : 0) << m_languageShift));
  ShowLanguageName();
}

void CTrackAttributesDlg::ShowLanguageName() {
  const std::uint8_t code[2] = {m_record[2], m_record[3]};
  const int index = FindLanguage(code);
  // A code the table does not know is shown as its two letters.
  std::string name = GetLanguageName(index);
  if (index < 0 && (code[0] || code[1])) name = std::string(reinterpret_cast<const char*>(code), 2);
  m_language->setText(QString::fromStdString(name));
}

// The height is fixed here and not in the constructor, because only now have derived dialogs added
// all their combos.
void CTrackAttributesDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RestoreWindowPlacement(this, m_placement);
  // Wider up to the desktop, never taller.
  setMaximumHeight(sizeHint().height());
}

// Both OK and Cancel end here, so the placement is kept either way; it is saved before
// QDialog::done hides the window.
void CTrackAttributesDlg::done(int result) {
  SaveWindowPlacement(this, m_placement);
  QDialog::done(result);
}
