/*
 * Drives the DVD player step by step and keeps the debugger's panes in line with it. A run is a
 * loop through the event queue: Run moves the player, ContinuePlayback asks the breakpoints pane
 * what to do and arms the timer or the preview, and either of these leads to the next Run. Pane
 * input arrives in OnNotify, which moves the player and enters the same loop through
 * ContinuePlayback. m_running says whether the loop goes on, and m_guard keeps notifications from
 * re-entering while one is handled. m_fastStepping marks steps whose location is not shown.
 */
#include "DvdGui/debugger/DbgFrame.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QStatusBar>

#include "DVD/tree/Dvd.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/ProjectModel.h"
#include "DvdGui/debugger/BreakPointsDlg.h"
#include "DvdGui/debugger/DebuggedProject.h"
#include "DvdGui/debugger/PlaybackHistoryCtrl.h"
#include "DvdGui/debugger/PlaybackHistoryDlg.h"
#include "DvdGui/debugger/PlaybackLocationDlg.h"
#include "DvdGui/debugger/PlayerSettingsDlg.h"
#include "DvdGui/debugger/RegistersWnd.h"
#include "DvdGui/debugger/RemoteDlg.h"
#include "DvdGui/debugger/SystemRegistersWnd.h"
#include "DvdGui/framework/CmdUI.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DockPaneFrame.h"
#include "DvdGui/framework/DockingState.h"
#include "DvdGui/framework/Document.h"
#include "DvdGui/framework/MDIFrameWnd.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "controls/MessageBox.h"
#include "platform/qt/Profile.h"

namespace {
constexpr int kDbgLayoutVersion = 3;
// Compared with the vobu of a position notice, so one VOBU counts as half a second: 10 for 5
// seconds, 20 for 10.
constexpr std::uint16_t kPlayFor5s = 10;
constexpr std::uint16_t kPlayFor10s = 20;

CDvd* DiscOf(CDebuggedProject* project) {
  CProjectModel* model = project ? project->GetModel() : nullptr;
  CDvdRootBase* root = model ? model->GetRoot() : nullptr;
  return root ? root->GetRootDisc() : nullptr;
}

// The status bar of the project's main window (an empty text gives it back its "Ready").
void ShowStatus(CDebuggedProject* project, const std::string& text) {
  CMDIFrameWnd* frame = project ? project->GetProjectDocument().GetMainFrame() : nullptr;
  if (frame) frame->statusBar()->showMessage(QString::fromStdString(text));
}
}  // namespace

void ResetDbgLayout() { DeleteProfUisState(CDbgFrame::kLayoutProfile); }

// A profile without the entry reads as version 2, which differs from 3, so its layout is dropped
// once and the new version recorded. This has to run before a frame is created, as CreatePanes
// loads the stored layout. Raise the constant when the set of panes changes.
void CheckDbgLayoutVersion() {
  if (platform::GetProfileInt("Settings", "DBF_RVER", 2) == kDbgLayoutVersion) return;
  ResetDbgLayout();
  platform::WriteProfileInt("Settings", "DBF_RVER", kDbgLayoutVersion);
}

CDbgFrame::CDbgFrame(CPreviewPort* port) {
  setObjectName("Debugger");
  // One timeout gives one step; ContinuePlayback starts the timer again if the next step needs it.
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { PostNextStep(); });
  m_player.SetQuestionHandler([this](const std::string& question) { return AskUser(question); });
  CreatePanes(port);

  OnCommand(ID_DEBUG_STEP, [this] { Step(); });
  OnUpdate(ID_DEBUG_STEP, [this](CCmdUI* ui) { ui->Enable(CanStep()); });
  // The run is broken and the preview closed before the document ends the session.
  OnCommand(ID_DEBUG_STOP, [this] {
    BreakPlayback();
    m_location->ClosePreview();
    if (m_document) m_document->StopDebug();
  });
  OnUpdate(ID_DEBUG_STOP, [](CCmdUI* ui) { ui->Enable(true); });
  OnCommand(ID_DEBUG_LOCATE, [this] { OnLocate(); });
  OnUpdate(ID_DEBUG_LOCATE, [this](CCmdUI* ui) {
    CFieldRef where;
    ui->Enable(m_document && m_document->CanShowLocation() && GetCurrentLocation(&where));
  });
  OnCommand(ID_DEBUG_GO, [this] {
    // The state is checked again because a command can arrive without its update handler having
    // run.
    if (!m_running && CanStep()) Run();
  });
  OnUpdate(ID_DEBUG_GO, [this](CCmdUI* ui) { ui->Enable(!m_running && CanStep()); });
  OnCommand(ID_DEBUG_BREAK, [this] { BreakPlayback(); });
  OnUpdate(ID_DEBUG_BREAK, [this](CCmdUI* ui) { ui->Enable(m_running); });
}

CDbgFrame::~CDbgFrame() {
  m_timer.stop();
  // The panes go with the window after the frame's own members: the preview reports nothing more.
  if (m_location) m_location->GetCellView()->SetNotifyTarget(nullptr);
}

void CDbgFrame::CreatePanes(CPreviewPort* port) {
  m_host = new CDockPaneFrame(kLayoutProfile);
  m_host->Create(this);
  setWidget(m_host);
  m_location = new CPlaybackLocationDlg(nullptr, port);
  m_host->SetContentWindow(m_location);
  m_location->SetOwner(&m_player, this);

  const int history = m_host->AddPane("Playback history", 330, 330, DOCK_SIDE_RIGHT, false, -1, 50);
  const int system = m_host->AddTabbedPane("System Registers", history);
  const int remote = m_host->AddPane("Remote", 200, 200, DOCK_SIDE_LEFT, false, -1, 50);
  // The index of the "Remote" pane is passed on, so that pane has to be added first.
  const int breakpoints = m_host->AddPane("BreakPoints", 200, 200, DOCK_SIDE_BOTTOM, false, remote, 50);
  const int registers = m_host->AddPane("Registers", 200, 80, DOCK_SIDE_BOTTOM, true, -1, 50);
  m_history = new CPlaybackHistoryDlg;
  m_history->GetList()->Attach(&m_player, this);
  m_systemRegisters = new CSystemRegistersWnd;
  m_remote = new CRemoteDlg;
  m_remote->SetOwner(this);
  m_breakpoints = new CBreakPointsDlg;
  m_registers = new CRegistersWnd;
  const std::pair<int, QWidget*> contents[] = {
      {history, m_history}, {system, m_systemRegisters}, {remote, m_remote}, {breakpoints, m_breakpoints},
      {registers, m_registers}};
  for (const auto& [pane, widget] : contents)
    if (pane >= 0) m_host->GetPane(pane).bar->setWidget(widget);
  // Loaded last, when all five panes exist and have their contents, so the stored places have
  // something to apply to.
  m_host->LoadLayout();
}

CDocument* CDbgFrame::GetActiveDocument() const { return m_document ? &m_document->GetProjectDocument() : nullptr; }

// The frame's own handlers registered in the constructor get the command first, then those of the
// MDI child.
bool CDbgFrame::OnCmdMsg(std::uint32_t id, CCmdUI* ui) {
  if (CCmdTarget::OnCmdMsg(id, ui)) return true;
  return CMDIChildWnd::OnCmdMsg(id, ui);
}

// The status text is cleared while m_document still gives the main window. The member is then
// emptied before the window goes, and the local copy is used to end the session. Should StopDebug
// come back here, IsDestroyed ends the second call.
void CDbgFrame::DestroyWindow() {
  if (IsDestroyed()) return;
  m_timer.stop();
  m_running = false;
  if (m_stopShown) ShowStatus(m_document, "");
  m_stopShown = false;
  CDebuggedProject* document = m_document;
  m_document = nullptr;
  if (m_location) m_location->ClosePreview();
  CMDIChildWnd::DestroyWindow();
  if (document && document->GetDebugFrame() == this) document->StopDebug();
}

bool CDbgFrame::BeginSession(CDebuggedProject* document, bool run) {
  setWindowTitle(QString::fromStdString(document->GetProjectDocument().GetTitle() + " - Debug"));
  CPlayerSettingsDlg dialog(this);
  // Read before the dialog is shown, so cancelling it still starts the session, with these
  // settings.
  CPlayerSettings settings = dialog.GetSelectedSettings();
  if (dialog.GetShowAtStart() && dialog.exec() == QDialog::Accepted) settings = dialog.GetSelectedSettings();
  m_document = document;
  ApplyFont();
  CDvd* disc = DiscOf(document);
  m_breakpoints->FillList(disc);
  // Set before Start, so the limit holds from the first state on.
  m_player.SetMaxStates(dialog.GetHistorySize());
  // Without a disc the session opens with no state, and CanStep keeps the step commands disabled.
  if (!disc) return true;
  m_player.Start(*disc, settings);
  if (run)
    Run();
  else
    Step();
  return true;
}

bool CDbgFrame::AskUser(const std::string& question) {
  // A question breaks the run first, so no timer step comes while the user answers, and nothing
  // reaches the player, which is busy with the question.
  BreakPlayback();
  // A question can come up inside OnNotify, where the guard is already set. Restoring the old
  // value instead of clearing it keeps the outer handler protected.
  const bool guard = m_guard;
  m_guard = true;
  const bool yes = CMessageBox::Show(question, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Question,
                                     MessageBoxButtons::YesNo) == MessageBoxAnswer::Yes;
  m_guard = guard;
  return yes;
}

// A state waiting for input cannot be stepped over; only a remote key, a button or a position
// notice moves it on.
bool CDbgFrame::CanStep() const {
  const CNavPlayerState* state = m_player.GetCurrentState();
  return state && state->location.m_node && !state->waitingForInput;
}

void CDbgFrame::Step() {
  m_running = false;
  m_timer.stop();
  m_player.Run();
  ReportStop();
  RefreshAfterRun();
}

// The caller checks CanStep first. m_running is set before the player moves, because a question
// asked during the move calls BreakPlayback; ContinuePlayback then finds the flag cleared and
// stops instead of going on.
void CDbgFrame::Run() {
  if (m_stopShown) {
    ShowStatus(m_document, "");
    m_stopShown = false;
  }
  m_running = true;
  m_player.Run();
  ContinuePlayback();
}

void CDbgFrame::ReportStop() {
  const std::string reason = m_player.NoteStopReason();
  // With no reason and no earlier reason on display the status bar is left alone, so texts from
  // elsewhere are not wiped.
  if (reason.empty() && !m_stopShown) return;
  ShowStatus(m_document, reason);
  m_stopShown = !reason.empty();
}

// A step already posted to the event queue is not withdrawn; OnNextStep looks at m_running when it
// arrives.
void CDbgFrame::BreakPlayback() {
  m_timer.stop();
  m_running = false;
  if (m_location) m_location->GetCellView()->PausePreview();
}

bool CDbgFrame::GetCurrentLocation(CFieldRef* where) const {
  const CNavPlayerState* state = m_player.GetCurrentState();
  if (!state || !state->location.m_node) return false;
  *where = state->location;
  return true;
}

void CDbgFrame::ResetLayout() {
  if (m_host)
    m_host->ResetLayout();
  else
    ResetDbgLayout();
}

void CDbgFrame::OnLocate() {
  CFieldRef where;
  if (!m_document || !m_document->CanShowLocation() || !GetCurrentLocation(&where)) return;
  m_document->ShowLocation();
}

// Edits can add, remove or free nodes, so both displays of breakpoints are renewed from the tree.
void CDbgFrame::OnModelChanged() {
  m_location->GetCommandList()->RefreshBreakpoints();
  m_breakpoints->FillList(DiscOf(m_document));
}

// Callers break the run and bring the index into range first. They also hold m_guard, so what the
// panes report through OnNotify during the move is ignored.
void CDbgFrame::GoToStep(std::int32_t index) {
  m_location->ClosePreview();
  m_player.SetCurrentIndex(index);
  m_history->GetList()->SelectState(index);
  ShowCurrentStep();
}

void CDbgFrame::RefreshAfterRun() {
  // The rows are rebuilt before selecting, as the current state may be one the list does not have
  // yet.
  m_history->GetList()->Rebuild();
  m_history->GetList()->SelectState(m_player.GetCurrentIndex());
  ShowCurrentStep();
}

void CDbgFrame::ShowCurrentStep() {
  // Cleared before the preview is shown, so that OnNotify accepts its notices again.
  m_fastStepping = false;
  m_location->ShowStep(m_player.GetCurrentIndex());
  UpdateRegisterPanes();
  m_history->UpdateToolbar();
}

void CDbgFrame::UpdateRegisterPanes() {
  // Without a state the panes keep their last values.
  if (const CNavPlayerState* state = m_player.GetCurrentState()) {
    m_registers->Update(state->registers);
    m_systemRegisters->Update(state->registers);
  }
}

void CDbgFrame::ApplyFont() {
  const QFont font = AppServices().optionsFont.GetFont();
  m_location->SetFont(&font);
  m_registers->SetFont(&font);
  m_systemRegisters->SetFont(&font);
}

// Decides what follows after the player has moved, whether by Run or by an input. When no run is
// on it just shows the new state, which is how a remote key works in a stopped session.
void CDbgFrame::ContinuePlayback() {
  if (m_player.IsLoopFound()) {
    // The step repeated an earlier state: going on would repeat it for ever.
    BreakPlayback();
    ReportStop();
    RefreshAfterRun();
    return;
  }
  // Reset at each step, or the limit of an earlier cell would cut the next one short.
  m_stepLimit = kNoStepLimit;
  const CNavPlayerState* state = m_player.GetCurrentState();
  if (!m_running || !state) {
    ReportStop();
    RefreshAfterRun();
    return;
  }
  const std::int32_t index = m_player.GetCurrentIndex();
  const int action = m_breakpoints->GetStepAction(state, m_player.GetState(index - 1));
  CCellView* preview = m_location->GetCellView();
  switch (action) {
  case STEP_DONT_SHOW:
    // Only the history grows here; location and registers stay as they are until a step is shown.
    // The flag makes OnNotify drop preview notices meanwhile.
    m_fastStepping = true;
    preview->PausePreview();
    m_history->GetList()->Rebuild();
    // Even an unshown step goes through the timer, so the window stays responsive and "Break" can
    // get in between steps.
    m_timer.start(kStepDelays[action]);
    return;
  case STEP_PAUSE_100MS:
  case STEP_PAUSE_500MS:
  case STEP_PAUSE_1S:
  case STEP_PAUSE_2S:
    RefreshAfterRun();
    m_timer.start(kStepDelays[action]);
    return;
  case STEP_PLAY:
  case STEP_PLAY_5S:
  case STEP_PLAY_10S:
    RefreshAfterRun();
    // No timer is started for playing: the next step comes from the preview, when a position
    // notice reaches the limit or the cell ends.
    m_stepLimit = action == STEP_PLAY_5S ? kPlayFor5s : action == STEP_PLAY_10S ? kPlayFor10s : kNoStepLimit;
    preview->OnPlay();
    return;
  case STEP_FASTFORWARD:
  case STEP_FASTFORWARD_5S:
  case STEP_FASTFORWARD_10S:
    RefreshAfterRun();
    m_stepLimit = action == STEP_FASTFORWARD_5S    ? kPlayFor5s
                  : action == STEP_FASTFORWARD_10S ? kPlayFor10s
                                                   : kNoStepLimit;
    preview->OnFastForward();
    return;
  default:
    BreakPlayback();
    ReportStop();
    RefreshAfterRun();
    return;
  }
}

void CDbgFrame::PostNextStep() {
  // Queued, so the step runs after the current handler has returned and released m_guard; a direct
  // call from a preview notice would be refused by OnNextStep.
  QMetaObject::invokeMethod(this, [this] { OnNextStep(); }, Qt::QueuedConnection);
}

void CDbgFrame::OnNextStep() {
  if (m_guard || IsDestroyed()) return;
  m_guard = true;
  // The run may have been broken between posting and arrival, in which case only the preview is
  // paused.
  if (!m_running) {
    BreakPlayback();
  } else if (CanStep()) {
    Run();
  } else {
    // The run rests (on a cell that waits) until an input moves the player on: say why, in the
    // history too, without showing the step again, which would restart its preview.
    ReportStop();
    m_history->GetList()->Rebuild();
    m_history->GetList()->SelectState(m_player.GetCurrentIndex());
  }
  m_guard = false;
}

std::intptr_t CDbgFrame::OnNotify(std::uintptr_t id, NMHDR* header) {
  // Notices raised while another one is handled are dropped, not kept for later.
  if (!header || m_guard) return 0;
  if (id == CPlaybackHistoryCtrl::kListId) {
    if (header->code != CPlaybackHistoryCtrl::kGoToState) return 0;
    m_guard = true;
    BreakPlayback();
    GoToStep(reinterpret_cast<CHistoryNotify*>(header)->index);
    m_guard = false;
  } else if (id == CPlaybackLocationDlg::kPaneId) {
    m_guard = true;
    OnLocationStep(header->code);
    m_guard = false;
  } else if (id == CRemoteDlg::kPaneId) {
    m_guard = true;
    OnRemoteKey(header->code);
    m_guard = false;
  } else if (id == CPlaybackLocationDlg::kCellViewId) {
    // The preview still belongs to an older step here, so its notices must not reach the player.
    if (m_fastStepping) return 0;
    m_guard = true;
    OnCellViewNotify(*header);
    m_guard = false;
  }
  return 0;
}

// Targets are clamped to the history. With 5 states, "last" aims at 5 and becomes 4; "next" at
// index 4 also becomes 4, equals the current index and leaves the run going.
void CDbgFrame::OnLocationStep(std::int32_t code) {
  const std::int32_t count = m_player.GetStateCount();
  const std::int32_t current = m_player.GetCurrentIndex();
  std::int32_t target;
  switch (code) {
  case LOCATION_FIRST_STEP:
    target = 0;
    break;
  case LOCATION_PREVIOUS_STEP:
    target = current - 1;
    break;
  case LOCATION_NEXT_STEP:
    target = current + 1;
    break;
  case LOCATION_LAST_STEP:
    target = count;
    break;
  default:
    return;
  }
  if (target < 0)
    target = 0;
  else if (target >= count)
    target = count - 1;
  if (target == current || target < 0) return;
  BreakPlayback();
  GoToStep(target);
}

void CDbgFrame::OnRemoteKey(std::int32_t code) {
  bool moved = false;
  switch (code) {
  case REMOTE_TITLE:
    moved = m_player.RemoteTitleMenu();
    break;
  case REMOTE_MENU:
    moved = m_player.RemoteRootMenu();
    break;
  case REMOTE_PREV:
    moved = m_player.RemotePrev();
    break;
  case REMOTE_NEXT:
    moved = m_player.RemoteNext();
    break;
  case REMOTE_LEFT:
  case REMOTE_RIGHT:
  case REMOTE_UP:
  case REMOTE_DOWN:
  case REMOTE_SELECT: {
    // Without a preview there is no view to take the keys.
    if (!m_location->IsPreviewShown()) return;
    static constexpr Qt::Key kKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Space};
    // Relies on REMOTE_LEFT, RIGHT, UP, DOWN and SELECT having consecutive values in this order,
    // the same as in the table.
    const Qt::Key key = kKeys[code - REMOTE_LEFT];
    const QEvent::Type type = code == REMOTE_SELECT ? QEvent::KeyRelease : QEvent::KeyPress;
    // Posted and not sent, so the view handles the key after OnNotify has released m_guard;
    // otherwise the button notice it causes would be dropped. The event queue deletes the event.
    QCoreApplication::postEvent(m_location->GetCellView(), new QKeyEvent(type, key, Qt::NoModifier));
    return;
  }
  default:
    return;
  }
  // A key the player did not act on leaves the run and the display as they are.
  if (moved) ContinuePlayback();
}

void CDbgFrame::OnCellViewNotify(const NMHDR& header) {
  // The cast holds only for headers sent under kCellViewId, which OnNotify has checked.
  const auto& notice = reinterpret_cast<const CCellViewNotify&>(header);
  switch (header.code) {
  case CVN_BUTTON_SELECTED:
  case CVN_BUTTON_CHOSEN:
    // When the player stays where it is, the registers are still refreshed, as a selection can
    // change them.
    if (m_player.ButtonInput(notice.buttonSet & 0xFF, notice.button & 0xFF, header.code == CVN_BUTTON_CHOSEN))
      ContinuePlayback();
    else
      UpdateRegisterPanes();
    return;
  case CVN_POSITION_CHANGED:
    if (m_player.PositionInput(notice.vobu))
      ContinuePlayback();
    else if (notice.vobu >= m_stepLimit && m_running)
      Run();
    return;
  case CVN_ENDED:
    PostNextStep();
    return;
  default:
    return;
  }
}

// A registered factory replaces the plain frame, which is created without a preview port argument.
std::unique_ptr<CDbgFrame> CDbgFrame::Create() {
  if (AppServices().dbgFrameFactory) return AppServices().dbgFrameFactory();
  return std::make_unique<CDbgFrame>();
}
