#include "DvdGui/app/LongOperation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <filesystem>
#include <functional>
#include <vector>

#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/framework/MDIFrameWnd.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "Shared/LogCtrl.h"
#include "Shared/PassOnSink.h"

namespace {

// The placement the main window had before a long operation put it aside, kept on the window for
// the operations that run inside that one.
constexpr const char* kPlacedGeometry = "placementGeometry";
constexpr const char* kPlacedMaximized = "placementMaximized";

}  // namespace

CMainWindowPlacement MinimizeMainWindow(QWidget* frame) {
  CMainWindowPlacement placement;
  if (!frame) return placement;
  // An operation inside another finds the window already minimised: what it would read now is the
  // minimised window's (on a desktop the window manager may have dropped its maximised state), so
  // it gives back the placement from before the outer operation.
  if (frame->isMinimized() && frame->property(kPlacedGeometry).isValid()) {
    placement.geometry = frame->property(kPlacedGeometry).toByteArray();
    placement.maximized = frame->property(kPlacedMaximized).toBool();
  } else {
    placement.geometry = frame->saveGeometry();
    placement.maximized = frame->isMaximized();
    frame->setProperty(kPlacedGeometry, placement.geometry);
    frame->setProperty(kPlacedMaximized, placement.maximized);
  }
  placement.valid = true;
  frame->showMinimized();
  return placement;
}

void RestoreMainWindow(QWidget* frame, const CMainWindowPlacement& placement) {
  if (!frame || !placement.valid) return;
  // Back in place, the window's placement is its own again: a later minimise reads it anew.
  frame->setProperty(kPlacedGeometry, QVariant());
  frame->setProperty(kPlacedMaximized, QVariant());
  if (placement.maximized) {
    frame->showMaximized();
  } else {
    frame->showNormal();
    frame->restoreGeometry(placement.geometry);
  }
}

void PausePreview() { CPreviewPort::Global().Pause(); }

CActiveProjectWindow::CActiveProjectWindow(CMDIFrameWnd* mainFrame) : m_frame(mainFrame) {
  if (mainFrame) m_window = mainFrame->MDIGetActive();
}

namespace {

// Runs an action once, after the next activation of a window has been handled.
class COnNextActivation : public QObject {
public:
  COnNextActivation(QWidget* window, std::function<void()> action) : QObject(window), m_action(std::move(action)) {
    window->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, parent(), m_action);
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> m_action;
};

}  // namespace

void CActiveProjectWindow::Restore() const {
  CMDIFrameWnd* frame = m_frame;
  if (!m_window || !frame) return;
  auto restore = [window = m_window, frame] {
    if (window && frame->MDIGetActive() != window) window->ActivateFrame(ShowCommand::Show);
  };
  restore();
  // The main window is active again only when the window manager says so, and the MDI area may
  // then pick another window: once more after that.
  if (!frame->isActiveWindow()) new COnNextActivation(frame, restore);
}

void LogOperationHeader(const std::string& text) {
  if (auto* log = dynamic_cast<CLogCtrl*>(AppServices().logSink)) log->Header(text);
}

void FinishLogOperation(const CPassOnSink& own) {
  CMessageSink* sink = AppServices().logSink;
  auto* log = dynamic_cast<CLogCtrl*>(sink);
  if (!log) {
    if (sink) sink->Reset();
    return;
  }
  const bool showBox = (own.m_error || own.m_warning) && !CProgressWndSink::IsQuitRequested();
  // The progress windows step aside while the summary box is up: the box is about what they showed,
  // and a window left behind it looks like work still going on.
  std::vector<QPointer<QWidget>> aside;
  if (showBox)
    for (QWidget* window : QApplication::topLevelWidgets())
      if (dynamic_cast<CProgressWnd*>(window) && window->isVisible()) {
        window->hide();
        aside.emplace_back(window);
      }
  log->FinishOperation(own, showBox);
  for (const QPointer<QWidget>& window : aside)
    if (window) window->show();
}

void FinishLogOperationWithoutBox() {
  CMessageSink* sink = AppServices().logSink;
  if (auto* log = dynamic_cast<CLogCtrl*>(sink))
    log->FinishOperation(false);
  else if (sink)
    sink->Reset();
}

std::string ExistingStartFolder(const std::string& remembered, const std::string& fallback) {
  std::error_code ec;
  if (!remembered.empty() && std::filesystem::is_directory(remembered, ec)) return remembered;
  return fallback;
}
