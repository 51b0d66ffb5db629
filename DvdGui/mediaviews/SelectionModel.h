#pragma once
// The selection rules of the windows that show items identified by integers (the block strip):
// click, Ctrl+click, Shift+click and Ctrl+Shift+click, with an anchor (where a range starts), a
// caret (the item a click made current) and a focus (the item the window reports). The window
// answers the item questions; the rules live here.
#include <cstdint>

class CSelectionModel {
public:
  static constexpr std::int32_t kNotifyChanging = -401;  // before a change; -1 refuses it
  static constexpr std::int32_t kNotifyChanged = -402;   // after the focus changed

  virtual ~CSelectionModel() = default;

  // Applies a click on item (-1: none) with the modifier states. False when the window refused the
  // change (kNotifyChanging answered -1).
  virtual bool Select(int item, bool ctrl, bool shift, int x, int y);
  virtual int NoItem() const { return -1; }
  virtual void EnsureVisible(int item) = 0;
  virtual void RedrawSelection() = 0;
  virtual std::intptr_t NotifySelection(std::int32_t code, int item, int x, int y) { return -1; }
  virtual void SetItemSelected(int item, bool selected) = 0;
  virtual bool IsItemSelected(int item) const = 0;
  // The position that orders a range; the second form answers the same for the block strip.
  virtual int ItemOrder(int item) const = 0;
  virtual int ItemOrderOf(int item) const { return ItemOrder(item); }
  virtual int FirstItem() const = 0;
  virtual int NextItem(int item) const = 0;
  virtual int PrevItem(int item) const = 0;
  // The item after one in a range walk.
  virtual int NextInRange(int item) const { return NextItem(item); }

  int GetCaret() const { return m_caret; }
  int GetAnchor() const { return m_anchor; }
  int GetFocus() const { return m_focus; }

protected:
  // Clears every item's flag and forgets caret, anchor and focus.
  void ResetSelection();

  std::int32_t m_multiSelection = 1;
  std::uint8_t m_notify = 1;
  std::int32_t m_caret = -1;
  std::int32_t m_anchor = -1;
  std::int32_t m_focus = -1;
};
