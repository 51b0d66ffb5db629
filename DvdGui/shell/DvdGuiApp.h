#pragma once
// The application: start-up in its fixed order, the rule that decides how a path handed to the
// program is opened (a disc folder, a path without extension or a VOB or IFO file is imported as a
// disc; anything else is opened as a project), and the application's own commands.
#include <memory>
#include <string>

#include "DvdGui/shell/WinApp.h"

class CDvdDoc;

namespace platform {
class CShellOpenChannel;
class CTerminationSignals;
}  // namespace platform

// The folder picker over the main window; the chosen folder, or empty when the user cancelled.
std::string SelectFolder(const std::string& title, const std::string& startFolder);

class CDvdGuiApp : public CWinApp {
public:
  static constexpr const char* kDocString =
      "\nproject\nQLV Project\nQuillmoor Project Files (*.qvp)\n.qvp\nQuillmoor.Document\nQuillmoor Document";
  static constexpr const char* kShellOpenOption = "shell-open";

  CDvdGuiApp();
  ~CDvdGuiApp() override;

  bool InitInstance(const QStringList& arguments) override;
  int ExitInstance() override;
  CDocument* OpenDocumentFile(const std::string& path) override;

  // A new project with the disc of the folder; null when the import failed.
  virtual CDvdDoc* ImportDvd(const std::string& folder);
  // The project file, through the document template.
  virtual CDocument* OpenProjectFile(const std::string& path);

  const std::string& GetLastImportFolder() const { return m_lastImportFolder; }

  void OnImportDvd();
  // Saves the pages after OK, re-applies the options and updates every project's views.
  void OnOptions();
  void OnAbout();
  void OnSkipBlankFrames();
  void OnReleaseAssets();
  void OnResetLayout();

  // Message boxes and the moved-file question of the disc model go through the program's box.
  static void InstallModelPrompts();

private:
  std::string m_lastImportFolder;
  std::unique_ptr<platform::CShellOpenChannel> m_shellOpen;
  std::unique_ptr<platform::CTerminationSignals> m_signals;
};
