#pragma once
// The application object's framework part: the document template, the open documents, the main
// window, the recent-file list and the file commands (new, open, recent, exit). Nothing reaches it
// as a global: documents and their windows ask their host (CDocumentHost), the main frame holds it.
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DvdGui/framework/CmdTarget.h"
#include "DvdGui/framework/DocumentHost.h"

class CDocTemplate;
class CDocument;
class CMDIFrameWnd;
class QWidget;

class CWinApp : public CCmdTarget, public CDocumentHost {
public:
  static constexpr const char* kRecentFileSection = "Recent File List";
  static constexpr const char* kRecentFileEntry = "File%d";

  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Start-up with the program's arguments (the first is the program); false ends the program.
  virtual bool InitInstance(const QStringList& arguments) = 0;
  virtual int ExitInstance();

  // Opens the project file, or activates its window when it is open already.
  virtual CDocument* OpenDocumentFile(const std::string& path);

  void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
  CDocTemplate* GetDocTemplate() const { return m_template.get(); }
  std::vector<CDocument*> GetDocuments() const;
  CMDIFrameWnd* GetMainWnd() const { return m_mainWnd.get(); }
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

  // The project file dialog over the main window: a file name to open (open true) or to save as,
  // starting at start; empty when the user cancelled.
  std::string DoPromptFileName(const std::string& caption, const std::string& start, const std::string& filter,
                               bool open) const override;

  // The host of the template's windows: they go to the main window.
  void AddChildFrame(CMDIChildWnd* frame) override;
  CMDIFrameWnd* GetMainFrame() const override { return m_mainWnd.get(); }
  void OnUpdateFrameTitle() override;

  void OnFileNew();
  void OnFileOpen();
  void OnOpenRecentFile(std::uint32_t id);

protected:
  void SetMainWnd(std::unique_ptr<CMDIFrameWnd> frame);
  std::unique_ptr<CMDIFrameWnd> m_mainWnd;

private:
  void SaveRecentFiles() const;

  std::unique_ptr<CDocTemplate> m_template;
  std::vector<std::string> m_recentFiles;
  int m_maxRecentFiles = 0;
};
