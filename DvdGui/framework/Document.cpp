#include "DvdGui/framework/Document.h"

#include <QFileDialog>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "DvdGui/framework/Archive.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/DocumentHost.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/framework/View.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "controls/MessageBox.h"

CDocument::CDocument() {
  OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
  OnCommand(ID_FILE_SAVE_AS, [this] { DoSave(std::string()); });
  OnCommand(ID_FILE_CLOSE, [this] {
    if (SaveModified()) OnCloseDocument();
  });
}

CDocument::~CDocument() {
  for (CView* view : m_views) view->m_document = nullptr;
  if (m_template) m_template->RemoveDocument(this);
}

void CDocument::SetTitle(const std::string& title) {
  m_title = title;
  UpdateFrameCounts();
}

CDocumentHost* CDocument::GetHost() const { return m_template ? m_template->GetHost() : nullptr; }

CMDIFrameWnd* CDocument::GetMainFrame() const {
  CDocumentHost* host = GetHost();
  return host ? host->GetMainFrame() : nullptr;
}

void CDocument::SetPathName(const std::string& path, bool addToRecentFiles) {
  m_pathName = path;
  SetTitle(std::filesystem::path(path).filename().string());
  if (addToRecentFiles && GetHost()) GetHost()->AddToRecentFileList(path);
}

void CDocument::AddView(CView* view) {
  if (std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
  m_views.push_back(view);
  view->m_document = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_views.erase(it);
  view->m_document = nullptr;
  OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* sender, std::intptr_t hint) {
  for (CView* view : m_views)
    if (view != sender) view->OnUpdate(sender, hint);
}

void CDocument::UpdateFrameCounts() {
  std::vector<CMDIChildWnd*> frames;
  for (CView* view : m_views)
    if (CMDIChildWnd* frame = view->GetParentFrame())
      if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string title =
        frames.size() > 1 ? FormatText("%s:%zu", m_title.c_str(), i + 1) : m_title;
    frames[i]->setWindowTitle(QString::fromStdString(title));
  }
}

bool CDocument::OnNewDocument() {
  DeleteContents();
  m_pathName.clear();
  m_fileStamp.reset();
  SetModifiedFlag(false);
  return true;
}

bool CDocument::OnOpenDocument(const std::string& path) {
  DeleteContents();
  SetModifiedFlag(true);  // a half-read document is not the file any more
  m_fileStamp.reset();
  try {
    CArchive archive(path, CArchive::kLoad);
    Serialize(archive);
    m_fileStamp = archive.GetStamp();
  } catch (const std::exception& e) {
    ReportSaveLoadException(path, &e, false);
    DeleteContents();
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

namespace {

// The folder and the name in it of the file a path leads to: a link at the end is followed, as a save
// replaces the file it points to; nothing when the folder is not there.
std::optional<std::pair<platform::FileIdentity, std::string>> PlaceOf(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path file = path;
  std::error_code ec;
  for (int hop = 0; hop < 40 && fs::is_symlink(file, ec); ++hop) {
    const fs::path to = fs::read_symlink(file, ec);
    if (ec) break;
    file = to.is_absolute() ? to : file.parent_path() / to;
  }
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::optional<platform::FileIdentity> identity = platform::GetPathIdentity(folder.string());
  if (!identity) return std::nullopt;
  return std::make_pair(*identity, file.filename().string());
}

}  // namespace

bool CDocument::IsDocumentFile(const std::string& path) const {
  if (!m_fileStamp || m_pathName.empty()) return false;
  const std::optional<platform::FileIdentity> now = platform::GetPathIdentity(path);
  if (now && now->IsSameFile(*m_fileStamp)) return true;
  // A save of another instance puts a new file (a new inode) in the old one's place.
  const auto mine = PlaceOf(m_pathName), there = PlaceOf(path);
  return mine && there && mine->first.IsSameFile(there->first) && mine->second == there->second;
}

bool CDocument::AskToReplaceChangedFile(const std::string& path) const {
  const std::string name = std::filesystem::path(path).filename().string();
  return CMessageBox::Show(FormatText(kChangedOnDiskQuestion, name.c_str()), CMessageBox::kDefaultCaption,
                           platform::MessageBoxIcon::Warning, MessageBoxButtons::YesNo,
                           MessageBoxAnswer::No) == MessageBoxAnswer::Yes;
}

bool CDocument::OnSaveDocument(const std::string& path) {
  std::unique_ptr<CArchive> archive;
  try {
    archive = std::make_unique<CArchive>(path, CArchive::kStore);
    // What another window or program wrote since this document read or saved its file is not lost
    // unasked: the file in place is judged just before the new one replaces it, not before the
    // writing, which may take seconds.
    if (IsDocumentFile(path))
      archive->ExpectFile(*m_fileStamp, [this, path] { return AskToReplaceChangedFile(path); });
    archive->SetContentCheck([this](const platform::CGrowingFile& newFile) { return CheckSavedFile(newFile); });
    Serialize(*archive);
    archive->Close();
    m_fileStamp = archive->GetStamp();
  } catch (const CArchiveKeptException&) {
    // The user kept the other file: the changes stay unsaved, and the question comes again.
    return false;
  } catch (const std::exception& e) {
    // A file put in place before a later step failed (the folder's sync) is the document's file now:
    // the next save does not ask about it.
    if (archive && archive->GetStamp() && IsDocumentFile(path)) m_fileStamp = archive->GetStamp();
    // A new file that was not finished goes, and its reading back ends, before the box waits.
    archive.reset();
    ReportSaveLoadException(path, &e, true);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

void CDocument::ReportSaveLoadException(const std::string& path, const std::exception* e, bool saving) {
  std::string text = saving ? "Failed to save document " : "Failed to open document ";
  text += path;
  if (e && *e->what()) text += ":\n" + std::string(e->what());
  CMessageBox::Show(text, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Error);
}

void CDocument::OnCloseDocument() {
  bool autoDelete = m_autoDelete;
  m_autoDelete = false;  // the frames going away must not delete the document under us
  while (!m_views.empty()) {
    CView* view = m_views.front();
    if (CMDIChildWnd* frame = view->GetParentFrame())
      frame->DestroyWindow();
    else
      RemoveView(view);
  }
  m_autoDelete = autoDelete;
  DeleteContents();
  if (m_autoDelete) delete this;
}

void CDocument::OnChangedViewList() {
  if (m_views.empty() && m_autoDelete) {
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

bool CDocument::SaveModified() {
  if (!IsModified()) return true;
  switch (CMessageBox::Show(FormatText(kSaveQuestion, m_title.c_str()), CMessageBox::kDefaultCaption,
                            platform::MessageBoxIcon::Warning, MessageBoxButtons::YesNoCancel)) {
    case MessageBoxAnswer::Yes: return DoFileSave();
    case MessageBoxAnswer::No: return true;
    default: return false;
  }
}

bool CDocument::CanCloseFrame(CMDIChildWnd* frame) {
  int frames = 0;
  for (CView* view : m_views)
    if (view->GetParentFrame()) ++frames;
  if (frames > 1) return true;
  return SaveModified();
}

bool CDocument::DoSave(const std::string& path) {
  std::string target = path;
  if (target.empty()) {
    std::string filter = "Quillmoor Project Files (*.qvp)";
    if (m_template) filter = m_template->GetDocString(CDocTemplate::kFilterName);
    // Beside the project's own file, or in the folder of the last project.
    CDocumentHost* host = GetHost();
    std::filesystem::path folder = std::filesystem::path(m_pathName).parent_path();
    if (m_pathName.empty() && host) folder = host->GetLastProjectFolder();
    const std::string start = (folder / m_title).string();
    target = host ? host->DoPromptFileName("Save As", start, filter, false)
                 : QFileDialog::getSaveFileName(nullptr, "Save As", QString::fromStdString(start),
                                                QString::fromStdString(filter))
                       .toStdString();
    if (target.empty()) return false;
    std::string ext = m_template ? m_template->GetDocString(CDocTemplate::kFilterExt) : ".qvp";
    if (std::filesystem::path(target).extension().empty()) target += ext;
  }
  if (!OnSaveDocument(target)) return false;
  SetPathName(target);
  return true;
}

bool CDocument::DoFileSave() { return DoSave(m_pathName); }
