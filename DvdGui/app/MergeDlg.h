#pragma once
// "Select projects for merger": two to four open projects chosen as Disk 1 to Disk 4. After every
// change the disc model says whether these discs can be merged; its text is shown in the status box
// and Merge is enabled only when the answer is yes. After Merge the chosen discs are read in disk
// order. The dialog's place is kept in "Wnds" as "Merge Dlg".
#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "Shared/DynArray.h"

class CControlAnchors;
class CDocTemplate;
class CDvd;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

class CMergeDlg : public QDialog {
public:
  static constexpr const char* kPlacementEntry = "Merge Dlg";
  using Project = std::pair<std::string, const CDvd*>;  // title, model of the current revision

  // The open projects of the template, in its order.
  CMergeDlg(CDocTemplate* docTemplate, QWidget* parent);
  CMergeDlg(const std::vector<Project>& projects, QWidget* parent);

  // 1 after Merge, 2 after Cancel.
  int DoModal();
  // 2 to 4 discs after Merge, in the order Disk 1 to Disk 4, without the lists left at "none".
  const CDynArray<const CDvd*>& GetChosenDiscs() const { return m_chosen; }

  QComboBox* GetDiskList(int disk) const { return m_disks[disk - 1]; }
  QPlainTextEdit* GetStatusBox() const { return m_status; }
  QPushButton* GetMergeButton() const { return m_merge; }

  void done(int result) override;

private:
  static std::vector<Project> OpenProjects(CDocTemplate* docTemplate);
  void OnDisk1Changed();
  void OnDiskChanged();
  void UpdateDiskCombos();
  void ValidateSelection();

  QComboBox* m_disks[4] = {};
  QPlainTextEdit* m_status = nullptr;
  QPushButton* m_merge = nullptr;
  QPushButton* m_cancel = nullptr;
  CDynArray<const CDvd*> m_chosen;
};
