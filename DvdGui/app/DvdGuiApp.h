#pragma once
// The application: start-up in its fixed order, the rule that decides how a path handed to the
// program is opened (a disc folder, a path without extension or a VOB or IFO file is imported as a
// disc; anything else is opened as a project), and the application's own commands.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>

#include "DvdGui/common/AppServices.h"
#include "DvdGui/framework/WinApp.h"

class CDvdDoc;
class CMainFrame;
class QWidget;

namespace platform {
class CShellOpenChannel;
class CTerminationSignals;
}  // namespace platform

// The folder picker over the window (the main window, or the dialog it is asked from), or the
// services' folder picker; the chosen folder, or empty when the user cancelled.
std::string SelectFolder(const std::string& title, const std::string& startFolder, QWidget* parent);

class CDvdGuiApp : private CInstalledServices, public CWinApp {
public:
  static constexpr const char* kDocString =
      "\nproject\nQLV Project\nQuillmoor Project Files (*.qvp)\n.qvp\nQuillmoor.Document\nQuillmoor Document";
  static constexpr const char* kShellOpenOption = "shell-open";

  CDvdGuiApp();
  ~CDvdGuiApp() override;

  bool InitInstance(const QStringList& arguments) override;
  int ExitInstance() override;
  CDocument* OpenDocumentFile(const std::string& path) override;
  // The application's services: made with it as a copy of those in use then, installed until it goes.
  CAppServices& GetServices() override { return m_services; }
  // The services' file prompter, else the project file dialog over the main window.
  std::string DoPromptFileName(const std::string& caption, const std::string& start, const std::string& filter,
                               bool open) const override;
  // The application's main frame (null before InitInstance made it and after it closed).
  CMainFrame* GetMainWnd() const;

  // A new project with the disc of the folder; null when the import failed or was cancelled.
  virtual CDvdDoc* ImportDvd(const std::string& folder);
  // A new project merged from the projects' current revisions, in that order; null when the merge
  // failed (no window opens then).
  CDvdDoc* MergeDvds(const std::vector<CDvdDoc*>& projects);
  // The project file, through the document template.
  virtual CDocument* OpenProjectFile(const std::string& path);

  const std::string& GetLastImportFolder() const { return m_lastImportFolder; }

  void OnImportDvd();
  // Saves the pages after OK, re-applies the options and updates every project's views.
  void OnOptions();
  void OnAbout();
  void OnMergeDvds();
  // Every open project into a subfolder of one folder, named after the project.
  void OnExportAll();
  void OnSkipBlankFrames();
  void OnReleaseAssets();
  void OnResetLayout();
  // "Player Settings...": the player profiles, edited in their dialog.
  void OnPlayerSettings();

  // Message boxes and the moved-file question of the disc model go through the program's box.
  static void InstallModelPrompts();
  // The program's icon at every size it is drawn in.
  static QIcon ProgramIcon();
  // How many times a moved disc was found at a new place (the moved-file question answered).
  static int GetRelocationCount();
  // A quit request (SIGTERM, SIGINT): the running operation is cancelled where it can be, an open
  // box is closed, and the main window closes once no operation or box is left.
  void RequestQuit();

private:
  void CloseWhenIdle();

  std::string m_lastImportFolder;
  std::unique_ptr<platform::CShellOpenChannel> m_shellOpen;
  std::unique_ptr<platform::CTerminationSignals> m_signals;
};
