/*
 * Fills four lists with the open projects and turns every selection into the disc array that
 * CDvd::CheckMerge judges. The list entries carry each disc as item data, written by DataOf and
 * read by DiscOf. A change in Disk 2 to 4 first settles which later lists are usable, then
 * ValidateSelection rebuilds m_chosen from scratch; a change in Disk 1 needs only the second step.
 * The dialog keeps bare pointers, so the discs must outlive it.
 */
#include "DvdGui/app/MergeDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DVD/tree/Dvd.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/common/ProjectModel.h"
#include "DvdGui/common/WindowPlacement.h"
#include "DvdGui/framework/DocTemplate.h"
#include "controls/ControlAnchors.h"

namespace {

// Null has two sources here: no selection at all, or an entry stored with a null disc. Callers
// that must tell them apart check currentIndex() themselves.
const CDvd* DiscOf(const QComboBox* list) {
  const int index = list->currentIndex();
  if (index < 0) return nullptr;
  return reinterpret_cast<const CDvd*>(list->itemData(index).value<quintptr>());
}

// The pointer travels as quintptr, the type DiscOf asks the variant for; change both together.
QVariant DataOf(const CDvd* dvd) { return QVariant::fromValue(reinterpret_cast<quintptr>(dvd)); }

}  // namespace

CMergeDlg::CMergeDlg(CDocTemplate* docTemplate, QWidget* parent) : CMergeDlg(OpenProjects(docTemplate), parent) {}

CMergeDlg::CMergeDlg(const std::vector<Project>& projects, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Select projects for merger");
  resize(420, 300);
  const char* labels[] = {"Disk 1", "Disk 2", "Disk 3", "Disk 4"};
  // Rows are 30 pixels apart: the lists start at y 10, 40, 70 and 100, so the last ends at 124,
  // just above the status label at 130.
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(labels[i], this);
    label->setGeometry(10, 13 + 30 * i, 55, 20);
    m_disks[i] = new QComboBox(this);
    m_disks[i]->setGeometry(70, 10 + 30 * i, 340, 24);
    label->setBuddy(m_disks[i]);
  }
  auto* statusLabel = new QLabel("Status", this);
  statusLabel->setGeometry(10, 130, 100, 18);
  m_status = new QPlainTextEdit(this);
  m_status->setReadOnly(true);
  m_status->setGeometry(10, 150, 400, 102);
  m_merge = new QPushButton("Merge", this);
  m_merge->setGeometry(250, 264, 75, 26);
  m_merge->setDefault(true);
  m_cancel = new QPushButton("Cancel", this);
  m_cancel->setGeometry(335, 264, 75, 26);
  connect(m_merge, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* anchors = new CControlAnchors(this);
  for (QComboBox* list : m_disks) anchors->AddHorizontal(list, 0, 100);
  anchors->Add(m_status, {0, 0}, {100, 100});
  anchors->Add(m_merge, {100, 100}, {100, 100});
  anchors->Add(m_cancel, {100, 100}, {100, 100});
  // A hidden window gets its resize event only when shown: place the controls now.
  if (RestoreWindowPlacement(this, kPlacementEntry)) anchors->Apply();

  // "none" must be entry 0 of Disk 3 and Disk 4, since index 0 is what the code below and
  // UpdateDiskCombos select to clear them.
  m_disks[2]->addItem("none", DataOf(nullptr));
  m_disks[3]->addItem("none", DataOf(nullptr));
  for (const Project& project : projects)
    for (QComboBox* list : m_disks) list->addItem(QString::fromStdString(project.first), DataOf(project.second));
  m_disks[0]->setCurrentIndex(m_disks[0]->count() > 0 ? 0 : -1);
  // Disk 2 starts on the second project so that it differs from Disk 1. With one project open it
  // stays at -1, which also disables Disk 3 and Disk 4.
  m_disks[1]->setCurrentIndex(m_disks[1]->count() > 1 ? 1 : -1);
  m_disks[2]->setCurrentIndex(0);
  m_disks[3]->setCurrentIndex(0);
  UpdateDiskCombos();
  ValidateSelection();

  // Connected after the lists are filled, because adding the first entry to an empty combo box
  // already changes its index.
  connect(m_disks[0], &QComboBox::currentIndexChanged, this, [this] { OnDisk1Changed(); });
  for (int i = 1; i < 4; ++i) connect(m_disks[i], &QComboBox::currentIndexChanged, this, [this] { OnDiskChanged(); });
}

std::vector<CMergeDlg::Project> CMergeDlg::OpenProjects(CDocTemplate* docTemplate) {
  std::vector<Project> projects;
  if (!docTemplate) return projects;
  for (CDocument* document : docTemplate->GetDocuments()) {
    auto* dvdDocument = dynamic_cast<CDvdDoc*>(document);
    if (!dvdDocument) continue;
    // A project without a model or root stays in the list, with a null disc.
    CDvdRootBase* root = dvdDocument->GetModel() ? dvdDocument->GetModel()->GetRoot() : nullptr;
    const CDvd* dvd = root ? root->GetRootDisc() : nullptr;
    projects.emplace_back(document->GetTitle(), dvd);
  }
  return projects;
}

int CMergeDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

// Qt brings accept, reject and closing the window here, so the placement is saved whichever way
// the dialog ends.
void CMergeDlg::done(int result) {
  SaveWindowPlacement(this, kPlacementEntry);
  QDialog::done(result);
}

void CMergeDlg::OnDisk1Changed() { ValidateSelection(); }

void CMergeDlg::OnDiskChanged() {
  UpdateDiskCombos();
  ValidateSelection();
}

void CMergeDlg::UpdateDiskCombos() {
  // Disk 4 follows Disk 3, Disk 3 follows Disk 2; a list that may not be used shows "none".
  for (int disk : {2, 3}) {
    QComboBox* before = m_disks[disk - 1];
    QComboBox* list = m_disks[disk];
    // Index 2 is handled before 3, so clearing Disk 3 makes Disk 4 unusable in the same pass.
    const bool usable = before->currentIndex() >= 0 && DiscOf(before) != nullptr;
    if (!usable) {
      // Without the blocker, this reset would call OnDiskChanged again from inside its own update.
      QSignalBlocker quiet(list);
      list->setCurrentIndex(0);
    }
    list->setEnabled(usable);
  }
}

void CMergeDlg::ValidateSelection() {
  m_chosen.RemoveAll();
  for (int disk = 0; disk < 4; ++disk) {
    QComboBox* list = m_disks[disk];
    if (list->currentIndex() < 0) continue;
    const CDvd* dvd = DiscOf(list);
    // Only the optional lists skip a null disc; one selected in Disk 1 or Disk 2 goes to
    // CheckMerge as null.
    if (disk >= 2 && !dvd) continue;
    m_chosen.Add(dvd);
  }
  std::string text;
  const bool mergeable = CDvd::CheckMerge(m_chosen, text);
  m_merge->setEnabled(mergeable);
  QString shown = QString::fromStdString(text);
  shown.remove('\r');
  m_status->setPlainText(shown);
}
