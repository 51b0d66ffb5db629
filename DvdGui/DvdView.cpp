/*
 * Ties a view to its document's revisions: a jump takes the current revision, finds that
 * revision's location list and restores the state stored in the chosen entry.
 */
#include "DvdGui/DvdView.h"

#include <algorithm>

#include "DvdGui/DvdDoc.h"
#include "DvdGui/MainFrame.h"
#include "DvdGui/MDIChildWnd.h"
#include "DvdGui/WinApp.h"

CDvdView::CDvdView() { setMinimumSize(200, 150); }

CDvdDoc* CDvdView::GetDocument() const { return dynamic_cast<CDvdDoc*>(CView::GetDocument()); }

void CDvdView::ShowCurrentRevision() { update(); }

CViewLocationList& CDvdView::GetLocationList(int revision) {
  // Revision -1 is read as 0; cast without the clamp it would become 4294967295, and the history
  // would try to make that many lists.
  return m_locationHistory.GetLocationList(static_cast<std::uint32_t>(std::max(revision, 0)));
}

void CDvdView::GoToLocation(std::uint32_t index) {
  CDvdDoc* document = GetDocument();
  if (!document) return;
  CViewLocationList& list = GetLocationList(document->GetCurrentRevision());
  if (index >= list.GetCount()) return;
  list.current = index;
  SetViewState(list.GetAt(index).state);
}

CDvdView* GetActiveDvdView() {
  CWinApp* app = CWinApp::Get();
  CMainFrame* frame = app ? app->GetMainWnd() : nullptr;
  CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
  return child ? dynamic_cast<CDvdView*>(child->GetActiveView()) : nullptr;
}
