#pragma once
// One row of a tree-list control and its cells.
//
// Every item keeps two counts of its subtree, itself included: the number of items and the number of
// display rows (1, plus the rows of every child while the item is expanded). The control keeps them up
// to date on insertion, deletion and expansion, so finding the item in a row, or the row of an item,
// never walks the whole tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTreeListCtrl;

// Item state bits.
enum : std::uint32_t {
  TLIS_SELECTED = 0x1,
  TLIS_EXPANDED = 0x2,
  TLIS_EXPANDEDONCE = 0x4,  // the children are known
  TLIS_SHOWCHECKBOX = 0x10,
  TLIS_SHOWLOCK = 0x20,
  TLIS_SHOWIMAGE = 0x40,
  TLIS_CHECKED = 0x10000,
  TLIS_UNCHECKED = 0x20000,  // with TLIS_CHECKED: partly checked
  TLIS_LOCKED = 0x1000000,
  TLIS_UNLOCKED = 0x2000000,  // with TLIS_LOCKED: partly locked
};

// A colour of the control's colour table or of a cell, as 0x00BBGGRR; kNoColor means "the control's".
using ColorRef = std::uint32_t;
inline constexpr ColorRef kNoColor = 0xFFFFFFFFu;

// One cell: text, own back and text colours, tip text (empty = none).
struct CTreeListCell {
  std::string text;
  ColorRef backColor = kNoColor;
  ColorRef textColor = kNoColor;
  std::string tip;
};

class CTreeListItem {
public:
  // A new item with `cells` empty cells; counts 1, state unlocked and unchecked with both boxes shown.
  explicit CTreeListItem(int cells);
  virtual ~CTreeListItem();
  CTreeListItem(const CTreeListItem&) = delete;
  CTreeListItem& operator=(const CTreeListItem&) = delete;

  // Cell texts; a column the item has no cell for answers null and changes nothing.
  const char* GetText(int column) const;
  int SetText(const std::string& text, int column);

  // Colours: column -1 sets every cell and answers the previous colour of cell 0.
  ColorRef SetTextColor(ColorRef color, int column);
  ColorRef SetBkColor(ColorRef color, int column);
  ColorRef GetTextColor(int column) const;
  ColorRef GetBkColor(int column) const;
  bool ClearTextColor(int column);
  bool ClearBkColor(int column);
  bool IsTextColorDefault(int column) const;
  bool IsBkColorDefault(int column) const;

  // Tips: column -1 sets every cell.
  bool SetTip(const std::string& text, int column);
  std::string GetTip(int column) const;
  bool ClearTip(int column) { return SetTip(std::string(), column); }
  bool HasTip(int column) const;

  // (state | add) & ~remove; adding TLIS_EXPANDED adds TLIS_EXPANDEDONCE, removing TLIS_EXPANDEDONCE
  // removes TLIS_EXPANDED. Counts are not touched (expansion goes through the control).
  std::uint32_t ModifyState(std::uint32_t add, std::uint32_t remove);
  std::uint32_t GetState() const { return m_state; }
  bool IsSelected() const { return (m_state & TLIS_SELECTED) != 0; }
  bool IsExpanded() const { return (m_state & TLIS_EXPANDED) != 0; }
  bool WasExpandedOnce() const { return (m_state & TLIS_EXPANDEDONCE) != 0; }

  void GetImages(int& normal, int& expanded, int& selected, int& selectedExpanded) const;
  void SetImages(int normal, int expanded, int selected, int selectedExpanded);
  int GetImage(int which) const { return m_images[which]; }
  void ShowImage(bool show);
  void Select(bool select) { select ? ModifyState(TLIS_SELECTED, 0) : ModifyState(0, TLIS_SELECTED); }

  int GetCheck() const;  // 0 off, 1 on, 2 partly
  void SetCheck(bool on);
  int GetLock() const;
  void SetLock(bool on);

  CTreeListItem* GetParent() const { return m_parent; }
  CTreeListItem* GetFirstChild() const { return m_firstChild; }
  CTreeListItem* GetPrevSibling() const { return m_prevSibling; }
  CTreeListItem* GetNextSibling() const { return m_nextSibling; }
  CTreeListItem* GetLastChild() const { return m_lastChild; }
  bool HasChildren() const { return m_firstChild != nullptr; }
  int GetLevel() const { return m_level; }
  int GetItemCount() const { return m_itemCount; }
  int GetVisibleRows() const { return m_visibleRows; }
  int GetCellCount() const { return static_cast<int>(m_cells.size()); }
  const CTreeListCell* GetCell(int column) const;

  // A value for the owner (an index or a node pointer), read and written directly.
  std::uintptr_t m_data = 0;

private:
  friend class CTreeListCtrl;
  CTreeListCell* Cell(int column);

  CTreeListItem* m_parent = nullptr;
  CTreeListItem* m_firstChild = nullptr;
  CTreeListItem* m_prevSibling = nullptr;
  CTreeListItem* m_nextSibling = nullptr;
  CTreeListItem* m_lastChild = nullptr;  // so appending stays cheap in long lists
  std::int32_t m_level = 0;
  std::int32_t m_itemCount = 1;
  std::int32_t m_visibleRows = 1;
  std::uint32_t m_state = TLIS_UNLOCKED | TLIS_UNCHECKED | TLIS_SHOWLOCK | TLIS_SHOWCHECKBOX;
  std::int32_t m_images[4] = {0, 0, 0, 0};
  std::vector<CTreeListCell> m_cells;
};

// Special item values accepted in place of an item pointer.
inline CTreeListItem* const TLI_ROOT = reinterpret_cast<CTreeListItem*>(std::uintptr_t{0xFFFF0001});
inline CTreeListItem* const TLI_LAST = reinterpret_cast<CTreeListItem*>(std::uintptr_t{0xFFFF0002});
inline CTreeListItem* const TLI_FIRST = reinterpret_cast<CTreeListItem*>(std::uintptr_t{0xFFFF0003});
inline CTreeListItem* const TLI_END = reinterpret_cast<CTreeListItem*>(std::uintptr_t{0xFFFF0004});
