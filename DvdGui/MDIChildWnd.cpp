#include "DvdGui/MDIChildWnd.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "DvdGui/Document.h"
#include "DvdGui/View.h"

CMDIChildWnd::CMDIChildWnd() { setAttribute(Qt::WA_DeleteOnClose, false); }

CMDIChildWnd::~CMDIChildWnd() {
  // A view still attached goes with the window; its document forgets it first.
  if (m_view && m_view->GetDocument()) m_view->GetDocument()->RemoveView(m_view);
}

void CMDIChildWnd::SetView(CView* view) {
  m_view = view;
  setWidget(view);
}

CDocument* CMDIChildWnd::GetActiveDocument() const { return m_view ? m_view->GetDocument() : nullptr; }

void CMDIChildWnd::ActivateFrame(ShowCommand command) {
  switch (command) {
    case ShowCommand::Maximized: showMaximized(); break;
    case ShowCommand::Normal: showNormal(); break;
    case ShowCommand::Hide: hide(); return;
    case ShowCommand::Default:
    case ShowCommand::Show: show(); break;
  }
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
  // The area follows the focus when the main window is activated again.
  if (m_view) m_view->setFocus();
}

void CMDIChildWnd::DestroyWindow() {
  if (m_destroyed) return;
  m_destroyed = true;
  if (m_view && m_view->GetDocument()) m_view->GetDocument()->RemoveView(m_view);
  hide();
  deleteLater();
}

bool CMDIChildWnd::OnCmdMsg(std::uint32_t id, CCmdUI* ui) {
  if (m_view) {
    if (m_view->OnCmdMsg(id, ui)) return true;
  } else if (CDocument* document = GetActiveDocument()) {
    // A window without a view (the debugger's) stands for its document.
    if (document->OnCmdMsg(id, ui)) return true;
  }
  return CCmdTarget::OnCmdMsg(id, ui);
}

void CMDIChildWnd::closeEvent(QCloseEvent* event) {
  CDocument* document = m_view ? m_view->GetDocument() : nullptr;
  if (document && !document->CanCloseFrame(this)) {
    event->ignore();
    return;
  }
  event->ignore();  // DestroyWindow takes the window away itself
  DestroyWindow();
}
