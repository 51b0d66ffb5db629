/*
 * Paints one column caption in a drag window by calling back into the header. The header pointer
 * is only borrowed, so the header must outlive this window's painting; its font is set before
 * DrawColumn draws.
 */
#include "controls/TreeListColumnDragImageWnd.h"

#include <QPainter>

#include "controls/DragWindow.h"
#include "controls/TreeListHeaderWnd.h"

CTreeListColumnDragImageWnd::CTreeListColumnDragImageWnd(CTreeListHeaderWnd* header, int column)
    : m_header(header), m_column(column) {
  MakeDragWindow(this);
}

void CTreeListColumnDragImageWnd::ShowImage() {
  show();
  setWindowOpacity(kDragWindowAlpha / 255.0);
}

void CTreeListColumnDragImageWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setFont(m_header->GetFont());
  m_header->DrawColumn(p, rect(), m_column);
}
