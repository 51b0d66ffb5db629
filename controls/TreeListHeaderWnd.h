#pragma once
// The column header strip of a tree-list control: draws the captions of the visible columns in
// display order, resizes a column by its divider, fits it on a double click, and reports each finished
// resize to the control's parent (TLN_COLUMNRESIZED). Column dragging is built in and switched on by the
// control's header style bits.
//
// It reads the columns and the display order straight from its control, whose viewport it sits in.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "controls/ImageList.h"

class CTreeListCtrl;
class CTreeListColumnDragImageWnd;
class CTreeListColumnDropArrowWnd;

class CTreeListHeaderWnd : public QWidget {
public:
  enum : std::uint32_t { kStyleVisible = 0x1, kStyleColumnDrag = 0x2, kStyleColumnDragFree = 0x4, kStyleFlag8 = 0x8 };
  // Drop positions of a column drag.
  enum : int { kDropBefore = 4, kDropAfter = 8 };

  CTreeListHeaderWnd();
  ~CTreeListHeaderWnd() override;

  bool Create(std::uint32_t style, const QRect& rect, CTreeListCtrl* control, std::uint32_t id);
  bool LoadImages();
  // Null: the control's font. The header draws it 200 heavier.
  void SetFont(const QFont* font);
  const QFont& GetFont() const { return m_font; }
  // -1 computes the height from the font: positive height + 6, negative v gives 6 - v, 0 gives 20.
  int SetHeight(int height);
  int GetHeight() const { return (m_style & kStyleVisible) ? m_height : 0; }
  static int HeightForFontHeight(int logHeight);
  std::uint32_t GetStyle() const { return m_style; }
  std::uint32_t SetStyle(std::uint32_t style);
  bool GetColumnRect(QRect* out, int column) const;
  // Shortens the control's client rectangle to the header's height and moves the header there.
  bool Layout(QRect& rect);

  // The divider under (x, y): kind 1 for a column with a width, 2 for a zero-width one.
  bool HitTestDivider(int x, int y, int* kind, int* column) const;
  // The drop position of a column drag at header x: kDropBefore the first column or kDropAfter a column.
  bool FindDropPosition(int x, int* kind, int* column) const;
  // Moves `dragged` in the display order before (kDropBefore) or after (kDropAfter) `target`.
  void DropColumn(int dragged, int kind, int target);
  // A lost capture or deactivation: a resize or column drag ends at the last mouse position.
  void CancelMode();
  bool IsResizing() const { return m_resizing; }
  bool IsDragging() const { return m_dragging; }
  CTreeListColumnDropArrowWnd* GetDropArrow() const { return m_dropArrow.get(); }
  CTreeListColumnDragImageWnd* GetDragImage() const { return m_dragImage.get(); }
  void DrawColumn(QPainter& painter, const QRect& rect, int column);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

private:
  void EndResize(const QPoint& point);
  void BeginColumnDrag(const QPoint& point, int column);
  void TrackColumnDrag(const QPoint& point);
  void EndColumnDrag(const QPoint& point);
  int ScrollPos() const;

  QColor m_flatColor{0x80, 0x80, 0x80};
  QColor m_faceColor, m_highlightColor, m_shadowColor, m_textColor;
  QFont m_font;
  int m_height = 0;
  std::uint32_t m_style = 0;
  bool m_created = false;
  bool m_buffered = true;
  CImageList m_editorMarks;
  CImageList m_columnImages;
  const CImageList* m_images = nullptr;
  CTreeListCtrl* m_control = nullptr;
  bool m_resizing = false;
  int m_dividerKind = 0;
  bool m_dragging = false;
  int m_activeColumn = -1;
  std::unique_ptr<CTreeListColumnDragImageWnd> m_dragImage;
  std::unique_ptr<CTreeListColumnDropArrowWnd> m_dropArrow;
  QPoint m_dragStart;
  QPoint m_grabOffset;
  QPoint m_lastPoint;
  int m_dropKind = 0;
  int m_dropColumn = -1;
};
