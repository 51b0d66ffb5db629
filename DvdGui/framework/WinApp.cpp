/*
 * Connects the file commands to the document template, the main window and the recent-file list.
 * The constructor registers the handlers; opening a file first looks through the open documents
 * and only then asks the template. LoadStdProfileSettings has to run before the recent list
 * accepts entries, because it sets the limit. Changes to that list are written to the profile at
 * once.
 */
#include "DvdGui/framework/WinApp.h"

#include <QDir>
#include <QFileDialog>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/Document.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/framework/MDIFrameWnd.h"
#include "DvdGui/framework/View.h"
#include "platform/qt/Profile.h"

namespace {
// Slots count from 1 in the profile: index 0 gives "File1".
std::string RecentEntry(int i) {
  char entry[32];
  std::snprintf(entry, sizeof entry, CWinApp::kRecentFileEntry, i + 1);
  return entry;
}
}  // namespace

CWinApp::CWinApp() {
  OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](std::uint32_t id) { OnOpenRecentFile(id); });
  OnUpdateRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](CCmdUI* ui) {
    // An entry is enabled only while its offset from the first id has a path behind it: with two
    // recent files, offsets 0 and 1.
    ui->Enable(ui->m_id - ID_FILE_MRU_FIRST < m_recentFiles.size());
  });
  OnCommand(ID_APP_EXIT, [this] {
    if (m_mainWnd) m_mainWnd->close();
  });
}

CWinApp::~CWinApp() {
  // Documents delete themselves with their last window; close what is left before the frame goes.
  CloseAllDocuments();
  // The order is set here because m_template is declared after m_mainWnd and would otherwise be
  // destroyed before the frame.
  m_mainWnd.reset();
  m_template.reset();
}

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetMainWnd(std::unique_ptr<CMDIFrameWnd> frame) {
  m_mainWnd = std::move(frame);
  if (m_mainWnd) m_mainWnd->SetApp(this);
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate) {
  m_template = std::move(docTemplate);
  // The template must not be null; it takes the place of any earlier one.
  m_template->SetHost(this);
}

void CWinApp::AddChildFrame(CMDIChildWnd* frame) {
  if (m_mainWnd) m_mainWnd->AddChild(frame);
}

void CWinApp::OnUpdateFrameTitle() {
  if (m_mainWnd) m_mainWnd->OnUpdateFrameTitle();
}

std::vector<CDocument*> CWinApp::GetDocuments() const {
  return m_template ? m_template->GetDocuments() : std::vector<CDocument*>();
}

CDocument* CWinApp::OpenDocumentFile(const std::string& path) {
  if (!m_template) return nullptr;
  std::error_code ec;
  for (CDocument* document : m_template->GetDocuments()) {
    // A document without a path has no file to compare. equivalent compares the files themselves,
    // so a link or a relative path also finds the open document; with ec a missing file gives
    // false instead of an exception.
    if (document->GetPathName().empty() || !std::filesystem::equivalent(document->GetPathName(), path, ec)) continue;
    for (CView* view : document->GetViews())
      if (CMDIChildWnd* frame = view->GetParentFrame()) {
        // Only the first view that sits in a frame brings its window forward.
        frame->ActivateFrame();
        break;
      }
    return document;
  }
  return m_template->OpenDocumentFile(path);
}

bool CWinApp::SaveAllModified() {
  for (CDocument* document : GetDocuments())
    if (!document->SaveModified()) return false;
  return true;
}

void CWinApp::CloseAllDocuments() {
  // Each close takes the document out of the list.
  while (m_template && !m_template->GetDocuments().empty()) m_template->GetDocuments().front()->OnCloseDocument();
}

void CWinApp::LoadStdProfileSettings(int maxRecentFiles) {
  m_maxRecentFiles = maxRecentFiles;
  m_recentFiles.clear();
  for (int i = 0; i < maxRecentFiles; ++i) {
    std::string path = platform::GetProfileString(kRecentFileSection, RecentEntry(i));
    // Empty slots are skipped: with only File1 and File3 stored the list has two entries, and the
    // next save moves the second to File2.
    if (!path.empty()) m_recentFiles.push_back(path);
  }
}

void CWinApp::AddToRecentFileList(const std::string& path) {
  if (m_maxRecentFiles <= 0 || path.empty()) return;
  // Removing the path first keeps it from appearing twice. With a limit of 3, adding B to A, B, C
  // gives B, A, C; adding D to A, B, C gives D, A, B.
  m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
  m_recentFiles.insert(m_recentFiles.begin(), path);
  if (m_recentFiles.size() > static_cast<std::size_t>(m_maxRecentFiles)) m_recentFiles.resize(m_maxRecentFiles);
  SaveRecentFiles();
}

void CWinApp::SaveRecentFiles() const {
  for (int i = 0; i < m_maxRecentFiles; ++i) {
    if (static_cast<std::size_t>(i) < m_recentFiles.size())
      platform::WriteProfileString(kRecentFileSection, RecentEntry(i), m_recentFiles[i]);
    else
      platform::DeleteProfileValue(kRecentFileSection, RecentEntry(i));
  }
}

void CWinApp::OnFileNew() {
  // A new document has no path to search for among the open ones, so the template is asked
  // directly.
  if (m_template) m_template->OpenDocumentFile(std::string());
}

std::string CWinApp::GetLastProjectFolder() const {
  if (!m_recentFiles.empty()) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(m_recentFiles.front()).parent_path();
    // A bare file name has an empty parent path, and a folder that is gone fails the test without
    // throwing; both fall back to the home folder.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return folder.string();
  }
  return QDir::homePath().toStdString();
}

std::string CWinApp::DoPromptFileName(const std::string& caption, const std::string& start, const std::string& filter,
                                      bool open) const {
  QWidget* parent = m_mainWnd.get();
  const QString chosen =
      open ? QFileDialog::getOpenFileName(parent, QString::fromStdString(caption), QString::fromStdString(start),
                                          QString::fromStdString(filter))
           : QFileDialog::getSaveFileName(parent, QString::fromStdString(caption), QString::fromStdString(start),
                                          QString::fromStdString(filter));
  // Qt returns a null string on cancel, which becomes the empty string callers test for.
  return chosen.toStdString();
}

void CWinApp::OnFileOpen() {
  if (!m_template) return;
  // Qt separates the filters of a file dialog by two semicolons.
  const std::string filter = m_template->GetDocString(CDocTemplate::kFilterName) + ";;All files (*)";
  const std::string path = DoPromptFileName("Open", GetLastProjectFolder(), filter, true);
  if (!path.empty()) OpenDocumentFile(path);
}

void CWinApp::OnOpenRecentFile(std::uint32_t id) {
  std::size_t index = id - ID_FILE_MRU_FIRST;
  if (index >= m_recentFiles.size()) return;
  // A copy, because a call of AddToRecentFileList during the open would shift the list under a
  // reference.
  std::string path = m_recentFiles[index];
  // A file that does not open loses its entry, and the later entries move up one slot.
  if (!OpenDocumentFile(path)) {
    m_recentFiles.erase(m_recentFiles.begin() + static_cast<std::ptrdiff_t>(index));
    SaveRecentFiles();
  }
}
