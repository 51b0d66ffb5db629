/*
 * Paints the column strip and turns mouse input on it into column resizes, width fits and
 * reorderings. A left press either starts a resize, when it hits a divider, or may start a column
 * drag; m_resizing and m_dragging are never both set, and moves and the release are routed by
 * them. Mouse points are relative to the widget while column edges are summed from the start of
 * the first column, so ScrollPos is added or subtracted wherever the two meet. The control owns
 * widths and display order, so after a change it is told to repaint along with the header.
 */
#include "controls/TreeListHeaderWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/DrawText.h"
#include "controls/TreeListColumnDragImageWnd.h"
#include "controls/TreeListColumnDropArrowWnd.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListImages.h"
#include "controls/TreeListMemDC.h"

CTreeListHeaderWnd::CTreeListHeaderWnd() {
  const QPalette& pal = QApplication::palette();
  m_faceColor = pal.color(QPalette::Button);
  m_highlightColor = pal.color(QPalette::Light);
  m_shadowColor = pal.color(QPalette::Dark);
  m_textColor = pal.color(QPalette::ButtonText);
  // Without tracking, moves arrive only while a button is down, and the cursor could not change
  // over a divider.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to fill the whole client area itself,
  // and does so before its early returns.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CTreeListHeaderWnd::~CTreeListHeaderWnd() = default;

bool CTreeListHeaderWnd::Create(std::uint32_t style, const QRect& rect, CTreeListCtrl* control, std::uint32_t) {
  m_style = style;
  m_control = control;
  m_created = true;
  setParent(control->viewport());
  setGeometry(rect);
  show();
  return LoadImages();
}

bool CTreeListHeaderWnd::LoadImages() {
  m_editorMarks = CImageList(8, 16);
  m_editorMarks.Add(treelistimages::EditorMarks(), treelistimages::kMagenta);
  m_columnImages = CImageList(16, 16);
  m_columnImages.Add(treelistimages::ColumnImages(), treelistimages::kMagenta);
  m_images = &m_columnImages;
  // Success means the strips were cut into the expected counts: marks 0 to 4, which DrawColumn
  // selects by index, and four column images.
  return m_editorMarks.GetImageCount() == 5 && m_columnImages.GetImageCount() == 4;
}

void CTreeListHeaderWnd::SetFont(const QFont* font) {
  if (!font) {
    if (!m_control) return;
    font = &m_control->GetFont();
  }
  QFont heavier = *font;
  // Adds 200 up to a ceiling of 900: normal 400 becomes 600, while both 700 and 800 become 900.
  heavier.setWeight(static_cast<QFont::Weight>(std::min(900, static_cast<int>(font->weight()) + 200)));
  m_font = heavier;
  QWidget::setFont(m_font);
}

int CTreeListHeaderWnd::HeightForFontHeight(int logHeight) {
  if (logHeight > 0) return logHeight + 6;
  if (logHeight < 0) return 6 - logHeight;
  return 20;
}

int CTreeListHeaderWnd::SetHeight(int height) {
  int previous = m_height;
  if (height == -1) {
    // Font sizes are passed on as negative heights. At 96 dpi a 9-point font gives 9 * 96 / 72 =
    // 12, so -12, and a header height of 18. A font with neither size leaves 0, which gives 20.
    int logHeight = 0;
    if (m_font.pixelSize() > 0)
      logHeight = -m_font.pixelSize();
    else if (m_font.pointSizeF() > 0)
      logHeight = -static_cast<int>(m_font.pointSizeF() * logicalDpiY() / 72.0 + 0.5);
    height = HeightForFontHeight(logHeight);
  }
  // Only the number is stored here; the widget takes its new size when Layout next runs.
  m_height = height;
  return previous;
}

std::uint32_t CTreeListHeaderWnd::SetStyle(std::uint32_t style) {
  std::uint32_t previous = m_style;
  m_style = style;
  update();
  return previous;
}

int CTreeListHeaderWnd::ScrollPos() const { return m_control ? m_control->GetScrollPosH() : 0; }

bool CTreeListHeaderWnd::GetColumnRect(QRect* out, int column) const {
  // The rectangle is not shifted by the scroll position, so callers subtract ScrollPos themselves.
  // When the column is not in the display order, `out` is left untouched.
  if (!m_control) return false;
  int x = 0;
  for (int c : m_control->GetDisplayOrder()) {
    int w = m_control->GetColumnWidth(c);
    if (c == column) {
      *out = QRect(x, 0, w, GetHeight());
      return true;
    }
    x += w;
  }
  return false;
}

bool CTreeListHeaderWnd::Layout(QRect& rect) {
  // A rectangle already shorter than the header keeps its height. With the visible style bit clear
  // GetHeight is 0, so the height becomes 0 and the header is hidden below.
  if (rect.height() >= GetHeight()) rect.setHeight(GetHeight());
  setGeometry(rect);
  setVisible(rect.height() > 0);
  return true;
}

// Painting -----------------------------------------------------------------------------------------

namespace {
// The top and left lines stop one pixel short, leaving the top-right and bottom-left corners to
// the bottom-right colour.
void Frame3D(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
  p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
  p.fillRect(r.left() + r.width() - 1, r.top(), 1, r.height(), bottomRight);
  p.fillRect(r.left(), r.top() + r.height() - 1, r.width(), 1, bottomRight);
}
}  // namespace

void CTreeListHeaderWnd::paintEvent(QPaintEvent*) {
  QPainter target(this);
  QRect client = rect();
  CTreeListMemDC memDC(&target, client);
  QPainter& p = m_buffered ? memDC.Painter() : target;
  bool flat = m_control && (m_control->GetStyle() & TLS_BKCOLOR);
  if (flat) {
    p.fillRect(client, m_flatColor);
  } else {
    p.fillRect(client, m_faceColor);
    Frame3D(p, client, m_highlightColor, m_shadowColor);
  }
  if (!m_control) return;
  int total = m_control->GetTotalColumnWidth();
  if (total == 0) return;
  int scroll = ScrollPos();
  // Scrolling moves the strip left: at scroll position 30 it starts at x = -30.
  QRect columns(-scroll, client.top(), total, client.height());
  p.fillRect(columns, m_faceColor);
  Frame3D(p, columns, m_highlightColor, m_shadowColor);
  p.setFont(m_font);
  int x = 0;
  for (int c : m_control->GetDisplayOrder()) {
    int w = m_control->GetColumnWidth(c);
    if (w != 0) {
      QRect r(x - scroll, 0, w, GetHeight());
      // Columns wholly outside the client area are skipped, but x still advances past them so that
      // later ones land correctly.
      if (r.left() < client.right() + 1 && r.right() >= client.left()) DrawColumn(p, r, c);
    }
    x += w;
  }
}

void CTreeListHeaderWnd::DrawColumn(QPainter& p, const QRect& rect, int column) {
  // Works inwards from the column's rectangle: the edit mark takes 8 pixels at the right, the
  // image takes 16 at one side or everything, and the caption gets what remains.
  const CTreeListColumn* col = m_control->GetColumn(column);
  if (!col) return;
  const std::vector<int>& order = m_control->GetDisplayOrder();
  const bool dragged = m_dragging && column == m_activeColumn;
  if (dragged) {
    p.setPen(QColor(0, 0, 0xFF));
    // A one-pixel pen draws a rectangle one pixel wider and taller than given, hence the -1 to
    // stay inside the column.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  if (!dragged) {
    // Raised separators inside the rectangle, 2 pixels in at the top and bottom.
    QRect edge = rect.adjusted(0, 2, 0, -2);
    // Separators belong between columns, so the first in display order gets no left line and the
    // last no right line.
    if (!order.empty() && order.front() != column) {
      p.fillRect(edge.left(), edge.top(), 1, edge.height(), m_highlightColor);
    }
    if (!order.empty() && order.back() != column) {
      p.fillRect(edge.right(), edge.top(), 1, edge.height(), m_shadowColor);
    }
  }
  QRect content = dragged ? rect.adjusted(1, 1, 0, 0) : rect.adjusted(0, 0, -1, -1);
  content.adjust(2, 0, -3, 0);
  if (content.width() <= 0 || content.height() <= 0) return;
  const std::vector<int>& editable = m_control->GetEditableColumns();
  if (col->TestFormat(TLCF_EDITABLE) && !editable.empty()) {
    auto it = std::find(editable.begin(), editable.end(), column);
    // Mark 0 is for a column flagged editable but absent from the control's list. The list's first
    // column gets 1 or 2 and later ones 3 or 4, the lower number when TLCF_EDITMARK1 is set.
    int mark = 0;
    if (it != editable.end()) {
      bool first = it == editable.begin();
      bool mark1 = col->TestFormat(TLCF_EDITMARK1) != 0;
      mark = first ? (mark1 ? 1 : 2) : (mark1 ? 3 : 4);
    }
    // QRect::right() is the last pixel inside, so with right() at 99 the mark covers 92 to 99.
    m_editorMarks.Draw(p, mark, content.right() + 1 - 8, content.top() + (content.height() - 16) / 2);
    content.setRight(content.right() - 8);
  }
  if (col->TestFormat(TLCF_SHOWIMAGE) && col->GetImage() >= 0 && m_images) {
    QRect slot;
    if (col->TestFormat(TLCF_IMAGECENTER)) {
      slot = content;
      // A centred image uses up the whole content; the null rectangle makes the function return
      // before the caption.
      content = QRect();
    } else if (col->TestFormat(TLCF_IMAGERIGHT)) {
      slot = QRect(content.right() + 1 - 16, content.top(), 16, content.height());
      content.setRight(content.right() - 16);
    } else {
      slot = QRect(content.left(), content.top(), 16, content.height());
      content.setLeft(content.left() + 16);
    }
    p.save();
    // Clipping keeps a centred image from spilling out of a column narrower than 16 pixels;
    // intersecting preserves a clip already set on the painter.
    p.setClipRect(slot, Qt::IntersectClip);
    m_images->Draw(p, col->GetImage(), slot.left() + (slot.width() - 16) / 2, slot.top() + (slot.height() - 16) / 2);
    p.restore();
  }
  if (content.isNull()) return;
  content.adjust(1, 0, -1, 0);
  if (col->TestFormat(TLCF_SHOWCAPTION) && content.width() > 0) {
    p.setPen(m_control->isEnabled() ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80));
    DrawFormattedText(p, content, QString::fromStdString(col->GetCaption()), col->GetCaptionFormat() | textformat::kNoPrefix);
  }
}

// Dividers and mouse --------------------------------------------------------------------------------

bool CTreeListHeaderWnd::HitTestDivider(int x, int y, int* kind, int* column) const {
  if (!m_control) return false;
  int total = m_control->GetTotalColumnWidth();
  int scroll = ScrollPos();
  // The limit runs 2 pixels past the total width so that the last column's divider can also be
  // grabbed from its right side.
  if (y < 0 || y >= GetHeight() || x + scroll < 0 || x + scroll >= total + 2) return false;
  int xs = x + scroll;
  int edge = 0;
  bool found = false;
  int best = 0, bestColumn = -1;
  for (int c : m_control->GetDisplayOrder()) {
    const CTreeListColumn* col = m_control->GetColumn(c);
    edge += col->GetWidth();
    // The edge has already moved on, so a fixed-width column cannot be resized but still counts
    // towards the positions after it.
    if (col->TestFormat(TLCF_FIXEDWIDTH)) continue;
    // A divider reaches 3 pixels left and 2 right of its edge, and the tie rules differ so that
    // zero-width columns can be reached. If a column ends at 100 and a zero-width one follows,
    // both edges are at 100: x = 98 keeps the first column, as the second is not strictly nearer,
    // while x = 101 picks the zero-width one through `<=`.
    if (xs >= edge - 3 && xs < edge) {
      int d = edge - xs;
      if (!found || d < best) {
        found = true;
        best = d;
        bestColumn = c;
      }
    }
    if (xs >= edge && xs <= edge + 2) {
      int d = xs - edge;
      if (!found || d <= best) {
        found = true;
        best = d;
        bestColumn = c;
      }
    }
  }
  if (!found) return false;
  if (column) *column = bestColumn;
  if (kind) *kind = m_control->GetColumnWidth(bestColumn) == 0 ? 2 : 1;
  return true;
}

void CTreeListHeaderWnd::mouseMoveEvent(QMouseEvent* event) {
  QPoint point = event->position().toPoint();
  m_lastPoint = point;
  if (m_resizing) {
    CTreeListColumn* col = m_control->GetColumn(m_activeColumn);
    col->TrackResize(point.x() + ScrollPos());
    m_control->UpdateScrollBars();
    m_control->Repaint();
    update();
  } else if (m_dragging) {
    TrackColumnDrag(point);
  } else {
    int kind = 0;
    if (HitTestDivider(point.x(), point.y(), &kind, nullptr))
      setCursor(kind == 1 ? Qt::SplitHCursor : Qt::SizeHorCursor);
    else
      unsetCursor();
  }
  QWidget::mouseMoveEvent(event);
}

void CTreeListHeaderWnd::mousePressEvent(QMouseEvent* event) {
  if (m_control) m_control->setFocus();
  QPoint point = event->position().toPoint();
  m_lastPoint = point;
  // A further press during a resize or drag is ignored, so the active column and start point are
  // not overwritten.
  if (event->button() != Qt::LeftButton || m_resizing || m_dragging) return;
  int kind = 0, column = -1;
  // Dividers are tested first because their zones overlap the columns' own areas.
  if (HitTestDivider(point.x(), point.y(), &kind, &column)) {
    m_activeColumn = column;
    m_resizing = true;
    m_dividerKind = kind == 2 ? 1 : 0;
    setCursor(kind == 1 ? Qt::SplitHCursor : Qt::SizeHorCursor);
    m_control->GetColumn(column)->BeginResize(point.x() + ScrollPos());
    return;
  }
  int x = 0, xs = point.x() + ScrollPos();
  for (int c : m_control->GetDisplayOrder()) {
    int w = m_control->GetColumnWidth(c);
    // The range is half open, so a point on a shared edge belongs to the column at its right, and
    // a zero-width column is never hit.
    if (xs >= x && xs < x + w && point.y() >= 0 && point.y() < GetHeight()) {
      m_activeColumn = c;
      if (m_style & (kStyleColumnDrag | kStyleColumnDragFree)) BeginColumnDrag(point, c);
      break;
    }
    x += w;
  }
}

void CTreeListHeaderWnd::EndResize(const QPoint& point) {
  // The flag is cleared before the calls into the control, so a CancelMode arriving during them
  // does not end the resize twice. The notification goes last, when the new width is already
  // applied.
  m_resizing = false;
  CTreeListColumn* col = m_control->GetColumn(m_activeColumn);
  col->EndResize(point.x() + ScrollPos());
  m_control->UpdateScrollBars();
  m_control->Repaint();
  update();
  unsetCursor();
  m_control->Notify(TLN_COLUMNRESIZED, nullptr, m_activeColumn, point.x(), point.y());
}

void CTreeListHeaderWnd::mouseReleaseEvent(QMouseEvent* event) {
  QPoint point = event->position().toPoint();
  m_lastPoint = point;
  if (event->button() == Qt::LeftButton) {
    if (m_resizing)
      EndResize(point);
    else if (m_dragging)
      EndColumnDrag(point);
  }
  QWidget::mouseReleaseEvent(event);
}

void CTreeListHeaderWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base handler is not called, since it would forward to mousePressEvent and start a resize
  // or drag. Either button acts only on a divider and keeps the column's own width limits; the
  // right passes -1 as the width and the left -2.
  QPoint point = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    int column = -1;
    if (HitTestDivider(point.x(), point.y(), nullptr, &column)) {
      const CTreeListColumn* col = m_control->GetColumn(column);
      m_control->SetColumnWidth(column, -1, col->GetMinWidth(), col->GetMaxWidth());
    }
    return;
  }
  if (event->button() != Qt::LeftButton || m_resizing || m_dragging) return;
  int column = -1;
  if (HitTestDivider(point.x(), point.y(), nullptr, &column)) {
    const CTreeListColumn* col = m_control->GetColumn(column);
    m_control->SetColumnWidth(column, -2, col->GetMinWidth(), col->GetMaxWidth());
  }
}

void CTreeListHeaderWnd::CancelMode() {
  // The operation is completed, not undone: a resize keeps its width, and a column drag still
  // drops at the last target found. With neither running this does nothing.
  if (m_resizing) EndResize(m_lastPoint);
  if (m_dragging) EndColumnDrag(m_lastPoint);
}

bool CTreeListHeaderWnd::event(QEvent* event) {
  if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate) CancelMode();
  return QWidget::event(event);
}

// Column dragging -----------------------------------------------------------------------------------

bool CTreeListHeaderWnd::FindDropPosition(int x, int* kind, int* column) const {
  const std::vector<int>& order = m_control->GetDisplayOrder();
  if (order.empty()) return false;
  int xs = x + ScrollPos();
  bool found = false;
  int best = 0, bestKind = 0, bestColumn = -1;
  // Keeps the nearest edge whose zone holds the pointer. On equal distance an edge to the
  // pointer's right does not replace an earlier one, but an edge at or left of it does.
  auto offer = [&](int edge, int from, int to, int k, int c) {
    if (xs < from || xs > to) return;
    if (xs < edge) {
      int d = edge - xs;
      if (!found || d < best) found = true, best = d, bestKind = k, bestColumn = c;
    } else {
      int d = xs - edge;
      if (!found || d <= best) found = true, best = d, bestKind = k, bestColumn = c;
    }
  };
  int w0 = m_control->GetColumnWidth(order.front());
  // Zones reach half of the neighbouring column, at least 16 pixels. For widths 100 and 60 they
  // are -16 to 50, 50 to 130 and 130 to 176; x = 50 drops before the first column, x = 51 after
  // it, and beyond 176 there is no target.
  offer(0, -16, std::max(16, w0 / 2), kDropBefore, order.front());
  int edge = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    int w = m_control->GetColumnWidth(order[i]);
    edge += w;
    int after = i + 1 < order.size() ? std::max(16, m_control->GetColumnWidth(order[i + 1]) / 2) : 16;
    offer(edge, edge - std::max(16, w / 2), edge + after, kDropAfter, order[i]);
  }
  if (!found) return false;
  *kind = bestKind;
  *column = bestColumn;
  return true;
}

void CTreeListHeaderWnd::DropColumn(int dragged, int kind, int target) {
  if (dragged == target) return;
  std::vector<int>& order = m_control->DisplayOrder();
  auto it = std::find(order.begin(), order.end(), dragged);
  if (it == order.end()) return;
  // Erasing comes before the target search because it shifts later entries and invalidates
  // iterators. Dropping 0 after 2 in 0, 1, 2 leaves 1, 2 and then gives 1, 2, 0. A target that is
  // not found sends the column to the end.
  order.erase(it);
  auto at = std::find(order.begin(), order.end(), target);
  if (at == order.end()) {
    order.push_back(dragged);
  } else {
    if (kind == kDropAfter) ++at;
    order.insert(at, dragged);
  }
  m_control->RecalcLayout();
  m_control->Repaint();
  update();
}

void CTreeListHeaderWnd::BeginColumnDrag(const QPoint& point, int column) {
  m_dragging = true;
  m_dragStart = point;
  QRect r;
  GetColumnRect(&r, column);
  r.translate(-ScrollPos(), 0);
  // The offset from pointer to column corner: pressing at (130, 5) in a column starting at 100
  // gives (-30, -5). Adding it to later points keeps the image under the same spot of the pointer.
  m_grabOffset = r.topLeft() - point;
  // Clearing the target means a press released without any move leaves the order alone.
  m_dropKind = 0;
  m_dropColumn = -1;
}

void CTreeListHeaderWnd::TrackColumnDrag(const QPoint& point) {
  if (!m_dropArrow) m_dropArrow = std::make_unique<CTreeListColumnDropArrowWnd>(this);
  int kind = 0, column = -1;
  if (FindDropPosition(point.x(), &kind, &column)) {
    m_dropKind = kind;
    m_dropColumn = column;
    QRect r;
    GetColumnRect(&r, column);
    // right() + 1 is the true edge: a column at 100 of width 50 has right() 149 and edge 150,
    // which at scroll position 30 is drawn at 120.
    int edge = (kind == kDropBefore ? r.left() : r.right() + 1) - ScrollPos();
    m_dropArrow->MoveTo(mapToGlobal(QPoint(edge, 0)));
  } else {
    m_dropKind = 0;
    m_dropColumn = -1;
    m_dropArrow->Hide();
  }
  // The image waits for the platform's drag distance so that a slightly shaky click does not raise
  // it; the arrow has no such threshold.
  if (!m_dragImage && (point - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
    QRect r;
    GetColumnRect(&r, m_activeColumn);
    r.translate(-ScrollPos(), 0);
    m_dragImage = std::make_unique<CTreeListColumnDragImageWnd>(this, m_activeColumn);
    m_dragImage->setGeometry(QRect(mapToGlobal(r.topLeft()), r.size()));
    m_dragImage->ShowImage();
  }
  if (m_dragImage) {
    QPoint topLeft = point + m_grabOffset;
    // Without the free-drag bit the image slides only sideways, level with the header's top.
    if (!(m_style & kStyleColumnDragFree)) topLeft.setY(0);
    m_dragImage->move(mapToGlobal(topLeft));
  }
}

void CTreeListHeaderWnd::EndColumnDrag(const QPoint&) {
  // Cleared before DropColumn repaints, so the column is no longer drawn with its drag outline. A
  // target of -1 means the pointer was last outside every drop zone, and the order stays.
  m_dragging = false;
  m_dragImage.reset();
  m_dropArrow.reset();
  if (m_dropColumn >= 0) DropColumn(m_activeColumn, m_dropKind, m_dropColumn);
  update();
}
