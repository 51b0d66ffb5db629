/*
 * Carries a project window's maximised state and normal size from one window to the next through
 * the profile: DestroyWindow writes them, and ActivateFrame and GetFirstNormalSize read them back
 * for a later window.
 */
#include "DvdGui/app/ChildFrame.h"

#include "DvdGui/app/MainFrame.h"
#include "DvdGui/framework/Document.h"
#include "DvdGui/framework/MDIFrameWnd.h"
#include "platform/qt/Profile.h"

CChildFrame::CChildFrame() { setWindowFlag(Qt::WindowMinimizeButtonHint, true); }

void CChildFrame::ActivateFrame(ShowCommand command) {
  bool maximized = platform::GetProfileInt(CMainFrame::kSettingsSection, kMaximizedValue, 1) != 0;
  CDocument* document = GetActiveDocument();
  CMDIFrameWnd* frame = document ? document->GetMainFrame() : nullptr;
  CMDIChildWnd* active = frame ? frame->MDIGetActive() : nullptr;
  // Without a document or main frame, active is null and the window counts as the first. One
  // already visible keeps the caller's command, so activating it again does not maximise it.
  if ((!active || active == this) && maximized && !isVisible()) command = ShowCommand::Maximized;
  CMDIChildWnd::ActivateFrame(command);
}

void CChildFrame::DestroyWindow() {
  // Read before the base class destroys the window; a repeated call writes nothing.
  if (!IsDestroyed()) {
    platform::WriteProfileInt(CMainFrame::kSettingsSection, kMaximizedValue, isMaximized() ? 1 : 0);
    // Only a normal window's size is stored, so closing a maximised one keeps the earlier CF_W and
    // CF_H.
    if (!isMaximized() && !isMinimized() && isVisible()) {
      platform::WriteProfileInt(CMainFrame::kSettingsSection, kWidthValue, width());
      platform::WriteProfileInt(CMainFrame::kSettingsSection, kHeightValue, height());
    }
  }
  CMDIChildWnd::DestroyWindow();
}

std::optional<QSize> CChildFrame::GetFirstNormalSize(const QSize& area) const {
  const QSize saved(platform::GetProfileInt(CMainFrame::kSettingsSection, kWidthValue, 0),
                    platform::GetProfileInt(CMainFrame::kSettingsSection, kHeightValue, 0));
  // A size below a usable one (a window left at its smallest), or larger than the room, is not taken.
  const QSize smallest = minimumSizeHint().expandedTo(QSize(kSmallestUsableWidth, kSmallestUsableHeight));
  // Values never stored read as 0 and fail here; so does 300x500, since 300 is below 320.
  if (saved.width() < smallest.width() || saved.height() < smallest.height() || saved.width() > area.width() ||
      saved.height() > area.height())
    return CMDIChildWnd::GetFirstNormalSize(area);
  return saved;
}
