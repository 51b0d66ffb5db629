/*
 * Brings the program up, decides what happens to a path it is handed, and carries out the
 * application-wide commands. Paths from the command line, from another start and from the import
 * command end in ImportDvd or OpenProjectFile, and an import becomes a new project made through
 * the document template. Start-up is bound to its order: the prompts, the template, the main
 * window and the applied options have to be in place before the start-up path is opened, because
 * opening it uses them.
 */
#include "DvdGui/shell/DvdGuiApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Shared/StringHelpers.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/shell/ChildFrame.h"
#include "DvdGui/shell/CommandIds.h"
#include "DvdGui/shell/DbgFrame.h"
#include "DvdGui/shell/DocTemplate.h"
#include "DvdGui/shell/DockingState.h"
#include "DvdGui/shell/DvdDoc.h"
#include "DvdGui/shell/DvdView.h"
#include "DvdGui/shell/MainFrame.h"
#include "DvdGui/shell/Options.h"
#include "DvdGui/shell/AboutDlg.h"
#include "DvdGui/shell/OptionsFormatPage.h"
#include "DvdGui/shell/OptionsImportExportPage.h"
#include "DvdGui/shell/OptionsSheet.h"
#include "controls/SelectFolderDialog.h"
#include "controls/MessageBox.h"
#include "platform/MessageBox.h"
#include "platform/qt/Profile.h"
#include "platform/qt/ShellOpenChannel.h"
#include "platform/qt/TerminationSignals.h"

namespace {

// "/discs/A" becomes "/discs/A/", while "/discs/A/" comes back unchanged. The callers of ImportDvd
// here pass their folder through this first.
std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Runs fn on the interface thread and waits for it.
template <typename Fn>
void OnInterfaceThread(Fn fn) {
  // A blocking queued call to the thread one is already on would deadlock, so fn runs directly
  // there, and also when no application object exists.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread())
    fn();
  else
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

// Returns the replacement path, or an empty string when the user answers No or cancels the file
// dialog.
std::string AskForMovedFile(const std::string& missing) {
  if (CMessageBox::Show(FormatText(kMovedFileQuestion, missing.c_str()), CMessageBox::kDefaultCaption,
                        platform::MessageBoxIcon::Warning, MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes)
    return std::string();
  std::string chosen;
  // Capturing by reference works because the call returns only after the lambda has run.
  OnInterfaceThread([&] {
    // Just the file name is proposed, not the old folder: "/old/VTS_01_1.VOB" is offered as
    // "VTS_01_1.VOB".
    std::filesystem::path proposal(missing);
    QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(),
                                                QString::fromStdString(proposal.filename().string()),
                                                "DVD vob file (*.vob)");
    chosen = path.toStdString();
  });
  return chosen;
}

}  // namespace

// The update handlers read the current state when they are asked, so the check mark and the
// enabling of the release command need no separate bookkeeping.
CDvdGuiApp::CDvdGuiApp() {
  OnCommand(ID_IMPORT_DVD, [this] { OnImportDvd(); });
  OnCommand(ID_SKIP_BLANK_FRAMES, [this] { OnSkipBlankFrames(); });
  OnUpdate(ID_SKIP_BLANK_FRAMES, [](CCmdUI* ui) { ui->SetCheck(GetSkipBlankFrames() ? 1 : 0); });
  OnCommand(ID_RELEASE_ASSETS, [this] { OnReleaseAssets(); });
  OnUpdate(ID_RELEASE_ASSETS, [](CCmdUI* ui) { ui->Enable(CVobData::CountUnused() > 0); });
  OnCommand(ID_LAYOUT_RESET, [this] { OnResetLayout(); });
  OnCommand(ID_OPTIONS, [this] { OnOptions(); });
  OnCommand(ID_APP_ABOUT, [this] { OnAbout(); });
}

std::string SelectFolder(const std::string& title, const std::string& startFolder) {
  CWinApp* app = CWinApp::Get();
  CSelectFolderDialog dialog(true, startFolder, std::string(), app ? app->GetMainWnd() : nullptr);
  dialog.SetTitle(title);
  if (dialog.DoModal() != 1) return std::string();
  return dialog.GetFolder();
}

// The signal and shell-open objects hold callbacks that capture this, so they go first. The two
// prompts are global hooks and are cleared so that the model no longer calls into the program's
// boxes.
CDvdGuiApp::~CDvdGuiApp() {
  m_signals.reset();
  m_shellOpen.reset();
  platform::SetMessageBoxHandler(nullptr);
  SetMovedFilePrompt(nullptr);
}

void CDvdGuiApp::InstallModelPrompts() {
  platform::SetMessageBoxHandler(
      [](const std::string& title, const std::string& text, platform::MessageBoxIcon icon) {
        // The handler receives the title before the text, but Show takes the text first.
        CMessageBox::Show(text, title, icon, MessageBoxButtons::Ok);
      });
  SetMovedFilePrompt(AskForMovedFile);
}

// Returns false only when the main frame cannot be loaded. A start-up path that fails to open
// leaves the program running.
bool CDvdGuiApp::InitInstance(const QStringList& arguments) {
  CMessageBox::OpenInterface();
  InstallModelPrompts();

  // parse, unlike process, does not end the program on an unknown option, and its result is
  // ignored, so odd arguments do not stop the start.
  QCommandLineParser parser;
  parser.addOption({kShellOpenOption, "Hand the path to the running instance, or open it.", "path"});
  parser.addPositionalArgument("path", "A disc folder, a VOB or IFO file, or a project file.");
  parser.parse(arguments);

  // Saved layouts of another version are deleted before anything loads them.
  CheckBarLayoutVersion();
  CheckNodePaneLayoutVersion();
  CheckDbgLayoutVersion();
  m_lastImportFolder = platform::GetProfileString(CMainFrame::kSettingsSection, "MF_ID", "");
  CVobData::CreateStockMaterial();
  LoadStdProfileSettings(4);
  LoadOptionsFont();

  // ImportDvd asks this template for its new project and gives up without one, so it is registered
  // before a path can arrive.
  AddDocTemplate(std::make_unique<CDocTemplate>(
      IDR_PROJECT, kDocString, [] { return new CDvdDoc; }, [] { return new CChildFrame; },
      [] { return new CDvdView; }));

  // The frame is handed over only once it has loaded; on failure the unique_ptr destroys it.
  auto frame = std::make_unique<CMainFrame>();
  if (!frame->LoadFrame(IDR_MAINFRAME)) return false;
  SetMainWnd(std::move(frame));
  m_mainWnd->setAcceptDrops(true);

  // SIGTERM and SIGINT close the window like File > Exit; an open box is dismissed first (as with
  // Esc), and the close follows once control is back in the main loop.
  m_signals = std::make_unique<platform::CTerminationSignals>([this] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    // With the main window as context, the pending close is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, m_mainWnd.get(), [this] {
      if (QApplication::activeModalWidget()) return;  // the next signal tries again
      m_mainWnd->close();
    });
  });
  // Another start hands its path over here. The file type is registered by the installation, not
  // at every start, so a user's choice of program for project files stays.
  m_shellOpen = std::make_unique<platform::CShellOpenChannel>();
  m_shellOpen->Listen([this](const std::string& path) { OpenDocumentFile(path); });

  // The options are in their globals before anything is opened, so a disc or project given at
  // start is read with the user's settings (REV and the rest), not with the built-in values.
  ApplyOptions();

  // The window is up before a start-up path is opened, so the import's boxes have their window.
  if (platform::GetProfileInt(CMainFrame::kSettingsSection, "MF_MX", 0) != 0)
    m_mainWnd->showMaximized();
  else
    m_mainWnd->show();

  // The shell-open option wins over a plain argument, and of several plain arguments the first is
  // taken.
  std::string path;
  if (parser.isSet(kShellOpenOption))
    path = parser.value(kShellOpenOption).toStdString();
  else if (!parser.positionalArguments().isEmpty())
    path = parser.positionalArguments().front().toStdString();
  if (!path.empty()) OpenDocumentFile(path);
  return true;
}

int CDvdGuiApp::ExitInstance() {
  CMessageBox::CloseInterface();
  return CWinApp::ExitInstance();
}

// The folder test comes first, then the extension in lower case decides. "/discs/A/VTS_01_0.IFO"
// yields ".ifo" and imports "/discs/A/"; "trip.qvp" goes to OpenProjectFile.
CDocument* CDvdGuiApp::OpenDocumentFile(const std::string& path) {
  if (path.empty()) return nullptr;
  std::filesystem::path p(path);
  // With an error code is_directory does not throw; a path that does not exist counts as no folder
  // and falls through to the extension rules.
  std::error_code ec;
  // A folder is a disc whatever its name looks like ("My.Disc").
  if (std::filesystem::is_directory(p, ec)) return ImportDvd(WithTrailingSeparator(path));
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext.empty()) return ImportDvd(WithTrailingSeparator(path));
  if (ext == ".vob" || ext == ".ifo") return ImportDvd(WithTrailingSeparator(p.parent_path().string()));
  return OpenProjectFile(path);
}

// The base class is named explicitly: a virtual call would come back through this class's
// OpenDocumentFile and recurse.
CDocument* CDvdGuiApp::OpenProjectFile(const std::string& path) { return CWinApp::OpenDocumentFile(path); }

// The project is created first and filled afterwards. If the import fails it is closed again, so
// no empty project stays behind, and the remembered folder changes only after a success.
CDvdDoc* CDvdGuiApp::ImportDvd(const std::string& folder) {
  CDocTemplate* docTemplate = GetDocTemplate();
  if (!docTemplate) return nullptr;
  auto* document = dynamic_cast<CDvdDoc*>(docTemplate->OpenDocumentFile(std::string()));
  if (!document) return nullptr;
  if (!document->ImportFolder(folder)) {
    document->OnCloseDocument();
    return nullptr;
  }
  m_lastImportFolder = folder;
  platform::WriteProfileString(CMainFrame::kSettingsSection, "MF_ID", folder);
  // The views were made for the still empty project, so they are refreshed now that the disc is in
  // it.
  document->UpdateAllViews(nullptr);
  return document;
}

void CDvdGuiApp::OnImportDvd() {
  // The default folder from the options has priority; the last imported one is used when that is
  // empty.
  std::string start = GetDefaultImportFolder();
  if (start.empty()) start = m_lastImportFolder;
  QString folder = QFileDialog::getExistingDirectory(m_mainWnd.get(), "Select DVD folder", QString::fromStdString(start));
  if (!folder.isEmpty()) ImportDvd(WithTrailingSeparator(folder.toStdString()));
}

void CDvdGuiApp::OnSkipBlankFrames() {
  SetSkipBlankFrames(!GetSkipBlankFrames());
  ApplyOptions();
}

void CDvdGuiApp::OnOptions() {
  COptionsSheet sheet(COptionsSheet::kCaption, m_mainWnd.get());
  // Leaving the sheet any other way than with result 1 stores and applies nothing.
  if (sheet.DoModal() != 1) return;
  sheet.GetFormatPage().SaveValues();
  sheet.GetImportExportPage().SaveValues();
  ApplyOptions();
  for (CDocument* document : GetDocuments()) document->UpdateAllViews(nullptr);
}

void CDvdGuiApp::OnAbout() {
  CAboutDlg about(m_mainWnd.get());
  about.DoModal();
}

void CDvdGuiApp::OnReleaseAssets() { CVobData::ReleaseUnused(); }

// The main window stays hidden while the open projects reset their layouts. Documents of another
// class are passed over.
void CDvdGuiApp::OnResetLayout() {
  ResetDbgLayout();
  ResetNodePaneLayouts();
  if (m_mainWnd) m_mainWnd->hide();
  for (CDocument* document : GetDocuments())
    if (auto* dvdDocument = dynamic_cast<CDvdDoc*>(document)) dvdDocument->ResetLayouts();
  if (m_mainWnd) m_mainWnd->show();
}
