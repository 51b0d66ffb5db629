#pragma once
// What the framework's documents and their template ask of the program they run in: the recent-file
// list, the project file dialog and the main window that shows the project windows (documents and their
// views reach that window here, not through the application object), and the program's services
// (DvdGui/common/AppServices.h). The application
// object is the host of its document template (CWinApp::AddDocTemplate); the framework classes know
// only this interface. A document without a template has no host: it keeps no recent files, starts
// its dialog in its own folder, asks with the desktop's file dialog and uses the services in use.
#include <string>

class CAppServices;
class CMDIChildWnd;
class CMDIFrameWnd;

class CDocumentHost {
public:
  virtual ~CDocumentHost() = default;

  virtual void AddToRecentFileList(const std::string& path) = 0;
  // Where a dialog for a project without a file starts.
  virtual std::string GetLastProjectFolder() const = 0;
  // A file name to open (open true) or to save as, starting at start; empty when the user cancelled.
  virtual std::string DoPromptFileName(const std::string& caption, const std::string& start, const std::string& filter,
                                       bool open) const = 0;
  // A new project window, to be shown among the main window's windows.
  virtual void AddChildFrame(CMDIChildWnd* frame) = 0;
  // The project windows or their titles changed: the main window's title follows.
  virtual void OnUpdateFrameTitle() = 0;
  // The services the program owns: options, preview player, dialogs.
  virtual CAppServices& GetServices() = 0;
  // The main window the project windows are shown in, null before it is made and after it closed.
  virtual CMDIFrameWnd* GetMainFrame() const = 0;
};
