#include "DvdGui/DvdView.h"

#include "DvdGui/DvdDoc.h"
#include "DvdGui/MainFrame.h"
#include "DvdGui/MDIChildWnd.h"
#include "DvdGui/WinApp.h"

CDvdView::CDvdView() { setMinimumSize(200, 150); }

CDvdDoc* CDvdView::GetDocument() const { return dynamic_cast<CDvdDoc*>(CView::GetDocument()); }

void CDvdView::ShowCurrentRevision() { update(); }

CDvdView* GetActiveDvdView() {
  CWinApp* app = CWinApp::Get();
  CMainFrame* frame = app ? app->GetMainWnd() : nullptr;
  CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
  return child ? dynamic_cast<CDvdView*>(child->GetActiveView()) : nullptr;
}
