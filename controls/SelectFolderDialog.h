#pragma once
// The folder picker: a file dialog that selects the folder it shows instead of a file. The user
// walks to the folder; the "Folder name" box shows where the dialog is, and "Select" (or Enter)
// closes it with that folder at once. A folder typed into the box is taken in its place: a path, or
// a name inside the folder shown; a folder that does not exist yet is made after the user agrees,
// and a name that is not a folder keeps the dialog open. The picker never closes with a folder the
// user did not choose.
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
  // The folder chosen with Select: the one typed into the box, else the one last shown; empty when
  // none was reported.
  const std::string& GetFolder() const { return m_folder; }
  QLineEdit* GetFolderBox() const { return m_folderBox; }

  void accept() override;
  // Shown, the box has the focus with its text selected: what the user types replaces it.
  void setVisible(bool visible) override;

private:
  void OnFolderChange(const QString& folder);
  // The folder the box names, made when it is missing and the user agrees; empty when the dialog
  // must stay open.
  QString TypedFolder();

  QLineEdit* m_folderBox = nullptr;
  std::string m_folder;
};
