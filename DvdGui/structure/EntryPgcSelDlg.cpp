/*
 * Lists the PGCs of one title in a combo box and hands back the chosen one as a 0-based index into
 * the whole PGC list. That index travels as item data, since rows and indexes differ as soon as a
 * PGC of another title is skipped.
 */
#include "DvdGui/structure/EntryPgcSelDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "DVD/tree/PgcList.h"
#include "Shared/StringHelpers.h"

CEntryPgcSelDlg::CEntryPgcSelDlg(std::uint32_t titleIndex, const CPgcList* pgcs, QWidget* parent) : QDialog(parent) {
  setObjectName("Select Entry PGC");
  setWindowTitle("Select Entry PGC");
  m_combo = new QComboBox(this);
  m_combo->setObjectName("17640");
  m_ok = new QPushButton("OK", this);
  m_ok->setObjectName("1");
  m_ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  int entry = -1;
  for (std::uint32_t i = 0; pgcs && i < pgcs->GetCount(); ++i) {
    const CPgc* pgc = pgcs->GetPgc(i);
    // The index counts from 0 and title numbers from 1: index 0 lists the PGCs of title 1.
    if (pgc->GetTitleNumber() != titleIndex + 1) continue;
    std::string text = FormatText(" PGC %u", i + 1);
    if (entry < 0 && (pgc->Fields().category & kPgcEntryBit)) {
      text += " (entry)";
      // Only the first entry PGC is marked. The count before the insertion is the row about to be
      // added.
      entry = m_combo->count();
    }
    m_combo->addItem(QString::fromStdString(text), static_cast<int>(i));
  }
  // In an empty combo the index stays -1, which disables OK.
  m_combo->setCurrentIndex(entry >= 0 ? entry : 0);
  m_ok->setEnabled(m_combo->currentIndex() >= 0);
  connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) { m_ok->setEnabled(index >= 0); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_combo);
  layout->addLayout(buttons);
}

void CEntryPgcSelDlg::accept() {
  if (m_combo->currentIndex() < 0) return;
  m_pgc = static_cast<std::uint16_t>(m_combo->currentData().toInt());
  QDialog::accept();
}
