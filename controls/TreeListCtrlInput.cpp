// The tree-list control: selection, hit testing, mouse, wheel, keys, focus, the cell tip, and the
// switched-off features (in-place editing, check and lock boxes, dragging rows).
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>

#include "controls/TreeListCombo.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListDragImageWnd.h"
#include "controls/TreeListDropArrowWnd.h"
#include "controls/TreeListEdit.h"
#include "controls/TreeListHeaderWnd.h"
#include "controls/TreeListStatic.h"
#include "controls/TreeListTipWnd.h"

namespace {
// The window under a screen point that takes mouse input: the drag image and the arrows, which follow
// the cursor, and the tip are looked through.
QWidget* InputWidgetAt(const QPoint& globalPoint) {
  // Qt may answer a window that lets input pass through. The first such answer is rejected here,
  // and the visible top-level windows are then searched by their frames instead.
  QWidget* w = QApplication::widgetAt(globalPoint);
  if (w && !(w->window()->windowFlags() & Qt::WindowTransparentForInput)) return w;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || (top->windowFlags() & Qt::WindowTransparentForInput)) continue;
    if (!top->frameGeometry().contains(globalPoint)) continue;
    // frameGeometry is in screen coordinates, but childAt wants the window's own, hence the
    // mapping. A null child means the point lies on the window's bare surface, so the window
    // itself is the answer.
    QWidget* child = top->childAt(top->mapFromGlobal(globalPoint));
    return child ? child : top;
  }
  return nullptr;
}
}  // namespace

// Selection -----------------------------------------------------------------------------------------

int CTreeListCtrl::SelectItem(CTreeListItem* item, int column, bool ctrl, bool shift) {
  // Answers -1 when the parent refuses the change and 0 otherwise. The modifiers pick one of four
  // paths: plain replaces the selection, Ctrl toggles one row, Shift replaces it with the run from
  // the anchor, and Ctrl+Shift adds that run to what is already selected.
  const bool multi = (m_style & TLS_MULTISELECT) != 0;
  if (!multi) {
    ctrl = shift = false;
    m_anchor = item;
  } else if (!(shift && m_anchor)) {
    // The anchor stays put only while Shift extends from an existing one, so several Shift clicks
    // in a row all measure from the same row.
    m_anchor = item;
  }
  // In single selection a repeat on the same cell just scrolls it into view; the parent gets no
  // notice.
  if (!multi && item && item == m_current && column == m_focusColumn) {
    EnsureVisible(item, column);
    Repaint();
    return 0;
  }
  CTreeListItem* oldCaret = m_caret;
  if (Notify(TLN_SELCHANGING, item, column, 0, 0) == -1) return -1;
  bool range = item != nullptr;
  if (ctrl && !shift) {
    // Ctrl alone toggles this row and touches no other. Switching it off leaves m_current null,
    // and the fallback further down then picks a new one.
    if (item) item->Select(!item->IsSelected());
    m_current = (item && item->IsSelected()) ? item : nullptr;
    range = false;
  } else if (!ctrl) {
    // With neither an item nor Shift nothing is cleared, so a plain click on empty space keeps the
    // selected rows.
    if (item || shift) {
      for (CTreeListItem* s = GetFirstSelectedItem(); s; s = GetNextItem(s)) s->Select(false);
      m_current = nullptr;
    } else {
      range = false;
    }
  }
  if (range) {
    // After a plain click the anchor was just set to the item, so the run is that single row. The
    // ends are swapped when the anchor lies lower, because the walk goes downwards: anchor on row
    // 3 and click on row 1 gives rows 1 to 3.
    CTreeListItem* start = item;
    CTreeListItem* end = m_anchor ? m_anchor : item;
    if (GetItemRow(end) < GetItemRow(start)) std::swap(start, end);
    for (CTreeListItem* s = start; s; s = GetNextVisibleItem(s, true)) {
      s->Select(true);
      if (s == end) break;
    }
    m_current = item;
  }
  // The current row was switched off or cleared. Look for a replacement below the item first, then
  // above it, then anywhere in the tree.
  if (!m_current) {
    CTreeListItem* next = item ? GetNextSelectedItem(item) : nullptr;
    if (!next && item) next = GetPrevSelectedItem(item);
    if (!next) next = GetFirstSelectedItem();
    m_current = next;
  }
  // Once there is a caret the selection does not become empty: Ctrl+click on the sole selected row
  // switches it off above and on again here.
  if (!m_current && oldCaret) {
    m_current = oldCaret;
    m_current->Select(true);
  }
  m_caret = m_current;
  // The clicked or keyed column becomes the focused one, so a second click in it is a plain repeat.
  if (IsColumnVisible(column)) m_focusColumn = column;
  if (m_caret) EnsureVisible(m_caret, column);
  // The notice depends on the caret alone. A change in the set of selected rows that leaves the
  // caret where it was is not reported here.
  if (m_caret != oldCaret) Notify(TLN_SELCHANGED, m_caret, column, 0, 0);
  Repaint();
  return 0;
}

// Selects as a plain click in column 0 would. The found item is answered even if the parent
// refuses the selection, and null means no item carries the data.
CTreeListItem* CTreeListCtrl::SelectItemByData(std::uintptr_t data, CTreeListItem* parent) {
  CTreeListItem* item = FindItemByData(data, parent);
  if (item) SelectItem(item, 0, false, false);
  return item;
}

// Selects the descendants of the item but not the item itself; null stands for the whole tree. The
// caret and the anchor stay as they are and no notice is sent.
void CTreeListCtrl::SelectAll(CTreeListItem* item) {
  CTreeListItem* top = item ? Resolve(item) : m_root.get();
  if (!top) return;
  // The next row that is not a descendant marks the end of the subtree. Null means nothing
  // follows, and the walk runs to the end of the tree.
  CTreeListItem* stop = top == m_root.get() ? nullptr : GetNextVisibleItem(top, false);
  // Every descendant, collapsed ones included: tree order up to the item after the subtree.
  for (CTreeListItem* s = top->m_firstChild; s && s != stop; s = GetNextItem(s)) s->Select(true);
  Repaint();
}

CTreeListItem* CTreeListCtrl::GetFirstSelectedItem() const {
  for (CTreeListItem* s = GetFirstItem(); s; s = GetNextItem(s))
    if (s->IsSelected()) return s;
  return nullptr;
}

CTreeListItem* CTreeListCtrl::GetNextSelectedItem(CTreeListItem* item) const {
  // Without multiple selection there is no second row to find, so a loop over the selection ends
  // after its first item.
  if (!(m_style & TLS_MULTISELECT)) return nullptr;
  for (CTreeListItem* s = GetNextItem(item); s; s = GetNextItem(s))
    if (s->IsSelected()) return s;
  return nullptr;
}

CTreeListItem* CTreeListCtrl::GetPrevSelectedItem(CTreeListItem* item) const {
  for (CTreeListItem* s = GetPrevItem(item); s; s = GetPrevItem(s))
    if (s->IsSelected()) return s;
  return nullptr;
}

// Writes the anchor index, the caret index, then the selected indexes in ascending order. Indexes
// count items in tree order, those inside collapsed rows included. With items 2 and 5 selected,
// the anchor on 2 and the caret on 5, the array is 2, 5, 2, 5.
void CTreeListCtrl::SaveSelection(CDynArray<std::uint32_t>& out) const {
  out.RemoveAll();
  std::int32_t anchor = -1, caret = -1;
  std::vector<std::int32_t> selected;
  std::int32_t index = 0;
  for (CTreeListItem* s = GetFirstItem(); s; s = GetNextItem(s), ++index) {
    // An anchor or caret on an unselected item is not looked at, so it is saved as -1.
    if (!s->IsSelected()) continue;
    if (s == m_anchor) anchor = index;
    if (s == m_caret) caret = index;
    selected.push_back(index);
  }
  out.Add(static_cast<std::uint32_t>(anchor));
  out.Add(static_cast<std::uint32_t>(caret));
  for (std::int32_t i : selected) out.Add(static_cast<std::uint32_t>(i));
}

void CTreeListCtrl::RestoreSelection(const CDynArray<std::uint32_t>& in) {
  const std::uint32_t count = in.GetCount();
  // SaveSelection writes two values even for an empty selection, so fewer than three means there
  // are no rows to restore and the present state is kept.
  if (count < 3) return;
  const auto anchor = static_cast<std::int32_t>(in[0]);
  const auto caret = static_cast<std::int32_t>(in[1]);
  m_anchor = m_caret = nullptr;
  std::uint32_t k = 2;
  std::int32_t index = 0;
  // One pass is enough because the saved indexes ascend: k moves on when the walk reaches the
  // index it points at. The indexes fit only a tree with the same items in the same order as when
  // they were saved.
  for (CTreeListItem* s = GetFirstItem(); s && k < count; s = GetNextItem(s), ++index) {
    if (index == static_cast<std::int32_t>(in[k])) {
      s->Select(true);
      if (index == caret) m_caret = s;
      if (index == anchor) m_anchor = s;
      ++k;
    } else {
      s->Select(false);
    }
  }
  // The current item follows the restored caret. No notice is sent and no repaint is asked for
  // here.
  m_current = m_caret;
}

// Hit testing ---------------------------------------------------------------------------------------

CTreeListItem* CTreeListCtrl::HitTest(const QPoint& point, std::uint32_t* flags, int* column, QRect* textRect) const {
  // The flags and the column are cleared first, so a miss reads as 0 and 0. The text rectangle is
  // written only for a hit on text, and callers must start it off empty.
  if (flags) *flags = 0;
  if (column) *column = 0;
  // The height test also guards the division below. The header and everything above or below the
  // row area count as a miss.
  if (m_rowHeight <= 0 || m_headerRect.contains(point) || point.y() < m_rowArea.top() ||
      point.y() >= m_rowArea.top() + m_rowArea.height())
    return nullptr;
  // With 18-pixel rows, scroll position 10 and a point 40 pixels below the top of the area, this
  // is 10 + 40 / 18 = row 12, whose top edge lies 36 pixels down.
  const int row = GetScrollPosV() + (point.y() - m_rowArea.top()) / m_rowHeight;
  CTreeListItem* item = GetVisibleItemAt(row);
  if (!item) return nullptr;
  const int top = m_rowArea.top() + (row - GetScrollPosV()) * m_rowHeight;
  // Columns are walked in display order from the left edge shifted by the horizontal scroll. Each
  // covers x up to but not including x + w, so a border pixel belongs to one column only.
  int x = m_rowArea.left() - GetScrollPosH();
  for (int c : m_order) {
    const int w = m_columns[static_cast<std::size_t>(c)]->GetWidth();
    if (w == 0 || point.x() < x || point.x() >= x + w) {
      x += w;
      continue;
    }
    std::uint32_t f = TLHT_ONTEXT;
    int textLeft = x;
    // Column 0 carries the tree parts wherever it is displayed. From the left: 2 pixels of margin,
    // the indent, the button slot, check box, lock box, image, a gap, then text. These widths must
    // match what the painting code draws.
    if (c == 0) {
      int px = x + 2;
      f = TLHT_ONROW;
      // Top items have level 1 and get no indent. A level 3 item in a column starting at x = 0
      // begins at 2 + 2 * 16 = 34.
      if (m_style & TLS_TREE) px += (item->m_level - 1) * kIndent;
      if (m_style & (TLS_LINES | TLS_BUTTONS)) {
        // The button takes hits in a 9 by 9 pixel square. With px = 34 its centre is 41, so x from
        // 37 to 45 counts. An item not yet expanded once takes them even without children.
        const int cx = px + kIndent / 2 - 1, cy = top + m_rowHeight / 2 - 1;
        if ((item->HasChildren() || !item->WasExpandedOnce()) && point.x() >= cx - 4 && point.x() <= cx + 4 &&
            point.y() >= cy - 4 && point.y() <= cy + 4)
          f = TLHT_ONBUTTON;
        // The slot is used up whether or not this item has a button, which keeps the texts of one
        // level aligned.
        px += kIndent;
      }
      // Moves px past a part that is present even when the hit is already decided, because px must
      // end up at the start of the text.
      auto part = [&](bool present, int width, std::uint32_t flag) {
        if (!present) return;
        if (f == TLHT_ONROW && point.x() >= px && point.x() < px + width) f = flag;
        px += width;
      };
      part((m_style & TLS_CHECKBOXES) && (item->m_state & TLIS_SHOWCHECKBOX), 16, TLHT_ONCHECKBOX);
      part((m_style & TLS_LOCKBOXES) && (item->m_state & TLIS_SHOWLOCK), 8, TLHT_ONLOCK);
      part((m_style & TLS_IMAGES) && (item->m_state & TLIS_SHOWIMAGE), 16, TLHT_ONIMAGE);
      // The gap depends on the styles, not on whether this item shows a lock or an image.
      if (m_style & (TLS_LOCKBOXES | TLS_IMAGES)) px += 2;
      // A point that matched no part and lies left of the text, as in the indent, stays
      // TLHT_ONROW.
      if (f == TLHT_ONROW && point.x() >= px) f = TLHT_ONTEXT;
      textLeft = px;
    }
    if (flags) *flags = f;
    if (column) *column = c;
    if (textRect && f == TLHT_ONTEXT) {
      // The text is inset by 2 pixels on the left and 3 on the right: a fill from 20 with width
      // 100 gives a text from 22 with width 95. The grid line takes one pixel off the height.
      QRect fill(textLeft, top, x + w - textLeft, m_rowHeight - ((m_style & TLS_HGRID) ? 1 : 0));
      *textRect = QRect(fill.left() + 2, fill.top(), fill.width() - 5, fill.height());
    }
    return item;
  }
  // Right of the last column nothing is hit, the same as below the last row.
  return nullptr;
}

// Mouse ---------------------------------------------------------------------------------------------

void CTreeListCtrl::mousePressEvent(QMouseEvent* event) {
  // QAbstractScrollArea passes on the mouse events of its viewport, so the point is already in the
  // coordinates HitTest expects.
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    OnLButtonDown(point, event->modifiers());
  else if (event->button() == Qt::RightButton)
    OnRButtonDown(point, event->modifiers());
}

void CTreeListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    OnLButtonUp(point);
  else if (event->button() == Qt::RightButton)
    OnRButtonUp(point);
}

void CTreeListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // Qt sends the double click in place of the second press, so for the right button it has to be
  // handled as a press.
  if (event->button() == Qt::RightButton) {
    OnRButtonDown(point, event->modifiers());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  std::uint32_t flags = 0;
  if (HitTest(point, &flags) && (flags & (TLHT_ONBUTTON | TLHT_ONCHECKBOX | TLHT_ONLOCK))) {
    OnLButtonDown(point, event->modifiers());  // a second press: the button or box toggles again
    return;
  }
  OnLButtonDblClk(point, event->modifiers());
}

void CTreeListCtrl::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint(), event->buttons()); }

void CTreeListCtrl::OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  setFocus(Qt::MouseFocusReason);
  const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
  std::uint32_t flags = 0;
  int column = 0;
  CTreeListItem* item = HitTest(point, &flags, &column);
  if (item) {
    if ((m_style & TLS_TREE) && (flags & TLHT_ONBUTTON)) {
      // Code 1 closes an open item and code 0 opens a closed one.
      ExpandItem(item, item->IsExpanded() ? 1 : 0, column);
      SetHoverCursor(flags);
    } else if (flags & TLHT_ONCHECKBOX) {
      ToggleCheck(item);
    } else if (flags & TLHT_ONLOCK) {
      ToggleLock(item);
    } else if (flags & (TLHT_ONROW | TLHT_ONIMAGE | TLHT_ONTEXT)) {
      SelectItem(item, column, ctrl, shift);
      // Ctrl may just have switched the row off, hence the IsSelected test. BeginDrag only arms
      // the drag; it starts in OnMouseMove once the pointer has gone far enough.
      if (GetFirstSelectedItem() && (m_style & TLS_DRAGSOURCE) && item->IsSelected()) BeginDrag(point);
    }
  } else {
    // A left click on empty space commits an open editor, while a right click there discards the
    // edit. With Ctrl or Shift held the selection is not touched at all.
    if (m_runState & kStateEditing) EndEdit(true);
    if (!ctrl && !shift) SelectItem(nullptr, 0, false, false);
  }
  RecalcLayout();
  Repaint();
}

void CTreeListCtrl::OnLButtonUp(const QPoint& point) {
  // BeginDrag set the captured bit. If the pointer never moved far enough to start dragging,
  // clearing the bit is all that is needed.
  if (m_runState & kStateCaptured) {
    m_runState &= ~kStateCaptured;
    if (m_runState & kStateDragging) EndDrag(true);
    Repaint();
    return;
  }
  std::uint32_t flags = 0;
  HitTest(point, &flags);
  SetHoverCursor(flags);
}

void CTreeListCtrl::OnLButtonDblClk(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
  std::uint32_t flags = 0;
  int column = 0;
  CTreeListItem* item = HitTest(point, &flags, &column);
  if (item) {
    // The selection ignores the modifiers here, but the row expands only when neither Ctrl nor
    // Shift is held.
    SelectItem(item, column, false, false);
    if (!ctrl && !shift && (m_style & TLS_TREE) && (flags & (TLHT_ONIMAGE | TLHT_ONTEXT))) ExpandItem(item, 2, column);
    RecalcLayout();
    Repaint();
  }
  const QPoint screen = viewport()->mapToGlobal(point);
  // The parent is told of a double click on empty space too, with a null item and column 0. The
  // two values are the screen position.
  Notify(TLN_DBLCLK, item, item ? column : 0, screen.x(), screen.y());
}

void CTreeListCtrl::OnRButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  if (m_runState & kStateDragging) return;
  setFocus(Qt::MouseFocusReason);
  int column = 0;
  CTreeListItem* item = HitTest(point, nullptr, &column);
  if (item) {
    // A right press on a row that is already selected leaves a multiple selection whole.
    if (!item->IsSelected()) SelectItem(item, column, false, false);
  } else {
    if (m_runState & kStateEditing) EndEdit(false);
    if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) SelectItem(nullptr, 0, false, false);
  }
}

void CTreeListCtrl::OnRButtonUp(const QPoint& point) {
  int column = 0;
  CTreeListItem* item = HitTest(point, nullptr, &column);
  const QPoint screen = viewport()->mapToGlobal(point);
  // The right click is reported on release, with the screen position in the two values.
  Notify(TLN_RCLICK, item, item ? column : 0, screen.x(), screen.y());
}

void CTreeListCtrl::OnMouseMove(const QPoint& point, Qt::MouseButtons buttons) {
  if (m_runState & kStateCaptured) {
    // Below the platform's drag distance the move is swallowed, so a slightly shaky click does not
    // start a drag.
    if (!(m_runState & kStateDragging) && (point - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
      m_runState |= kStateDragging;
      m_dragImage = std::make_unique<CTreeListDragImageWnd>(this, m_dragStart);
      // The offset of -160 in both directions puts the middle of the 320-pixel image under the
      // pointer. The image is moved before it is shown so that it does not appear elsewhere first.
      m_dragImage->move(viewport()->mapToGlobal(point) + m_dragOffset);
      m_dragImage->ShowImage();
      m_dropArrow = std::make_unique<CTreeListDropArrowWnd>(this);
    }
    if (m_runState & kStateDragging) TrackDrag(viewport()->mapToGlobal(point));
    return;
  }
  std::uint32_t flags = 0;
  int column = 0;
  QRect textRect;
  CTreeListItem* item = HitTest(point, &flags, &column, &textRect);
  // The tip goes away off the rows and while a button is held.
  if (!item || (buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))) {
    if (m_tip) m_tip->Hide();
  } else {
    ShowHoverTip(item, column, (flags & TLHT_ONTEXT) ? textRect : QRect(), point);
  }
  SetHoverCursor(item ? flags : 0);
}

void CTreeListCtrl::ShowHoverTip(CTreeListItem* item, int column, const QRect& textRect, const QPoint& point) {
  if (!m_tip) return;
  // A tip set for the cell takes precedence and is placed next to the pointer. Otherwise the tip
  // window gets the cell's text, its rectangle and the column's format; the rectangle is empty
  // when the pointer is not on the text.
  if (item->HasTip(column)) {
    m_tip->Show(QRect(point.x() + 5, point.y() - 5, 1, 1), item->GetTip(column), 0, true);
    return;
  }
  const char* text = item->GetText(column);
  const CTreeListColumn* c = GetColumn(column);
  m_tip->Show(textRect, text ? text : "", c ? c->GetTextFormat() : 0, false);
}

void CTreeListCtrl::SetHoverCursor(std::uint32_t flags) {
  if (flags & (TLHT_ONBUTTON | TLHT_ONCHECKBOX | TLHT_ONLOCK))
    viewport()->setCursor(Qt::PointingHandCursor);
  else
    viewport()->unsetCursor();
}

void CTreeListCtrl::wheelEvent(QWheelEvent* event) {
  OnMouseWheel(event->angleDelta().y());
  // Accepting the event keeps Qt from passing the wheel on to the parent.
  event->accept();
}

void CTreeListCtrl::OnMouseWheel(int delta) {
  if (m_tip) m_tip->Hide();
  // Fine wheels and touchpads send small steps: they add up, and every full notch of 120 in either
  // direction moves one page that way.
  m_wheelAccumulator += delta;
  // Three steps of 50 add up to 150: one page up, and 30 stays for the next event. What is left is
  // below 120, so the loop for the other direction cannot undo it.
  while (m_wheelAccumulator >= 120) {
    m_wheelAccumulator -= 120;
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  }
  while (m_wheelAccumulator <= -120) {
    m_wheelAccumulator += 120;
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  }
}

// Keys and focus --------------------------------------------------------------------------------------

void CTreeListCtrl::keyPressEvent(QKeyEvent* event) {
  // While rows are dragged the keyboard does nothing but cancel with Escape; other keys are
  // swallowed.
  if (m_runState & kStateDragging) {
    if (event->key() == Qt::Key_Escape) CancelMode();
    event->accept();
    return;
  }
  // A key neither handler uses is ignored, which lets Qt offer it to the parent widget.
  bool used = (m_runState & kStateEditing) ? ProcessEditKey(event) : ProcessKey(event);
  if (used)
    event->accept();
  else
    event->ignore();
}

bool CTreeListCtrl::ProcessKey(QKeyEvent* event) {
  // With no columns there is nothing to move in, and the key counts as used.
  if (m_order.empty()) return true;
  const int key = event->key();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  const bool tree = (m_style & TLS_TREE) != 0;
  // A null target does nothing, so Up on the first row and Down on the last leave the selection
  // alone.
  auto moveTo = [&](CTreeListItem* target) {
    if (target) SelectItem(target, m_focusColumn, ctrl, shift);
  };
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      if (!IsColumnVisible(m_focusColumn)) m_focusColumn = 0;
      break;
    default:
      break;
  }
  const int rows = GetRowCount();
  // p is the distance from the top row to the last whole row: with 10 whole rows it is 9, and a
  // view starting at row 20 ends at row 29.
  int p = WholeRowsInArea();
  if (p >= 1) p -= 1;
  const int t = GetScrollPosV();
  switch (key) {
    case Qt::Key_Up:
      moveTo(m_caret ? GetPrevVisibleItem(m_caret) : GetFirstItem());
      return true;
    case Qt::Key_Down:
      moveTo(m_caret ? GetNextVisibleItem(m_caret, true) : GetFirstItem());
      return true;
    case Qt::Key_Home:
      moveTo(GetFirstItem());
      return true;
    case Qt::Key_End:
      moveTo(GetVisibleItemAt(rows - 1));
      return true;
    case Qt::Key_PageUp: {
      if (rows == 0) return true;
      // Three cases: a caret above the view is only scrolled back to, a caret elsewhere moves to
      // the top row, and a caret on the top row turns the page.
      if (m_caret && GetItemRow(m_caret) < t) {
        EnsureVisible(m_caret, m_focusColumn);
      } else if (GetVisibleItemAt(t) != m_caret) {
        moveTo(GetVisibleItemAt(t));
      } else {
        // With t = 20 and p = 9 the view moves to row 10. Scrolling comes first, so the row
        // selected next is the top one of the new page.
        int target = std::max(0, t - p - 1);
        SetScrollPosV(target);
        moveTo(GetVisibleItemAt(target));
      }
      return true;
    }
    case Qt::Key_PageDown: {
      if (rows == 0) return true;
      // The last whole row on view, or the last row of all when the list ends sooner.
      const int b = std::min(t + p, rows - 1);
      if (m_caret && GetItemRow(m_caret) > b) {
        EnsureVisible(m_caret, m_focusColumn);
      } else if (GetVisibleItemAt(b) != m_caret) {
        moveTo(GetVisibleItemAt(b));
      } else {
        // With 100 rows, t = 20 and p = 9, b is 29: the view moves to row 30 and row 39 is
        // selected. With 35 rows this scroll is skipped; row 34 is selected and SelectItem brings
        // it into view.
        if (t < rows - p - 1 && b + 1 < rows - p - 1) SetScrollPosV(b + 1);
        moveTo(GetVisibleItemAt(std::min(b + p + 1, rows - 1)));
      }
      return true;
    }
    case Qt::Key_Left:
      if (!tree) return false;
      if (m_caret) {
        // An open item closes first; a closed one passes the selection to its parent. The hidden
        // root must not be selected, so for a top item null is passed instead.
        if (m_caret->IsExpanded())
          ExpandItem(m_caret, 1, m_focusColumn);
        else
          SelectItem(m_caret->m_parent == m_root.get() ? nullptr : m_caret->m_parent, m_focusColumn, ctrl, shift);
      }
      return true;
    case Qt::Key_Right:
      if (!tree) return false;
      // The first press opens the item and the next one steps to its first child.
      if (m_caret && m_caret->HasChildren()) {
        if (m_caret->IsExpanded())
          moveTo(m_caret->m_firstChild);
        else
          ExpandItem(m_caret, 0, m_focusColumn);
      }
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
      // Only the keypad's plus and minus count; those of the main keyboard are left to the parent.
      if (!tree || !keypad) return false;
      if (m_caret) ExpandItem(m_caret, key == Qt::Key_Plus ? 0 : 1, m_focusColumn);
      return true;
    case Qt::Key_Asterisk:
      // As in tree controls: everything below the caret's row opens.
      if (!tree) return false;
      if (m_caret) {
        ExpandAll(m_caret, 0);
        EnsureVisible(m_caret, m_focusColumn);
      }
      return true;
    default:
      return false;
  }
}

bool CTreeListCtrl::OnFocusChange(QWidget* other, bool gained) {
  if (m_tip) m_tip->Hide();
  // Focus moving to a child, such as the in-place editor, still counts as focus in the control.
  // Without this test, opening an editor would end the edit at once.
  if (other && (other == this || isAncestorOf(other))) return false;
  if (gained) {
    m_runState |= kStateFocused;
  } else {
    // Leaving the control discards an edit in progress.
    if (m_runState & kStateEditing) EndEdit(false);
    m_runState &= ~kStateFocused;
  }
  Repaint();
  return true;
}

void CTreeListCtrl::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  OnFocusChange(nullptr, true);
}

void CTreeListCtrl::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  OnFocusChange(QApplication::focusWidget(), false);
}

// Timers, cancel mode ---------------------------------------------------------------------------------

void CTreeListCtrl::timerEvent(QTimerEvent* event) {
  // Timer ids are the indexes into m_timers, starting at 1. Timers of the base class fall through
  // to it.
  for (int id = 1; id <= 3; ++id)
    if (event->timerId() == m_timers[id].timerId()) {
      OnTimer(id);
      return;
    }
  QAbstractScrollArea::timerEvent(event);
}

void CTreeListCtrl::OnTimer(int id) {
  if (id == 3) {
    if (m_tip && m_tip->isVisible()) {
      // Once the pointer has left the control no mouse move arrives to hide the tip, so the
      // position is polled. InputWidgetAt looks through the tip itself.
      QWidget* under = InputWidgetAt(QCursor::pos());
      if (under != this && under != viewport()) m_tip->Hide();
    }
  } else if (id == 1) {
    // Stopped at once so that the row opens a single time per stay.
    m_timers[1].stop();
    if (m_dropTarget && m_dropTarget->m_dropHilite) m_dropTarget->Expand(m_dropTarget->m_dropHilite, 0);
  } else if (id == 2) {
    // Scroll a drop target while the drag rests on its top or bottom row.
    if (!m_dropTarget) {
      m_timers[2].stop();
      return;
    }
    const QPoint local = m_dropTarget->viewport()->mapFromGlobal(QCursor::pos());
    const QRect area = m_dropTarget->m_rowArea;
    const int h = m_dropTarget->m_rowHeight;
    // With the row area starting at 20 and 18-pixel rows, a pointer above y = 38 scrolls up one
    // step; the lowest 18 pixels scroll down.
    if (h > 0 && local.y() < area.top() + h)
      m_dropTarget->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (h > 0 && local.y() >= area.top() + area.height() - h)
      m_dropTarget->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
}

// Ends a drag without dropping. The captured bit is cleared separately for a press that has not
// become a drag yet.
void CTreeListCtrl::CancelMode() {
  if (m_runState & kStateDragging) EndDrag(false);
  m_runState &= ~kStateCaptured;
}

bool CTreeListCtrl::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) CancelMode();
  return QAbstractScrollArea::event(event);
}

bool CTreeListCtrl::viewportEvent(QEvent* event) {
  // When the mouse grab is lost the button release may not arrive, so the drag is given up here.
  if (event->type() == QEvent::UngrabMouse) CancelMode();
  return QAbstractScrollArea::viewportEvent(event);
}

// Check and lock boxes ------------------------------------------------------------------------------

void CTreeListCtrl::ApplyBoxToSubtree(CTreeListItem* item, bool check, bool on) {
  // The row after the subtree ends the walk, which also reaches items inside collapsed rows. The
  // item itself is left to the caller.
  CTreeListItem* stop = GetNextVisibleItem(item, false);
  for (CTreeListItem* s = item->m_firstChild; s && s != stop; s = GetNextItem(s)) check ? s->SetCheck(on) : s->SetLock(on);
}

void CTreeListCtrl::UpdateAncestorBoxes(CTreeListItem* item, bool check) {
  const std::uint32_t onBit = check ? TLIS_CHECKED : TLIS_LOCKED, offBit = check ? TLIS_UNCHECKED : TLIS_UNLOCKED;
  // Goes upwards from the nearest parent, so every level reads children that are already up to
  // date.
  for (CTreeListItem* a = item->m_parent; a && a != m_root.get(); a = a->m_parent) {
    std::uint32_t bits = 0;
    // One checked and one unchecked child leave both bits set on the parent, the mixed state. A
    // bit found on no child is cleared.
    for (CTreeListItem* c = a->m_firstChild; c; c = c->m_nextSibling) bits |= c->m_state & (onBit | offBit);
    a->ModifyState(bits, (onBit | offBit) & ~bits);
  }
}

void CTreeListCtrl::ToggleBox(CTreeListItem* item, bool check) {
  if (Notify(check ? TLN_ITEMCHECK : TLN_ITEMLOCK, item, 0, 0, 0) == -1) return;
  // Any state other than 1 turns on, so a mixed box becomes checked and the next click clears it.
  const bool on = (check ? item->GetCheck() : item->GetLock()) != 1;
  check ? item->SetCheck(on) : item->SetLock(on);
  if (!(m_style & (check ? TLS_CHECKITEMONLY : TLS_LOCKITEMONLY))) ApplyBoxToSubtree(item, check, on);
  UpdateAncestorBoxes(item, check);
  Repaint();
}

// In-place editing ----------------------------------------------------------------------------------

bool CTreeListCtrl::EditItem(CTreeListItem* item, int column) {
  item = Resolve(item);
  if ((m_style & TLS_NOEDIT) || !item || item == m_root.get() || !GetColumn(column)) return false;
  // A cell still being edited is committed before its fields are overwritten.
  if (m_runState & kStateEditing) EndEdit(true);
  QRect cell;
  if (!GetCellRect(item, column, &cell, true)) return false;
  m_editItem = item;
  m_editColumn = column;
  m_editRow.clear();
  // Keeps the texts of the whole row, not just this cell: EndEdit compares against them and
  // restores them when the parent refuses.
  for (int c = 0; c < item->GetCellCount(); ++c) m_editRow.push_back(item->GetText(c));
  m_runState |= kStateEditing;
  Notify(TLN_BEGINEDIT, item, column, 0, 0);
  if (m_editItem != item) return false;  // the parent deleted it
  const QString text = QString::fromUtf8(item->GetText(column) ? item->GetText(column) : "");
  const CTreeListColumn* c = GetColumn(column);
  QWidget* editor = nullptr;
  switch (c->GetEditorKind()) {
    case 1: {
      const std::uint32_t f = c->GetTextFormat();
      // Bit 0x2 aligns right and wins over 0x1, which centres.
      m_edit->setAlignment((f & 0x2) ? Qt::AlignRight : (f & 0x1) ? Qt::AlignHCenter : Qt::AlignLeft);
      m_edit->setText(text);
      m_edit->selectAll();
      editor = m_edit.get();
      break;
    }
    case 2: {
      m_combo->clear();
      const QStringList choices = QString::fromStdString(c->GetChoices()).split('|', Qt::SkipEmptyParts);
      // A text that is not among the choices is added in front of them, so the cell's present
      // value can still be shown and kept.
      if (!choices.contains(text)) m_combo->addItem(text);
      m_combo->addItems(choices);
      m_combo->setCurrentText(text);
      editor = m_combo.get();
      break;
    }
    // Other kinds show the text in the static window, and EndEdit has nothing to read back for
    // kind 0.
    default:
      m_static->SetText(text);
      editor = m_static.get();
      break;
  }
  editor->setGeometry(cell);
  editor->show();
  editor->setFocus();
  return true;
}

void CTreeListCtrl::EndEdit(bool commit) {
  // Hiding the editors and the notices below can lead back here; the committing bit stops a second
  // pass.
  if (!(m_runState & kStateEditing) || (m_runState & kStateCommitting)) return;
  m_runState |= kStateCommitting;
  CTreeListItem* item = m_editItem;
  const int column = m_editColumn;
  QWidget* editors[3] = {m_static.get(), m_edit.get(), m_combo.get()};
  const int kind = GetColumnEditorKind(column);
  if (item && commit && kind != 0) {
    const QString text = kind == 1 ? m_edit->text() : m_combo->currentText();
    // The new text is stored before the parent is asked, so its handler sees the new value. A
    // refusal puts the old one back.
    item->SetText(text.toStdString(), column);
  }
  for (QWidget* e : editors) e->hide();
  bool changed = false;
  if (item) {
    Notify(TLN_ENDEDIT, item, column, 0, 0);
    if (commit) {
      const char* now = item->GetText(column);
      // If "a" was changed to "b" and the parent answers below 0, "a" is restored. The row check
      // below then finds no difference in this cell.
      if (column < static_cast<int>(m_editRow.size()) && now && m_editRow[static_cast<std::size_t>(column)] != now &&
          Notify(TLN_CELLCHANGED, item, column, 0, 0) < 0)
        item->SetText(m_editRow[static_cast<std::size_t>(column)], column);
      // The whole row is compared, so changes a handler made to other cells count as well.
      // Refusing the row restores every saved cell.
      for (int c = 0; c < item->GetCellCount() && c < static_cast<int>(m_editRow.size()); ++c)
        if (m_editRow[static_cast<std::size_t>(c)] != item->GetText(c)) changed = true;
      if (changed && Notify(TLN_ROWCHANGED, item, 0, 0, 0) < 0) {
        for (int c = 0; c < item->GetCellCount() && c < static_cast<int>(m_editRow.size()); ++c)
          item->SetText(m_editRow[static_cast<std::size_t>(c)], c);
        changed = false;
      }
    }
    // The column argument carries the result here: 0 for a changed row, 1 for an unchanged or
    // cancelled one.
    Notify(TLN_EDITDONE, item, changed ? 0 : 1, 0, 0);
  }
  m_editItem = nullptr;
  m_editColumn = -1;
  m_runState &= ~std::uint32_t{kStateEditing | kStateCommitting};
  setFocus();
  Repaint();
}

bool CTreeListCtrl::ProcessEditKey(QKeyEvent* event) {
  if (!(m_runState & kStateEditing)) return false;
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      if (m_editable.empty()) return true;
      auto it = std::find(m_editable.begin(), m_editable.end(), m_editColumn);
      int pos = it == m_editable.end() ? 0 : static_cast<int>(it - m_editable.begin());
      const int n = static_cast<int>(m_editable.size());
      // Wraps at both ends: with three editable columns, forward from position 2 goes to 0 and
      // back from 0 goes to 2.
      pos = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? (pos + n - 1) % n : (pos + 1) % n;
      // The item and the next position must be taken before EndEdit, which resets m_editItem and
      // m_editColumn.
      CTreeListItem* item = m_editItem;
      EndEdit(true);
      EditItem(item, m_editable[static_cast<std::size_t>(pos)]);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EndEdit(true);
      return true;
    case Qt::Key_Escape:
      EndEdit(false);
      return true;
    default:
      return false;
  }
}

// Dragging rows -------------------------------------------------------------------------------------

int CTreeListCtrl::DragImageAlpha(int i, int j) {
  // The value falls by one per pixel of distance from the centre. For (163, 164) the squared
  // distance is 9 + 16 = 25, so d is 5 and the answer 155. The corners are farther than 160 away,
  // where d stops, and give 0.
  const int half = CTreeListDragImageWnd::kSize / 2;
  const long long d2 = static_cast<long long>(i - half) * (i - half) + static_cast<long long>(j - half) * (j - half);
  long long d = 0;
  while ((d + 1) * (d + 1) <= d2 && d < half) ++d;  // integer square root, at most 160
  return static_cast<int>(half - d);
}

bool CTreeListCtrl::BeginDrag(const QPoint& point) {
  // A negative answer from the parent refuses the drag. Otherwise the press point is kept for the
  // distance test in OnMouseMove.
  if (NotifyDrag(TLN_BEGINDRAG, this, nullptr) < 0) return false;
  m_runState |= kStateCaptured;
  m_dragStart = point;
  return true;
}

CTreeListCtrl* CTreeListCtrl::DropTargetAt(const QPoint& globalPoint) const {
  // The innermost tree list around the point decides. If it does not accept drops, controls
  // further out are not tried.
  for (QWidget* w = InputWidgetAt(globalPoint); w; w = w->parentWidget())
    if (auto* ctrl = dynamic_cast<CTreeListCtrl*>(w)) return (ctrl->m_style & TLS_DROPTARGET) ? ctrl : nullptr;
  return nullptr;
}

void CTreeListCtrl::TrackDrag(const QPoint& globalPoint) {
  if (m_dragImage) m_dragImage->move(globalPoint + m_dragOffset);
  CTreeListCtrl* target = DropTargetAt(globalPoint);
  if (target == this && !(m_style & TLS_DROPSELF)) target = nullptr;
  // The old target loses its highlight and hears of the leave before the new one is asked. A
  // target that refuses the enter notice stays unset, so it is asked again on the next move.
  if (target != m_dropTarget) {
    if (m_dropTarget) {
      m_dropTarget->m_dropHilite = nullptr;
      m_dropTarget->Repaint();
      m_dropTarget->NotifyDrag(TLN_DRAGLEAVE, this, nullptr);
    }
    m_dropTarget = nullptr;
    if (target && target->NotifyDrag(TLN_DRAGENTER, this, nullptr) >= 0) m_dropTarget = target;
  }
  bool allowed = false;
  CTreeListItem* over = nullptr;
  if (m_dropTarget) {
    const QPoint local = m_dropTarget->viewport()->mapFromGlobal(globalPoint);
    over = m_dropTarget->HitTest(local);
    if (over) {
      // Dropping onto the dragged selection itself is refused.
      allowed = !(m_dropTarget == this && over->IsSelected()) && m_dropTarget->NotifyDrag(TLN_DRAGOVER, this, over) >= 0;
    } else {
      allowed = (m_dropTarget->m_style & TLS_DROPEMPTY) != 0;
    }
    // The expand timer starts only when the highlight changes, so the pointer has to stay on one
    // row for a full second.
    if (m_dropTarget->m_dropHilite != (allowed ? over : nullptr)) {
      m_dropTarget->m_dropHilite = allowed ? over : nullptr;
      m_dropTarget->Repaint();
      if (over) m_timers[1].start(1000, this);
    }
    // Each move restarts this timer. It therefore fires only while the pointer rests, sooner where
    // a drop is allowed.
    m_timers[2].start(allowed ? 200 : 500, this);
  }
  m_dropAllowed = allowed;
  if (m_dropArrow) {
    if (allowed && over) {
      QRect row;
      if (m_dropTarget->GetItemRect(over, &row))
        m_dropArrow->MoveTo(m_dropTarget->viewport()->mapToGlobal(QPoint(row.left(), row.top() + row.height() / 2)));
    } else {
      m_dropArrow->Hide();
    }
  }
  // Where no drop is allowed, the plain arrow shows over this control if it accepts drops, and the
  // forbidden sign elsewhere.
  viewport()->setCursor(allowed ? Qt::DragMoveCursor : (DropTargetAt(globalPoint) == this ? Qt::ArrowCursor : Qt::ForbiddenCursor));
}

void CTreeListCtrl::EndDrag(bool drop) {
  // The timers stop before the drop notice, so neither can expand or scroll the target while the
  // parent handles it.
  m_timers[1].stop();
  m_timers[2].stop();
  // The highlight is still set at this point and names the row dropped on; null means the drop
  // fell on the empty area.
  if (drop && m_dropTarget && m_dropAllowed)
    m_dropTarget->NotifyDrag(TLN_DROP, this, m_dropTarget->m_dropHilite);
  if (m_dropTarget) {
    m_dropTarget->m_dropHilite = nullptr;
    m_dropTarget->Repaint();
  }
  m_dropTarget = nullptr;
  m_dropAllowed = false;
  m_dragImage.reset();
  m_dropArrow.reset();
  m_runState &= ~std::uint32_t{kStateDragging | kStateCaptured};
  viewport()->unsetCursor();
  Repaint();
}
