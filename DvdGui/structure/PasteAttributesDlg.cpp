/*
 * Builds a dialog of check boxes from one table and turns the checked ones into a set of flags.
 * The constructor makes one box per table entry and stores it in m_boxes at the entry's index;
 * GetBox and accept rely on that match to pair a box with its id and flag.
 */
#include "DvdGui/structure/PasteAttributesDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "DVD/edit/PgcOperations.h"
#include "DvdGui/common/WindowBuilding.h"

#include <map>
#include <string>

// The order here is the order on screen, and a group appears where its first entry stands. The
// array size is fixed by kBoxCount, which must change along with the entries.
const std::array<CPasteAttributesDlg::CBox, CPasteAttributesDlg::kBoxCount>& CPasteAttributesDlg::Boxes() {
  static const std::array<CBox, kBoxCount> boxes = {{
      {17632, "Pre-commands", "Commands", PASTE_PRE_COMMANDS},
      {17633, "Post-commands", "Commands", PASTE_POST_COMMANDS},
      {17634, "Cell-commands", "Commands", PASTE_CELL_COMMANDS},
      {16407, "Audio", "Tracks Info", PASTE_AUDIO},
      {16408, "Subpicture", "Tracks Info", PASTE_SUBPICTURES},
      {16406, "User Operations Prohibitions (UOPs)", "Other", PASTE_USER_OPERATIONS},
      {16411, "Color Look Up Table (CLUT)", "Other", PASTE_CLUT},
      {16409, "Prev, Next, GoUp links", "Other", PASTE_LINKS},
      {16410, "Playback info", "Other", PASTE_PLAYBACK},
      {16405, "Parental Management", "Other", PASTE_PARENTAL},
  }};
  return boxes;
}

CPasteAttributesDlg::CPasteAttributesDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Select attributes to paste");
  setObjectName("Select attributes to paste");
  auto* layout = new QVBoxLayout(this);
  std::map<std::string, QVBoxLayout*> groups;
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const CBox& b = Boxes()[i];
    // A reference into the map: null the first time a group is named, and the assignment below
    // stores the new layout for the group's later entries.
    QVBoxLayout*& group = groups[b.group];
    if (!group) {
      auto* box = new QGroupBox(b.group, this);
      box->setObjectName(b.group);
      layout->addWidget(box);
      group = new QVBoxLayout(box);
    }
    m_boxes[i] = new QCheckBox(b.label, this);
    m_boxes[i]->setObjectName(QString::number(b.id));
    group->addWidget(m_boxes[i]);
  }
  auto* bottom = new QHBoxLayout;
  layout->addLayout(bottom);
  auto addButton = [&](int id, const char* text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    bottom->addWidget(button);
    return button;
  };
  QObject::connect(addButton(kSelectAllId, "&Select All"), &QPushButton::clicked, this, [this] { CheckAll(true); });
  QObject::connect(addButton(kClearAllId, "&Clear All"), &QPushButton::clicked, this, [this] { CheckAll(false); });
  AddOkCancelButtons(this, bottom);
}

// Null for an id that is not in the table.
QCheckBox* CPasteAttributesDlg::GetBox(int id) const {
  for (std::size_t i = 0; i < Boxes().size(); ++i)
    if (Boxes()[i].id == id) return m_boxes[i];
  return nullptr;
}

void CPasteAttributesDlg::CheckAll(bool checked) {
  for (QCheckBox* box : m_boxes) box->setChecked(checked);
}

void CPasteAttributesDlg::accept() {
  // Cleared first, so that only the boxes checked now count. Audio and Subpicture checked give
  // PASTE_AUDIO | PASTE_SUBPICTURES.
  m_attributes = 0;
  for (std::size_t i = 0; i < Boxes().size(); ++i)
    if (m_boxes[i]->isChecked()) m_attributes = static_cast<std::uint16_t>(m_attributes | Boxes()[i].flag);
  QDialog::accept();
}
