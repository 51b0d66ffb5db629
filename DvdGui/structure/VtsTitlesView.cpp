#include "DvdGui/structure/VtsTitlesView.h"

#include <QResizeEvent>

#include "DvdGui/shell/InterfaceUtils.h"
#include "controls/TreeListCtrl.h"

CVtsTitlesView::CVtsTitlesView() { setObjectName("VTS titles"); }

bool CVtsTitlesView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                            std::uint32_t id) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x50000000, QRect(QPoint(0, 0), rect.size()), this, 1)) return false;
  if (style & 0x10000000u) show();
  return true;
}

void CVtsTitlesView::SetNode(CDvdNode* titles, const CVtsTitlesViewState* state) {
  m_node = titles;
  m_state = state ? *state : CVtsTitlesViewState{};
}

void CVtsTitlesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_list) m_list->setGeometry(rect());
}
