#pragma once
// The folder picker: a file dialog that selects the folder it shows instead of a file. The user
// walks to the folder; a read-only "Folder name" box shows where the dialog is, and "Select" (or
// Enter) closes it with that folder at once.
#include <QFileDialog>
#include <string>

class QLineEdit;

class CSelectFolderDialog : public QFileDialog {
public:
  // Without showFiles only folders are listed; a non-empty filter adds the file-type row.
  CSelectFolderDialog(bool showFiles, const std::string& startFolder, const std::string& filter, QWidget* parent);

  void SetTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }
  // 1 after Select, 2 after Cancel.
  int DoModal();
  // The folder last shown; empty when none was reported.
  const std::string& GetFolder() const { return m_folder; }
  QLineEdit* GetFolderBox() const { return m_folderBox; }

  void accept() override;

private:
  void OnFolderChange(const QString& folder);

  QLineEdit* m_folderBox = nullptr;
  std::string m_folder;
};
