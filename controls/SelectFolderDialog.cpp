/*
 * Turns Qt's file dialog into a folder picker by putting an edit box of its own in place of the
 * file-name edit. Each folder the user enters reaches OnFolderChange, which sets m_folder and the
 * box text together. Select ends in accept, where TypedFolder resolves the box's text, asking or
 * warning when needed, and the dialog closes only if a folder comes back.
 */
#include "controls/SelectFolderDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "Shared/StringHelpers.h"
#include "controls/MessageBox.h"

CSelectFolderDialog::CSelectFolderDialog(bool showFiles, const std::string& startFolder, const std::string& filter,
                                         QWidget* parent)
    : QFileDialog(parent) {
  // The layout and the named children looked up below belong to Qt's widget dialog; a native one
  // would not show changes made to them.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly, !showFiles);
  setAcceptMode(QFileDialog::AcceptOpen);
  // A filter without showFiles is ignored, as there are no files for it to act on.
  const bool typeRow = showFiles && !filter.empty();
  if (typeRow) setNameFilter(QString::fromStdString(filter));
  setWindowTitle("Select folder");
  setLabelText(QFileDialog::Accept, "Select");
  setLabelText(QFileDialog::FileName, "Folder name");

  // The file-name box gives way to a box that shows the folder and takes a typed one. The hidden
  // box must not keep the focus: what is typed there would be lost and Select take the folder shown.
  auto* grid = qobject_cast<QGridLayout*>(layout());
  auto* nameEdit = findChild<QLineEdit*>("fileNameEdit");
  // Created even if the lookups above fail, so the other methods use m_folderBox without a check.
  m_folderBox = new QLineEdit(this);
  m_folderBox->setObjectName("folderBox");
  if (grid && nameEdit) {
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(nameEdit), &row, &column, &rowSpan, &columnSpan);
    nameEdit->hide();
    nameEdit->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(m_folderBox, row, column, rowSpan, columnSpan);
    setTabOrder(nameEdit, m_folderBox);
  }
  if (!typeRow) {
    if (auto* typeLabel = findChild<QLabel*>("fileTypeLabel")) typeLabel->hide();
    if (auto* typeCombo = findChild<QComboBox*>("fileTypeCombo")) typeCombo->hide();
  }

  connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) { OnFolderChange(folder); });
  if (!startFolder.empty()) setDirectory(QString::fromStdString(startFolder));
  // Fills the box and m_folder at the start, also when no start folder was given.
  OnFolderChange(directory().absolutePath());
}

// m_folder follows browsing and is filled after Cancel too, so only a result of 1 tells that it
// was chosen.
int CSelectFolderDialog::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void CSelectFolderDialog::setVisible(bool visible) {
  QFileDialog::setVisible(visible);
  if (!visible) return;
  m_folderBox->setFocus();
  m_folderBox->selectAll();
}

void CSelectFolderDialog::accept() {
  // Select takes the folder in the box, without the file dialog's checks of a file name.
  const QString folder = TypedFolder();
  if (folder.isEmpty()) return;
  // Stored before closing, so GetFolder has the typed folder once exec returns.
  OnFolderChange(folder);
  QDialog::accept();
}

QString CSelectFolderDialog::TypedFolder() {
  const QString shown = directory().absolutePath();
  QString typed = m_folderBox->text().trimmed();
  // An unedited box needs no disk check and no question.
  if (typed.isEmpty() || typed == shown) return shown;
  // Only a lone "~" or a leading "~/" means the home folder; "~abc" stays a name inside the folder
  // shown.
  if (typed == "~" || typed.startsWith("~/")) typed.replace(0, 1, QDir::homePath());
  // An absolute path stays as it is, a relative one goes under the folder shown: with /data shown,
  // "a/../b" gives /data/b.
  const QString folder = QDir::cleanPath(QDir(shown).absoluteFilePath(typed));
  const std::string name = folder.toStdString();
  const QFileInfo info(folder);
  if (info.isDir()) return folder;
  // exists() follows links, so a link with a missing target is caught by isSymLink and not offered
  // for creation.
  if (info.exists() || info.isSymLink()) {
    CMessageBox::Show(FormatText("%s is not a folder.", name.c_str()), CMessageBox::kDefaultCaption,
                      platform::MessageBoxIcon::Warning);
    return QString();
  }
  if (CMessageBox::Show(FormatText("The folder %s does not exist. Create it?", name.c_str()),
                        CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Question,
                        MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes)
    return QString();
  if (!QDir().mkpath(folder)) {
    CMessageBox::Show(FormatText("Can't create folder %s.", name.c_str()), CMessageBox::kDefaultCaption,
                      platform::MessageBoxIcon::Warning);
    return QString();
  }
  return folder;
}

void CSelectFolderDialog::OnFolderChange(const QString& folder) {
  if (folder.isEmpty()) return;
  m_folder = folder.toStdString();
  m_folderBox->setText(folder);
  // setText drops the selection; selecting again lets typing still replace the whole path.
  if (m_folderBox->hasFocus()) m_folderBox->selectAll();
}
