#pragma once
// What the navigation debugger asks of the project it debugs: the project as a document, the model
// of the revision being debugged, the end of the session, and Locate in the project's own window.
// The project document implements it; the debugger knows nothing more of the application.
class CDbgFrame;
class CDocument;
class CProjectModel;

class CDebuggedProject {
public:
  // The project as a document: its title, its main frame, the commands routed to it.
  virtual CDocument& GetProjectDocument() = 0;
  virtual CProjectModel* GetModel() const = 0;
  // The debugger window of the running session, null when none runs.
  virtual CDbgFrame* GetDebugFrame() const = 0;
  // Ends the session: the debugger window goes and the project can be edited again.
  virtual void StopDebug() = 0;
  // True while the project has a window of its own that Locate can show.
  virtual bool CanShowLocation() const = 0;
  // The project's window opens the place the debugger stands at and comes to the front.
  virtual void ShowLocation() = 0;

protected:
  ~CDebuggedProject() = default;
};
