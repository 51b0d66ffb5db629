/*
 * Shows a 32-bit mask as 25 check boxes driven by one table that gives each box its id, label,
 * group and bit. The dialog works on its own four-byte copy: OnInitDialog reads it into the boxes,
 * CheckAll touches just the boxes, and accept writes them back. EditWord wraps this for callers
 * that hold the mask as a host-order number.
 */
#include "DvdGui/editors/ProhibitedOpsDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "DvdGui/common/WindowBuilding.h"
#include "Shared/ByteOrder.h"

#include <algorithm>

namespace {

constexpr int kFirstGroupId = 17562;

// Where UOP n lies in the mask's four bytes (disc order).
std::size_t ByteOfUop(int uop) { return static_cast<std::size_t>(3 - uop / 8); }
// UOP 10 is bit 2 of byte 2 (3 - 10 / 8), mask 0x04; UOP 24 is bit 0 of byte 0.
std::uint8_t BitOfUop(int uop) { return static_cast<std::uint8_t>(1u << (uop % 8)); }

}  // namespace

// Row i must have id kFirstBoxId + i, because GetBox turns an id into an index by subtraction.
// Rows also set the order of boxes within a group, which is not UOP order: "Stop" is UOP 3 but
// stands in group 2. Each UOP from 0 to 24 occurs once.
const std::array<CProhibitedOpsDlg::CBox, CProhibitedOpsDlg::kBoxCount>& CProhibitedOpsDlg::Boxes() {
  static const std::array<CBox, kBoxCount> boxes = {{
      {17405, "Time play or search", 0, 0},
      {17406, "Chapter play or search", 0, 1},
      {17407, "Title play", 0, 2},
      {17408, "Time or chapter search", 0, 5},
      {17409, "Goup", 0, 4},
      {17410, "Top or Prev program search", 0, 6},
      {17411, "Next program search", 0, 7},
      {17412, "Stop", 2, 3},
      {17413, "Resume", 2, 16},
      {17414, "Forward scan", 2, 8},
      {17415, "Backward scan", 2, 9},
      {17416, "Still off", 2, 18},
      {17417, "Pause on", 2, 19},
      {17418, "Button select or activate", 2, 17},
      {17419, "Menu call - Title", 1, 10},
      {17420, "Menu call - Root", 1, 11},
      {17421, "Menu call - Subpicture", 1, 12},
      {17422, "Menu call - Audio", 1, 13},
      {17423, "Menu call - Angle", 1, 14},
      {17424, "Menu call - Chapter", 1, 15},
      {17425, "Audio stream change", 3, 20},
      {17426, "Subpicture stream change", 3, 21},
      {17427, "Angle change", 3, 22},
      {17428, "Karaoke audio mix change", 3, 23},
      {17429, "Video presentation mode change", 3, 24},
  }};
  return boxes;
}

CProhibitedOpsDlg::CProhibitedOpsDlg(const std::uint8_t* mask, QWidget* parent) : QDialog(parent) {
  // A null mask leaves the four bytes zero, so the dialog opens with no box checked.
  if (mask) std::copy(mask, mask + 4, m_mask.begin());
  setWindowTitle("Prohibited User Operations");
  setObjectName("Prohibited User Operations");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  QVBoxLayout* groups[4];
  for (int g = 0; g < 4; ++g) {
    auto* box = new QGroupBox(this);
    box->setObjectName(QString::number(kFirstGroupId + g));
    groups[g] = new QVBoxLayout(box);
    // Left column: top left, bottom left; right column: top right, bottom right.
    grid->addWidget(box, g % 2, g / 2);
  }
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const CBox& b = Boxes()[i];
    m_boxes[i] = new QCheckBox(b.label, this);
    m_boxes[i]->setObjectName(QString::number(b.id));
    // Adding the box to the group's layout also makes it a child of that group box, in place of
    // the dialog.
    groups[b.group]->addWidget(m_boxes[i]);
  }
  for (QVBoxLayout* group : groups) group->addStretch(1);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  auto addButton = [&](int id, const char* text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    buttons->addWidget(button);
    return button;
  };
  QObject::connect(addButton(kClearAllId, "&Clear All"), &QPushButton::clicked, this, [this] { CheckAll(false); });
  QObject::connect(addButton(kSetAllId, "&Set All"), &QPushButton::clicked, this, [this] { CheckAll(true); });
  AddOkCancelButtons(this, buttons);
  // Must come last, as it sets boxes created above.
  OnInitDialog();
}

bool CProhibitedOpsDlg::EditWord(std::uint32_t& word, QWidget* parent) {
  std::uint8_t mask[4];
  // Big-endian order puts bit n of the word where ByteOfUop and BitOfUop look for it: 0x00000401
  // becomes 00 00 04 01, which checks UOP 0 and UOP 10.
  PutBigEndian32(mask, word);
  CProhibitedOpsDlg dialog(mask, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  word = GetBigEndian32(dialog.GetMask());
  return true;
}

QCheckBox* CProhibitedOpsDlg::GetBox(int id) const {
  const int i = id - kFirstBoxId;
  // The last valid id is 17429, index 24; ids outside the range give null.
  return i >= 0 && i < kBoxCount ? m_boxes[static_cast<std::size_t>(i)] : nullptr;
}

void CProhibitedOpsDlg::OnInitDialog() {
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const int uop = Boxes()[i].uop;
    m_boxes[i]->setChecked((m_mask[ByteOfUop(uop)] & BitOfUop(uop)) != 0);
  }
}

void CProhibitedOpsDlg::CheckAll(bool checked) {
  for (QCheckBox* box : m_boxes) box->setChecked(checked);
}

void CProhibitedOpsDlg::accept() {
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const int uop = Boxes()[i].uop;
    std::uint8_t& byte = m_mask[ByteOfUop(uop)];
    // Changes one bit at a time rather than building a new mask, which keeps the bits that have no
    // box: byte 0 holding 0x82 becomes 0x83 when UOP 24 is checked. The cast is needed because ~
    // and | work on int.
    byte = static_cast<std::uint8_t>(m_boxes[i]->isChecked() ? byte | BitOfUop(uop) : byte & ~BitOfUop(uop));
  }
  // Closes the dialog only after the mask is written, so GetMask is up to date when exec returns.
  QDialog::accept();
}
