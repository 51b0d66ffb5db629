#pragma once
// The main window as the framework knows it: it shows the project and debugger windows in its MDI
// area, knows the active one, takes its title from them, and routes commands. The application makes
// its own main frame of this kind and hands it to CWinApp::SetMainWnd; documents and views reach it
// through their host (CDocument::GetMainFrame), never through the application object.
#include <QMainWindow>

#include "DvdGui/framework/CmdTarget.h"

class CMDIChildWnd;
class CWinApp;

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
public:
  // A new child window, shown among the others.
  virtual void AddChild(CMDIChildWnd* child) = 0;
  // The active project or debugger window, or null.
  virtual CMDIChildWnd* MDIGetActive() const = 0;
  // The children or their titles changed: the window's title follows.
  virtual void OnUpdateFrameTitle() = 0;
  // A document's revisions changed (an edit, an undo, a debugger started or stopped): the panes
  // that list them are filled again.
  virtual void RefreshHistory() = 0;
  // The application the frame belongs to: the last target of the command routing. Null: none.
  virtual void SetApp(CWinApp* app) = 0;
};
