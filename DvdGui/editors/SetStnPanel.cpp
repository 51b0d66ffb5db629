/*
 * Edits three stream entries kept in m_a, m_b and m_c of the part, each a set flag in bit 7 plus a
 * seven-bit number. One mode, m_immediate, applies to all three and decides whether the lists
 * offer direct stream numbers or general registers. FillList goes from entry to list and Store
 * from check box and list to entry, so FillList has to run first whenever the lists change.
 * Changed is called once after all the entries are stored.
 */
#include "DvdGui/editors/SetStnPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>

#include "DVD/commands/NavCommand.h"
#include "DvdGui/common/ComboBoxes.h"
#include "Shared/StringHelpers.h"

namespace {

// The direct entries: audio stream 15 and sub-picture stream 62 switch nothing on; 63 is the forced
// sub-picture; 64 + n shows sub-picture n.
constexpr int kNoAudio = 15;
constexpr int kNoSubpicture = 62;
constexpr int kForcedSubpicture = 63;
constexpr int kSubpictureOn = 64;

// The item data is the seven-bit number as stored, not the row. Sub-picture " 5:ON " has data 69
// and is stored as 0xC5 with the set flag; the highest, 31 + 64 = 95, still fits seven bits.
void FillDirect(QComboBox* combo, int stream) {
  combo->clear();
  switch (stream) {
    case 0:
      combo->addItem(" NO", kNoAudio);
      for (int n = 0; n < 8; ++n) combo->addItem(QString::fromStdString(FormatText(" %d ", n)), n);
      break;
    case 1:
      combo->addItem(" NO", kNoSubpicture);
      combo->addItem(" 0:FORCED", kForcedSubpicture);
      for (int n = 0; n < 32; ++n) {
        combo->addItem(QString::fromStdString(FormatText(" %d:OFF ", n)), n);
        combo->addItem(QString::fromStdString(FormatText(" %d:ON ", n)), n + kSubpictureOn);
      }
      break;
    default:
      for (int n = 0; n <= 8; ++n) combo->addItem(QString::fromStdString(FormatText(" %d ", n)), n);
      break;
  }
}

}  // namespace

CSetStnPanel::CSetStnPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent)
    : CCmdEditorPanel(usedMask, callback, parent), m_part(part) {
  setObjectName("Set audio/sub-picture/angle");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  const char* labels[kStreamCount] = {"audio track#", "sub-picture track#", "angle#"};
  const int checkIds[kStreamCount] = {kAudioCheckId, kSubpictureCheckId, kAngleCheckId};
  const int listIds[kStreamCount] = {kAudioId, kSubpictureId, kAngleId};
  for (int s = 0; s < kStreamCount; ++s) {
    m_checks[s] = new QCheckBox(labels[s], this);
    m_checks[s]->setObjectName(IdName(checkIds[s]));
    m_lists[s] = new QComboBox(this);
    m_lists[s]->setObjectName(IdName(listIds[s]));
    m_lists[s]->setMinimumContentsLength(8);
    grid->addWidget(m_checks[s], s, 0);
    grid->addWidget(m_lists[s], s, 1);
    // clicked is not emitted by setChecked, so Fill can set the boxes without storing entries too
    // early.
    QObject::connect(m_checks[s], &QCheckBox::clicked, this, [this, s] {
      Store(s);
      Changed();
    });
    QObject::connect(m_lists[s], &QComboBox::activated, this, [this, s](int) {
      // The set flag can be added without looking at the check box, because Store keeps the list
      // disabled while the box is clear.
      Value(s) = static_cast<std::uint16_t>(kStreamSet | (GetComboSelData(m_lists[s]) & 0x7F));
      Changed();
    });
  }
  m_indirect = new QRadioButton("indirect", this);
  m_indirect->setObjectName(IdName(kIndirectId));
  m_direct = new QRadioButton("direct", this);
  m_direct->setObjectName(IdName(kDirectId));
  auto* modes = new QButtonGroup(this);
  modes->addButton(m_indirect);
  modes->addButton(m_direct);
  grid->addWidget(m_direct, 0, 2);
  grid->addWidget(m_indirect, 1, 2);
  grid->setColumnStretch(3, 1);
  for (QRadioButton* radio : {m_indirect, m_direct})
    QObject::connect(radio, &QRadioButton::clicked, this, [this] { OnModeClicked(); });
}

// Returns a reference into the part, so assigning to Value(s) changes the command itself.
std::uint16_t& CSetStnPanel::Value(int stream) {
  return stream == kAudio ? m_part->m_a : stream == kSubpicture ? m_part->m_b : m_part->m_c;
}

void CSetStnPanel::FillList(int stream) {
  QComboBox* list = m_lists[stream];
  QSignalBlocker blocker(list);
  if (m_part->m_immediate)
    FillDirect(list, stream);
  else
    FillRegisterCombo(list, true, false, false, m_usedMask);
  SelectComboByData(list, Value(stream) & 0x7F);  // else the first entry: general register 0
}

void CSetStnPanel::Store(int stream) {
  const bool set = m_checks[stream]->isChecked();
  const int selected = GetComboSelData(m_lists[stream]);
  // Clearing the box drops the number from the entry, but the list keeps its selection, so
  // checking the box again brings it back as long as the list has not been refilled.
  Value(stream) = set ? static_cast<std::uint16_t>(kStreamSet | (selected & 0x7F)) : 0;
  m_lists[stream]->setEnabled(set);
}

void CSetStnPanel::Fill() {
  (m_part->m_immediate ? m_direct : m_indirect)->setChecked(true);
  for (int s = 0; s < kStreamCount; ++s) {
    m_checks[s]->setChecked((Value(s) & kStreamSet) != 0);
    FillList(s);
  }
  // A separate pass, run once the boxes and lists show the part: it replaces numbers the lists do
  // not offer and sets which lists are enabled.
  for (int s = 0; s < kStreamCount; ++s) Store(s);
  Changed();
}

void CSetStnPanel::OnModeClicked() {
  // The mode has to be stored first, since FillList picks the kind of list by it.
  m_part->m_immediate = m_direct->isChecked() ? 1 : 0;
  for (int s = 0; s < kStreamCount; ++s) {
    // The old number is looked up in the new list: direct "NO" for sub-pictures, 62, has no
    // register of that number, so general register 0 is selected and Store turns 0xBE into 0x80.
    FillList(s);
    Store(s);
  }
  Changed();
}
