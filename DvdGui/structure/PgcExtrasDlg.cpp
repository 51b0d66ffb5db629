/*
 * Edits a copy of a PGC's three links, still time and playback mode, which the owner reads from
 * the members after OK. The combos are read only in accept, whereas the playback kind and program
 * count are followed live in m_kind and m_count, because each affects what the other controls
 * show. OnKind and OnCountEdited update those two and then call UpdatePlaybackMode, which brings
 * the buttons and the count field into line. Only accept checks the count and packs both into
 * m_playbackMode.
 */
#include "DvdGui/structure/PgcExtrasDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/CommandDomain.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/structure/PgcCellAttributesDlg.h"
#include "controls/MessageBox.h"

CPgcExtrasDlg::CPgcExtrasDlg(const CPgc& pgc, QWidget* parent)
    : QDialog(parent),
      m_next(pgc.Fields().next),
      m_previous(pgc.Fields().previous),
      m_goUp(pgc.Fields().goUp),
      m_stillTime(pgc.Fields().stillTime),
      m_playbackMode(pgc.Fields().playbackMode),
      m_pgc(pgc),
      m_kind(PlaybackModeKind(pgc.Fields().playbackMode)),
      m_count(PlaybackModeProgramCount(pgc.Fields().playbackMode)) {
  setWindowTitle("Program Chain Extras Dialog");
  setObjectName("Program Chain Extras Dialog");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  // Only a PGC in a menu domain gets the "Resume" entry, and only for its GoUp link.
  const bool menu = pgc.GetDomain() & kMenuDomains;
  struct Link {
    const char* label;
    int labelId;
    int id;
    std::uint16_t value;
    bool resume;
  };
  const Link links[3] = {{"Next PGC", 17578, kNextCombo, m_next, false},
                         {"Prev PGC", 17579, kPrevCombo, m_previous, false},
                         {"GoUp PGC", 17580, kGoUpCombo, m_goUp, menu}};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(links[i].label, this);
    label->setObjectName(QString::number(links[i].labelId));
    grid->addWidget(label, i, 0);
    m_links[i] = AddLinkCombo(links[i].label, links[i].id, links[i].value, links[i].resume);
    grid->addWidget(m_links[i], i, 1);
  }
  auto* stillLabel = new QLabel("Still time", this);
  stillLabel->setObjectName("17581");
  grid->addWidget(stillLabel, 3, 0);
  m_still = new QComboBox(this);
  m_still->setObjectName(QString::number(kStillCombo));
  CPgcCellAttributesDlg::FillStillTimes(m_still, m_stillTime);
  grid->addWidget(m_still, 3, 1);

  auto* frame = new QGroupBox("Playback mode", this);
  frame->setObjectName("17582");
  auto* modes = new QGridLayout(frame);
  // The index in this array is passed to OnKind as the kind, so the order must match the PLAYBACK_
  // constants. The grid places the buttons by constant, with random above shuffle.
  const std::pair<const char*, int> kinds[3] = {{"sequential", kSequential}, {"shuffle", kShuffle}, {"random", kRandom}};
  for (int k = 0; k < 3; ++k) {
    m_kinds[k] = new QRadioButton(kinds[k].first, frame);
    m_kinds[k]->setObjectName(QString::number(kinds[k].second));
    // Unlike toggled, clicked is not emitted by setChecked, so UpdatePlaybackMode can set the
    // buttons without calling OnKind again.
    QObject::connect(m_kinds[k], &QRadioButton::clicked, this, [this, k] { OnKind(static_cast<std::uint8_t>(k)); });
  }
  modes->addWidget(m_kinds[PLAYBACK_SEQUENTIAL], 0, 0);
  modes->addWidget(m_kinds[PLAYBACK_RANDOM], 1, 0);
  modes->addWidget(m_kinds[PLAYBACK_SHUFFLE], 2, 0);
  m_countField = new QLineEdit(frame);
  m_countField->setObjectName(QString::number(kProgramCount));
  m_countField->setValidator(new QIntValidator(0, 999, m_countField));
  modes->addWidget(m_countField, 3, 0);
  m_countLabel = new QLabel("programs", frame);
  m_countLabel->setObjectName(QString::number(kProgramsLabel));
  modes->addWidget(m_countLabel, 3, 1);
  QObject::connect(m_countField, &QLineEdit::textChanged, this, [this] { OnCountEdited(); });
  layout->addWidget(frame);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CPgcExtrasDlg::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Needs all the playback controls to exist, so it comes after they are built; the size is fixed
  // last, when the layout is complete.
  UpdatePlaybackMode();
  setFixedSize(sizeHint());
}

// Offers 0 and the PGC numbers that may be linked to: all of the list in a menu domain, only those
// of the same title otherwise, and none for a first-play PGC or one without a list. Numbers count
// from 1 but IsInSameTitle takes an index from 0, so PGC 3 is tested as 2.
QComboBox* CPgcExtrasDlg::AddLinkCombo(const char* label, int id, std::uint16_t value, bool resume) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(QString::number(id));
  combo->setAccessibleName(label);
  // Added before the search for the stored value below, so a stored kNoMenuGoUp is shown as
  // "Resume" and not as a bare number.
  if (resume) combo->addItem("Resume", kNoMenuGoUp);
  combo->addItem("0", 0);
  const std::uint8_t domain = m_pgc.GetDomain();
  const CPgcList* list = m_pgc.GetList();
  const std::uint32_t count = list && !(domain & DOMAIN_FP) ? list->GetCount() : 0;
  for (std::uint32_t n = 1; n <= count; ++n)
    if ((domain & kMenuDomains) || m_pgc.IsInSameTitle(n - 1)) combo->addItem(QString::number(n), static_cast<int>(n));
  // A stored link the list does not offer stays as it is until the user picks another.
  if (combo->findData(value) < 0) combo->addItem(QString::number(value), value);
  SelectComboByData(combo, value);
  return combo;
}

// Setting the field's text emits textChanged, which leads back to OnCountEdited; m_updating stops
// that loop and keeps the 0 shown for sequential playback from overwriting m_count.
void CPgcExtrasDlg::UpdatePlaybackMode() {
  if (m_updating) return;
  m_updating = true;
  for (int k = 0; k < 3; ++k) m_kinds[k]->setChecked(k == m_kind);
  const bool counted = m_kind != PLAYBACK_SEQUENTIAL;
  // The field keeps what the user typed while it says the same number.
  const int shown = static_cast<int>(counted ? m_count : 0);
  // An emptied field reads as 0 and sets m_count to 0, so the two agree and the field stays blank
  // while the user types a new number.
  if (!counted || m_countField->text().toInt() != shown) m_countField->setText(QString::number(shown));
  m_countField->setEnabled(counted);
  m_countLabel->setEnabled(counted);
  m_updating = false;
}

void CPgcExtrasDlg::OnKind(std::uint8_t kind) {
  m_kind = kind;
  if (kind != PLAYBACK_SEQUENTIAL) {
    const int typed = m_countField->text().toInt();
    // Going from shuffle with 5 programs to random keeps the 5. Going through sequential sets the
    // field to 0, so the next counted kind starts at 2, the smallest count that accept takes.
    m_count = typed > 0 ? static_cast<std::uint32_t>(typed) : 2;
  }
  UpdatePlaybackMode();
}

void CPgcExtrasDlg::OnCountEdited() {
  if (m_updating) return;
  m_count = static_cast<std::uint32_t>(std::max(0, m_countField->text().toInt()));
  UpdatePlaybackMode();
}

// Sequential playback skips the count check. Otherwise a PGC of 5 programs takes 2 to 5, unless
// kMaxPlaybackPrograms is lower. A refused count shows a message and returns before any result
// member is written, leaving the dialog open with the count field focused.
void CPgcExtrasDlg::accept() {
  if (m_kind != PLAYBACK_SEQUENTIAL) {
    const std::uint32_t most = std::min(kMaxPlaybackPrograms, m_pgc.GetProgramCount());
    if (m_count < 2 || m_count > most) {
      // What may be typed: "2" when the PGC has two programs, else the range.
      const std::string allowed = most == 2 ? std::string("2") : "2 to " + std::to_string(most);
      std::string text;
      // The order matters: with fewer than two programs no count could be right, so that is
      // reported before an empty or wrong entry.
      if (most < 2)
        text = "Random and shuffle playback need a PGC of at least 2 programs.";
      else if (m_countField->text().trimmed().isEmpty())
        text = "The number of programs for random and shuffle playback is empty; type " + allowed + ".";
      else
        text = "The number of programs for random and shuffle playback must be " + allowed + ".";
      CMessageBox::Show(text);
      m_countField->setFocus();
      return;
    }
  }
  // From here on nothing can fail, so the results are stored together, and the base accept that
  // closes the dialog comes last.
  m_playbackMode = MakePlaybackMode(m_kind, m_count);
  m_stillTime = static_cast<std::uint8_t>(GetComboSelData(m_still));
  m_next = static_cast<std::uint16_t>(GetComboSelData(m_links[0]));
  m_previous = static_cast<std::uint16_t>(GetComboSelData(m_links[1]));
  m_goUp = static_cast<std::uint16_t>(GetComboSelData(m_links[2]));
  QDialog::accept();
}
