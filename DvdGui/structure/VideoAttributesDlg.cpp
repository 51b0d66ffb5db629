/*
 * Unpacks two attribute bytes into controls and packs the changes back on OK. The constructor
 * builds the widgets, sets them from m_bytes and last records their state in the m_start members;
 * accept compares the controls with that record and rewrites the bit fields that differ.
 * ApplyAspectRule runs at the start and on each click of an aspect button to enable what fits the
 * ratio. The television system is read once into m_pal, which picks the picture heights and the
 * usable format controls; accept does not write its bits.
 */
#include "DvdGui/structure/VideoAttributesDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>

#include "DvdGui/common/ComboBoxes.h"

namespace {

// Hands back the pointer with its own type, so that a control can be created, named and stored in
// one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Replaces the width bits of byte that start at bit shift and keeps the rest. With shift 2 and
// width 2 the mask is 0x0C, so value 0 turns 0x4F into 0x43. A value too large for the field is
// cut: 5 is stored as 1 and does not spill into the neighbouring bits.
void SetBits(std::uint8_t& byte, int shift, int width, int value) {
  const int mask = ((1 << width) - 1) << shift;
  byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

}  // namespace

// attributes must point to two readable bytes; they are copied. Bits 4 and 5 of the first byte
// give the system: 1 is PAL (0x5C >> 4 is 5, and 5 & 3 is 1), while 0, 2 and 3 are handled as
// NTSC.
CVideoAttributesDlg::CVideoAttributesDlg(const std::uint8_t attributes[2], QWidget* parent)
    : QDialog(parent), m_bytes{attributes[0], attributes[1]}, m_pal(((attributes[0] >> 4) & 3) == 1) {
  setWindowTitle("Video Track Attributes");
  setObjectName("Video Track Attributes");
  auto* layout = new QVBoxLayout(this);
  auto* info = new QGroupBox("Video Info", this);
  auto* grid = new QGridLayout(info);
  grid->addWidget(new QLabel("Coding mode", info), 0, 0);
  m_coding = Named(new QComboBox(info), "Coding mode");
  grid->addWidget(m_coding, 0, 1);
  grid->addWidget(new QLabel("Bit Rate", info), 1, 0);
  m_bitRate = Named(new QComboBox(info), "Bit Rate");
  grid->addWidget(m_bitRate, 1, 1);
  grid->addWidget(new QLabel("Resolution", info), 2, 0);
  m_resolution = Named(new QComboBox(info), "Resolution");
  grid->addWidget(m_resolution, 2, 1);
  m_letterboxed = Named(new QCheckBox("Letterboxed ", info), "Letterboxed ");
  grid->addWidget(m_letterboxed, 3, 0, 1, 2);
  layout->addWidget(info);

  auto* aspect = new QGroupBox("Aspect Ratio", this);
  auto* aspectLayout = new QHBoxLayout(aspect);
  m_normal = Named(new QRadioButton("Normal (4:3)", aspect), "Normal (4:3)");
  m_wide = Named(new QRadioButton("Wide (16:9)", aspect), "Wide (16:9)");
  aspectLayout->addWidget(m_normal);
  aspectLayout->addWidget(m_wide);
  layout->addWidget(aspect);
  m_conversion = new QGroupBox("Conversion to 4:3", this);
  auto* conversionLayout = new QHBoxLayout(m_conversion);
  m_panScan = Named(new QCheckBox("pan/scan", m_conversion), "pan/scan");
  m_letterbox = Named(new QCheckBox("letterbox", m_conversion), "letterbox");
  conversionLayout->addWidget(m_panScan);
  conversionLayout->addWidget(m_letterbox);
  layout->addWidget(m_conversion);

  auto* format = new QGroupBox("Format", this);
  auto* formatLayout = new QGridLayout(format);
  m_palRadio = Named(new QRadioButton("PAL", format), "PAL");
  m_ntscRadio = Named(new QRadioButton("NTSC", format), "NTSC");
  m_modeLabel = new QLabel("mode ", format);
  m_mode = Named(new QComboBox(format), "mode ");
  m_captions = new QGroupBox("CC for line 21", format);
  auto* captionsLayout = new QHBoxLayout(m_captions);
  m_field1 = Named(new QCheckBox("field 1", m_captions), "field 1");
  m_field2 = Named(new QCheckBox("field 2", m_captions), "field 2");
  captionsLayout->addWidget(m_field1);
  captionsLayout->addWidget(m_field2);
  formatLayout->addWidget(m_palRadio, 0, 0);
  formatLayout->addWidget(m_modeLabel, 0, 1);
  formatLayout->addWidget(m_mode, 0, 2);
  formatLayout->addWidget(m_ntscRadio, 1, 0);
  formatLayout->addWidget(m_captions, 1, 1, 1, 2);
  layout->addWidget(format);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // The slot is virtual, so OK reaches the override below although the base class is named here.
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Start: every control of the format group disabled but the system's own.
  for (QWidget* w : {static_cast<QWidget*>(m_palRadio), static_cast<QWidget*>(m_ntscRadio),
                     static_cast<QWidget*>(m_modeLabel), static_cast<QWidget*>(m_mode),
                     static_cast<QWidget*>(m_captions)})
    w->setEnabled(false);
  // Only the value 3 counts as wide; 0, 1 and 2 are all shown as normal.
  m_wide->setChecked(((m_bytes[0] >> 2) & 3) == 3);
  m_normal->setChecked(!m_wide->isChecked());
  m_letterboxed->setChecked(m_bytes[1] & 0x02);
  // The conversion bits are inverted: a clear bit allows the conversion. With both low bits clear
  // both boxes are ticked, with 3 neither is.
  m_letterbox->setChecked(!(m_bytes[0] & 0x01));
  m_panScan->setChecked(!(m_bytes[0] & 0x02));
  // The item data is the bit value itself, so the order of the items is free: CBR stands first but
  // stores 1.
  m_bitRate->addItem("CBR", 1);
  m_bitRate->addItem("VBR", 0);
  SelectComboByData(m_bitRate, (m_bytes[1] >> 4) & 1);
  m_coding->addItem("MPEG-1", 0);
  m_coding->addItem("MPEG-2", 1);
  // The field is two bits wide and can hold 2 or 3, for which there is no item. Whatever is then
  // selected becomes the start index, so accept leaves the bits alone.
  SelectComboByData(m_coding, m_bytes[0] >> 6);
  const int widths[4] = {720, 704, 352, 352};
  // Only the last size has half the height: index 3 reads "352 x 288" for PAL and "352 x 240"
  // otherwise.
  const int heights[4] = {m_pal ? 576 : 480, m_pal ? 576 : 480, m_pal ? 576 : 480, m_pal ? 288 : 240};
  for (int i = 0; i < 4; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", widths[i], heights[i]);
    m_resolution->addItem(text, i);
  }
  SelectComboByData(m_resolution, (m_bytes[1] >> 2) & 3);
  if (m_pal) {
    // The button of the other system stays disabled, so the user cannot switch the system.
    m_palRadio->setEnabled(true);
    m_palRadio->setChecked(true);
    m_modeLabel->setEnabled(true);
    m_mode->setEnabled(true);
    m_mode->addItem("Film", 1);
    m_mode->addItem("Camera", 0);
    SelectComboByData(m_mode, m_bytes[1] & 1);
  } else {
    m_ntscRadio->setEnabled(true);
    m_ntscRadio->setChecked(true);
    m_captions->setEnabled(true);
    m_field1->setChecked(m_bytes[1] & 0x80);
    m_field2->setChecked(m_bytes[1] & 0x40);
  }
  // Setting a button by code emits no clicked signal, so the rule has to be applied once by hand.
  ApplyAspectRule();
  QObject::connect(m_normal, &QRadioButton::clicked, this, [this] { ApplyAspectRule(); });
  QObject::connect(m_wide, &QRadioButton::clicked, this, [this] { ApplyAspectRule(); });
  // The record must follow every initial selection; taken earlier, an untouched control would look
  // changed in accept.
  m_startCoding = m_coding->currentIndex();
  m_startBitRate = m_bitRate->currentIndex();
  m_startResolution = m_resolution->currentIndex();
  m_startMode = m_mode->currentIndex();
  m_startWide = m_wide->isChecked();
  m_startPanScan = m_panScan->isChecked();
  m_startLetterbox = m_letterbox->isChecked();
  m_startLetterboxed = m_letterboxed->isChecked();
  m_startField1 = m_field1->isChecked();
  m_startField2 = m_field2->isChecked();
}

bool CVideoAttributesDlg::IsWide() const { return m_wide->isChecked(); }

// Disabled boxes keep their ticks, so a user who tries the other ratio and returns finds the
// earlier choice. accept therefore has to ignore the ticks that do not belong to the chosen ratio.
void CVideoAttributesDlg::ApplyAspectRule() {
  const bool wide = IsWide();
  m_letterboxed->setEnabled(!wide);
  m_panScan->setEnabled(wide);
  m_letterbox->setEnabled(wide);
  m_conversion->setEnabled(wide);
}

void CVideoAttributesDlg::accept() {
  const bool wide = IsWide();
  // The display: aspect, automatic conversions and letterboxing are written together, as the user
  // left them, once any of their controls changed.
  if (wide != m_startWide || m_panScan->isChecked() != m_startPanScan ||
      m_letterbox->isChecked() != m_startLetterbox || m_letterboxed->isChecked() != m_startLetterboxed) {
    // The fields are first reset to no letterboxing and both conversions forbidden, then the ticks
    // of the chosen ratio are applied. Wide with only pan/scan ticked turns a first byte of 0x4F
    // into 0x4D; a normal picture keeps both conversion bits set.
    SetBits(m_bytes[0], 2, 2, wide ? 3 : 0);
    m_bytes[1] &= ~0x02;
    m_bytes[0] |= 0x03;
    if (wide) {
      if (m_letterbox->isChecked()) m_bytes[0] &= ~0x01;
      if (m_panScan->isChecked()) m_bytes[0] &= ~0x02;
    } else if (m_letterboxed->isChecked()) {
      m_bytes[1] |= 0x02;
    }
  }
  if (m_bitRate->currentIndex() != m_startBitRate) SetBits(m_bytes[1], 4, 1, GetComboSelData(m_bitRate));
  if (m_coding->currentIndex() != m_startCoding) SetBits(m_bytes[0], 6, 2, GetComboSelData(m_coding));
  if (m_resolution->currentIndex() != m_startResolution) SetBits(m_bytes[1], 2, 2, GetComboSelData(m_resolution));
  // Bit 0 is written only for PAL and bits 7 and 6 only for NTSC, so the bits of the other system
  // pass through unchanged.
  if (m_pal) {
    if (m_mode->currentIndex() != m_startMode) SetBits(m_bytes[1], 0, 1, GetComboSelData(m_mode));
  } else {
    if (m_field1->isChecked() != m_startField1) SetBits(m_bytes[1], 7, 1, m_field1->isChecked() ? 1 : 0);
    if (m_field2->isChecked() != m_startField2) SetBits(m_bytes[1], 6, 1, m_field2->isChecked() ? 1 : 0);
  }
  // Comes last because it ends exec(), after which the caller reads the bytes.
  QDialog::accept();
}
