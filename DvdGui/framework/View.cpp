/*
 * Links a widget to its document and frame: commands try the view's own handlers before the
 * document's, and a view that is destroyed first removes itself from its document.
 */
#include "DvdGui/framework/View.h"

#include "DvdGui/framework/Document.h"
#include "DvdGui/framework/MDIChildWnd.h"

CView::CView(QWidget* parent) : QWidget(parent) {}

CView::~CView() {
  if (m_document) m_document->RemoveView(this);
}

CMDIChildWnd* CView::GetParentFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(w)) return frame;
  return nullptr;
}

bool CView::OnCmdMsg(std::uint32_t id, CCmdUI* ui) {
  if (CCmdTarget::OnCmdMsg(id, ui)) return true;
  return m_document && m_document->OnCmdMsg(id, ui);
}
