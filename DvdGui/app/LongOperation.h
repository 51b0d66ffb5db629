#pragma once
// What every long operation (import, export, merge, project load and save) does around its model
// call: the preview paused, the bold header line in the log, the main window minimised while the
// model works and restored after, and the end of the log's operation with its problems box.
#include <QByteArray>
#include <QPointer>

#include <string>

class CMDIChildWnd;
class CPassOnSink;
class CMDIFrameWnd;
class QWidget;

// The main window's placement before it was minimised.
struct CMainWindowPlacement {
  QByteArray geometry;
  bool maximized = false;
  bool valid = false;
};

// Minimises the main window (null: none); returns the placement it had.
CMainWindowPlacement MinimizeMainWindow(QWidget* mainWindow);
// Gives the main window the placement back.
void RestoreMainWindow(QWidget* mainWindow, const CMainWindowPlacement& placement);

// Pauses the program's preview player, whichever project's cell it plays: the long operations of
// import, export and project load and save read the disc while the model works.
void PausePreview();

// The project window of the main frame active when it was made; Restore makes it active again when something in
// between (a project window opened and closed by a failed import, a modal sheet) left another one
// active. Nothing happens when it was closed meanwhile or none was active.
class CActiveProjectWindow {
public:
  explicit CActiveProjectWindow(CMDIFrameWnd* mainFrame);
  void Restore() const;

private:
  QPointer<CMDIFrameWnd> m_frame;
  QPointer<CMDIChildWnd> m_window;
};

// Appends "\r\n<text>\r\n" in black, bold, to the log, and the text to the log file.
void LogOperationHeader(const std::string& text);
// Ends the log's operation. The problems box comes when the operation's own sink (own, in front of
// the log) got errors or warnings, never for what another thread logged meanwhile, and never while
// the program is quitting; it gives the operation's first problem.
void FinishLogOperation(const CPassOnSink& own);
// Ends the log's operation without the box.
void FinishLogOperationWithoutBox();

// The remembered folder when it exists, else the fallback (the option's default folder).
std::string ExistingStartFolder(const std::string& remembered, const std::string& fallback);
