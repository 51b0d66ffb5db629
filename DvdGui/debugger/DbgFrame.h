#pragma once
// The navigation debugger of one project: a child of the main frame that runs the disc's navigation
// on a simulated player and shows each stored player step in its panes: the location (the command
// about to run, the cell preview, or the notes), the playback history, the registers and system
// registers, the remote control and the breakpoints. The project document creates it when debugging
// starts and destroys it when debugging stops; while it exists the disc cannot be edited.
//
// Go runs the player step by step on a timer: after each step the breakpoints pane chooses whether
// the run goes on at once without showing the step, pauses, plays or fast-forwards the cell preview
// (the run goes on when the preview ends, reaches a limit, or the user picks a button), or breaks. A
// step that repeats an earlier state (a navigation loop) breaks the run with that state shown. Where
// a run or a step cannot go on (a loop, the end of playback, a wait for input) the frame says why in
// the state's notes and in the main window's status bar.
// Everything runs on the interface thread; the player takes its own lock in every operation.
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "DvdGui/framework/MDIChildWnd.h"
#include "controls/NotifyReceiver.h"
#include "navplayer/NavPlayer.h"

class CBreakPointsDlg;
class CDockPaneFrame;
class CDebuggedProject;
class CFieldRef;
class CPlaybackHistoryDlg;
class CPlaybackLocationDlg;
class CPreviewPort;
class CRegistersWnd;
class CRemoteDlg;
class CSystemRegistersWnd;

class CDbgFrame : public CMDIChildWnd, public CNotifyReceiver {
public:
  static constexpr const char* kLayoutProfile = "DBG";
  static constexpr std::uint16_t kNoStepLimit = 0xFFFF;
  // The pause after a step of the actions 0 to 4, in milliseconds.
  static constexpr int kStepDelays[5] = {10, 100, 500, 1000, 2000};

  // A null port plays the preview through the program's preview player.
  explicit CDbgFrame(CPreviewPort* port = nullptr);
  ~CDbgFrame() override;

  // Starts debugging the project's current revision with the player profile chosen in "Player
  // Settings" (shown first when the user asked for it); run true runs, false single-steps.
  virtual bool BeginSession(CDebuggedProject* project, bool run);
  virtual void Run();
  virtual void Step();
  virtual bool IsRunning() const { return m_running; }
  virtual bool CanStep() const;
  virtual void BreakPlayback();
  // After every change notice of the model: the breakpoint marks and list are read again.
  virtual void OnModelChanged();
  // The place the player stands at (a node and field), for the project view's Locate; false when
  // there is none.
  virtual bool GetCurrentLocation(CFieldRef* where) const;
  // Deletes the saved "DBG" layout and docks the panes by default.
  virtual void ResetLayout();

  CNavPlayerState* GetCurrentState() const { return m_player.GetCurrentState(); }
  void GoToStep(std::int32_t index);
  void RefreshAfterRun();
  void ShowCurrentStep();
  void UpdateRegisterPanes();
  void ApplyFont();
  // Locate: the project view opens the current location and its window comes to the front.
  void OnLocate();

  CDocument* GetActiveDocument() const override;
  // The frame's own commands come before its document's.
  bool OnCmdMsg(std::uint32_t id, CCmdUI* ui) override;
  // Closing the window ends the document's session.
  void DestroyWindow() override;
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

  CNavPlayer& GetPlayer() { return m_player; }
  CDockPaneFrame* GetDockHost() const { return m_host; }
  CPlaybackLocationDlg* GetLocationPane() const { return m_location; }
  CPlaybackHistoryDlg* GetHistoryPane() const { return m_history; }
  CBreakPointsDlg* GetBreakPointsPane() const { return m_breakpoints; }
  CRegistersWnd* GetRegistersPane() const { return m_registers; }
  CSystemRegistersWnd* GetSystemRegistersPane() const { return m_systemRegisters; }
  CRemoteDlg* GetRemotePane() const { return m_remote; }
  bool IsFastStepping() const { return m_fastStepping; }
  std::uint16_t GetStepLimit() const { return m_stepLimit; }
  bool IsTimerActive() const { return m_timer.isActive(); }

  // The frame StartDebug creates: a debugger frame, or what the services' factory makes.
  static std::unique_ptr<CDbgFrame> Create();

protected:
  // Goes on after a run of the player or an input that moved it: by the step action of the new
  // state, or a break when the step found a loop.
  void ContinuePlayback();
  // The next-step message (posted by the timer and by the end of the preview's playback).
  void OnNextStep();
  void PostNextStep();
  bool AskUser(const std::string& question);
  // Says why the run or step cannot go on from the shown state (notes and status bar), or takes an
  // earlier reason back from the status bar when it can.
  void ReportStop();

  CDebuggedProject* m_document = nullptr;

private:
  void CreatePanes(CPreviewPort* port);
  void OnLocationStep(std::int32_t code);
  void OnRemoteKey(std::int32_t code);
  void OnCellViewNotify(const NMHDR& header);

  bool m_running = false;
  std::uint16_t m_stepLimit = kNoStepLimit;
  CNavPlayer m_player;
  CPlaybackLocationDlg* m_location = nullptr;
  CDockPaneFrame* m_host = nullptr;
  CRegistersWnd* m_registers = nullptr;
  CSystemRegistersWnd* m_systemRegisters = nullptr;
  CPlaybackHistoryDlg* m_history = nullptr;
  CBreakPointsDlg* m_breakpoints = nullptr;
  CRemoteDlg* m_remote = nullptr;
  bool m_guard = false;
  bool m_fastStepping = false;
  bool m_stopShown = false;  // the status bar shows a reason of ReportStop
  QTimer m_timer;
};

// Deletes the saved docking layout of the profile "DBG" (no frame needed).
void ResetDbgLayout();
// Start-up: when DBF_RVER in "Settings" (default 2) is not 3, deletes the "DBG" layout and writes 3.
void CheckDbgLayoutVersion();
