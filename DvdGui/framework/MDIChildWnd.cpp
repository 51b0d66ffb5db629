#include "DvdGui/framework/MDIChildWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>

#include "DvdGui/framework/Document.h"
#include "DvdGui/framework/View.h"

CMDIChildWnd::CMDIChildWnd() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The window menu's Close answers Ctrl+W on some desktops, where the program's New Window has it:
  // two owners make the key do nothing. Close keeps Ctrl+F4.
  if (QMenu* menu = systemMenu()) {
    for (QAction* action : menu->actions()) {
      QList<QKeySequence> keys = action->shortcuts();
      if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0) action->setShortcuts(keys);
    }
  }
}

CMDIChildWnd::~CMDIChildWnd() {
  // A view still attached goes with the window; its document forgets it first.
  if (m_view && m_view->GetDocument()) m_view->GetDocument()->RemoveView(m_view);
}

void CMDIChildWnd::SetView(CView* view) {
  m_view = view;
  setWidget(view);
}

CDocument* CMDIChildWnd::GetActiveDocument() const { return m_view ? m_view->GetDocument() : nullptr; }

std::optional<QSize> CMDIChildWnd::GetFirstNormalSize(const QSize& area) const {
  return QSize(area.width() * 3 / 4, area.height() * 3 / 4);
}

QSize CMDIChildWnd::sizeHint() const {
  QMdiArea* area = mdiArea();
  if (!area) return QMdiSubWindow::sizeHint();
  const QSize room = area->viewport()->size();
  const QSize first = GetFirstNormalSize(room).value_or(QSize(room.width() * 3 / 4, room.height() * 3 / 4));
  return first.expandedTo(minimumSizeHint()).boundedTo(room.expandedTo(minimumSizeHint()));
}

void CMDIChildWnd::ActivateFrame(ShowCommand command) {
  // A window shown for the first time in its normal state would take its contents' smallest size.
  if (!isVisible() && command != ShowCommand::Maximized && command != ShowCommand::Hide && !isMaximized()) {
    if (QMdiArea* area = mdiArea()) {
      const QSize room = area->viewport()->size();
      if (!GetFirstNormalSize(room))
        command = ShowCommand::Maximized;
      else
        resize(sizeHint());
    }
  }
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
  // Windows are maximised together: the window that becomes active when a maximised one goes is
  // maximised in turn (the area showed it restored), which also gives the main title its name back.
  const bool maximized = isMaximized();
  QMdiArea* area = mdiArea();
  hide();
  // The area forgets the window at once: until the deferred delete it would otherwise activate the
  // hidden window again when the main window is activated (after a failed import, for one), and
  // restore the window that is shown.
  if (area) area->removeSubWindow(this);
  deleteLater();
  if (!maximized || !area) return;
  const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (*it == this || !(*it)->isVisible()) continue;
    (*it)->showMaximized();
    area->setActiveSubWindow(*it);
    break;
  }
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
