/*
 * A dialog edits a copy of one sub-picture control entry. The constructor reads the aspect ratio
 * and permitted display modes from the first video attribute byte, fills the stream combos from
 * the entry and sets the enabled state. UpdateControls greys the rows as the check box is clicked,
 * and accept rebuilds m_entry from the controls. The caller reads m_entry after exec returns
 * Accepted; Cancel leaves it as it was passed in.
 */
#include "DvdGui/structure/PgcSSSelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

#include "DvdGui/common/ComboBoxes.h"

namespace {

enum Row { kFirst = 0, kPanScan = 1, kLetterbox = 2 };
// Stream numbers of a sub-picture control entry.
enum Mode { kNormalStream = 0, kWideStream = 1, kLetterboxStream = 2, kPanScanStream = 3 };

}  // namespace

// Only video[0] is read: bits 2 and 3 both set mean 16:9, a set bit 1 forbids pan-scan and a set
// bit 0 forbids letterbox. For 0x0E that gives wide material with letterbox but no pan-scan.
CPgcSSSelDlg::CPgcSSSelDlg(const std::uint8_t video[2], std::uint32_t present, const CSubpictureControl& entry,
                           QWidget* parent)
    : QDialog(parent),
      m_entry(entry),
      m_wide(((video[0] >> 2) & 3) == 3),
      m_panScanAllowed(!(video[0] & 0x02)),
      m_letterboxAllowed(!(video[0] & 0x01)) {
  setWindowTitle("Select stream(s) for PGC subpicture track");
  setObjectName("Select stream(s) for PGC subpicture track");
  auto* layout = new QVBoxLayout(this);
  m_enabled = new QCheckBox("enabled", this);
  m_enabled->setObjectName(QString::number(kEnabled));
  layout->addWidget(m_enabled);
  auto* frame = new QGroupBox(this);
  frame->setObjectName("17577");
  auto* grid = new QGridLayout(frame);
  // Row order differs from stream order: row 1 is pan-scan but reads streams[3], and row 2 is
  // letterbox but reads streams[2].
  const struct {
    const char* label;
    int labelId;
    int comboId;
    std::uint8_t stream;
  } rows[3] = {
      {m_wide ? "Stream for Wide view" : "Stream for Normal view", kFirstLabel, kFirstCombo,
       entry.streams[m_wide ? kWideStream : kNormalStream]},
      {"Stream for Pan/Scan view", kPanScanLabel, kPanScanCombo, entry.streams[kPanScanStream]},
      {"Stream for Letterbox view", kLetterboxLabel, kLetterboxCombo, entry.streams[kLetterboxStream]},
  };
  for (int r = 0; r < 3; ++r) {
    m_labels[r] = new QLabel(rows[r].label, frame);
    m_labels[r]->setObjectName(QString::number(rows[r].labelId));
    m_combos[r] = new QComboBox(frame);
    m_combos[r]->setObjectName(QString::number(rows[r].comboId));
    char text[48];
    // The number is stored as item data, so selection and read-back do not depend on the text.
    // With present = 0x5, items 0 and 2 are plain and item 1 reads " 1 - not available".
    for (int n = 0; n < 32; ++n) {
      std::snprintf(text, sizeof text, (present >> n) & 1 ? " %d " : " %d - not available", n);
      m_combos[r]->addItem(text, n);
    }
    SelectComboByData(m_combos[r], rows[r].stream);
    grid->addWidget(m_labels[r], r, 0);
    grid->addWidget(m_combos[r], r, 1);
    // 4:3 material has one display mode.
    if (!m_wide && r != kFirst) {
      // The hidden rows still exist because UpdateControls indexes all three.
      m_labels[r]->hide();
      m_combos[r]->hide();
    }
  }
  layout->addWidget(frame);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CPgcSSSelDlg::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Qt emits clicked for user actions but not for setChecked, so the setChecked in UpdateControls
  // does not call back into it.
  QObject::connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { UpdateControls(on); });
  UpdateControls(entry.available != 0);
  // Taken after the 4:3 rows are hidden, so the fixed size leaves no room for them.
  setFixedSize(sizeHint());
}

void CPgcSSSelDlg::UpdateControls(bool enabled) {
  m_enabled->setChecked(enabled);
  const bool on[3] = {enabled, enabled && m_panScanAllowed, enabled && m_letterboxAllowed};
  for (int r = 0; r < 3; ++r) {
    m_labels[r]->setEnabled(on[r]);
    m_combos[r]->setEnabled(on[r]);
  }
}

void CPgcSSSelDlg::accept() {
  // Starting from a fresh entry drops the old streams of a disabled track and of modes the video
  // does not permit.
  m_entry = CSubpictureControl{};
  m_entry.available = m_enabled->isChecked() ? 1 : 0;
  if (m_entry.available) {
    m_entry.streams[m_wide ? kWideStream : kNormalStream] = static_cast<std::uint8_t>(GetComboSelData(m_combos[kFirst]));
    if (m_wide && m_panScanAllowed)
      m_entry.streams[kPanScanStream] = static_cast<std::uint8_t>(GetComboSelData(m_combos[kPanScan]));
    if (m_wide && m_letterboxAllowed)
      m_entry.streams[kLetterboxStream] = static_cast<std::uint8_t>(GetComboSelData(m_combos[kLetterbox]));
  }
  QDialog::accept();
}
