/*
 * Takes the main window out of the way during long work and closes that work's log output
 * afterwards. MinimizeMainWindow hands its caller a placement that RestoreMainWindow later
 * consumes, so the two calls belong in a pair. The log functions act on the shared g_logSink and
 * do more when it is a CLogCtrl.
 */
#include "DvdGui/shell/LongOperation.h"

#include <filesystem>

#include "Shared/LogCtrl.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "DvdGui/shell/MainFrame.h"
#include "DvdGui/shell/WinApp.h"
#include "DvdGui/shell/ProgressWndSink.h"

namespace {

CMainFrame* MainWindow() {
  CWinApp* app = CWinApp::Get();
  return app ? app->GetMainWnd() : nullptr;
}

}  // namespace

CMainWindowPlacement MinimizeMainWindow() {
  CMainWindowPlacement placement;
  CMainFrame* frame = MainWindow();
  if (!frame) return placement;
  // Geometry and state are taken before minimising, so they describe the window as the user had
  // it.
  placement.geometry = frame->saveGeometry();
  placement.maximized = frame->isMaximized();
  placement.valid = true;
  frame->showMinimized();
  return placement;
}

void RestoreMainWindow(const CMainWindowPlacement& placement) {
  CMainFrame* frame = MainWindow();
  // A placement taken when there was no main window stays invalid and changes nothing here.
  if (!frame || !placement.valid) return;
  if (placement.maximized) {
    frame->showMaximized();
  } else {
    frame->showNormal();
    frame->restoreGeometry(placement.geometry);
  }
}

void PausePreview() { CPreviewPort::Global().Pause(); }

void LogOperationHeader(const std::string& text) {
  if (auto* log = dynamic_cast<CLogCtrl*>(g_logSink)) log->AppendText(("\r\n" + text + "\r\n").c_str(), CLogCtrl::kBlack, true);
}

void FinishLogOperation(bool showBox) {
  if (!g_logSink) return;
  if (auto* log = dynamic_cast<CLogCtrl*>(g_logSink))
    log->FinishOperation(showBox && !CProgressWndSink::IsQuitRequested());
  else
    g_logSink->Reset();
}


std::string ExistingStartFolder(const std::string& remembered, const std::string& fallback) {
  // With an error code, a failed directory check yields false instead of throwing, and the
  // fallback is returned unchecked.
  std::error_code ec;
  if (!remembered.empty() && std::filesystem::is_directory(remembered, ec)) return remembered;
  return fallback;
}
