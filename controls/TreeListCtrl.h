#pragma once
// The program's tree-with-columns control: rows of items in a tree (or a flat list), a column header
// above them, one text cell per column, alternating row colours, grid lines, per-cell colours and tips,
// single or multiple selection, and notices to the parent (NMTREELIST through its CNotifyReceiver).
//
// The control draws everything itself on its viewport; the header is a child laid out at the top of
// the viewport, so viewport coordinates are the control's client coordinates. Rows are found from the
// subtree counts of the items (TreeListItem.h): painting and row lookups visit only the rows on screen.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Shared/DynArray.h"
#include "controls/ImageList.h"
#include "controls/NotifyReceiver.h"
#include "controls/TreeListColumn.h"
#include "controls/TreeListItem.h"

class CTreeListHeaderWnd;
class CTreeListTipWnd;
class CTreeListStatic;
class CTreeListEdit;
class CTreeListCombo;
class CTreeListDragImageWnd;
class CTreeListDropArrowWnd;
class QKeyEvent;
class QPainter;

// Style word.
enum : std::uint32_t {
  TLS_TREE = 0x1,
  TLS_BKBITMAP = 0x2,
  TLS_BKCOLOR = 0x4,
  TLS_ZEBRA = 0x8,
  TLS_MULTISELECT = 0x10,
  TLS_FOCUSCOLUMN = 0x20,
  TLS_SHOWSELALWAYS = 0x40,
  TLS_FULLROWSELECT = 0x80,
  TLS_HEADER = 0x100,
  TLS_HGRID = 0x200,
  TLS_VGRID = 0x400,
  TLS_HGRIDTREE = 0x800,
  TLS_HGRIDEMPTY = 0x1000,
  TLS_VGRIDEMPTY = 0x2000,
  TLS_HGRIDEXTEND = 0x4000,
  TLS_NOEDIT = 0x8000,
  TLS_LINES = 0x10000,
  TLS_LINESATROOT = 0x20000,
  TLS_BUTTONS = 0x40000,
  TLS_CHECKBOXES = 0x80000,
  TLS_LOCKBOXES = 0x100000,
  TLS_IMAGES = 0x200000,
  TLS_HEADERFLAG8 = 0x400000,
  TLS_DRAGSOURCE = 0x1000000,
  TLS_DROPTARGET = 0x2000000,
  TLS_DROPSELF = 0x4000000,
  TLS_DROPEMPTY = 0x8000000,
  TLS_HEADERDRAG = 0x10000000,
  TLS_HEADERDRAGDROP = 0x20000000,
  TLS_CHECKITEMONLY = 0x40000000,
  TLS_LOCKITEMONLY = 0x80000000,
};

// Extended style word.
enum : std::uint32_t {
  TLXS_STRETCHLAST = 0x1,
  TLXS_NOHSCROLL = 0x2,
  TLXS_NOVSCROLL = 0x4,
  TLXS_PAINTEMPTY = 0x10,
  TLXS_NONOTIFY = 0x20,
  TLXS_NOEMPTYROWS = 0x40,
  TLXS_NOFOCUSRECT = 0x80,
  TLXS_NOSCROLLBARS = 0x800000,
};

// Hit-test flags.
enum : std::uint32_t {
  TLHT_ONROW = 0x1,
  TLHT_ONBUTTON = 0x2,
  TLHT_ONCHECKBOX = 0x4,
  TLHT_ONLOCK = 0x8,
  TLHT_ONIMAGE = 0x10,
  TLHT_ONTEXT = 0x20,
};

// Notice codes (NMTREELIST unless marked drag).
enum : std::int32_t {
  TLN_SELCHANGING = -401,
  TLN_SELCHANGED = -402,
  TLN_ITEMEXPANDING = -405,
  TLN_ITEMEXPANDED = -406,
  TLN_BEGINDRAG = -407,  // drag record
  TLN_BEGINEDIT = -410,
  TLN_ENDEDIT = -411,
  TLN_CELLCHANGED = -420,
  TLN_ROWCHANGED = -421,
  TLN_EDITDONE = -422,
  TLN_DRAGENTER = -423,  // drag record
  TLN_DRAGLEAVE = -424,  // drag record
  TLN_DRAGOVER = -425,   // drag record
  TLN_DROP = -426,       // drag record
  TLN_ITEMCHECK = -427,
  TLN_ITEMLOCK = -428,
  TLN_COLUMNRESIZED = -430,
  TLN_DBLCLK = 515,
  TLN_RCLICK = 517,
};

// The notice record of every code but the drag ones.
struct NMTREELIST {
  NMHDR hdr;
  CTreeListItem* item;  // the item concerned, or null
  std::int32_t column;  // a column of -1 is sent as 0
  std::int32_t value1;
  std::int32_t value2;
};

// The notice record of the drag codes.
struct NMTREELISTDRAG {
  NMHDR hdr;
  CTreeListCtrl* source;  // the control the items come from
  CTreeListItem* target;  // the item under the drop point, or null
};

class CTreeListCtrl : public QAbstractScrollArea {
public:
  // Colour table indexes.
  enum ColorIndex {
    kColorBkColor = 0,
    kColorBackground = 1,
    kColorZebraOdd = 2,
    kColorZebraEven = 3,
    kColorDisabledOffset = 4,
    kColorSelMulti = 8,
    kColorSelCurrent = 9,
    kColorDropHilite = 10,
    kColorSelNoFocus = 11,
    kColorSelMultiText = 12,
    kColorSelCurrentText = 13,
    kColorDropHiliteText = 14,
    kColorSelNoFocusText = 15,
    kColorText = 16,
    kColorUnused = 17,
    kColorGrid = 18,
    kColorLines = 19,
    kColorCount = 20
  };
  // Run-time state bits.
  enum : std::uint32_t {
    kStateCreated = 0x1,
    kStateBuffered = 0x2,
    kStateFocused = 0x4,
    kStateCaptured = 0x8,
    kStateEditing = 0x10,
    kStateCommitting = 0x20,
    kStateDragging = 0x40,
  };
  static constexpr int kIndent = 16;

  CTreeListCtrl();
  ~CTreeListCtrl() override;

  // Window, styles, font ---------------------------------------------------------------------------
  // Places the control in `parent` at `rect` with control id `id` and creates its children.
  // A border in `style` is the control's own one-pixel frame.
  bool Create(std::uint32_t windowStyle, const QRect& rect, QWidget* parent, std::uint32_t id);
  static constexpr std::uint32_t kWindowBorder = 0x00800000;
  bool CreateChildren();
  std::uintptr_t GetDlgCtrlID() const { return CNotifyReceiver::GetControlId(this); }
  // Copies `font` (null: the parent's font) and recomputes the row height.
  void SetFont(const QFont* font);
  const QFont& GetFont() const { return m_font; }
  // -1 computes the height from the font; an odd height is raised by 1. Answers the previous height.
  int SetItemHeight(int height);
  int GetItemHeight() const { return m_rowHeight; }
  // Row height for a font of character height `logHeight` (negative: pixels of the em, positive: cell height).
  static int ItemHeightForFontHeight(int logHeight);
  std::uint32_t SetStyle(std::uint32_t style);
  std::uint32_t GetStyle() const { return m_style; }
  std::uint32_t SetExStyle(std::uint32_t exStyle);
  std::uint32_t GetExStyle() const { return m_exStyle; }
  void SetImageList(const CImageList* list);
  ColorRef GetColor(int index) const { return m_colors[index]; }
  std::uint32_t GetRunState() const { return m_runState; }
  CTreeListHeaderWnd* GetHeader() const { return m_header.get(); }
  CTreeListTipWnd* GetTip() const { return m_tip.get(); }

  // Columns ----------------------------------------------------------------------------------------
  int InsertColumn(const std::string& caption, std::uint32_t format, int width, int image = -1, int minimum = 0,
                   int maximum = 0);
  // width -1: the minimum; -2, -4: fit caption and contents; -3: fit contents, at least the minimum.
  int SetColumnWidth(int column, int width, int minimum = 0, int maximum = 0);
  int GetColumnWidth(int column) const;
  CTreeListColumn* GetColumn(int column) const;
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  std::string GetColumnCaption(int column) const;
  std::string GetColumnChoices(int column) const;
  int GetColumnEditorKind(int column) const;
  const std::vector<int>& GetDisplayOrder() const { return m_order; }
  std::vector<int>& DisplayOrder() { return m_order; }
  const std::vector<int>& GetEditableColumns() const { return m_editable; }
  bool IsColumnVisible(int column) const;
  int GetTotalColumnWidth() const;
  // The width that fits the caption and the column's text of every row, rows inside collapsed ones
  // too (as width -2 does for the rows on view), so that expanding a row later cuts nothing.
  int GetWidthForAllRows(int column) const;
  int GetTotalHeight() const;
  int GetTextWidth(const std::string& text, const QFont& font) const;

  // Items and tree ---------------------------------------------------------------------------------
  CTreeListItem* InsertItem(const std::string& text, std::uint32_t stateBits = 0, CTreeListItem* parent = TLI_ROOT,
                            CTreeListItem* after = TLI_LAST);
  int DeleteItem(CTreeListItem* item);
  int DeleteAllItems();
  int Expand(CTreeListItem* item, int code);
  int ExpandItem(CTreeListItem* item, int code, int column);
  void ExpandAll(CTreeListItem* item, int code);
  void ExpandParents(CTreeListItem* item, int column);
  CTreeListItem* GetRootItem() const { return m_root.get(); }
  CTreeListItem* GetNextItem(CTreeListItem* item) const;
  CTreeListItem* GetPrevItem(CTreeListItem* item) const;
  CTreeListItem* GetNextVisibleItem(CTreeListItem* item, bool descend = true) const;
  CTreeListItem* GetPrevVisibleItem(CTreeListItem* item) const;
  CTreeListItem* GetLastChild(CTreeListItem* parent) const;
  CTreeListItem* GetFirstItem() const { return m_root->m_firstChild; }
  CTreeListItem* GetVisibleItemAt(int row) const;
  int GetItemRow(CTreeListItem* item) const;
  int GetVisibleCount(CTreeListItem* item) const;
  int GetRowCount() const { return m_root->m_visibleRows - 1; }
  int GetItemCount() const { return m_root->m_itemCount - 1; }
  CTreeListItem* FindItemByData(std::uintptr_t data, CTreeListItem* parent) const;
  int GetItemScreenRow(CTreeListItem* item) const;
  void ScrollItemToRow(CTreeListItem* item, int rows);
  // Whether `item` belongs to this control (walks to its root); used by debug checks.
  bool IsOwnItem(const CTreeListItem* item) const;

  // Layout, scrolling, painting --------------------------------------------------------------------
  void RecalcLayout();
  // Switches redrawing off for a bulk change, or back on (laying out what the change left waiting).
  void SetRedraw(bool on);
  void UpdateScrollBars();
  int EnsureVisible(CTreeListItem* item, int column);
  bool GetItemRect(CTreeListItem* item, QRect* out) const;
  bool GetCellRect(CTreeListItem* item, int column, QRect* out, bool textOnly) const;
  const QRect& GetClientRect() const { return m_clientRect; }
  const QRect& GetHeaderRect() const { return m_headerRect; }
  const QRect& GetRowArea() const { return m_rowArea; }
  int GetScrollPosV() const;
  int GetScrollPosH() const;
  void SetScrollPosV(int position);
  void SetScrollPosH(int position);
  // Rows the last paint visited (item rows and empty rows drawn).
  int GetPaintedRowCount() const { return m_paintedRows; }
  // Paints the whole client area into `painter` as a paint of the window would.
  void PaintTo(QPainter& painter, const QRect& clip);

  // Selection, mouse, keys -------------------------------------------------------------------------
  virtual int SelectItem(CTreeListItem* item, int column, bool ctrl, bool shift);
  virtual bool ProcessKey(QKeyEvent* event);
  virtual bool ProcessEditKey(QKeyEvent* event);
  CTreeListItem* HitTest(const QPoint& point, std::uint32_t* flags = nullptr, int* column = nullptr,
                         QRect* textRect = nullptr) const;
  CTreeListItem* SelectItemByData(std::uintptr_t data, CTreeListItem* parent);
  void SelectAll(CTreeListItem* item);
  CTreeListItem* GetFirstSelectedItem() const;
  CTreeListItem* GetSelectedItem() const { return GetFirstSelectedItem(); }
  CTreeListItem* GetNextSelectedItem(CTreeListItem* item) const;
  CTreeListItem* GetPrevSelectedItem(CTreeListItem* item) const;
  void SaveSelection(CDynArray<std::uint32_t>& out) const;
  void RestoreSelection(const CDynArray<std::uint32_t>& in);
  bool OnFocusChange(QWidget* other, bool gained);
  CTreeListItem* GetCurrentItem() const { return m_current; }
  CTreeListItem* GetAnchorItem() const { return m_anchor; }
  CTreeListItem* GetCaretItem() const { return m_caret; }
  int GetFocusColumn() const { return m_focusColumn; }

  // Editing, boxes, dragging (switched off by the program's panes) ---------------------------------
  bool EditItem(CTreeListItem* item, int column);
  void EndEdit(bool commit);
  // A click on an item's check box (check) or lock box: -427 or -428 may veto; the new state goes to
  // the subtree unless the style keeps it to the item, and every parent shows the union of its children.
  void ToggleBox(CTreeListItem* item, bool check);
  void ToggleCheck(CTreeListItem* item) { ToggleBox(item, true); }
  void ToggleLock(CTreeListItem* item) { ToggleBox(item, false); }
  bool IsDragging() const { return (m_runState & kStateDragging) != 0; }
  // The row image's opacity at (i, j) of the 320 x 320 drag image: 160 - isqrt(d^2), at least 0.
  static int DragImageAlpha(int i, int j);
  void CancelMode();

  // Notices ----------------------------------------------------------------------------------------
  int Notify(int code, CTreeListItem* item, int column, int value1, int value2);
  int NotifyDrag(int code, CTreeListCtrl* source, CTreeListItem* target);

  // Paint helpers shared with the drag image.
  void DrawRows(QPainter& painter, const QRect& clip, int firstRow, int rowCount, int top);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool event(QEvent* event) override;

  void OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
  void OnLButtonUp(const QPoint& point);
  void OnLButtonDblClk(const QPoint& point, Qt::KeyboardModifiers modifiers);
  void OnRButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
  void OnRButtonUp(const QPoint& point);
  void OnMouseMove(const QPoint& point, Qt::MouseButtons buttons);
  void OnMouseWheel(int delta);
  void OnTimer(int id);

private:
  friend class CTreeListHeaderWnd;
  friend class CTreeListDragImageWnd;

  void OnScrollAction(Qt::Orientation orientation, int action);
  void Repaint();
  CTreeListItem* Resolve(CTreeListItem* item) const;
  void AddCounts(CTreeListItem* from, int items, int rows);
  void UpdateVisibleCount(CTreeListItem* item);
  void DestroySubtree(CTreeListItem* item);
  void StretchLastColumn(int clientWidth);
  int FitColumnWidth(int column, int start, bool collapsedToo = false) const;
  int TreeColumnLead(const CTreeListItem* item) const;
  int WholeRowsInArea() const;

  // Painting.
  void DrawBackground(QPainter& painter, const QRect& clip);
  void DrawRow(QPainter& painter, CTreeListItem* item, const QRect& row, int displayRow);
  void DrawEmptyRow(QPainter& painter, const QRect& row);
  void DrawTreeCell(QPainter& painter, CTreeListItem* item, int column, const QRect& cell);
  void DrawListCell(QPainter& painter, CTreeListItem* item, int column, const QRect& cell);
  void DrawPlainCell(QPainter& painter, CTreeListItem* item, int column, const QRect& cell);
  void DrawBoxesAndImage(QPainter& painter, CTreeListItem* item, int& x, const QRect& cell);
  void DrawCellText(QPainter& painter, CTreeListItem* item, int column, const QRect& fill, const QRect& text);
  void DrawSlot(QPainter& painter, int left, int top, bool up, bool right, bool down);
  void DrawButton(QPainter& painter, int cx, int cy, int kind);
  void DrawVLineGrid(QPainter& painter, const QRect& cell);
  QColor RowColor(int displayRow) const;
  QColor Color(int index) const;
  bool HasButton(const CTreeListItem* item) const;

  // Input helpers.
  void ShowHoverTip(CTreeListItem* item, int column, const QRect& textRect, const QPoint& point);
  void SetHoverCursor(std::uint32_t flags);
  void ApplyBoxToSubtree(CTreeListItem* item, bool check, bool on);
  void UpdateAncestorBoxes(CTreeListItem* item, bool check);
  bool BeginDrag(const QPoint& point);
  void TrackDrag(const QPoint& globalPoint);
  void EndDrag(bool drop);
  CTreeListCtrl* DropTargetAt(const QPoint& globalPoint) const;

  ColorRef m_colors[kColorCount];
  std::uint32_t m_style = 0;
  std::uint32_t m_exStyle = 0;
  QFont m_font;
  int m_fontHeight = 0;  // character height of m_font, as the height rules count it
  QRect m_clientRect, m_headerRect, m_rowArea;
  std::unique_ptr<CTreeListStatic> m_static;
  std::unique_ptr<CTreeListEdit> m_edit;
  std::unique_ptr<CTreeListCombo> m_combo;
  std::unique_ptr<CTreeListHeaderWnd> m_header;
  std::unique_ptr<CTreeListTipWnd> m_tip;
  QImage m_background[2];  // enabled, disabled
  CImageList m_checkImages;
  CImageList m_lockImages;
  CImageList m_defaultImages;
  const CImageList* m_itemImages = nullptr;
  std::uint32_t m_runState = kStateBuffered;
  std::vector<std::unique_ptr<CTreeListColumn>> m_columns;
  std::vector<int> m_order;
  std::vector<int> m_editable;
  CTreeListItem* m_current = nullptr;
  CTreeListItem* m_anchor = nullptr;
  std::int32_t m_focusColumn = -1;
  std::int32_t m_rowHeight = 0;
  std::unique_ptr<CTreeListItem> m_root;
  CTreeListItem* m_caret = nullptr;
  // Editing.
  std::int32_t m_editColumn = -1;
  CTreeListItem* m_editItem = nullptr;
  std::vector<std::string> m_editRow;
  // Dragging.
  std::unique_ptr<CTreeListDragImageWnd> m_dragImage;
  std::unique_ptr<CTreeListDropArrowWnd> m_dropArrow;
  QPoint m_dragStart;
  QPoint m_dragOffset{-160, -160};
  CTreeListCtrl* m_dropTarget = nullptr;
  CTreeListItem* m_dropHilite = nullptr;
  CTreeListItem* m_dropMark = nullptr;
  std::int32_t m_dropMarkRow = -1;
  bool m_dropAllowed = false;
  bool m_inLayout = false;
  bool m_layoutPending = false;

  int m_paintedRows = 0;
  int m_wheelAccumulator = 0;
  QBasicTimer m_timers[4];  // 1 drag expand, 2 drag scroll, 3 tooltip watchdog
};
