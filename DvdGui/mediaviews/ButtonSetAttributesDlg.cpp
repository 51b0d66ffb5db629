/*
 * Edits the highlight times and the forced selection and action of a button set. The constructor
 * reads the set once, turning its 90 kHz counts into time codes through TimeOf. On OK, accept
 * turns the typed times back through CountOf, checks their order and then fills the result members
 * behind the getters. The set itself is not changed, and after Cancel the results still hold -1.
 */
#include "DvdGui/mediaviews/ButtonSetAttributesDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DVD/vob/ButtonSet.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/mediaviews/TimeCodeEdit.h"
#include "controls/MessageBox.h"

namespace {

// A 90 kHz count of the set (-1 none) as a time code at the rate.
CTimeCode TimeOf(std::int32_t count, double rate) {
  CTimeCode time;
  // Going through an unsigned type keeps large counts positive when they widen to 64 bits: a
  // stored -2 is read as 4294967294.
  time.FromPts(count == -1 ? kUndefinedPts : static_cast<std::uint32_t>(count), rate);
  return time;
}

// The count of a typed time (32 bits as the set keeps them); -1 for 99:59:59.
std::int32_t CountOf(const CTimeCodeEdit* edit) {
  const std::uint64_t pts = edit->GetTimeCode().ToPts();
  // Counts from 2147483648 up come out negative here, so test a result against -1 and not for
  // being below zero.
  return pts == kUndefinedPts ? -1 : static_cast<std::int32_t>(pts);
}

}  // namespace

CButtonSetAttributesDlg::CButtonSetAttributesDlg(const CButtonSet& set, const CTimeCode& duration, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Button Set Attributes");
  setWindowTitle("Button Set Attributes");
  const double rate = duration.GetWholeFrameRate();
  auto makeEdit = [this](int id, const CTimeCode& time) {
    auto* edit = new CTimeCodeEdit(time, this);
    // GetEdit finds the edit again by this name.
    edit->setObjectName(QString::number(id));
    return edit;
  };
  m_duration = makeEdit(kDurationId, duration);
  m_duration->setReadOnly(true);
  m_start = makeEdit(kStartId, TimeOf(set.GetHighlightStart(), rate));
  m_end = makeEdit(kEndId, TimeOf(set.GetHighlightEnd(), rate));
  m_after = makeEdit(kAfterId, TimeOf(set.GetSelectEnd(), rate));

  auto* layout = new QVBoxLayout(this);
  auto* durationRow = new QHBoxLayout;
  durationRow->addWidget(new QLabel("Duration", this));
  durationRow->addWidget(m_duration);
  layout->addLayout(durationRow);

  auto* highlights = new QGroupBox("Highlights", this);
  auto* grid = new QGridLayout(highlights);
  grid->addWidget(new QLabel("Start", highlights), 0, 0);
  grid->addWidget(m_start, 0, 1);
  grid->addWidget(new QLabel("End", highlights), 1, 0);
  grid->addWidget(m_end, 1, 1);
  layout->addWidget(highlights);

  const int count = static_cast<int>(set.GetButtonCount());
  auto makeCombo = [this, count](int id, std::int32_t current) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(id));
    // The text counts from 1 and the data from 0: the entry "3" carries 2, and "none" carries -1,
    // the set's own value for no button.
    combo->addItem("none", -1);
    for (int i = 0; i < count; ++i) combo->addItem(QString::number(i + 1), i);
    SelectComboByData(combo, current);
    return combo;
  };
  m_autoSelectCombo = makeCombo(kAutoSelectId, set.GetForcedSelect());
  m_autoActivateCombo = makeCombo(kAutoActivateId, set.GetForcedAction());

  auto* selection = new QGroupBox("Forced selection", this);
  auto* selectionRow = new QHBoxLayout(selection);
  selectionRow->addWidget(new QLabel("Auto select button", selection));
  selectionRow->addWidget(m_autoSelectCombo);
  selectionRow->addWidget(new QLabel("on menu start", selection));
  layout->addWidget(selection);

  auto* action = new QGroupBox("Forced action", this);
  auto* actionRow = new QHBoxLayout(action);
  actionRow->addWidget(new QLabel("Auto activate button", action));
  actionRow->addWidget(m_autoActivateCombo);
  m_afterLabel = new QLabel("after", action);
  actionRow->addWidget(m_afterLabel);
  actionRow->addWidget(m_after);
  layout->addWidget(action);
  // The combo box already holds its selection when this is connected, so UpdateAfter is called
  // once by hand for the first state.
  connect(m_autoActivateCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateAfter(); });
  UpdateAfter();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CButtonSetAttributesDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CButtonSetAttributesDlg::reject);
  layout->addWidget(buttons);
  // The duration is only shown: typing starts at the highlight start.
  m_duration->setFocusPolicy(Qt::NoFocus);
  m_start->setFocus();
}

CTimeCodeEdit* CButtonSetAttributesDlg::GetEdit(int id) const {
  // The search goes through nested children, which matters because the layouts move most edits
  // into group boxes. An id without an edit gives null.
  return findChild<CTimeCodeEdit*>(QString::number(id));
}

void CButtonSetAttributesDlg::UpdateAfter() {
  // "none" carries -1 and disables the time. The edit keeps its value, and accept still reads it.
  const bool enabled = GetComboSelData(m_autoActivateCombo) >= 0;
  m_afterLabel->setEnabled(enabled);
  m_after->setEnabled(enabled);
}

void CButtonSetAttributesDlg::accept() {
  const std::int32_t start = CountOf(m_start);
  const std::int32_t end = CountOf(m_end);
  // A highlight that ends before it starts is never shown.
  if (start != -1 && end != -1 && static_cast<std::uint32_t>(end) < static_cast<std::uint32_t>(start)) {
    CMessageBox::Show("The highlight end lies before its start.");
    return;
  }
  // The results are filled after the check has passed, so a refused OK leaves them as they were.
  m_autoActivate = GetComboSelData(m_autoActivateCombo);
  m_afterTime = CountOf(m_after);
  m_autoSelect = GetComboSelData(m_autoSelectCombo);
  m_highlightStart = start;
  m_highlightEnd = end;
  QDialog::accept();
}
