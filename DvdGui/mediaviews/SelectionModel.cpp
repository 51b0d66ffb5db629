/*
 * Applies a click in stages: ask the window, clear or toggle, select the range from the anchor,
 * then settle the caret and make it the focus. The window holds the selected flags and the item
 * order; only caret, anchor and focus are kept here.
 */
#include "DvdGui/mediaviews/SelectionModel.h"

#include <algorithm>

void CSelectionModel::ResetSelection() {
  for (int i = FirstItem(); i != NoItem(); i = NextItem(i)) SetItemSelected(i, false);
  m_caret = m_anchor = m_focus = NoItem();
}

bool CSelectionModel::Select(int item, bool ctrl, bool shift, int x, int y) {
  const int none = NoItem();
  if (!m_multiSelection) ctrl = shift = false;
  // A Shift+click extends from the anchor it finds; any other click starts a new range.
  const int anchor = (shift && m_anchor != none) ? m_anchor : item;
  if (!m_multiSelection && item != none && item == m_caret) {
    EnsureVisible(item);
    RedrawSelection();
    return true;
  }
  // Asked before any state changes, so a refusal leaves all as it was. The base NotifySelection
  // answers -1, so a window that notifies must override it to allow changes.
  if (m_notify && NotifySelection(kNotifyChanging, item, x, y) == -1) return false;
  m_anchor = anchor;

  bool toggled = false;
  if (!ctrl) {
    if (item != none || shift) {
      for (int i = FirstItem(); i != none; i = NextItem(i)) SetItemSelected(i, false);
      m_caret = none;
    }
  } else if (!shift) {
    if (item != none) {
      SetItemSelected(item, !IsItemSelected(item));
      m_caret = IsItemSelected(item) ? item : none;
    }
    toggled = true;
  }
  if (!toggled && item != none && m_anchor != none) {
    const int low = std::min(ItemOrder(m_anchor), ItemOrder(item));
    const int high = std::max(ItemOrder(m_anchor), ItemOrder(item));
    for (int i = FirstItem(); i != none; i = NextInRange(i))
      if (ItemOrder(i) >= low && ItemOrder(i) <= high) SetItemSelected(i, true);
    m_caret = item;
  }

  // Ctrl+click took the caret's item out: with 2 and 4 selected, dropping 4 finds nothing after it
  // and moves the caret back to 2.
  if (m_caret == none && item != none) {
    for (int i = NextItem(item); i != none && m_caret == none; i = NextItem(i))
      if (IsItemSelected(i)) m_caret = i;
    for (int i = PrevItem(item); i != none && m_caret == none; i = PrevItem(i))
      if (IsItemSelected(i)) m_caret = i;
  }
  for (int i = FirstItem(); i != none && m_caret == none; i = NextItem(i))
    if (IsItemSelected(i)) m_caret = i;
  // Nothing is left selected, so the old focus is selected again.
  if (m_caret == none && m_focus != none) {
    m_caret = m_focus;
    SetItemSelected(m_caret, true);
  }

  const int oldFocus = m_focus;
  m_focus = m_caret;
  if (m_focus != none) EnsureVisible(m_focus);
  if (m_notify && m_focus != oldFocus) NotifySelection(kNotifyChanged, m_focus, x, y);
  RedrawSelection();
  return true;
}
