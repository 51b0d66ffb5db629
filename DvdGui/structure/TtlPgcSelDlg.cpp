/*
 * Lists the PGCs of a title's title set that the title can still take, and hands back the chosen
 * indexes. The constructor filters the PGCs once and, if no row remains, lays a note over the
 * list. Each selection change runs UpdateControls, which decides whether OK and the entry check
 * box are usable. accept then copies the selection into m_pgcs and m_entry, so those results are
 * meaningful only after the dialog was accepted.
 */
#include "DvdGui/structure/TtlPgcSelDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DvdGui/common/WindowPlacement.h"
#include "Shared/StringHelpers.h"

namespace {
constexpr const char* kPlacement = "Ttl Pgc Sel Dlg";
}

CTtlPgcSelDlg::CTtlPgcSelDlg(const CTitle* title, QWidget* parent) : QDialog(parent) {
  setObjectName("Select PGC(s)");
  setWindowTitle("Select PGC(s)");
  setSizeGripEnabled(true);
  m_list = new QListWidget(this);
  m_list->setObjectName("17639");
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_entryBox = new QCheckBox("set as entry PGC", this);
  m_entryBox->setObjectName("16405");
  m_ok = new QPushButton("OK", this);
  m_ok->setObjectName("1");
  m_ok->setDefault(true);
  m_cancel = new QPushButton("Cancel", this);
  m_cancel->setObjectName("2");
  // QDialog::accept is virtual, so this connection ends in the override below, which collects the
  // selection before closing.
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  const CTitleList* titles = title ? title->GetTitleList() : nullptr;
  const CPgcList* pgcs = titles ? titles->GetPgcList() : nullptr;
  // Without a title, a title list or a PGC list nothing is filled in, and the note below gives the
  // reason.
  if (titles && pgcs) {
    const int u = titles->IndexOfChild(title);
    CDynArray<std::uint16_t> others;
    titles->CollectOtherTitlesPgcs(others, static_cast<std::uint32_t>(u));
    for (std::uint32_t i = 0; i < pgcs->GetCount(); ++i) {
      if (std::find(others.begin(), others.end(), i) != others.end()) continue;
      const int number = pgcs->GetPgc(i)->GetTitleNumber();
      // Title numbers count from 1 while u counts from 0: for the third title u is 2, so PGCs
      // numbered 3 are left out. Number 0 gets a row without a title suffix.
      if (number == u + 1) continue;
      const std::string text = number ? FormatText("PGC %u (title %d)", i + 1, number) : FormatText("PGC %u", i + 1);
      auto* item = new QListWidgetItem(QString::fromStdString(text), m_list);
      // Skipped PGCs make row and PGC index differ: if PGC 0 is left out, row 0 carries index 1.
      // The index therefore travels with the item.
      item->setData(Qt::UserRole, static_cast<int>(i));
    }
  }
  // An empty list says why: nothing to choose from, or every PGC taken.
  const char* reason = nullptr;
  if (!pgcs || pgcs->GetCount() == 0)
    reason = "This title set has no PGCs.";
  else if (m_list->count() == 0)
    reason = "Every PGC of this title set already belongs to this title or is used by another title's chapters.";
  m_emptyNote = new QLabel(reason ? reason : "", m_list->viewport());
  m_emptyNote->setObjectName("emptyNote");
  m_emptyNote->setWordWrap(true);
  m_emptyNote->setAlignment(Qt::AlignCenter);
  m_emptyNote->setVisible(reason != nullptr);
  // The note fills the list's viewport whenever that gets its size (the list's own layout comes
  // after the dialog's), so its lines are whole at the first size already.
  auto* noteLayout = new QVBoxLayout(m_list->viewport());
  constexpr int kNoteMargin = 7;
  noteLayout->setContentsMargins(kNoteMargin, kNoteMargin, kNoteMargin, kNoteMargin);
  noteLayout->addWidget(m_emptyNote);
  connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  // Nothing is selected yet, so this starts with OK and the check box disabled.
  UpdateControls();
  resize(300, 300);
  RestoreWindowPlacement(this, kPlacement);
}

CTtlPgcSelDlg::~CTtlPgcSelDlg() { SaveWindowPlacement(this, kPlacement); }

// isHidden reports the note's own flag, so the answer is right even before the dialog is shown,
// when isVisible would still be false.
QString CTtlPgcSelDlg::GetEmptyReason() const { return m_emptyNote->isHidden() ? QString() : m_emptyNote->text(); }

void CTtlPgcSelDlg::UpdateControls() {
  const int selected = static_cast<int>(m_list->selectedItems().size());
  m_ok->setEnabled(selected > 0);
  m_entryBox->setEnabled(selected == 1);
}

void CTtlPgcSelDlg::accept() {
  m_pgcs.RemoveAll();
  int selected = 0;
  for (int i = 0; i < m_list->count(); ++i) {
    if (!m_list->item(i)->isSelected()) continue;
    m_pgcs.Add(static_cast<std::uint16_t>(m_list->item(i)->data(Qt::UserRole).toInt()));
    ++selected;
  }
  // With no selection the dialog stays open, with m_pgcs already emptied.
  if (selected == 0) return;
  // The box keeps its check mark while disabled, so the count is tested again here.
  m_entry = selected == 1 && m_entryBox->isChecked();
  QDialog::accept();
}

// The list takes all the room; the check box and the buttons stay at the bottom right.
void CTtlPgcSelDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  constexpr int margin = 7, buttonWidth = 75, buttonHeight = 23;
  const int w = width(), h = height();
  const int bottom = h - margin - buttonHeight;
  // At 300 by 300, bottom is 270 and the list is 233 high, ending at 240 where the check box row
  // begins.
  m_list->setGeometry(margin, margin, w - 2 * margin, bottom - 2 * margin - buttonHeight);
  m_entryBox->setGeometry(w - margin - 2 * buttonWidth - margin, bottom - margin - buttonHeight,
                          2 * buttonWidth + margin, buttonHeight);
  m_cancel->setGeometry(w - margin - buttonWidth, bottom, buttonWidth, buttonHeight);
  m_ok->setGeometry(w - 2 * (margin + buttonWidth), bottom, buttonWidth, buttonHeight);
}
