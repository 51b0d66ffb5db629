/*
 * Lets the user enable a PGC's audio track and pick its stream, working on a copy of the entry in
 * m_entry. The constructor fills the controls from the entry, UpdateControls ties the stream
 * controls to the check box, and accept writes the choice back to m_entry. After Cancel m_entry
 * still holds what was passed in.
 */
#include "DvdGui/structure/PgcASSelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>

#include "DVD/ifo/StreamAttributes.h"
#include "DvdGui/common/ComboBoxes.h"

CPgcASSelDlg::CPgcASSelDlg(const std::uint8_t* attributes, const std::uint8_t codings[8], const CAudioControl& entry,
                           QWidget* parent)
    : QDialog(parent), m_entry(entry) {
  setWindowTitle("Select stream for PGC audio track");
  setObjectName("Select stream for PGC audio track");
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QGroupBox(this);
  frame->setObjectName("17577");
  auto* grid = new QGridLayout(frame);
  auto* formatLabel = new QLabel("Track format", frame);
  formatLabel->setObjectName(QString::number(kFormatLabel));
  auto* format = new QLineEdit(frame);
  format->setObjectName(QString::number(kFormat));
  format->setReadOnly(true);
  char text[64];
  // The top three bits of the first byte are the format and the low three bits of the second are
  // the channel count less one: bytes 0x80 and 0x05 give format 4 with 6 channels.
  std::snprintf(text, sizeof text, " %s %d-ch", AudioFormatName(static_cast<std::uint8_t>(attributes[0] >> 5)).c_str(),
                (attributes[1] & 7) + 1);
  format->setText(text);
  grid->addWidget(formatLabel, 0, 0);
  grid->addWidget(format, 0, 1);
  m_enabled = new QCheckBox("enabled", frame);
  m_enabled->setObjectName(QString::number(kEnabled));
  grid->addWidget(m_enabled, 1, 0, 1, 2);
  m_streamLabel = new QLabel("Stream", frame);
  m_streamLabel->setObjectName(QString::number(kStreamLabel));
  m_stream = new QComboBox(frame);
  m_stream->setObjectName(QString::number(kStreamCombo));
  for (int n = 0; n < 8; ++n) {
    if (codings[n] == 255)
      std::snprintf(text, sizeof text, " %d - not available", n);
    else
      std::snprintf(text, sizeof text, " %d - %s", n, AudioFormatName(codings[n]).c_str());
    // The stream number is kept as item data, which is what the preselection below and accept go
    // by.
    m_stream->addItem(text, n);
  }
  SelectComboByData(m_stream, entry.stream);
  grid->addWidget(m_streamLabel, 2, 0);
  grid->addWidget(m_stream, 2, 1);
  layout->addWidget(frame);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CPgcASSelDlg::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The clicked signal comes from the user only, so the setChecked call in UpdateControls does not
  // lead back here.
  QObject::connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { UpdateControls(on); });
  UpdateControls(entry.available != 0);
  setFixedSize(sizeHint());
}

void CPgcASSelDlg::UpdateControls(bool enabled) {
  m_enabled->setChecked(enabled);
  m_streamLabel->setEnabled(enabled);
  m_stream->setEnabled(enabled);
}

void CPgcASSelDlg::accept() {
  // Starts from a default entry, so a disabled track does not keep the stream shown in the greyed
  // combo box.
  m_entry = CAudioControl{};
  m_entry.available = m_enabled->isChecked() ? 1 : 0;
  if (m_entry.available) m_entry.stream = static_cast<std::uint8_t>(GetComboSelData(m_stream));
  QDialog::accept();
}
