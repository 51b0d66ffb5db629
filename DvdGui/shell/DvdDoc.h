#pragma once
// The document of one project: its undo history as a list of revisions, each a whole copy of the
// disc model, and the index of the current one, which the views show and edit in place. The
// document listens to its model: a begin notice drops the redo tail, trims the oldest revisions to
// the number the user keeps (REV) and inserts a snapshot of the model before the current revision;
// an end notice marks the project modified and refreshes the views. Undo and redo move the current
// index. While the project's debugger window is open the model is read-only and undo and redo are
// disabled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Shared/Callback.h"
#include "DVD/node/DvdChange.h"
#include "DvdGui/shell/Document.h"
#include "DvdGui/shell/DvdRevision.h"

class CDbgFrame;
class CDvdView;

class CDvdDoc : public CDocument {
public:
  static constexpr const char* kCreated = "created";
  static constexpr const char* kNew = "new";

  CDvdDoc();
  ~CDvdDoc() override;

  bool OnNewDocument() override;
  void DeleteContents() override;
  void OnChangedViewList() override;
  void Serialize(CArchive& archive) override;

  // The model's listener.
  std::int64_t OnModelChange(CDvdChange* change);
  void GoToRevision(int index);
  void ShowCurrentRevision();
  void OnUndo();
  void OnRedo();
  bool CanUndo() const;
  bool CanRedo() const;

  void OpenNewWindow();
  CDvdView* GetDvdView() const;
  void ResetLayouts();

  void StartDebug(bool run);
  void StopDebug();
  void Go();
  void Step();
  void OnStopDebug() { StopDebug(); }
  CDbgFrame* GetDebugFrame() const { return m_debugFrame; }

  // Reads the disc of a folder into the current revision; a failure other than a cancel is tried
  // once more in the folder's VIDEO_TS subfolder.
  bool ImportFolder(const std::string& folder);

  int GetRevisionCount() const { return static_cast<int>(m_revisions.size()); }
  int GetCurrentRevision() const { return m_current; }
  const CDvdRevision& GetRevision(int index) const { return *m_revisions[static_cast<std::size_t>(index)]; }
  CProjectModel* GetModel() const { return m_revisions[static_cast<std::size_t>(m_current)]->model.get(); }
  int GetExportedRevision() const { return m_exported; }
  void SetExportedRevision(int index) { m_exported = index; }
  const std::string& GetLastExportFolder() const { return m_lastExportFolder; }

private:
  // Replaces every revision by one empty model with that description.
  void ResetRevisions(const char* description);
  std::unique_ptr<CDvdRevision> MakeRevision(std::unique_ptr<CProjectModel> model, const std::string& description,
                                             const std::string& place);
  void OnBeginChange(const CDvdChange& change);
  void EndWaitState();
  template <typename Action>
  void ForEachDvdView(Action action);

  std::string m_lastExportFolder;
  std::vector<std::unique_ptr<CDvdRevision>> m_revisions;
  int m_current = 0;
  int m_exported = -1;
  bool m_bypassAtExport = false;
  std::unique_ptr<CMemberCallback<CDvdChange*, CDvdDoc>> m_listener;
  CDbgFrame* m_debugFrame = nullptr;
  bool m_waitCursor = false;  // a begin notice showed the wait cursor and disabled the window
};
