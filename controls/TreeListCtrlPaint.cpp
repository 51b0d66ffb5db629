// The tree-list control: layout, scroll bars and painting.
//
// Vertical scroll positions count rows, horizontal ones pixels. A scroll bar whose rows run 0..N-1 with
// a page of p shows as a Qt range 0..N-p with page step p; line and page moves follow our own rules in
// OnScrollAction.
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "controls/DrawText.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListHeaderWnd.h"
#include "controls/TreeListMemDC.h"
#include "controls/TreeListTipWnd.h"

namespace {
// A horizontal line over the pixels x1..x2-1 of row y, and a vertical one over rows y1..y2-1 of column x.
void DrawHLine(QPainter& p, int x1, int x2, int y, const QColor& c) {
  // The end is exclusive, so x1 = 10 and x2 = 14 fill pixels 10 to 13, and an empty or reversed
  // span draws nothing.
  if (x2 > x1) p.fillRect(x1, y, x2 - x1, 1, c);
}
void DrawVLine(QPainter& p, int x, int y1, int y2, const QColor& c) {
  if (y2 > y1) p.fillRect(x, y1, 1, y2 - y1, c);
}
void Dot(QPainter& p, int x, int y, const QColor& c) { p.fillRect(x, y, 1, 1, c); }
}  // namespace

QColor CTreeListCtrl::Color(int index) const { return ColorFromRef(m_colors[index]); }

int CTreeListCtrl::GetScrollPosV() const { return verticalScrollBar()->value(); }
int CTreeListCtrl::GetScrollPosH() const { return horizontalScrollBar()->value(); }
// QScrollBar clamps the value to its range, so callers may pass a position past either end.
void CTreeListCtrl::SetScrollPosV(int position) { verticalScrollBar()->setValue(position); }
void CTreeListCtrl::SetScrollPosH(int position) { horizontalScrollBar()->setValue(position); }

// The header counts here because UpdateScrollBars compares this sum with the full inner height,
// header included.
int CTreeListCtrl::GetTotalHeight() const {
  int header = m_header ? m_header->GetHeight() : 0;
  return header + GetRowCount() * m_rowHeight;
}

// A row cut off at the bottom is not counted: an area of 105 pixels with rows of 20 gives 5.
// PaintTo and GetItemRect add their own allowance for the cut row.
int CTreeListCtrl::WholeRowsInArea() const { return m_rowHeight > 0 ? m_rowArea.height() / m_rowHeight : 0; }

void CTreeListCtrl::Repaint() {
  viewport()->update();
  if (m_header) m_header->update();
}

void CTreeListCtrl::SetRedraw(bool on) {
  setUpdatesEnabled(on);
  // However many layouts were asked for while updates were off, they left one flag, so a single
  // RecalcLayout catches up.
  if (on && m_layoutPending) RecalcLayout();
}

void CTreeListCtrl::RecalcLayout() {
  if (!m_header || !m_tip) return;
  // While redrawing is off (a bulk change), the layout waits for SetRedraw(true).
  if (!updatesEnabled()) {
    m_layoutPending = true;
    return;
  }
  m_layoutPending = false;
  m_tip->Hide();
  // Showing or hiding a bar resizes the viewport, so the bars are settled before its rectangle is
  // read. A resize event raised meanwhile can re-enter this method; m_inLayout then makes the
  // inner UpdateScrollBars return at once.
  UpdateScrollBars();
  m_clientRect = viewport()->rect();
  m_headerRect = m_clientRect;
  m_rowArea = m_clientRect;
  m_header->Layout(m_headerRect);
  if (m_headerRect.height() == 0) {
    m_rowArea = m_clientRect;
  } else if (m_headerRect.height() >= m_clientRect.height()) {
    // The header leaves no room for rows. The area gets height 0 just below it, which makes
    // WholeRowsInArea return 0.
    m_rowArea = QRect(m_clientRect.left(), m_headerRect.top() + m_headerRect.height(), m_clientRect.width(), 0);
  } else {
    // Only the top edge moves and the bottom stays: a client 300 high with a header of 20 at its
    // top leaves 280 pixels for rows.
    m_rowArea.setTop(m_headerRect.top() + m_headerRect.height());
  }
  UpdateScrollBars();
}

void CTreeListCtrl::UpdateScrollBars() {
  // Changing a range below can resize the viewport and lead back here through resizeEvent and
  // RecalcLayout; the flag stops that recursion.
  if (m_inLayout) return;
  m_inLayout = true;
  int frame = frameWidth();
  // Measured from the outer widget less its frame, not from the viewport, so the result does not
  // depend on which bars are showing now.
  int availW = width() - 2 * frame;
  int availH = height() - 2 * frame;
  int barW = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  int barH = barW;
  int totalH = GetTotalHeight();
  bool noH = (m_exStyle & (TLXS_NOHSCROLL | TLXS_NOSCROLLBARS)) != 0;
  bool noV = (m_exStyle & (TLXS_NOVSCROLL | TLXS_NOSCROLLBARS)) != 0;
  // The client width the columns are stretched to is the one this update will leave: less a vertical
  // bar when the rows need one (a stretched last column never needs a horizontal bar).
  if (m_exStyle & TLXS_STRETCHLAST) StretchLastColumn((!noV && availH < totalH) ? std::max(0, availW - barW) : availW);
  // Read only after the stretch above, which changes the width of the last column.
  int totalW = GetTotalColumnWidth();
  bool needH = false, needV = false;
  if (!noH && availW < totalW) {
    needH = true;
    availH = availH > barH ? availH - barH : 0;
  }
  // Each bar takes room from the other direction, so the horizontal need is tested again once a
  // vertical bar is added. With 200 x 100 inside, bars of 16, columns of 190 and a total height of
  // 110, the rows need a bar, 184 pixels remain for 190, and a horizontal bar follows.
  if (!noV && availH < totalH) {
    needV = true;
    availW = availW > barW ? availW - barW : 0;
    if (!noH && !needH && availW < totalW) {
      needH = true;
      availH = availH > barH ? availH - barH : 0;
    }
  }
  QScrollBar* h = horizontalScrollBar();
  if (needH) {
    h->setPageStep(availW > 0 ? availW : 1);
    h->setSingleStep(1);
    // Columns of 500 pixels in a width of 300 give 0..200; at 200 the right edge of the last
    // column meets the right edge of the view.
    h->setRange(0, totalW - availW);
  } else {
    // An empty range also forces the value back to 0, so no old offset remains when everything
    // fits.
    h->setRange(0, 0);
  }
  QScrollBar* v = verticalScrollBar();
  if (needV) {
    int header = m_header ? m_header->GetHeight() : 0;
    // The header does not scroll, so its height comes off before rows are counted. With 305
    // pixels, a header of 20 and rows of 20, the page is 285 / 20 = 14; 100 rows then give the
    // range 0..86, and position 86 shows rows 86 to 99.
    int rowAreaH = availH > header ? availH - header : 0;
    int page = m_rowHeight > 0 ? rowAreaH / m_rowHeight : 1;
    // Even an area lower than one row scrolls by a row at a time; a page of 0 would make page
    // moves do nothing.
    if (page < 1) page = 1;
    int rows = GetRowCount();
    v->setPageStep(page);
    v->setSingleStep(1);
    v->setRange(0, rows > page ? rows - page : 0);
  } else {
    v->setRange(0, 0);
  }
  if (m_header) m_header->update();
  m_inLayout = false;
}

void CTreeListCtrl::OnScrollAction(Qt::Orientation orientation, int action) {
  QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  // When QAbstractSlider reports an action, value() still holds the old position while
  // sliderPosition() already has Qt's proposed one. The move is worked out afresh from the old
  // value, and setSliderPosition at the end replaces the proposal.
  int position = bar->value();
  int page = bar->pageStep();
  int last = bar->maximum();  // the range end less the page, plus one
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      if (position < last) ++position;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      if (position > 0) --position;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      // Stops at the end of the range: from 80 with a page of 14 and a last position of 86, the
      // result is 86, not 94.
      position = std::min(position + page, last);
      break;
    case QAbstractSlider::SliderPageStepSub:
      position = std::max(position - page, 0);
      break;
    case QAbstractSlider::SliderToMinimum:
      position = 0;
      break;
    case QAbstractSlider::SliderToMaximum:
      position = last;
      break;
    case QAbstractSlider::SliderMove:
      // For a drag, the position under the user's hand is the slider position, so it is taken as
      // it is.
      position = bar->sliderPosition();
      break;
    default:
      break;
  }
  if (orientation == Qt::Vertical && position == 0 && m_rowHeight > 0 &&
      m_clientRect.height() / m_rowHeight >= GetRowCount())
    RecalcLayout();
  bar->setSliderPosition(position);
}

// The distances are ignored and no pixels are shifted: everything is repainted, and the painting
// code reads the new positions from the bars. The tip is hidden because the cell it belongs to may
// have moved.
void CTreeListCtrl::scrollContentsBy(int, int) {
  if (m_tip) m_tip->Hide();
  viewport()->update();
  if (m_header) m_header->update();
}

void CTreeListCtrl::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  RecalcLayout();
}

void CTreeListCtrl::changeEvent(QEvent* event) {
  // Row colours, the background tile and the button face all depend on isEnabled(), so a change
  // needs a full repaint as well as passing the state on to the child windows.
  if (event->type() == QEvent::EnabledChange) {
    if (m_header) m_header->setEnabled(isEnabled());
    if (m_tip) m_tip->setEnabled(isEnabled());
    Repaint();
  }
  QAbstractScrollArea::changeEvent(event);
}

int CTreeListCtrl::EnsureVisible(CTreeListItem* item, int column) {
  item = Resolve(item);
  if (!item || item == m_root.get()) return 1;
  // This must come before GetItemRow, since opening parents changes which rows are visible and so
  // the numbering.
  ExpandParents(item, column);
  int r = GetItemRow(item);
  int t = GetScrollPosV();
  int p = WholeRowsInArea();
  // From here p is the distance from the first row to the last whole one. With 10 whole rows p is
  // 9: at position 5, rows 5 to 14 need no scrolling, and row 20 moves the position to 11, which
  // makes it the last whole row.
  if (p >= 1) p -= 1;
  if (r < t)
    SetScrollPosV(r);
  else if (r > t + p)
    SetScrollPosV(r - p);
  int left = 0, right = 0;
  bool found = false;
  // Columns are added up in display order, as the painting does, because a column's index says
  // nothing about its place on screen.
  for (int c : m_order) {
    int w = m_columns[static_cast<std::size_t>(c)]->GetWidth();
    if (c == column) {
      right = left + w;
      found = true;
      break;
    }
    left += w;
  }
  // A column that is not in the order is treated as an empty one at the far right end.
  if (!found) right = left = GetTotalColumnWidth();
  int h = GetScrollPosH();
  int clientW = m_rowArea.width();
  if (column == 0 && (m_style & TLS_TREE)) {
    // A row's name starts at its indent: that start is what is brought into view, never the far end
    // of a tree column wider than the list, which would cut every name at its start.
    const int indent = left + (item->m_level - 1) * kIndent;
    // If the indent is less than the client width, the view goes back to the column's own start,
    // so that the tree lines show too. In a view of 300 with the column at 0, an indent of 60
    // scrolls to 0 and an indent of 400 scrolls to 400.
    if (indent < h || indent >= h + clientW) SetScrollPosH(indent < clientW ? left : indent);
    Repaint();
    return 1;
  }
  if (left <= h)
    SetScrollPosH(left);
  else if (right > h + clientW)
    SetScrollPosH(right - left <= clientW ? right - clientW : left);
  Repaint();
  return 1;
}

bool CTreeListCtrl::GetItemRect(CTreeListItem* item, QRect* out) const {
  int row = GetItemRow(item);
  int first = GetScrollPosV();
  // The allowance of 2 matches the number of rows DrawRows can paint, so a row cut off at the
  // bottom still has a rectangle. On failure the output is left untouched, and it may be null.
  if (row < 0 || m_rowHeight <= 0 || row < first || row >= first + WholeRowsInArea() + 2) return false;
  if (out)
    *out = QRect(m_rowArea.left() - GetScrollPosH(), m_rowArea.top() + (row - first) * m_rowHeight,
                 GetTotalColumnWidth(), m_rowHeight);
  return true;
}

bool CTreeListCtrl::GetCellRect(CTreeListItem* item, int column, QRect* out, bool textOnly) const {
  QRect row;
  if (!GetItemRect(item, &row)) return false;
  int x = row.left();
  for (int c : m_order) {
    int w = m_columns[static_cast<std::size_t>(c)]->GetWidth();
    if (c == column) {
      QRect cell(x, row.top(), w, row.height());
      if (column == 0 && textOnly) {
        // setLeft keeps the right edge, so the cell gets narrower by the 2 pixel margin and
        // whatever stands before the text. Fewer than 2 pixels left counts as no text area.
        cell.setLeft(cell.left() + 2 + TreeColumnLead(item));
        if (cell.width() < 2) return false;
      }
      if (out) *out = cell;
      return true;
    }
    x += w;
  }
  return false;
}

// Painting -----------------------------------------------------------------------------------------

void CTreeListCtrl::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  QRect clip = event->rect();
  if (!m_headerRect.isEmpty()) {
    // The header's rectangle is kept out of the painted region, so rows and background cannot draw
    // over it. If nothing else needs painting, there is nothing to do.
    QRegion region = QRegion(clip).subtracted(QRegion(m_headerRect));
    if (region.isEmpty()) return;
    painter.setClipRegion(region);
    clip = region.boundingRect();
  }
  if (m_runState & kStateBuffered) {
    CTreeListMemDC memDC(&painter, clip);
    PaintTo(memDC.Painter(), clip);
  } else {
    PaintTo(painter, clip);
  }
}

void CTreeListCtrl::PaintTo(QPainter& painter, const QRect& clip) {
  if (clip.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawBackground(painter, clip);
  // DrawRows includes the row firstRow + rowCount, so it covers two rows more than fit whole. An
  // area of 105 with rows of 20 passes 6 and covers 7 rows, which reaches past the bottom edge.
  DrawRows(painter, clip, GetScrollPosV(), m_rowHeight > 0 ? m_rowArea.height() / m_rowHeight + 1 : 0, m_rowArea.top());
}

void CTreeListCtrl::DrawBackground(QPainter& painter, const QRect& clip) {
  bool enabled = isEnabled();
  if (m_style & TLS_BKBITMAP) {
    const QImage& tile = m_background[enabled ? 0 : 1];
    int tw = tile.width(), th = tile.height();
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    // Tiles start left of the view so that the pattern moves with the columns: at position 70 a
    // tile 64 wide starts at -6. Vertically they start at 0 whatever the row position.
    for (int x = -(GetScrollPosH() % tw); x < m_clientRect.right() + 1; x += tw)
      for (int y = 0; y < m_clientRect.bottom() + 1; y += th) painter.drawImage(x, y, tile);
    painter.restore();
    return;
  }
  int index = (m_style & TLS_BKCOLOR) ? kColorBkColor : kColorBackground;
  if (!enabled) index += kColorDisabledOffset;
  painter.fillRect(clip, Color(index));
}

QColor CTreeListCtrl::RowColor(int displayRow) const {
  int index = kColorBackground;
  // The stripe follows the row number on display, not the item, so colours alternate without a
  // break into the empty rows and shift when items above are opened or closed.
  if (m_style & TLS_ZEBRA) index = (displayRow & 1) ? kColorZebraOdd : kColorZebraEven;
  if (!isEnabled()) index += kColorDisabledOffset;
  return Color(index);
}

void CTreeListCtrl::DrawRows(QPainter& painter, const QRect& clip, int firstRow, int rowCount, int top) {
  m_paintedRows = 0;
  if ((GetItemCount() == 0 && !(m_exStyle & TLXS_PAINTEMPTY)) || m_rowHeight <= 0) return;
  painter.save();
  painter.setFont(m_font);
  const int h = m_rowHeight;
  const int left = m_rowArea.left() - GetScrollPosH();
  const int totalW = GetTotalColumnWidth();
  const int clientRight = m_clientRect.left() + m_clientRect.width();
  const QColor grid = Color(kColorGrid);
  int y = top;
  int r = firstRow;
  CTreeListItem* item = GetVisibleItemAt(firstRow);
  QRect lastRow;
  // The walk stops when the rows or the items run out. In the second case r and y already stand at
  // the first empty row, where the loop for empty rows carries on.
  for (; r <= firstRow + rowCount && item; ++r, item = GetNextVisibleItem(item, true), y += h) {
    QRect row(left, y, totalW, h);
    ++m_paintedRows;
    // With a background bitmap the row is not filled, or the tiles drawn earlier would be hidden.
    if (!(m_style & TLS_BKBITMAP)) painter.fillRect(row, RowColor(r));
    DrawRow(painter, item, row, r);
    if ((m_style & TLS_HGRIDEXTEND) && left + totalW < clientRight) DrawHLine(painter, left + totalW, clientRight, y + h - 1, grid);
    lastRow = row;
  }
  if (GetItemCount() > 0 && !lastRow.isNull() && (m_style & TLS_HGRID) && !(m_style & (TLS_HGRIDEMPTY | TLS_VGRIDEMPTY)))
    DrawHLine(painter, lastRow.left(), lastRow.left() + lastRow.width() - 1, lastRow.top() + h - 1, grid);
  if (!(m_exStyle & TLXS_NOEMPTYROWS)) {
    for (; r <= firstRow + rowCount; ++r, y += h) {
      QRect row(left, y, totalW, h);
      ++m_paintedRows;
      painter.fillRect(row, RowColor(r));
      DrawEmptyRow(painter, row);
    }
  }
  painter.restore();
}

void CTreeListCtrl::DrawEmptyRow(QPainter& painter, const QRect& row) {
  const QColor grid = Color(kColorGrid);
  const int bottom = row.top() + row.height();
  int x = row.left();
  for (int c : m_order) {
    int w = m_columns[static_cast<std::size_t>(c)]->GetWidth();
    if (w == 0) continue;
    if (m_style & TLS_HGRIDEMPTY) {
      // Column 0 gets its line only with TLS_HGRIDTREE, and one pixel shorter than the other
      // columns.
      if (c != 0 || (m_style & TLS_HGRIDTREE)) DrawHLine(painter, x, x + w - (c == 0 ? 1 : 0), bottom - 1, grid);
    }
    if (m_style & TLS_VGRIDEMPTY) DrawVLine(painter, x + w - 1, row.top(), bottom, grid);
    x += w;
  }
  int clientRight = m_clientRect.left() + m_clientRect.width();
  if ((m_style & TLS_HGRIDEMPTY) && (m_style & TLS_HGRIDEXTEND) && x < clientRight) DrawHLine(painter, x, clientRight, bottom - 1, grid);
}

void CTreeListCtrl::DrawRow(QPainter& painter, CTreeListItem* item, const QRect& rowRect, int) {
  const bool focused = (m_runState & kStateFocused) != 0;
  QRect back = rowRect;
  // The pixels of the grid lines stay outside the fill and, since it uses the same rectangle,
  // outside the focus frame.
  if (m_style & TLS_HGRID) back.setHeight(back.height() - 1);
  if (m_style & TLS_VGRID) back.setWidth(back.width() - 1);
  int fill = -1;
  // The drop target wins over the selection. A selected row without focus gets a fill only with
  // TLS_SHOWSELALWAYS.
  if (item == m_dropHilite) {
    fill = kColorDropHilite;
  } else if (item->IsSelected() && (m_style & TLS_FULLROWSELECT)) {
    if (focused)
      fill = ((m_style & TLS_MULTISELECT) && item != m_current) ? kColorSelMulti : kColorSelCurrent;
    else if (m_style & TLS_SHOWSELALWAYS)
      fill = kColorSelNoFocus;
  }
  // A colour given to the whole row fills the row; a colour of single cells only their cells (below).
  bool rowColour = item->GetBkColor(0) != kNoColor;
  for (std::size_t c = 1; rowColour && c < m_columns.size(); ++c)
    rowColour = item->GetBkColor(static_cast<int>(c)) == item->GetBkColor(0);
  // A common colour of the whole row replaces the selection or drop fill here; DrawCellText lets a
  // cell's own colour win in the same way.
  if (rowColour)
    painter.fillRect(back, ColorFromRef(item->GetBkColor(0)));
  else if (fill >= 0)
    painter.fillRect(back, Color(fill));

  int x = rowRect.left();
  for (int c : m_order) {
    int w = m_columns[static_cast<std::size_t>(c)]->GetWidth();
    if (w == 0) continue;
    QRect cell(x, rowRect.top(), w, rowRect.height());
    if (c == 0 && (m_style & TLS_TREE))
      DrawTreeCell(painter, item, c, cell);
    else if (c == 0)
      DrawListCell(painter, item, c, cell);
    else
      DrawPlainCell(painter, item, c, cell);
    x += w;
  }

  if (item == m_caret && !(m_exStyle & TLXS_NOFOCUSRECT)) {
    // A dotted frame: every other pixel in the text colour, the others in the background colour.
    int bgIndex = (m_style & (TLS_BKBITMAP | TLS_BKCOLOR)) ? kColorBkColor : kColorBackground;
    if (!isEnabled()) bgIndex += kColorDisabledOffset;
    QColor fg = Color(kColorText), bg = Color(bgIndex);
    QRect f = back;
    int x0 = f.left(), x1 = f.left() + f.width() - 1, y0 = f.top(), y1 = f.top() + f.height() - 1;
    // Each pixel is coloured by the parity of its distance from the top left corner, across plus
    // down, so the pattern runs unbroken round all four corners. The frame comes after the cells,
    // whose fills would cover it.
    for (int xx = x0; xx <= x1; ++xx) {
      Dot(painter, xx, y0, ((xx - x0) & 1) ? bg : fg);
      Dot(painter, xx, y1, ((xx - x0 + y1 - y0) & 1) ? bg : fg);
    }
    for (int yy = y0 + 1; yy < y1; ++yy) {
      Dot(painter, x0, yy, ((yy - y0) & 1) ? bg : fg);
      Dot(painter, x1, yy, ((x1 - x0 + yy - y0) & 1) ? bg : fg);
    }
  }
}

bool CTreeListCtrl::HasButton(const CTreeListItem* item) const {
  // An item that was never expanded keeps its button even without children; the button goes only
  // once the item has been expanded and has none.
  return !(item->WasExpandedOnce() && !item->HasChildren());
}

void CTreeListCtrl::DrawSlot(QPainter& painter, int left, int top, bool up, bool right, bool down) {
  if (!(m_style & TLS_LINES)) return;
  const QColor c = Color(kColorLines);
  const int cx = left + kIndent / 2 - 1;
  const int cy = top + m_rowHeight / 2 - 1;
  if (right)
    for (int x = cx; x <= left + kIndent; x += 2) Dot(painter, x, cy, c);
  // Dots start at the centre and step by 2, so all arms share the centre dot. With rows of 18 and
  // top 100, cy is 108: the upper arm ends at 100, the lower at 118, the next row's first pixel,
  // which the clip set in DrawTreeCell cuts off.
  if (up)
    for (int y = cy; y >= top; y -= 2) Dot(painter, cx, y, c);
  if (down)
    for (int y = cy; y <= top + m_rowHeight; y += 2) Dot(painter, cx, y, c);
}

void CTreeListCtrl::DrawButton(QPainter& painter, int cx, int cy, int kind) {
  // kind 1: black minus, 2: black plus, 3: grey plus.
  const QColor frame = Color(kColorLines);
  // A 9 x 9 square with a 7 x 7 one inside leaves a frame one pixel wide; the sign is 5 pixels
  // long, cx - 2 to cx + 2.
  painter.fillRect(cx - 4, cy - 4, 9, 9, frame);
  painter.fillRect(cx - 3, cy - 3, 7, 7, isEnabled() ? QColor(255, 255, 255) : QColor(0xD0, 0xD0, 0xD0));
  const QColor sign = kind == 3 ? frame : QColor(0, 0, 0);
  DrawHLine(painter, cx - 2, cx + 3, cy, sign);
  if (kind != 1) DrawVLine(painter, cx, cy - 2, cy + 3, sign);
}

void CTreeListCtrl::DrawVLineGrid(QPainter& painter, const QRect& cell) {
  if (m_style & TLS_VGRID) DrawVLine(painter, cell.left() + cell.width() - 1, cell.top(), cell.top() + cell.height(), Color(kColorGrid));
}

// x is moved past everything drawn, so the caller knows where the text area begins. An item
// showing check box, lock and image moves it by 16 + 8 + 16 + 2 = 42; a part its state does not
// show takes no room.
void CTreeListCtrl::DrawBoxesAndImage(QPainter& painter, CTreeListItem* item, int& x, const QRect& cell) {
  const int top = cell.top() + (m_rowHeight - 16) / 2;
  const bool blend = item == m_dropHilite || item == m_dropMark;
  if ((m_style & TLS_CHECKBOXES) && (item->m_state & TLIS_SHOWCHECKBOX)) {
    m_checkImages.Draw(painter, item->GetCheck(), x, top, blend);
    x += 16;
  }
  if ((m_style & TLS_LOCKBOXES) && (item->m_state & TLIS_SHOWLOCK)) {
    m_lockImages.Draw(painter, item->GetLock(), x, top, blend);
    x += 8;
  }
  if ((m_style & TLS_IMAGES) && (item->m_state & TLIS_SHOWIMAGE)) {
    bool open = item->IsExpanded() && item->HasChildren() && (m_style & TLS_TREE);
    // Images 0 and 1 are closed and open, 2 and 3 the same for the current item. Only an expanded
    // item with children in tree style counts as open.
    int which = item == m_current ? (open ? 3 : 2) : (open ? 1 : 0);
    if (m_itemImages) m_itemImages->Draw(painter, item->GetImage(which), x, top);
    x += 16;
  }
  if (m_style & (TLS_LOCKBOXES | TLS_IMAGES)) x += 2;
}

void CTreeListCtrl::DrawTreeCell(QPainter& painter, CTreeListItem* item, int column, const QRect& cell) {
  // The clip below is 5 pixels narrower than the cell, so 6 is the least width that leaves
  // anything to draw in.
  if (cell.width() < 6) return;
  painter.save();
  painter.setClipRect(QRect(cell.left() + 2, cell.top(), cell.width() - 5, cell.height()), Qt::IntersectClip);
  const int base = cell.left() + 2;
  const int top = cell.top();
  if (m_style & TLS_LINES) {
    // Ancestor lines: a vertical line in the slot of every ancestor that has a next sibling.
    CTreeListItem* ancestors[64];
    int depth = 0;
    // Ancestors are gathered from the nearest outwards; past 64 levels the outermost ones get no
    // line.
    for (CTreeListItem* a = item->m_parent; a && a != m_root.get() && depth < 64; a = a->m_parent) ancestors[depth++] = a;
    for (int i = 0; i < depth; ++i) {
      CTreeListItem* a = ancestors[i];
      int l = a->m_level;
      if (l == 1 && !(m_style & TLS_LINESATROOT)) continue;
      if (a->m_nextSibling) DrawSlot(painter, base + (l - 1) * kIndent, top, true, false, true);
    }
  }
  int x = base + (item->m_level - 1) * kIndent;
  if (m_style & (TLS_LINES | TLS_BUTTONS)) {
    bool up, down;
    if (item->m_level == 1) {
      bool atRoot = (m_style & TLS_LINESATROOT) != 0;
      // A top-level item is joined only to its siblings, and only with TLS_LINESATROOT. A deeper
      // item always has an upper arm, which leads to its parent or previous sibling.
      up = atRoot && item->m_prevSibling;
      down = atRoot && item->m_nextSibling;
    } else {
      up = true;
      down = item->m_nextSibling != nullptr;
    }
    DrawSlot(painter, x, top, up, true, down);
    if ((m_style & TLS_BUTTONS) && HasButton(item)) {
      int kind = item->IsExpanded() ? 1 : item->WasExpandedOnce() ? 2 : 3;
      DrawButton(painter, x + kIndent / 2 - 1, top + m_rowHeight / 2 - 1, kind);
    }
    x += kIndent;
  }
  DrawBoxesAndImage(painter, item, x, cell);
  const int right = cell.left() + cell.width();
  // The fill runs from the end of the images to the cell's edge, and the text sits 2 pixels in
  // from the left and 3 from the right. For a cell 0..99 and x = 40, the text gets 55 pixels from
  // 42.
  QRect fill(x, top, right - x, cell.height() - ((m_style & TLS_HGRID) ? 1 : 0));
  QRect text(fill.left() + 2, fill.top(), fill.width() - 5, fill.height());
  DrawCellText(painter, item, column, fill, text);
  // The clip must go before the grid lines are drawn, as they lie partly outside it.
  painter.restore();
  if (m_style & TLS_HGRIDTREE) DrawHLine(painter, cell.left(), right - 1, top + cell.height() - 1, Color(kColorGrid));
  DrawVLineGrid(painter, cell);
}

void CTreeListCtrl::DrawListCell(QPainter& painter, CTreeListItem* item, int column, const QRect& cell) {
  if (cell.width() < 6) return;
  painter.save();
  painter.setClipRect(QRect(cell.left() + 2, cell.top(), cell.width() - 5, cell.height()), Qt::IntersectClip);
  // As in DrawTreeCell, but with no indent, lines or button: the images start straight at the
  // margin.
  int x = cell.left() + 2;
  DrawBoxesAndImage(painter, item, x, cell);
  const int right = cell.left() + cell.width();
  QRect fill(x, cell.top(), right - x, cell.height() - ((m_style & TLS_HGRID) ? 1 : 0));
  QRect text(fill.left() + 2, fill.top(), fill.width() - 5, fill.height());
  DrawCellText(painter, item, column, fill, text);
  painter.restore();
  if (m_style & TLS_HGRIDTREE) DrawHLine(painter, cell.left(), right - 1, cell.top() + cell.height() - 1, Color(kColorGrid));
  DrawVLineGrid(painter, cell);
}

void CTreeListCtrl::DrawPlainCell(QPainter& painter, CTreeListItem* item, int column, const QRect& cell) {
  QRect fill(cell.left(), cell.top(), cell.width(), cell.height() - ((m_style & TLS_HGRID) ? 1 : 0));
  QRect text(fill.left() + 2, fill.top(), fill.width() - 5, fill.height());
  DrawCellText(painter, item, column, fill, text);
  if (m_style & TLS_HGRID) DrawHLine(painter, cell.left(), cell.left() + cell.width(), cell.top() + cell.height() - 1, Color(kColorGrid));
  DrawVLineGrid(painter, cell);
}

void CTreeListCtrl::DrawCellText(QPainter& painter, CTreeListItem* item, int column, const QRect& fill, const QRect& text) {
  // Colours are chosen in rising priority: the item's state, then its own cell colours, then the
  // focus column.
  if (fill.isEmpty()) return;
  const bool focused = (m_runState & kStateFocused) != 0;
  int back = -1, fore = kColorText;
  if (item == m_dropHilite) {
    back = kColorDropHilite;
    fore = kColorDropHiliteText;
  } else if (item->IsSelected()) {
    if (focused) {
      bool multi = (m_style & TLS_MULTISELECT) && item != m_current;
      back = multi ? kColorSelMulti : kColorSelCurrent;
      fore = multi ? kColorSelMultiText : kColorSelCurrentText;
    } else if (m_style & TLS_SHOWSELALWAYS) {
      fore = kColorSelNoFocusText;
      // With full row selection DrawRow has already filled the row, so only the text colour is set
      // here.
      back = (m_style & TLS_FULLROWSELECT) ? -1 : kColorSelNoFocus;
    }
  }
  QColor backColor = back >= 0 ? Color(back) : QColor();
  QColor textColor = Color(fore);
  if (item->GetBkColor(column) != kNoColor) backColor = ColorFromRef(item->GetBkColor(column));
  if (item->GetTextColor(column) != kNoColor) textColor = ColorFromRef(item->GetTextColor(column));
  if ((m_style & TLS_FOCUSCOLUMN) && column == m_focusColumn) {
    backColor = Color(kColorDropHilite);
    textColor = Color(kColorDropHiliteText);
  }
  // An invalid colour means nothing was chosen, and the row's background shows through. The fill
  // comes before the text checks, so a cell without text is still coloured.
  if (backColor.isValid()) painter.fillRect(fill, backColor);
  if (text.isEmpty()) return;
  const char* s = item->GetText(column);
  if (!s || !*s) return;
  const CTreeListColumn* c = GetColumn(column);
  painter.setPen(textColor);
  DrawFormattedText(painter, text, QString::fromUtf8(s), (c ? c->GetTextFormat() : 0) | textformat::kNoPrefix);
}
