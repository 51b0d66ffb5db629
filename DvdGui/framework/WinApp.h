#pragma once
// The application object's framework part: the document template, the open documents, the main
// window, the recent-file list, the file commands (new, open, recent, exit) and the program's services,
// which it owns and installs while it exists. There is one at a time; Get returns it.
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DvdGui/framework/CmdTarget.h"
#include "DvdGui/framework/DocumentHost.h"
#include "DvdGui/common/AppServices.h"

class CDocTemplate;
class CDocument;
class CMainFrame;
class QWidget;

class CWinApp : public CCmdTarget, public CDocumentHost {
public:
  static constexpr const char* kRecentFileSection = "Recent File List";
  static constexpr const char* kRecentFileEntry = "File%d";

  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  static CWinApp* Get() { return s_app; }

  // Start-up with the program's arguments (the first is the program); false ends the program.
  virtual bool InitInstance(const QStringList& arguments) = 0;
  virtual int ExitInstance();

  // Opens the project file, or activates its window when it is open already.
  virtual CDocument* OpenDocumentFile(const std::string& path);

  void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
  CDocTemplate* GetDocTemplate() const { return m_template.get(); }
  std::vector<CDocument*> GetDocuments() const;
  CMainFrame* GetMainWnd() const { return m_mainWnd.get(); }
  // Asks every modified document; false when the user cancelled.
  bool SaveAllModified();
  void CloseAllDocuments();

  // The recent-file list, newest first, kept in the profile as "File1"...
  void LoadStdProfileSettings(int maxRecentFiles);
  void AddToRecentFileList(const std::string& path) override;
  const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles; }

  // The folder of the most recently used project, when it still exists; else the home folder. The
  // project file dialogs start there.
  std::string GetLastProjectFolder() const override;

  // The project file dialog over the main window (or the services' file prompter): a file name to
  // open (open true) or to save as, starting at start; empty when the user cancelled.
  std::string DoPromptFileName(const std::string& caption, const std::string& start, const std::string& filter,
                               bool open) const override;

  // The host of the template's windows: they go to the main window.
  void AddChildFrame(CMDIChildWnd* frame) override;
  void OnUpdateFrameTitle() override;
  // The application's services: made with it as a copy of those in use then (so a test's answerers
  // set before stay), installed until it goes.
  CAppServices& GetServices() override { return *m_services; }

  void OnFileNew();
  void OnFileOpen();
  void OnOpenRecentFile(std::uint32_t id);

protected:
  void SetMainWnd(std::unique_ptr<CMainFrame> frame);
  // Declared first: the services outlive the windows and documents that use them.
  std::unique_ptr<CAppServices> m_services;
  std::unique_ptr<CAppServices::CScope> m_servicesScope;
  std::unique_ptr<CMainFrame> m_mainWnd;

private:
  void SaveRecentFiles() const;

  static CWinApp* s_app;
  std::unique_ptr<CDocTemplate> m_template;
  std::vector<std::string> m_recentFiles;
  int m_maxRecentFiles = 0;
};
