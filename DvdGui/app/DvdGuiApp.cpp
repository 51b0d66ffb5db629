/*
 * Starts the program, sends each path it is given to a disc import or a project opening, and winds
 * everything down on a quit request. InitInstance must run its steps in order: prompts first, then
 * stored settings, document template, main window, listeners, options, and last the path given at
 * start. Command line, another start and open commands share OpenDocumentFile as their route.
 * Quitting goes through a flag kept by CProgressWndSink, which the prompts here and the document
 * operations consult, and the window closes once no worker and no box is left.
 */
#include "DvdGui/app/DvdGuiApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include "DVD/vob/VobData.h"
#include "DvdGui/app/AboutDlg.h"
#include "DvdGui/app/ChildFrame.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LongOperation.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/OptionsFormatPage.h"
#include "DvdGui/app/OptionsImportExportPage.h"
#include "DvdGui/app/OptionsSheet.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/CaptionWidth.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/debugger/DbgFrame.h"
#include "DvdGui/debugger/PlayerSettingsDlg.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/DockingState.h"
#include "Shared/StringHelpers.h"
#include "controls/MessageBox.h"
#include "controls/SelectFolderDialog.h"
#include "platform/MessageBox.h"
#include "platform/qt/Profile.h"
#include "platform/qt/ShellOpenChannel.h"
#include "platform/qt/TerminationSignals.h"
#include "platform/qt/ThreadCall.h"

namespace {

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Runs fn on the interface thread and waits for it.
template <typename Fn>
void OnInterfaceThread(Fn fn) {
  // Without an application object there is no interface thread to call, so fn runs right on the
  // calling thread.
  if (QCoreApplication* app = QCoreApplication::instance())
    platform::CallOnThread(app, fn);
  else
    fn();
}

// Atomic because the question may be answered while a worker loads a project.
// CDvdDoc::OnOpenDocument compares the count before and after a load to learn whether a disc was
// found elsewhere.
std::atomic<int> g_relocations{0};

// Asks where a missing file went and returns the new path. An empty string stands for every way of
// declining: the program is quitting, the answer is not Yes, or the file dialog was cancelled.
std::string AskForMovedFile(const std::string& missing) {
  // The program is ending: the question counts as declined.
  if (CProgressWndSink::IsQuitRequested()) return std::string();
  if (CMessageBox::Show(FormatText(kMovedFileQuestion, missing.c_str()), CMessageBox::kDefaultCaption,
                        platform::MessageBoxIcon::Warning, MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes)
    return std::string();
  std::string chosen;
  // The caller may be on a worker thread, while Qt widgets belong to the interface thread. The
  // call waits, so capturing the locals by reference is sound and chosen is filled when it
  // returns.
  OnInterfaceThread([&] {
    // The file's name alone is proposed, without its old folder: for /mnt/old/a.vob the dialog is
    // given a.vob.
    std::filesystem::path proposal(missing);
    QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(),
                                                QString::fromStdString(proposal.filename().string()),
                                                "DVD vob file (*.vob)");
    chosen = path.toStdString();
  });
  // A cancelled dialog is not counted; otherwise the project would be marked as modified though no
  // file was relocated.
  if (!chosen.empty()) ++g_relocations;
  return chosen;
}

}  // namespace

CDvdGuiApp::CDvdGuiApp() {
  // The request is state of the whole process, not of this object: one left set would make
  // AskForMovedFile decline every question from the start.
  CProgressWndSink::ClearQuitRequest();
  OnCommand(ID_IMPORT_DVD, [this] { OnImportDvd(); });
  OnCommand(ID_MERGE_DVDS, [this] { OnMergeDvds(); });
  OnUpdate(ID_MERGE_DVDS, [](CCmdUI* ui) { ui->Enable(true); });
  OnCommand(ID_EXPORT_ALL, [this] { OnExportAll(); });
  OnUpdate(ID_EXPORT_ALL, [this](CCmdUI* ui) { ui->Enable(GetDocuments().size() >= 2); });
  OnCommand(ID_SKIP_BLANK_FRAMES, [this] { OnSkipBlankFrames(); });
  OnUpdate(ID_SKIP_BLANK_FRAMES, [this](CCmdUI* ui) { ui->SetCheck(m_services.options.skipBlankFrames ? 1 : 0); });
  OnCommand(ID_RELEASE_ASSETS, [this] { OnReleaseAssets(); });
  OnUpdate(ID_RELEASE_ASSETS, [](CCmdUI* ui) { ui->Enable(CVobData::CountUnused() > 0); });
  OnCommand(ID_LAYOUT_RESET, [this] { OnResetLayout(); });
  OnCommand(ID_OPTIONS, [this] { OnOptions(); });
  OnCommand(ID_PLAYER_SETTINGS, [this] { OnPlayerSettings(); });
  OnUpdate(ID_PLAYER_SETTINGS, [](CCmdUI* ui) { ui->Enable(true); });
  OnCommand(ID_APP_ABOUT, [this] { OnAbout(); });
}

std::string SelectFolder(const std::string& title, const std::string& startFolder, QWidget* parent) {
  // An installed picker replaces the dialog entirely, and parent is then unused. In both cases an
  // empty result means that no folder was chosen, and the export commands of CDvdDoc stop on it.
  if (AppServices().folderPicker) return AppServices().folderPicker(title, startFolder);
  CSelectFolderDialog dialog(true, startFolder, std::string(), parent);
  dialog.SetTitle(title);
  if (dialog.DoModal() != 1) return std::string();
  return dialog.GetFolder();
}

std::string CDvdGuiApp::DoPromptFileName(const std::string& caption, const std::string& start,
                                         const std::string& filter, bool open) const {
  if (m_services.filePrompter) return m_services.filePrompter({GetMainWnd(), caption, start, filter, open});
  return CWinApp::DoPromptFileName(caption, start, filter, open);
}

// The frame made by InitInstance is the application's own main frame.
CMainFrame* CDvdGuiApp::GetMainWnd() const { return static_cast<CMainFrame*>(CWinApp::GetMainWnd()); }

// The signal handler and the channel go first, because their callbacks capture this object. The
// two prompts are registered outside the object and would outlive it, so they are withdrawn as
// well.
CDvdGuiApp::~CDvdGuiApp() {
  m_signals.reset();
  m_shellOpen.reset();
  platform::SetMessageBoxHandler(nullptr);
  SetMovedFilePrompt(nullptr);
}

// Routes the boxes of the platform layer and the model's question about a moved file to the
// program's own boxes. InitInstance calls it before anything is opened, since an import or a load
// may need to ask.
void CDvdGuiApp::InstallModelPrompts() {
  platform::SetMessageBoxHandler(
      [](const std::string& title, const std::string& text, platform::MessageBoxIcon icon) {
        CMessageBox::Show(text, title, icon, MessageBoxButtons::Ok);
      });
  SetMovedFilePrompt(AskForMovedFile);
}

int CDvdGuiApp::GetRelocationCount() { return g_relocations; }

QIcon CDvdGuiApp::ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/desktop/quillmoor-%1.png").arg(size));
  return icon;
}

// Returns false when the main frame cannot be loaded; the frame is still owned by the local
// pointer then and is freed with it. A start-up path that fails to open does not count as a failed
// start: the program goes on with its window.
bool CDvdGuiApp::InitInstance(const QStringList& arguments) {
  platform::IgnoreBrokenPipes();
  CMessageBox::OpenInterface();
  InstallModelPrompts();
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
    KeepDialogCaptionsWhole(*application);

  QCommandLineParser parser;
  parser.addOption({kShellOpenOption, "Hand the path to the running instance, or open it.", "path"});
  parser.addPositionalArgument("path", "A disc folder, a VOB or IFO file, or a project file.");
  // Unlike process(), parse() does not end the program on an unknown option, so a stray argument
  // does not prevent the start.
  parser.parse(arguments);

  // Saved layouts of another version are deleted before anything loads them.
  CheckBarLayoutVersion();
  CheckNodePaneLayoutVersion();
  CheckDbgLayoutVersion();
  m_lastImportFolder = platform::GetProfileString(CMainFrame::kSettingsSection, "MF_ID", "");
  CVobData::CreateStockMaterial();
  LoadStdProfileSettings(4);
  m_services.optionsFont = LoadOptionsFont();

  AddDocTemplate(std::make_unique<CDocTemplate>(
      IDR_PROJECT, kDocString, [] { return new CDvdDoc; }, [] { return new CChildFrame; },
      [] { return new CDvdView; }));

  auto frame = std::make_unique<CMainFrame>();
  if (!frame->LoadFrame(IDR_MAINFRAME)) return false;
  SetMainWnd(std::move(frame));
  m_mainWnd->setAcceptDrops(true);

  // SIGTERM and SIGINT close the window like File > Exit, once the running operation and any open
  // box are out of the way.
  m_signals = std::make_unique<platform::CTerminationSignals>([this] { RequestQuit(); });
  // Another start hands its path over here. The file type is registered by the installation, not
  // at every start, so a user's choice of program for project files stays.
  m_shellOpen = std::make_unique<platform::CShellOpenChannel>();
  m_shellOpen->Listen([this](const std::string& path) { OpenDocumentFile(path); });

  // The options are in their globals before anything is opened, so a disc or project given at
  // start is read with the user's settings (REV and the rest), not with the built-in values.
  m_services.ApplyOptions();

  // The window is up before a start-up path is opened, so the import's boxes have their window.
  if (platform::GetProfileInt(CMainFrame::kSettingsSection, "MF_MX", 0) != 0)
    m_mainWnd->showMaximized();
  else
    m_mainWnd->show();

  // At most one path is opened: the option's value wins over a positional argument, and of several
  // positional arguments the first is taken.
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

// Chooses by what the path is, then by its extension. The folder /films/My.Disc is imported as
// /films/My.Disc/, the file /d/VIDEO_TS/VTS_01_1.VOB as its folder /d/VIDEO_TS/, and a path with
// any other extension is opened as a project. An empty path gives null.
CDocument* CDvdGuiApp::OpenDocumentFile(const std::string& path) {
  if (path.empty()) return nullptr;
  std::filesystem::path p(path);
  std::error_code ec;
  // A folder is a disc whatever its name looks like ("My.Disc").
  if (std::filesystem::is_directory(p, ec)) return ImportDvd(WithTrailingSeparator(path));
  std::string ext = p.extension().string();
  // Lower case makes .VOB and .vob equal. The unsigned char parameter matters: tolower is
  // undefined for the negative values a plain char can hold with non-ASCII names.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // A path that is no existing folder and has no extension is still taken for a disc folder, not
  // for a project.
  if (ext.empty()) return ImportDvd(WithTrailingSeparator(path));
  if (ext == ".vob" || ext == ".ifo") return ImportDvd(WithTrailingSeparator(p.parent_path().string()));
  return OpenProjectFile(path);
}

// Calls the base class directly; going through this class's OpenDocumentFile would choose by
// extension again, and that function itself ends here.
CDocument* CDvdGuiApp::OpenProjectFile(const std::string& path) { return CWinApp::OpenDocumentFile(path); }

// The flag is set before the box is closed, so code that resumes after the box already sees the
// quit request and asks nothing more.
void CDvdGuiApp::RequestQuit() {
  CProgressWndSink::RequestQuit();
  // An open box is answered as by Esc.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  // The close waits for the event loop, which lets the code that opened the box return first. With
  // the main window as the timer's context, the call is dropped if the window is destroyed before
  // it fires.
  QTimer::singleShot(0, m_mainWnd.get(), [this] { CloseWhenIdle(); });
}

// Tries again every 50 ms until neither a worker runs nor a modal box is open, then closes the
// main window. Closing earlier would pull the window and its documents away from an operation
// still using them.
void CDvdGuiApp::CloseWhenIdle() {
  // A box the worker opened after the request (it asked just before the request came) is answered
  // as by Esc too.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  if (CProgressWndSink::IsWorkerRunning() || QApplication::activeModalWidget()) {
    QTimer::singleShot(50, m_mainWnd.get(), [this] { CloseWhenIdle(); });
    return;
  }
  m_mainWnd->close();
}

// Starts from freshly loaded values, so the toggle flips the stored setting, and then applies it
// so that it takes effect without a restart.
void CDvdGuiApp::OnSkipBlankFrames() {
  COptionValues options = LoadOptions();
  options.skipBlankFrames = !options.skipBlankFrames;
  SaveOption(options, &COptionValues::skipBlankFrames);
  m_services.ApplyOptions();
}

// Both pages are saved before the options are applied, and the views are updated after that, so
// they redraw with the new values. A cancelled sheet returns before anything is saved.
void CDvdGuiApp::OnOptions() {
  const CActiveProjectWindow active(GetMainWnd());
  COptionsSheet sheet(COptionsSheet::kCaption, m_mainWnd.get());
  if (sheet.DoModal() != 1) return;
  sheet.GetFormatPage().SaveValues();
  sheet.GetImportExportPage().SaveValues();
  m_services.ApplyOptions();
  for (CDocument* document : GetDocuments()) document->UpdateAllViews(nullptr);
  active.Restore();
}

void CDvdGuiApp::OnAbout() {
  CAboutDlg about(m_mainWnd.get());
  about.DoModal();
}

void CDvdGuiApp::OnReleaseAssets() { CVobData::ReleaseUnused(); }

void CDvdGuiApp::OnPlayerSettings() {
  CPlayerSettingsDlg dialog(m_mainWnd.get());
  dialog.exec();
}

// The stored layouts are reset before the open documents reset theirs. The main window stays
// hidden meanwhile, so the rearranging is not seen step by step; documents of another type are
// passed over.
void CDvdGuiApp::OnResetLayout() {
  ResetDbgLayout();
  ResetNodePaneLayouts();
  if (m_mainWnd) m_mainWnd->hide();
  for (CDocument* document : GetDocuments())
    if (auto* dvdDocument = dynamic_cast<CDvdDoc*>(document)) dvdDocument->ResetLayouts();
  if (m_mainWnd) m_mainWnd->show();
}
