// The tree-list control: construction, styles, font, columns, notices and the item tree.
// Layout and painting are in TreeListCtrlPaint.cpp, selection and input in TreeListCtrlInput.cpp.
#include "controls/TreeListCtrl.h"

#include <QScrollBar>
#include <cassert>

#include "controls/DrawText.h"
#include "controls/TreeListCombo.h"
#include "controls/TreeListDragImageWnd.h"
#include "controls/TreeListDropArrowWnd.h"
#include "controls/TreeListEdit.h"
#include "controls/TreeListHeaderWnd.h"
#include "controls/TreeListImages.h"
#include "controls/TreeListStatic.h"
#include "controls/TreeListTipWnd.h"

namespace {
constexpr ColorRef kDefaultColors[CTreeListCtrl::kColorCount] = {
    0xFFFFE0, 0xFCFCFC, 0xF0F0F0, 0xF8F8F8, 0xC0C080, 0xCCCCCC, 0xC0C0C0, 0xC8C8C8, 0xA00000, 0xA00000,
    0xD00000, 0xD0A0A0, 0xE8E8E8, 0xF0F0F0, 0xFFFFFF, 0xE8E8E8, 0x000000, 0x00FF00, 0xD0D0D0, 0x808080};
}  // namespace

CTreeListCtrl::CTreeListCtrl() : m_root(std::make_unique<CTreeListItem>(1)) {
  for (int i = 0; i < kColorCount; ++i) m_colors[i] = kDefaultColors[i];
  // Rows are added only up through expanded ancestors, so the root has to be expanded for its
  // children's rows to reach its total.
  m_root->ModifyState(TLIS_EXPANDED, 0);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // Qt no longer erases the viewport before a paint event, so the painting code has to cover all
  // of the area it is asked for.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnScrollAction(Qt::Vertical, action); });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnScrollAction(Qt::Horizontal, action); });
}

CTreeListCtrl::~CTreeListCtrl() {
  // The panes forget their item pointers on -401; they hear nothing while the control dies.
  m_exStyle |= TLXS_NONOTIFY;
  m_dragImage.reset();
  m_dropArrow.reset();
  while (m_root->m_firstChild) DeleteItem(m_root->m_firstChild);
}

bool CTreeListCtrl::Create(std::uint32_t windowStyle, const QRect& rect, QWidget* parent, std::uint32_t id) {
  m_runState |= kStateCreated;
  CNotifyReceiver::SetControlId(this, id);
  setParent(parent);
  // Asked for a border, the control gets the sunken client edge; otherwise it draws its own
  // one-pixel frame, dark at the top and left, light at the bottom and right.
  if (windowStyle & kWindowBorder) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  } else {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
  }
  setGeometry(rect);
  if (!CreateChildren()) return false;
  m_timers[3].start(1000, this);
  show();
  return true;
}

bool CTreeListCtrl::CreateChildren() {
  m_header = std::make_unique<CTreeListHeaderWnd>();
  if (!m_header->Create(0, QRect(), this, 0)) return false;
  m_tip = std::make_unique<CTreeListTipWnd>();
  if (!m_tip->Create(this)) return false;
  m_static = std::make_unique<CTreeListStatic>(this);
  m_edit = std::make_unique<CTreeListEdit>(this);
  m_combo = std::make_unique<CTreeListCombo>(this);
  m_background[0] = treelistimages::Background(true);
  m_background[1] = treelistimages::Background(false);
  m_checkImages = CImageList(16, 16);
  m_checkImages.Add(treelistimages::CheckBoxes(), treelistimages::kMagenta);
  m_lockImages = CImageList(8, 16);
  m_lockImages.Add(treelistimages::LockBoxes(), treelistimages::kMagenta);
  m_defaultImages = CImageList(16, 16);
  m_defaultImages.Add(treelistimages::ItemImages(), treelistimages::kWhite);
  // The control's own list serves until SetImageList names another, which is kept as a bare
  // pointer and must outlive its use here.
  m_itemImages = &m_defaultImages;
  SetFont(nullptr);
  // SetFont has done this already unless there was no parent to take a font from, in which case it
  // returned early.
  SetItemHeight(-1);
  m_header->SetFont(nullptr);
  m_header->SetHeight(-1);
  m_tip->SetFont(nullptr);
  m_static->setFont(m_font);
  m_edit->setFont(m_font);
  m_combo->setFont(m_font);
  RecalcLayout();
  return true;
}

namespace {
// The character height of a font as the height rules count it: negative for the height of the em in
// pixels (how the program's fonts are given), converted from points at the screen's resolution.
int LogHeightOf(const QFont& font, const QWidget* widget) {
  // pixelSize is -1 for a font given in points. 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels,
  // returned as -12; the 0.5 rounds to the nearest pixel.
  if (font.pixelSize() > 0) return -font.pixelSize();
  double dpi = widget ? widget->logicalDpiY() : 96.0;
  if (font.pointSizeF() > 0) return -static_cast<int>(font.pointSizeF() * dpi / 72.0 + 0.5);
  return 0;
}
}  // namespace

void CTreeListCtrl::SetFont(const QFont* font) {
  QFont chosen;
  if (font) {
    chosen = *font;
  } else {
    if (!parentWidget()) return;
    chosen = parentWidget()->font();
  }
  m_font = chosen;
  m_fontHeight = LogHeightOf(m_font, this);
  QAbstractScrollArea::setFont(m_font);
  if (m_tip) m_tip->SetFont(&m_font);
  if (m_header) m_header->SetFont(&m_font);
  SetItemHeight(-1);
  Repaint();
}

// Adds 5 pixels to the size whatever its sign: -12 and 12 both give 17, and an unknown height of 0
// gives 20.
int CTreeListCtrl::ItemHeightForFontHeight(int logHeight) {
  if (logHeight < 0) return 5 - logHeight;
  if (logHeight > 0) return logHeight + 5;
  return 20;
}

int CTreeListCtrl::SetItemHeight(int height) {
  int previous = m_rowHeight;
  // -1 is itself odd, so it has to be replaced before the rounding below. A font height of -12
  // gives 17, which becomes 18.
  if (height == -1) height = ItemHeightForFontHeight(m_fontHeight);
  if (height & 1) ++height;
  m_rowHeight = height;
  RecalcLayout();
  Repaint();
  return previous;
}

std::uint32_t CTreeListCtrl::SetStyle(std::uint32_t style) {
  std::uint32_t previous = m_style;
  std::uint32_t s = style;
  // Bits that only refine another style are dropped when that style is off, so the stored style
  // holds no such refinement without its base.
  if (!(s & TLS_TREE)) s &= ~std::uint32_t{TLS_LINES | TLS_LINESATROOT | TLS_BUTTONS};
  if (!(s & TLS_HGRID)) s &= ~std::uint32_t{TLS_HGRIDTREE | TLS_HGRIDEMPTY | TLS_HGRIDEXTEND};
  if (!(s & TLS_VGRID)) s &= ~std::uint32_t{TLS_VGRIDEMPTY};
  // With both grids on, the two EMPTY bits have to agree: if just one of them is set, it is
  // cleared; both or neither stay as given.
  if ((s & TLS_HGRID) && (s & TLS_VGRID)) {
    bool h = (s & TLS_HGRIDEMPTY) != 0, v = (s & TLS_VGRIDEMPTY) != 0;
    if (h != v) s &= ~std::uint32_t{TLS_HGRIDEMPTY | TLS_VGRIDEMPTY};
  }
  if (!(s & TLS_HEADER)) s &= ~std::uint32_t{TLS_HEADERDRAG | TLS_HEADERDRAGDROP};
  m_style = s;
  if (m_header) {
    std::uint32_t flags = m_header->GetStyle() & ~std::uint32_t{0xF};
    if (s & TLS_HEADERDRAG) flags |= CTreeListHeaderWnd::kStyleColumnDrag;
    if (s & TLS_HEADERDRAGDROP) flags |= CTreeListHeaderWnd::kStyleColumnDragFree;
    if (s & TLS_HEADER) flags |= CTreeListHeaderWnd::kStyleVisible;
    if (s & TLS_HEADERFLAG8) flags |= CTreeListHeaderWnd::kStyleFlag8;
    m_header->SetStyle(flags);
  }
  RecalcLayout();
  Repaint();
  return previous;
}

std::uint32_t CTreeListCtrl::SetExStyle(std::uint32_t exStyle) {
  std::uint32_t previous = m_exStyle;
  m_exStyle = exStyle;
  RecalcLayout();
  Repaint();
  return previous;
}

void CTreeListCtrl::SetImageList(const CImageList* list) {
  m_itemImages = list ? list : &m_defaultImages;
  Repaint();
}

// Columns ------------------------------------------------------------------------------------------

int CTreeListCtrl::InsertColumn(const std::string& caption, std::uint32_t format, int width, int image, int minimum,
                                int maximum) {
  auto column = std::make_unique<CTreeListColumn>();
  column->m_caption = caption;
  column->m_format = format;
  column->m_width = width;
  column->m_image = image;
  column->m_minWidth = minimum;
  column->m_maxWidth = maximum;
  // Taken before push_back, so it is the new column's own index. The return value is 1 regardless;
  // the new index is GetColumnCount() - 1 afterwards.
  int index = GetColumnCount();
  m_columns.push_back(std::move(column));
  if (!(format & TLCF_HIDDEN)) m_order.push_back(index);
  if ((format & TLCF_EDITABLE) && (format & (TLCF_EDITMARK1 | TLCF_EDITMARK2))) m_editable.push_back(index);
  RecalcLayout();
  Repaint();
  return 1;
}

CTreeListColumn* CTreeListCtrl::GetColumn(int column) const {
  if (column < 0 || column >= GetColumnCount()) return nullptr;
  return m_columns[static_cast<std::size_t>(column)].get();
}

int CTreeListCtrl::GetColumnWidth(int column) const {
  const CTreeListColumn* c = GetColumn(column);
  return c ? c->GetWidth() : 0;
}

std::string CTreeListCtrl::GetColumnCaption(int column) const {
  const CTreeListColumn* c = GetColumn(column);
  return c ? c->GetCaption() : std::string();
}

std::string CTreeListCtrl::GetColumnChoices(int column) const {
  const CTreeListColumn* c = GetColumn(column);
  return c ? c->GetChoices() : std::string();
}

int CTreeListCtrl::GetColumnEditorKind(int column) const {
  const CTreeListColumn* c = GetColumn(column);
  return c ? c->GetEditorKind() : 0;
}

bool CTreeListCtrl::IsColumnVisible(int column) const {
  for (int c : m_order)
    if (c == column) return true;
  return false;
}

int CTreeListCtrl::GetTotalColumnWidth() const {
  int total = 0;
  for (int c : m_order) total += m_columns[static_cast<std::size_t>(c)]->GetWidth();
  return total;
}

int CTreeListCtrl::GetTextWidth(const std::string& text, const QFont& font) const {
  return MeasureText(font, QString::fromStdString(text)).width() + 6;
}

int CTreeListCtrl::TreeColumnLead(const CTreeListItem* item) const {
  int lead = 0;
  // Level 1 adds nothing here. A level 3 item with tree, lines and images that shows its image has
  // 2 * kIndent + kIndent + 16 + 2 pixels.
  if (m_style & TLS_TREE) lead += (item->m_level - 1) * kIndent;
  if (m_style & (TLS_LINES | TLS_BUTTONS)) lead += kIndent;
  if ((m_style & TLS_CHECKBOXES) && (item->m_state & TLIS_SHOWCHECKBOX)) lead += 16;
  if ((m_style & TLS_LOCKBOXES) && (item->m_state & TLIS_SHOWLOCK)) lead += 8;
  if ((m_style & TLS_IMAGES) && (item->m_state & TLIS_SHOWIMAGE)) lead += 16;
  if (m_style & (TLS_LOCKBOXES | TLS_IMAGES)) lead += 2;
  return lead;
}

// The result is never less than start; rows only widen it. Rows inside collapsed items count only
// with collapsedToo, and column 0 adds the lead that stands before its text.
int CTreeListCtrl::FitColumnWidth(int column, int start, bool collapsedToo) const {
  int width = start;
  for (CTreeListItem* item = GetFirstItem(); item;
       item = collapsedToo ? GetNextItem(item) : GetNextVisibleItem(item, true)) {
    const char* text = item->GetText(column);
    int w = GetTextWidth(text ? text : "", m_font) + 2;
    if (column == 0) w += TreeColumnLead(item);
    if (w > width) width = w;
  }
  return width;
}

int CTreeListCtrl::SetColumnWidth(int column, int width, int minimum, int maximum) {
  CTreeListColumn* c = GetColumn(column);
  if (!c) return 0;
  // -1 takes the minimum, -2 and -4 fit the caption and the rows not hidden by a collapsed item,
  // -3 fits those rows alone but starts from the minimum. SetWidths still applies the limits to
  // the result.
  if (width == -1) {
    width = minimum;
  } else if (width == -2 || width == -4) {
    QFont headerFont = m_header ? m_header->GetFont() : m_font;
    width = FitColumnWidth(column, GetTextWidth(c->GetCaption(), headerFont) + 4);
  } else if (width == -3) {
    width = FitColumnWidth(column, minimum);
  }
  c->SetWidths(width, minimum, maximum);
  RecalcLayout();
  Repaint();
  return 0;
}

int CTreeListCtrl::GetWidthForAllRows(int column) const {
  const CTreeListColumn* c = GetColumn(column);
  if (!c) return 0;
  const QFont headerFont = m_header ? m_header->GetFont() : m_font;
  return FitColumnWidth(column, GetTextWidth(c->GetCaption(), headerFont) + 4, true);
}

void CTreeListCtrl::StretchLastColumn(int clientWidth) {
  if (m_columns.empty()) return;
  int total = 0;
  for (const auto& c : m_columns) total += c->GetWidth();
  CTreeListColumn* last = m_columns.back().get();
  last->SetWidths(clientWidth - (total - last->GetWidth()), last->GetMinWidth(), last->GetMaxWidth());
}

// Notices ------------------------------------------------------------------------------------------

int CTreeListCtrl::Notify(int code, CTreeListItem* item, int column, int value1, int value2) {
  // A silenced control answers 0, which ExpandItem takes as consent, since only -1 refuses there.
  if ((m_exStyle & TLXS_NONOTIFY) || !parentWidget()) return 0;
  NMTREELIST record{{}, item, column == -1 ? 0 : column, value1, value2};
  record.hdr.code = code;
  return static_cast<int>(CNotifyReceiver::Send(this, &record.hdr));
}

int CTreeListCtrl::NotifyDrag(int code, CTreeListCtrl* source, CTreeListItem* target) {
  if (!parentWidget()) return 0;
  NMTREELISTDRAG record{{}, source, target};
  record.hdr.code = code;
  return static_cast<int>(CNotifyReceiver::Send(this, &record.hdr));
}

// Items --------------------------------------------------------------------------------------------

CTreeListItem* CTreeListCtrl::Resolve(CTreeListItem* item) const {
  // TLI_ROOT is a marker, not an item, so it has to be translated here before a pointer is
  // followed. Null comes back as null for the caller to handle; a foreign item is caught only
  // where assert is active.
  if (item == TLI_ROOT) return m_root.get();
  assert(!item || IsOwnItem(item));
  return item;
}

bool CTreeListCtrl::IsOwnItem(const CTreeListItem* item) const {
  if (!item || item == TLI_ROOT) return item == TLI_ROOT;
  while (item->m_parent) item = item->m_parent;
  return item == m_root.get();
}

// The item count goes to every ancestor, but the rows stop below the first collapsed one: a child
// added under a collapsed item raises that item's count and leaves its rows as they were. Negative
// values take a subtree out again.
void CTreeListCtrl::AddCounts(CTreeListItem* from, int items, int rows) {
  bool addRows = true;
  for (CTreeListItem* a = from; a; a = a->m_parent) {
    a->m_itemCount += items;
    if (!a->IsExpanded()) addRows = false;
    if (addRows) a->m_visibleRows += rows;
  }
}

void CTreeListCtrl::UpdateVisibleCount(CTreeListItem* item) {
  // Recomputed for childless items too, so an item whose children were just deleted counts 1 row.
  int rows = 1;
  if (item->IsExpanded())
    for (CTreeListItem* c = item->m_firstChild; c; c = c->m_nextSibling) rows += c->m_visibleRows;
  // Children keep their own row counts while hidden, so reopening needs no walk of the whole
  // subtree. With children of 1 and 3 rows, expanding gives 1 + 4 = 5 and passes a difference of 4
  // up; a collapsed ancestor ends the climb, as its own row count does not depend on what lies
  // below.
  int diff = rows - item->m_visibleRows;
  item->m_visibleRows = rows;
  if (diff == 0) return;
  for (CTreeListItem* a = item->m_parent; a && a->IsExpanded(); a = a->m_parent) a->m_visibleRows += diff;
}

CTreeListItem* CTreeListCtrl::InsertItem(const std::string& text, std::uint32_t stateBits, CTreeListItem* parent,
                                         CTreeListItem* after) {
  CTreeListItem* p = (parent == nullptr) ? m_root.get() : Resolve(parent);
  // At least one cell, so the text can be set before a column exists.
  auto owned = std::make_unique<CTreeListItem>(GetColumnCount() > 0 ? GetColumnCount() : 1);
  CTreeListItem* item = owned.release();  // linked into the tree below, which owns it from now on
  if (!p->m_firstChild) {
    p->m_firstChild = p->m_lastChild = item;
  } else if (after == TLI_FIRST) {
    item->m_nextSibling = p->m_firstChild;
    p->m_firstChild->m_prevSibling = item;
    p->m_firstChild = item;
  } else {
    // TLI_LAST, TLI_END, or an item to follow; an item that is not a child of the parent appends.
    CTreeListItem* prev = (after != TLI_LAST && after != TLI_END && after && after->m_parent == p) ? after : p->m_lastChild;
    // Links the new item between prev and its old successor. prev's next pointer is overwritten
    // last because the steps before still read it.
    item->m_prevSibling = prev;
    item->m_nextSibling = prev->m_nextSibling;
    if (prev->m_nextSibling)
      prev->m_nextSibling->m_prevSibling = item;
    else
      p->m_lastChild = item;
    prev->m_nextSibling = item;
  }
  item->m_parent = p;
  item->m_level = p->m_level + 1;
  item->SetText(text, 0);
  item->ModifyState(stateBits, 0);
  // Below a checked or locked parent a new item starts checked or locked; the root passes nothing
  // on.
  if (p != m_root.get()) {
    if (p->GetCheck() == 1) item->SetCheck(true);
    if (p->GetLock() == 1) item->SetLock(true);
  }
  AddCounts(p, item->m_itemCount, item->m_visibleRows);
  item->SetImages(0, 1, 2, 3);
  RecalcLayout();
  Repaint();
  return item;
}

void CTreeListCtrl::DestroySubtree(CTreeListItem* item) {
  while (CTreeListItem* child = item->m_firstChild) {
    item->m_firstChild = child->m_nextSibling;
    DestroySubtree(child);
  }
  item->m_lastChild = nullptr;
  if (m_anchor == item) m_anchor = nullptr;
  if (m_current == item) m_current = nullptr;
  if (m_caret == item) m_caret = nullptr;
  if (m_dropHilite == item) m_dropHilite = nullptr;
  if (m_dropMark == item) m_dropMark = nullptr;
  if (m_editItem == item) {
    m_editItem = nullptr;
    m_editColumn = -1;
    m_runState &= ~kStateEditing;
  }
  // Sent while the item still exists, so the receiver can drop its pointers to it, and after the
  // control has dropped its own. Children go before their parent, one notice each.
  Notify(TLN_SELCHANGING, item, 0, 0, 0);
  delete item;
}

int CTreeListCtrl::DeleteItem(CTreeListItem* item) {
  CTreeListItem* target = Resolve(item);
  if (!target) return 1;
  if (target == m_root.get()) {
    while (CTreeListItem* child = m_root->m_firstChild) DeleteItem(child);
  } else {
    CTreeListItem* p = target->m_parent;
    if (target->m_prevSibling)
      target->m_prevSibling->m_nextSibling = target->m_nextSibling;
    else
      p->m_firstChild = target->m_nextSibling;
    if (target->m_nextSibling)
      target->m_nextSibling->m_prevSibling = target->m_prevSibling;
    else
      p->m_lastChild = target->m_prevSibling;
    target->m_prevSibling = target->m_nextSibling = nullptr;
    // The whole subtree leaves the ancestors' totals at once, which is why DestroySubtree touches
    // no counts.
    AddCounts(p, -target->m_itemCount, -target->m_visibleRows);
    DestroySubtree(target);
  }
  // If the current item was in the deleted subtree, the first selected item that remains takes
  // over.
  if (!m_current) m_current = GetFirstSelectedItem();
  if (m_runState & kStateCreated) {
    RecalcLayout();
    Repaint();
  }
  return 1;
}

int CTreeListCtrl::DeleteAllItems() {
  bool redraw = isVisible();
  if (redraw) SetRedraw(false);
  DeleteItem(TLI_ROOT);
  if (redraw) SetRedraw(true);
  Repaint();
  return 1;
}

int CTreeListCtrl::Expand(CTreeListItem* item, int code) { return ExpandItem(item, code, m_focusColumn); }

int CTreeListCtrl::ExpandItem(CTreeListItem* item, int code, int column) {
  item = Resolve(item);
  if (!item) return 0;
  // An item never expanded goes on even without children, so the receiver of TLN_ITEMEXPANDING can
  // insert them in time. The return value is 1 when there is nothing to change and 0 otherwise,
  // for a finished change as well as for a refusal or an unknown code.
  if (item->WasExpandedOnce() && !item->HasChildren()) return 1;
  // Codes: 0 expands, 1 collapses, 3 collapses and deletes the children; 2 toggles and becomes 0
  // or 1 here so the tests below see a plain request.
  if (code == 2) code = item->IsExpanded() ? 1 : 0;
  if (code == 0 && item->IsExpanded()) return 1;
  if ((code == 1 || code == 3) && !item->IsExpanded()) return 1;
  if (code != 0 && code != 1 && code != 3) return 0;
  if (Notify(TLN_ITEMEXPANDING, item, column, 0, 0) == -1) return 0;
  bool redraw = isVisible();
  if (redraw) SetRedraw(false);
  if (code == 0) {
    item->ModifyState(TLIS_EXPANDED, 0);
  } else {
    // Collapsed first, so deleting the children leaves the row counts alone; UpdateVisibleCount
    // then takes all the rows off in one step, 4 down to 1 for three plain children.
    item->ModifyState(0, TLIS_EXPANDED);
    if (code == 3)
      while (item->m_firstChild) DeleteItem(item->m_firstChild);
  }
  UpdateVisibleCount(item);
  if (redraw) SetRedraw(true);
  RecalcLayout();
  Repaint();
  Notify(TLN_ITEMEXPANDED, item, column, 0, 0);
  return 0;
}

void CTreeListCtrl::ExpandAll(CTreeListItem* item, int code) {
  item = Resolve(item);
  if (!item) return;
  // Parents open before their children are read, so items added during the expanding notice are
  // visited too. Collapsing runs the other way, children first. Any other code walks the tree
  // without changing it.
  if (code == 0 && item != m_root.get()) Expand(item, 0);
  for (CTreeListItem* c = item->m_firstChild; c;) {
    CTreeListItem* next = c->m_nextSibling;
    ExpandAll(c, code);
    c = next;
  }
  if (code == 1 && item != m_root.get()) Expand(item, 1);
}

void CTreeListCtrl::ExpandParents(CTreeListItem* item, int column) {
  item = Resolve(item);
  if (!item) return;
  // Works from the inside out and leaves the item itself as it is. An inner item opened under a
  // still collapsed one changes only its own rows; the outer one sums them when its turn comes.
  for (CTreeListItem* a = item->m_parent; a && a != m_root.get(); a = a->m_parent)
    if (!a->IsExpanded()) ExpandItem(a, 0, column);
}

CTreeListItem* CTreeListCtrl::GetNextItem(CTreeListItem* item) const {
  item = Resolve(item);
  if (!item) return nullptr;
  // Depth-first order: the first child, else the next sibling of the item or of its nearest
  // ancestor that has one. Null marks the end.
  if (item->m_firstChild) return item->m_firstChild;
  for (CTreeListItem* a = item; a && a != m_root.get(); a = a->m_parent)
    if (a->m_nextSibling) return a->m_nextSibling;
  return nullptr;
}

CTreeListItem* CTreeListCtrl::GetPrevItem(CTreeListItem* item) const {
  item = Resolve(item);
  if (!item || item == m_root.get()) return nullptr;
  // The reverse of GetNextItem: the item just before is the deepest last descendant of the
  // previous sibling, or else the parent. The root is not returned.
  if (CTreeListItem* prev = item->m_prevSibling) {
    while (prev->m_lastChild) prev = prev->m_lastChild;
    return prev;
  }
  return item->m_parent == m_root.get() ? nullptr : item->m_parent;
}

CTreeListItem* CTreeListCtrl::GetNextVisibleItem(CTreeListItem* item, bool descend) const {
  item = Resolve(item);
  if (!item) return nullptr;
  if (descend && item->IsExpanded() && item->m_firstChild) return item->m_firstChild;
  for (CTreeListItem* a = item; a && a != m_root.get(); a = a->m_parent)
    if (a->m_nextSibling) return a->m_nextSibling;
  return nullptr;
}

CTreeListItem* CTreeListCtrl::GetPrevVisibleItem(CTreeListItem* item) const {
  item = Resolve(item);
  if (!item || item == m_root.get()) return nullptr;
  if (CTreeListItem* prev = item->m_prevSibling) {
    while (prev->IsExpanded() && prev->m_lastChild) prev = prev->m_lastChild;
    return prev;
  }
  return item->m_parent == m_root.get() ? nullptr : item->m_parent;
}

CTreeListItem* CTreeListCtrl::GetLastChild(CTreeListItem* parent) const {
  parent = parent ? Resolve(parent) : m_root.get();
  return parent->m_lastChild;
}

CTreeListItem* CTreeListCtrl::GetVisibleItemAt(int row) const {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  CTreeListItem* item = m_root->m_firstChild;
  int n = row;
  while (item && n > 0) {
    // Take an open item with two plain children, 3 rows in all, and a sibling after it. Row 3
    // skips all 3 rows and lands on the sibling; row 2 enters the item, leaving 1, skips the first
    // child and stops at the second.
    if (n < item->m_visibleRows) {
      item = item->m_firstChild;
      n -= 1;
    } else {
      n -= item->m_visibleRows;
      item = item->m_nextSibling;
    }
  }
  return item;
}

int CTreeListCtrl::GetItemRow(CTreeListItem* item) const {
  item = Resolve(item);
  if (!item || item == m_root.get() || GetItemCount() == 0) return -1;
  int row = -1;
  for (CTreeListItem* a = item; a != m_root.get(); a = a->m_parent) {
    // One for this level's own item, plus the rows of the siblings before it. In the example at
    // GetVisibleItemAt the second child gets -1 + 1 + 1 = 1 and its parent adds 1: row 2.
    row += 1;
    for (CTreeListItem* s = a->m_prevSibling; s; s = s->m_prevSibling) row += s->m_visibleRows;
  }
  return row;
}

int CTreeListCtrl::GetVisibleCount(CTreeListItem* item) const {
  item = Resolve(item);
  if (!item) return 0;
  return item == m_root.get() ? GetRowCount() : item->m_visibleRows;
}

CTreeListItem* CTreeListCtrl::FindItemByData(std::uintptr_t data, CTreeListItem* parent) const {
  CTreeListItem* p = parent ? Resolve(parent) : m_root.get();
  // Looks at direct children only and returns the first match.
  for (CTreeListItem* c = p->m_firstChild; c; c = c->m_nextSibling)
    if (c->m_data == data) return c;
  return nullptr;
}

int CTreeListCtrl::GetItemScreenRow(CTreeListItem* item) const {
  int row = GetItemRow(item);
  // Relative to the top row, so negative for an item scrolled above it; 0 also stands for an item
  // without a row.
  return row < 0 ? 0 : row - GetScrollPosV();
}

void CTreeListCtrl::ScrollItemToRow(CTreeListItem* item, int rows) {
  int row = GetItemRow(item);
  // Undoes GetItemScreenRow: row 12 wanted 3 rows down needs scroll position 9. Near the start,
  // row 2 wanted 5 down gives -3, which is held at 0.
  int position = row < 0 ? 0 : row - rows;
  SetScrollPosV(position < 0 ? 0 : position);
}
