#include "controls/SelectFolderDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CSelectFolderDialog::CSelectFolderDialog(bool showFiles, const std::string& startFolder, const std::string& filter,
                                         QWidget* parent)
    : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly, !showFiles);
  setAcceptMode(QFileDialog::AcceptOpen);
  const bool typeRow = showFiles && !filter.empty();
  if (typeRow) setNameFilter(QString::fromStdString(filter));
  setWindowTitle("Select folder");
  setLabelText(QFileDialog::Accept, "Select");
  setLabelText(QFileDialog::FileName, "Folder name");

  // The file-name box gives way to a read-only box that shows the folder.
  auto* grid = qobject_cast<QGridLayout*>(layout());
  auto* nameEdit = findChild<QLineEdit*>("fileNameEdit");
  m_folderBox = new QLineEdit(this);
  m_folderBox->setObjectName("folderBox");
  m_folderBox->setReadOnly(true);
  if (grid && nameEdit) {
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(nameEdit), &row, &column, &rowSpan, &columnSpan);
    nameEdit->hide();
    grid->addWidget(m_folderBox, row, column, rowSpan, columnSpan);
    setTabOrder(nameEdit, m_folderBox);
  }
  if (!typeRow) {
    if (auto* typeLabel = findChild<QLabel*>("fileTypeLabel")) typeLabel->hide();
    if (auto* typeCombo = findChild<QComboBox*>("fileTypeCombo")) typeCombo->hide();
  }

  connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) { OnFolderChange(folder); });
  if (!startFolder.empty()) setDirectory(QString::fromStdString(startFolder));
  OnFolderChange(directory().absolutePath());
}

int CSelectFolderDialog::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void CSelectFolderDialog::accept() {
  // Select takes the folder shown, without the file dialog's checks of a file name.
  OnFolderChange(directory().absolutePath());
  QDialog::accept();
}

void CSelectFolderDialog::OnFolderChange(const QString& folder) {
  if (folder.isEmpty()) return;
  m_folder = folder.toStdString();
  m_folderBox->setText(folder);
}
