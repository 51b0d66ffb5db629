// The application's long operations: Import DVD, Merge DVDs and Export All. Each runs its model
// work on a worker behind the progress window (DvdGui/common/ProgressWndSink.h).
#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/LongOperation.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/MergeDlg.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "Shared/LogCtrl.h"
#include "Shared/MessageSink.h"
#include "Shared/PassOnSink.h"
#include "controls/MessageBox.h"
#include "platform/File.h"
#include "platform/qt/Profile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kImportFolderEntry = "MF_ID";
constexpr const char* kExportFolderEntry = "MF_ED";

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::vector<CDvdDoc*> OpenProjects(const std::vector<CDocument*>& documents) {
  std::vector<CDvdDoc*> projects;
  for (CDocument* document : documents)
    if (auto* project = dynamic_cast<CDvdDoc*>(document)) projects.push_back(project);
  return projects;
}

// What an Export All that stopped on the way did: which projects were exported, which one was not,
// and which were skipped; in the log and in a box.
void ReportStoppedExportAll(const std::vector<std::string>& exported, const std::string& failed,
                            const std::vector<std::string>& skipped) {
  auto list = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? std::string("none") : text;
  };
  const std::string lines[] = {"Export All stopped: " + failed + ".", "Exported: " + list(exported) + ".",
                               "Not exported, skipped: " + list(skipped) + "."};
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  // In the log under a header of its own, after the last export's.
  if (auto* log = dynamic_cast<CLogCtrl*>(AppServices().logSink)) {
    log->NameNextMessages("Export All");
    log->Error(lines[0]);
    for (std::size_t i = 1; i < std::size(lines); ++i) log->Info(lines[i]);
    FinishLogOperationWithoutBox();
  }
  if (!CProgressWndSink::IsQuitRequested())
    CMessageBox::Show(text, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Warning);
}

// The folder of one project in an Export All: its file's stem ("project" without one), followed by
// "-2", "-3", ... while the folder of that name is one the command wrote a project before it into,
// so that no project writes into (or asks to remove) what another one of the command wrote. A folder
// is told by what it is, not by its name: on a destination that ignores case, "Disc" and "disc" are
// one folder, and so are a folder and a link to it.
fs::path ExportAllFolder(const fs::path& folder, const std::string& title,
                         const std::vector<platform::FileIdentity>& used) {
  std::string stem = fs::path(title).stem().string();
  if (stem.empty()) stem = "project";
  for (int n = 1;; ++n) {
    const fs::path path = folder / (n == 1 ? stem : stem + "-" + std::to_string(n));
    const std::optional<platform::FileIdentity> identity = platform::GetPathIdentity(path.string());
    if (!identity || std::none_of(used.begin(), used.end(),
                                  [&](const platform::FileIdentity& other) { return other.IsSameFile(*identity); }))
      return path;
  }
}

}  // namespace

CDvdDoc* CDvdGuiApp::ImportDvd(const std::string& folder) {
  if (folder.empty()) return nullptr;
  CDocTemplate* docTemplate = GetDocTemplate();
  if (!docTemplate) return nullptr;
  m_lastImportFolder = folder;
  platform::WriteProfileString(CMainFrame::kSettingsSection, kImportFolderEntry, folder);
  const CActiveProjectWindow active(GetMainWnd());
  auto* document = dynamic_cast<CDvdDoc*>(docTemplate->OpenDocumentFile(std::string()));
  if (!document) return nullptr;

  LogOperationHeader("Importing DVD...");
  CProgressWndSink progress;
  progress.BeginModal("Importing DVD ... ", true, true, true);
  CMainWindowPlacement placement = MinimizeMainWindow(GetMainWnd());
  // The import judges its own messages: an error another thread logged meanwhile (a thumbnail of an
  // open project that does not decode) is no problem of the import.
  CPassOnSink own(GetServices().logSink);
  if (document->ImportFolder(folder, progress, &own)) {
    document->UpdateAllViews(nullptr);
    document->GetModel()->ClearModified();
    document->SetModifiedFlag(false);
  } else {
    // A failed or cancelled import leaves no project, and no project number used up.
    docTemplate->ReturnDefaultTitle(document);
    document->OnCloseDocument();
    document = nullptr;
  }
  // The window of the finished import goes before its summary box can come.
  progress.DestroyWindow();
  FinishLogOperation(own);
  RestoreMainWindow(GetMainWnd(), placement);
  // The project window that was active before a failed import is active again.
  if (!document) active.Restore();
  return document;
}

void CDvdGuiApp::OnImportDvd() {
  PausePreview();
  std::string remembered = m_lastImportFolder;
  if (remembered.empty())
    remembered = platform::GetProfileString(CMainFrame::kSettingsSection, kImportFolderEntry, "");
  std::string folder =
      SelectFolder("Select directory for DVD import", ExistingStartFolder(remembered, LoadOptions().importFolder),
                   GetMainWnd());
  if (!folder.empty()) ImportDvd(WithTrailingSeparator(folder));
}

CDvdDoc* CDvdGuiApp::MergeDvds(const std::vector<CDvdDoc*>& projects) {
  CDocTemplate* docTemplate = GetDocTemplate();
  if (!docTemplate) return nullptr;
  auto* document = dynamic_cast<CDvdDoc*>(docTemplate->CreateNewDocument());
  if (!document) return nullptr;
  std::vector<const CProjectModel*> discs;
  for (CDvdDoc* project : projects) discs.push_back(project->GetModel());

  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  CProgressWndSink progress;
  progress.BeginModal("Merging projects ... ", true, false, false);
  // The new project has no window yet: nothing shows its model while the worker writes it.
  CProjectModel* model = document->GetModel();
  // What the merge warns of is kept while it runs on the worker and goes to the log afterwards.
  CMessageSink kept;
  const bool ok = progress.RunOnWorker([&] { return model->Merge(&kept, discs, &progress); });
  // The merge's own messages, in front of the log: they alone decide the problems box. In the log
  // they come under the merge's own header, not the last operation's.
  if (auto* log = dynamic_cast<CLogCtrl*>(GetServices().logSink)) log->NameNextMessages("Merging projects...");
  CPassOnSink own(GetServices().logSink);
  ForwardMessages(kept, own);
  // The merge says why it failed only in its progress text, which goes with the window.
  const std::string why = progress.GetText();
  // The progress window goes first: the new project's window is then made active (and maximised
  // like the one that was active) in a main window that is active again.
  progress.DestroyWindow();
  if (ok) {
    CMDIChildWnd* frame = docTemplate->CreateNewFrame(document, nullptr);
    docTemplate->InitialUpdateFrame(frame, document, true);
    document->UpdateAllViews(nullptr);
    model->ClearModified();
    document->SetModifiedFlag(false);
    // A merge that warned (discs of both video standards) ends with the problems box, over its window.
    FinishLogOperation(own);
  } else {
    own.Error(why.empty() ? std::string("The projects could not be merged.") : why);
    docTemplate->ReturnDefaultTitle(document);
    delete document;
    document = nullptr;
    FinishLogOperation(own);
  }
  QApplication::restoreOverrideCursor();
  return document;
}

void CDvdGuiApp::OnMergeDvds() {
  CMergeDlg dialog(GetDocTemplate(), GetMainWnd());
  if (dialog.DoModal() != 1) return;
  // The chosen discs are the current models of open projects, in disk order.
  std::vector<CDvdDoc*> open = OpenProjects(GetDocuments()), projects;
  for (const CDvd* disc : dialog.GetChosenDiscs())
    for (CDvdDoc* project : open)
      if (project->GetModel()->GetRoot() == disc) projects.push_back(project);
  if (projects.size() == dialog.GetChosenDiscs().GetCount()) MergeDvds(projects);
}

void CDvdGuiApp::OnExportAll() {
  std::vector<CDvdDoc*> projects = OpenProjects(GetDocuments());
  if (projects.size() < 2) return;
  std::string remembered = platform::GetProfileString(CMainFrame::kSettingsSection, kExportFolderEntry, "");
  std::string folder =
      SelectFolder("Select directory for DVD export", ExistingStartFolder(remembered, LoadOptions().exportFolder),
                   GetMainWnd());
  if (folder.empty()) return;
  std::vector<std::string> exported;
  std::vector<platform::FileIdentity> used;
  for (std::size_t i = 0; i < projects.size(); ++i) {
    CDvdDoc* project = projects[i];
    const fs::path destination = ExportAllFolder(folder, project->GetTitle(), used);
    // The project's folder is made by the destination's check, once it passes.
    const bool ok = project->RunExport(destination.string(), false, true, true, true);
    if (ok) {
      exported.push_back(project->GetTitle());
      if (const std::optional<platform::FileIdentity> made = platform::GetPathIdentity(destination.string()))
        used.push_back(*made);
      continue;
    }
    std::vector<std::string> skipped;
    for (std::size_t j = i + 1; j < projects.size(); ++j) skipped.push_back(projects[j]->GetTitle());
    ReportStoppedExportAll(exported, project->GetTitle() + " was not exported to " + destination.string(), skipped);
    return;
  }
}
