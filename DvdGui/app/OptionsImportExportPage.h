#pragma once
// The "Import/Export" page of the options: the shortest button-over-video duration, the bypass of
// hidden parts before export, the test export's cut lengths and the default folders.
#include <QWidget>
#include <cstdint>
#include <string>

class CSkinCheckBox;
class CSkinComboBox;
class CSkinEdit;
class QPushButton;

class COptionsImportExportPage : public QWidget {
public:
  // The folder buttons, in page order.
  enum Folder { kImport, kExport, kTestExport, kModifiedExport };

  explicit COptionsImportExportPage(QWidget* parent = nullptr);

  std::string Validate();
  // Writes the options: this page's from its controls, the others as stored.
  void SaveValues();

  CSkinComboBox* GetBovList() const { return m_bovList; }
  CSkinEdit* GetSceneCutEdit() const { return m_sceneCut; }
  CSkinEdit* GetMenuCutEdit() const { return m_menuCut; }
  CSkinCheckBox* GetCutMenusBox() const { return m_cutMenus; }
  CSkinCheckBox* GetBypassBox() const { return m_bypass; }
  CSkinEdit* GetFolderEdit(Folder folder) const { return m_folderEdits[folder]; }
  QPushButton* GetFolderButton(Folder folder) const { return m_folderButtons[folder]; }

  // The BOV list's entry for a stored shortest BOV duration, and the value an entry stores.
  static int BovEntryOf(int duration);
  static int BovValueOf(int entry);

private:
  void OnSelectFolder(Folder folder);

  std::string m_folders[4];
  bool m_cutMotionMenus;
  std::int32_t m_sceneCutSeconds;
  std::int32_t m_menuCutSeconds;
  std::int32_t m_loadedMenuCutSeconds;
  std::int32_t m_shortestBov;
  bool m_bypassHidden;

  CSkinComboBox* m_bovList = nullptr;
  CSkinCheckBox* m_bypass = nullptr;
  CSkinCheckBox* m_cutMenus = nullptr;
  CSkinEdit* m_sceneCut = nullptr;
  CSkinEdit* m_menuCut = nullptr;
  CSkinEdit* m_folderEdits[4] = {};
  QPushButton* m_folderButtons[4] = {};
};
