#pragma once
// The document of one project: its undo history as a list of revisions, each a whole copy of the
// disc model, and the index of the current one, which the views show and edit in place. The
// document listens to its model: a begin notice keeps a snapshot of the model aside; the end notice
// of an edit that stands drops the redo tail, trims the oldest revisions to the number the user keeps
// (REV), inserts the snapshot before the current revision, marks the project modified and refreshes
// the views. An end notice that carries a refusal (the edit took the disc past a limit) makes the
// snapshot the current revision's model again and reports the reason: the revisions, the redo steps
// among them, stay as they were. Undo and redo move the current index. While the project's debugger
// window is open the model is read-only and undo and redo are disabled.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdChange.h"
#include "DVD/tree/ExportRecord.h"
#include "DvdGui/common/DvdRevision.h"
#include "DvdGui/debugger/DebuggedProject.h"
#include "DvdGui/framework/Document.h"
#include "Shared/Callback.h"

class CAppServices;
class CDbgFrame;
class CDvdView;
class CMessageSink;
class CProgressWndSink;
namespace platform {
class CFolderLock;
}

class CDvdDoc : public CDocument, public CDebuggedProject {
public:
  static constexpr const char* kCreated = "created";
  static constexpr const char* kNew = "new";
  // The exported index when the project has no last export (or it was among a redo tail that was
  // dropped), and when trimming took the exported revision (or an edit replaced it, no old revision
  // kept): every revision kept came after it, so the record of what it left still speaks for them.
  static constexpr int kNoExport = -1;
  static constexpr int kExportTrimmed = -2;

  CDvdDoc();
  ~CDvdDoc() override;

  // The host's services; without a host, the services in use (AppServices()).
  CAppServices& GetServices() const;

  bool OnNewDocument() override;
  void DeleteContents() override;
  void OnCloseDocument() override;
  void OnChangedViewList() override;
  bool OnOpenDocument(const std::string& path) override;
  // Reads and writes the project file on a worker behind the progress window.
  void Serialize(CArchive& archive) override;
  // "Error saving project" or "Error loading project".
  void ReportSaveLoadException(const std::string& path, const std::exception* e, bool saving) override;
  // The save's last guard: the new file is read back through the project reader (its VOB data sets
  // are the project's own, no VOB file is opened); a file the reader refuses does not replace the
  // project file, and the reason names the reader's first error.
  std::string CheckSavedFile(const platform::CGrowingFile& newFile) override;
  // The start of that reason; the reader's first error follows it.
  static constexpr const char* kReadBackRefusal = "The saved project would not open again; the previous file is kept: ";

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
  void StopDebug() override;
  void Go();
  void Step();
  void OnStopDebug() { StopDebug(); }
  CDbgFrame* GetDebugFrame() const override { return m_debugFrame; }
  CDocument& GetProjectDocument() override { return *this; }
  // Locate of the debugger: the first project window opens the debugger's place.
  bool CanShowLocation() const override { return GetDvdView() != nullptr; }
  void ShowLocation() override;

  // Reads the disc of a folder into the current revision on a worker behind the progress window.
  // A folder without VIDEO_TS.IFO but with a VIDEO_TS subfolder is read from that at once; any
  // other failure but a cancel is tried once more in the subfolder, and the first attempt's
  // messages reach the log only when that fails too. The messages go to report (the import's own
  // sink in front of the log) or, when none is given, to the log.
  bool ImportFolder(const std::string& folder, CProgressWndSink& progress, CMessageSink* report = nullptr);

  // Export DVD: asks for the folder, checks it, exports, and adds the revision "export" when the
  // project was modified.
  void OnExportDvd();
  // Writes a copy of the current revision into the folder on a worker (the project is not
  // touched), under the log's header that RunExport wrote. askBeforeRemoving: old disc files in the folder are removed
  // after a question; else the folder was checked already and its files are left as the user chose.
  // The folder's export lock is the given one when it holds the folder, else one taken here. An export
  // of the modified files keeps the VOBs the record says the last export left; the record (when
  // given) becomes what this export left.
  bool ExportDvd(const std::string& folder, CProgressWndSink* progress, bool askBeforeRemoving,
                 bool onlyModified = false, platform::CFolderLock* lock = nullptr, CExportRecord* record = nullptr);
  // Update export: the parts changed since the last export, into the last export folder.
  void OnUpdateExport();
  bool CanUpdateExport() const;
  bool CanExportModified() const;
  // Export modified files: the changed parts into a folder chosen by the user.
  void OnExportModified();
  // Export test DVD: the whole disc into a folder chosen by the user.
  void OnExportTestDvd();
  // The export of a command after its folder was chosen, holding the folder's export lock from the
  // first question to the last file. recordExport: a success becomes the last export (its folder,
  // its revision, the "export" step when the project was modified, and the record of the files it
  // left, which Update export and Export modified files trust); a failure that changed a disc file of
  // the folder forgets the last export folder, a refusal keeps it. makeFolder: a folder that does not
  // exist yet is made once the checks pass.
  bool RunExport(const std::string& folder, bool onlyModified, bool askBeforeRemoving, bool recordExport,
                 bool makeFolder = false);

  int GetRevisionCount() const { return static_cast<int>(m_revisions.size()); }
  int GetCurrentRevision() const { return m_current; }
  const CDvdRevision& GetRevision(int index) const { return *m_revisions[static_cast<std::size_t>(index)]; }
  CProjectModel* GetModel() const override { return m_revisions[static_cast<std::size_t>(m_current)]->model.get(); }
  int GetExportedRevision() const { return m_exported; }
  void SetExportedRevision(int index) { m_exported = index; }
  const std::string& GetLastExportFolder() const { return m_lastExportFolder; }
  const CExportRecord& GetLastExportRecord() const { return m_lastExport; }
  bool GetBypassAtExport() const { return m_bypassAtExport; }
  // The models of refused edits not released yet: each goes once the command that made its edit has
  // returned to the event loop.
  int GetRefusedModelCount() const;

private:
  void AddExportCommands();
  // The current revision takes the model (read by a worker while no window showed it); the views
  // are emptied first.
  void InstallModel(std::unique_ptr<CProjectModel> model);
  // Replaces every revision by one empty model with that description.
  void ResetRevisions(const char* description);
  // Every revision goes; the windows let go of their nodes first.
  void ReleaseRevisions();
  // Closes the program's preview player: its stream reads the model of a revision.
  void StopPreview();
  std::unique_ptr<CDvdRevision> MakeRevision(std::unique_ptr<CProjectModel> model, const std::string& description,
                                             const std::string& place);
  void OnBeginChange(const CDvdChange& change);
  // The edit that just ended stands: the redo tail goes, the oldest revisions are trimmed to the
  // number kept, the current revision takes the edit's name and place, and the model from before the
  // edit becomes the revision before it.
  void CommitChange();
  // True when the current revision is the last export's or came after it: the parts without
  // modified marks are then those the export wrote, as its record says.
  bool FollowsLastExport() const;
  // Whether the folder is the one the last export wrote (by what it is, not by its name).
  bool IsLastExportFolder(const std::string& folder) const;
  // The edit that just ended took the model past a limit: the model from before its begin notice
  // becomes the current revision's again, and the edit leaves no trace in the revisions. The edited
  // model is released once the command that made the edit has returned.
  void TakeBackRefusedChange();
  // The reason of a refused edit: to the notes of the command that made it, else to notes of its own.
  static void ReportRefusal(const std::string& why);
  // The warning of an edit that stands: to the notes of the command that made it, else to its own.
  static void ReportWarning(const std::string& text);
  void EndWaitState();
  template <typename Action>
  void ForEachDvdView(Action action);

  std::string m_lastExportFolder;
  // The files the last export that completed left in its folder.
  CExportRecord m_lastExport;
  std::vector<std::unique_ptr<CDvdRevision>> m_revisions;
  int m_current = 0;
  int m_exported = kNoExport;
  bool m_bypassAtExport = false;
  std::unique_ptr<CMemberCallback<CDvdChange*, CDvdDoc>> m_listener;
  CDbgFrame* m_debugFrame = nullptr;
  bool m_waitCursor = false;  // a begin notice showed the wait cursor and disabled the window
  // The model's changes begun and not yet ended; a change inside another adds no revision.
  int m_changeDepth = 0;
  // The open change: the model from before it, with the description and place of the revision it
  // began on, and the begin notice's label and place, which the current revision takes if it stands.
  std::unique_ptr<CDvdRevision> m_beforeChange;
  std::string m_changeLabel;
  std::string m_changePlace;
  // The models of refused edits (not editable, unheard), each deleted once control is back in the
  // event loop that ran the command of its edit: the command and the view that made the edit may
  // hold its nodes until then. Those still waiting go with the revisions.
  std::vector<QPointer<QObject>> m_refusedModels;
};
