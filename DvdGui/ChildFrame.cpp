/*
 * Keeps the maximised state in the profile, written as one window is destroyed and read as a later
 * one is activated.
 */
#include "DvdGui/ChildFrame.h"

#include "DvdGui/MainFrame.h"
#include "DvdGui/WinApp.h"
#include "platform/qt/Profile.h"

CChildFrame::CChildFrame() { setWindowFlag(Qt::WindowMinimizeButtonHint, true); }

void CChildFrame::ActivateFrame(ShowCommand command) {
  bool maximized = platform::GetProfileInt(CMainFrame::kSettingsSection, kMaximizedValue, 1) != 0;
  CWinApp* app = CWinApp::Get();
  CMainFrame* frame = app ? app->GetMainWnd() : nullptr;
  CMDIChildWnd* active = frame ? frame->MDIGetActive() : nullptr;
  if ((!active || active == this) && maximized && !isVisible()) command = ShowCommand::Maximized;
  CMDIChildWnd::ActivateFrame(command);
}

void CChildFrame::DestroyWindow() {
  // Saved before the base call, which hides the window and marks it destroyed; a second call then
  // leaves the stored value alone.
  if (!IsDestroyed()) platform::WriteProfileInt(CMainFrame::kSettingsSection, kMaximizedValue, isMaximized() ? 1 : 0);
  CMDIChildWnd::DestroyWindow();
}
