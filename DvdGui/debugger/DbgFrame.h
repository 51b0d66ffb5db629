#pragma once
// The navigation debugger's window of a project: a child of the main frame that stands for its
// project document while active. The debugger proper (player, panes, stepping) grows in this class;
// here it holds the session calls the project document makes.
#include <functional>
#include <memory>

#include "DvdGui/shell/MDIChildWnd.h"

class CDvdDoc;
class CFieldRef;

class CDbgFrame : public CMDIChildWnd {
public:
  static constexpr const char* kLayoutProfile = "DBG";

  CDbgFrame() = default;

  // Starts debugging the document's current revision; run true runs, false single-steps.
  virtual bool BeginSession(CDvdDoc* document, bool run);
  virtual void Run() {}
  virtual void Step() {}
  virtual bool IsRunning() const { return false; }
  virtual bool CanStep() const { return false; }
  virtual void BreakPlayback() {}
  virtual void OnModelChanged() {}
  // The place the player stands at (a node and field), for the project view's Locate; false when
  // there is none.
  virtual bool GetCurrentLocation(CFieldRef* where) const { return false; }
  // Deletes the saved "DBG" layout and docks the panes by default.
  virtual void ResetLayout();

  CDocument* GetActiveDocument() const override;
  // Closing the window ends the document's session.
  void DestroyWindow() override;

  // Makes the frames StartDebug creates (tests give their own); returns the one it replaces.
  using Factory = std::function<std::unique_ptr<CDbgFrame>()>;
  static Factory SetFactory(Factory factory);
  static std::unique_ptr<CDbgFrame> Create();

protected:
  CDvdDoc* m_document = nullptr;
};

// Deletes the saved docking layout of the profile "DBG" (no frame needed).
void ResetDbgLayout();
// Start-up: when DBF_RVER in "Settings" (default 2) is not 3, deletes the "DBG" layout and writes 3.
void CheckDbgLayoutVersion();
