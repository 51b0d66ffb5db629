// The long operations of a project: import of a disc, project load and save, and the exports. Each
// runs its one model call on a worker behind the progress window; the steps around it stay on the
// interface thread.
#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "DVD/node/ScopedChange.h"
#include "DVD/tree/ExportFolderLock.h"
#include "DVD/tree/ExportFolderRule.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/LongOperation.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ExportDestination.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/framework/Archive.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/MDIFrameWnd.h"
#include "Shared/PassOnSink.h"
#include "Shared/StringHelpers.h"
#include "controls/MessageBox.h"
#include "platform/File.h"
#include "platform/qt/Profile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExportFolderEntry = "MF_ED";

// The disc's own subfolder of a folder ("VIDEO_TS", or "video_ts" where only that exists), with a
// trailing separator; empty when there is none.
std::string VideoTsSubfolder(const std::string& folder) {
  std::error_code ec;
  for (const char* name : {"VIDEO_TS", "video_ts"}) {
    fs::path path = fs::path(folder) / name;
    if (fs::is_directory(path, ec)) return path.string() + "/";
  }
  return std::string();
}

bool HoldsVmg(const std::string& folder) {
  std::error_code ec;
  for (const char* name : {"VIDEO_TS.IFO", "video_ts.ifo"})
    if (fs::exists(fs::path(folder) / name, ec)) return true;
  return false;
}

void SendKept(const CMessageSink& kept, CMessageSink* log) {
  if (log) ForwardMessages(kept, *log);
}

// The log's header of a project load or save, naming the file.
std::string ProjectHeader(bool saving, const std::string& path) {
  return (saving ? "Saving project " : "Reading project ") + path + "...";
}

// A project file that was read or written but failed: the log holds the operation's messages, the
// box names the file and the errors that explain it.
class CProjectFileException : public CArchiveException {
public:
  using CArchiveException::CArchiveException;
};

// What the box of a failed reading or writing says after its heading: the file, and the errors the
// operation logged (none after a cancel).
std::string FailureText(const std::string& path, const CPassOnSink& own) {
  return own.m_error ? path + ": " + own.GetProblemLines() : path;
}

}  // namespace

void CDvdDoc::AddExportCommands() {
  OnCommand(ID_EXPORT_DVD, [this] { OnExportDvd(); });
  OnUpdate(ID_EXPORT_DVD, [](CCmdUI* ui) { ui->Enable(true); });
  OnCommand(ID_UPDATE_EXPORT, [this] { OnUpdateExport(); });
  OnUpdate(ID_UPDATE_EXPORT, [this](CCmdUI* ui) { ui->Enable(CanUpdateExport()); });
  OnCommand(ID_EXPORT_MODIFIED, [this] { OnExportModified(); });
  OnUpdate(ID_EXPORT_MODIFIED, [this](CCmdUI* ui) { ui->Enable(CanExportModified()); });
  OnCommand(ID_EXPORT_TEST_DVD, [this] { OnExportTestDvd(); });
  OnUpdate(ID_EXPORT_TEST_DVD, [](CCmdUI* ui) { ui->Enable(true); });
}

bool CDvdDoc::ImportFolder(const std::string& folder, CProgressWndSink& progress, CMessageSink* report) {
  // A disc folder given by its parent is read from its VIDEO_TS subfolder straight away.
  const std::string subfolder = VideoTsSubfolder(folder);
  const bool direct = !subfolder.empty() && !HoldsVmg(folder);
  // The model is read on the worker while no window shows it, then takes the current revision's
  // place.
  std::unique_ptr<CProjectModel> model = CProjectModel::CreateEmpty();
  CMessageSink* log = report ? report : GetServices().logSink;
  CMessageSink first;
  bool ok = progress.RunOnWorker([&] { return model->ImportFolder(&first, direct ? subfolder : folder, &progress); });
  if (ok || first.m_canceled || direct || subfolder.empty()) {
    SendKept(first, log);
  } else {
    model = CProjectModel::CreateEmpty();
    CMessageSink second;
    ok = progress.RunOnWorker([&] { return model->ImportFolder(&second, subfolder, &progress); });
    // The first attempt's problems matter only when the second one fails as well.
    if (!ok) SendKept(first, log);
    LogOperationHeader("Attempt import from VIDEO_TS subdirectory...");
    SendKept(second, log);
  }
  if (ok) InstallModel(std::move(model));
  return ok;
}

bool CDvdDoc::OnOpenDocument(const std::string& path) {
  const int relocations = CDvdGuiApp::GetRelocationCount();
  if (!CDocument::OnOpenDocument(path)) return false;
  // A disc found at its new place is saved there next time.
  if (CDvdGuiApp::GetRelocationCount() != relocations) SetModifiedFlag(true);
  return true;
}

void CDvdDoc::Serialize(CArchive& archive) {
  PausePreview();
  CProgressWndSink progress;
  if (archive.IsLoading()) {
    LogOperationHeader(ProjectHeader(false, archive.GetPath()));
    progress.BeginModal("Reading project ... ", true, true, true);
    std::unique_ptr<CProjectModel> model = CProjectModel::CreateEmpty();
    CInStream* in = archive.GetInStream();
    // The reading judges its own messages, passed on to the log as they come: an error logged
    // before it, or meanwhile by another thread (a thumbnail that does not decode), is not a fault
    // of the file.
    CPassOnSink own(GetServices().logSink);
    bool ok = progress.RunOnWorker([&] { return model->Load(&own, in, &progress); });
    progress.DestroyWindow();
    // A failed reading says so in one box, "Error loading project" with the file and the first
    // error; the problems box would be a second one about the same failure.
    if (ok)
      FinishLogOperation(own);
    else
      FinishLogOperationWithoutBox();
    // The box explains with the reading's errors, as the problems box of every operation does.
    if (!ok) throw CProjectFileException(FailureText(archive.GetPath(), own));
    InstallModel(std::move(model));
  } else {
    LogOperationHeader(ProjectHeader(true, archive.GetPath()));
    progress.BeginModal("Saving project ... ", true, false, false);
    CProjectModel* model = GetModel();
    COutStream* out = archive.GetOutStream();
    // The writing judges its own messages, passed on to the log as they come: an error logged
    // before it, or meanwhile by another thread (a thumbnail that does not decode), made a sound
    // project fail to save.
    CPassOnSink own(GetServices().logSink);
    // The file is finished on the worker, and its reading back (begun with the writing) waited for,
    // so that the reason of a write that failed (a full disk), found now or on the way, or of a file
    // the reader refuses, is logged under the save's header and given in its box. A record the model
    // refused has logged its own reason; the file is not finished then.
    std::string failure;
    bool ok = progress.RunOnWorker([&] {
      bool saved = model->Save(&own, out, &progress);
      if (saved || !out->m_ok) {
        try {
          archive.Finish();
        } catch (const CArchiveException& e) {
          failure = e.what();
          saved = false;
        }
      }
      return saved;
    });
    progress.DestroyWindow();
    // The file in place is judged, and the user asked, only now: just before the rename.
    if (ok) {
      try {
        archive.Close();
      } catch (const CArchiveKeptException&) {
        own.Info(archive.GetPath() + " was not replaced.");
        FinishLogOperationWithoutBox();
        throw;
      } catch (const CArchiveException& e) {
        failure = e.what();
        ok = false;
      }
    }
    const std::string writeFailure = failure.empty() ? std::string() : archive.GetPath() + ": " + failure;
    if (!writeFailure.empty()) own.Error(writeFailure);
    // A failed save says so in one box, as a failed reading does; the system's reason comes first.
    if (ok)
      FinishLogOperation(own);
    else
      FinishLogOperationWithoutBox();
    if (!ok) throw CProjectFileException(writeFailure.empty() ? FailureText(archive.GetPath(), own) : writeFailure);
    if (CMDIFrameWnd* frame = GetMainFrame()) frame->update();
  }
}

std::string CDvdDoc::CheckSavedFile(const platform::CGrowingFile& newFile) {
  CArchiveInStream in;
  std::string error;
  if (!in.Open(newFile, &error)) return kReadBackRefusal + error;
  // The reader's own messages: a warning of a sound project (a broken reference it keeps) is no
  // reason, and the log has the save's.
  CPassOnSink reader(nullptr);
  if (GetModel()->ReadsBack(&reader, &in, nullptr)) return std::string();
  const std::string first = reader.GetFirstError();
  return kReadBackRefusal + (first.empty() ? std::string("the project reader refused it") : first);
}

void CDvdDoc::ReportSaveLoadException(const std::string& path, const std::exception* e, bool saving) {
  if (CProgressWndSink::IsQuitRequested()) return;
  std::string text = saving ? "Error saving project" : "Error loading project";
  // A read or write that failed on the way logged its reasons; a file that could not even be opened
  // (a FIFO, a device, a missing file) says why in the box and in the log.
  if (const auto* opening = dynamic_cast<const CArchiveOpenException*>(e)) {
    const std::string reason = path + ": " + opening->what();
    text += "\n\n" + reason;
    if (CMessageSink* log = GetServices().logSink) {
      LogOperationHeader(ProjectHeader(saving, path));
      log->Error(reason);
      FinishLogOperationWithoutBox();
    }
  } else if (const auto* failed = dynamic_cast<const CProjectFileException*>(e)) {
    text += "\n\n" + std::string(failed->what());
  } else {
    text += "\n\n" + path;
  }
  CMessageBox::Show(text, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Warning);
}

namespace {

// The disc files (IFO, BUP, VOB) in a folder, by name.
std::vector<std::string> DiscFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (IsDiscFileEntry(entry)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The disc files (IFO, BUP, VOB) of a folder, each by its identity.
using DiscFilesByName = std::map<std::string, platform::FileIdentity>;
DiscFilesByName DiscFilesByNameIn(const std::string& folder) {
  DiscFilesByName files;
  for (const std::string& name : DiscFilesIn(folder))
    if (const auto identity = platform::GetPathIdentity((fs::path(folder) / name).string(), false))
      files[name] = *identity;
  return files;
}

// True when the folder's disc files are those of before: none written, replaced, cut, made or
// removed since.
bool HoldsSameDiscFiles(const std::string& folder, const DiscFilesByName& before) {
  const DiscFilesByName now = DiscFilesByNameIn(folder);
  return std::equal(now.begin(), now.end(), before.begin(), before.end(), [](const auto& a, const auto& b) {
    return a.first == b.first && a.second.IsSameUnchanged(b.second);
  });
}

// What an export may not touch: the files the disc is read from, and those of every data set of the
// program (another project's disc, a data pool).
CExportSources ExportSources(CProjectModel& model) {
  CDvdRootBase* root = model.GetRoot();
  const CDvd* disc = root ? root->GetRootDisc() : nullptr;
  CExportSources sources = disc ? GetDiscSources(*disc) : CExportSources();
  sources.Add(GetOpenDataSetSources());
  return sources;
}

// What a cancelled export left in its folder, in the words the user is shown.
std::string CancelledExportReport(const std::string& folder) {
  constexpr std::size_t kListed = 10;
  std::string text = "The export was cancelled. " + folder + " holds no disc: ";
  const std::vector<std::string> left = DiscFilesIn(folder);
  if (left.empty()) return text + "the files written so far were removed.";
  text += FormatText("%zu file(s) of an older disc or export are still there: ", left.size());
  for (std::size_t i = 0; i < left.size() && i < kListed; ++i) text += (i ? ", " : "") + left[i];
  if (left.size() > kListed) text += FormatText(" and %zu more", left.size() - kListed);
  return text + ".";
}

}  // namespace

bool CDvdDoc::ExportDvd(const std::string& folder, CProgressWndSink* progress, bool askBeforeRemoving,
                        bool onlyModified, platform::CFolderLock* lock, CExportRecord* record) {
  platform::CFolderLock ownLock;
  if (!lock) lock = &ownLock;
  if (progress) progress->SetText("Preparing disk for export...");
  // The copy is exported; the project and its views are not touched while the worker writes.
  std::unique_ptr<CProjectModel> copy = GetModel()->Copy();
  // The export judges its own messages, passed on to the log as they come: an error logged before
  // it, or meanwhile by another thread (a thumbnail that does not decode), is no fault of the
  // export, neither for its result nor for the problems box, which gives the export's own reason.
  CPassOnSink own(GetServices().logSink);
  bool ok = CheckExportDestination(folder, copy->GetExportSize(), askBeforeRemoving && !onlyModified,
                                   ExportSources(*copy), false, lock);
  if (ok) {
    if (LoadOptions().bypassHiddenParts) copy->BypassHiddenBlocks(&own);
    CMainWindowPlacement placement = MinimizeMainWindow(GetMainFrame());
    auto work = [&] { return copy->ExportFolder(&own, folder, onlyModified, progress, record, lock); };
    ok = progress ? progress->RunOnWorker(work) : work();
    RestoreMainWindow(GetMainFrame(), placement);
    // A cancel is said where the user looks, not only in the log pane, which may be hidden; while
    // the program quits, the log (and its file) keeps it. That box says what happened: no problems
    // box follows it.
    if (!ok && progress && progress->WasCancelled()) {
      const std::string report = CancelledExportReport(folder);
      if (CMessageSink* log = GetServices().logSink) log->Info(report);
      if (!CProgressWndSink::IsQuitRequested())
        CMessageBox::Show(report, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Information);
      FinishLogOperationWithoutBox();
      return false;
    }
  }
  FinishLogOperation(own);
  return ok;
}

bool CDvdDoc::RunExport(const std::string& folder, bool onlyModified, bool askBeforeRemoving, bool recordExport,
                        bool makeFolder) {
  PausePreview();
  // The header comes first: a refusal of the destination is logged under it.
  LogOperationHeader("Export dvd(" + folder + ")...");
  // An export that fails keeps the last export's folder (and its record, which only an export that
  // completes replaces) when it was refused before it wrote any file: that folder still holds what
  // the record says. The export touches nothing in its folder before it holds the folder's lock, and
  // no other export writes there while it does: one that never held the lock, or left the folder's
  // disc files as they are now, changed none of them.
  const DiscFilesByName before = DiscFilesByNameIn(folder);
  // The destination is checked before anything else shows; the driver checks it once more with the
  // copy it exports, without asking again. A refusal shows its own box. The lock taken here is held
  // until the export's last file: no other export asks about, removes or writes a file meanwhile.
  platform::CFolderLock lock;
  const auto failed = [&] {
    if (recordExport && lock.Holds(folder) && !HoldsSameDiscFiles(folder, before)) m_lastExportFolder.clear();
    return false;
  };
  if (!CheckExportDestination(folder, GetModel()->GetExportSize(), askBeforeRemoving && !onlyModified,
                              ExportSources(*GetModel()), makeFolder, &lock)) {
    FinishLogOperationWithoutBox();
    return failed();
  }
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  CProgressWndSink progress;
  progress.BeginModal("Exporting DVD ... ", true, true, true);
  CMainWindowPlacement placement = MinimizeMainWindow(GetMainFrame());
  const bool modified = GetModel()->IsModified();
  // The record of the last export is what an export of the modified files compares the disc with,
  // in any revision: it keeps what would be written as that export wrote it. Only an export that
  // becomes the last one replaces it.
  CExportRecord record = m_lastExport;
  const bool ok = ExportDvd(folder, &progress, false, onlyModified, &lock, &record);
  // Modified files exported into the last export's folder replace files there: the record follows
  // what the folder holds now, though the export does not become the last one.
  if (ok && !recordExport && IsLastExportFolder(folder)) m_lastExport = record;
  if (ok && recordExport) {
    m_lastExportFolder = folder;
    m_bypassAtExport = LoadOptions().bypassHiddenParts;
    m_exported = m_current;
    m_lastExport = std::move(record);
    if (modified) {
      // One undoable step: the written state is the one without modified marks.
      CDvdRootBase* root = GetModel()->GetRoot();
      CScopedChange change(root, "export", std::string());
      GetModel()->ClearModified();
    }
  }
  RestoreMainWindow(GetMainFrame(), placement);
  QApplication::restoreOverrideCursor();
  QApplication::beep();
  return ok || failed();
}

void CDvdDoc::OnExportDvd() {
  PausePreview();
  std::string remembered = m_lastExportFolder;
  if (remembered.empty()) remembered = platform::GetProfileString(CMainFrame::kSettingsSection, kExportFolderEntry, "");
  std::string folder = SelectFolder("Select directory for DVD export",
                                    ExistingStartFolder(remembered, LoadOptions().exportFolder), GetMainFrame());
  if (folder.empty()) return;
  platform::WriteProfileString(CMainFrame::kSettingsSection, kExportFolderEntry, folder);
  RunExport(folder, false, true, true);
}

bool CDvdDoc::IsLastExportFolder(const std::string& folder) const {
  if (m_lastExportFolder.empty()) return false;
  const std::optional<platform::FileIdentity> last = platform::GetPathIdentity(m_lastExportFolder);
  const std::optional<platform::FileIdentity> given = platform::GetPathIdentity(folder);
  return last && given && last->IsSameFile(*given);
}

bool CDvdDoc::FollowsLastExport() const {
  return m_exported == kExportTrimmed || (m_exported >= 0 && m_current >= m_exported);
}

bool CDvdDoc::CanUpdateExport() const {
  // A revision after the exported one changed what was written only when it carries modified marks:
  // the export's own step, which clears them, changed nothing (neither did edits undone back to it).
  const bool changedSince = FollowsLastExport() && m_exported < m_current && GetModel()->IsModified();
  return !m_lastExportFolder.empty() && (changedSince || LoadOptions().bypassHiddenParts != m_bypassAtExport);
}

bool CDvdDoc::CanExportModified() const {
  // The bypass option turned since the last export changes what an export writes as an edit does.
  const bool bypassTurned = !m_lastExportFolder.empty() && LoadOptions().bypassHiddenParts != m_bypassAtExport;
  return GetModel()->IsModified() || bypassTurned;
}

void CDvdDoc::OnUpdateExport() {
  if (!CanUpdateExport()) return;
  // The folder holds the last export; only what changed since is written over it. A copy of its
  // name: the export's end may forget it.
  const std::string folder = m_lastExportFolder;
  RunExport(folder, true, false, true);
}

void CDvdDoc::OnExportModified() {
  std::string folder = SelectFolder("Select directory for DVD export",
                                    ExistingStartFolder(LoadOptions().modifiedExportFolder, m_lastExportFolder),
                                    GetMainFrame());
  if (folder.empty()) return;
  RunExport(folder, true, false, false);
}

void CDvdDoc::OnExportTestDvd() {
  std::string folder = SelectFolder("Select directory for DVD export",
                                    ExistingStartFolder(LoadOptions().testExportFolder, m_lastExportFolder),
                                    GetMainFrame());
  if (folder.empty()) return;
  RunExport(folder, false, true, false);
}
