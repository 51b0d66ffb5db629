// What the tree-list control draws, read back from offscreen grabs: row colours, grid, selection,
// buttons, the header's place, and how many rows a paint visits in large trees.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls/TreeListCtrl.h"
#include "controls/TreeListHeaderWnd.h"
#include "tests/controls/support/RecordingReceiver.h"
#include "tests/controls/support/TreeListFixture.h"

namespace {

// 0x00BBGGRR as the pixel a grab shows.
QRgb Pixel(std::uint32_t colorRef) {
  return qRgb(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF), static_cast<int>((colorRef >> 16) & 0xFF));
}

QImage Grab(CTreeListCtrl& ctrl) { return ctrl.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

struct PaintFixture : TreeListFixture {
  explicit PaintFixture(std::uint32_t style, int items = 20) : TreeListFixture(style, items) {}
  // A point in the empty second column of a row on screen.
  QPoint InRow(int screenRow) const { return Row(screenRow, 120 + 40); }
};

}  // namespace

TEST(TreeListPaint, ZebraColoursFollowTheDisplayRow) {
  PaintFixture f(TLS_TREE | TLS_ZEBRA | TLS_HEADER);
  QImage before = Grab(f.ctrl);
  EXPECT_EQ(before.pixel(f.InRow(0)), Pixel(0xF8F8F8));
  EXPECT_EQ(before.pixel(f.InRow(1)), Pixel(0xF0F0F0));
  f.ctrl.SetScrollPosV(1);
  QImage after = Grab(f.ctrl);
  EXPECT_EQ(after.pixel(f.InRow(0)), Pixel(0xF0F0F0));
  EXPECT_EQ(after.pixel(f.InRow(1)), Pixel(0xF8F8F8));
}

TEST(TreeListPaint, GridLinesAndSelectionColours) {
  PaintFixture f(TLS_TREE | TLS_HEADER | TLS_HGRID | TLS_VGRID | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT);
  const int h = f.ctrl.GetItemHeight();
  const int top = f.ctrl.GetRowArea().top();
  QImage plain = Grab(f.ctrl);
  EXPECT_EQ(plain.pixel(150, top + h - 1), Pixel(0xD0D0D0));  // bottom line of a plain cell
  EXPECT_EQ(plain.pixel(200 - 1, top + 3), Pixel(0xD0D0D0));  // right edge of the second column
  EXPECT_EQ(plain.pixel(150, top + 3), Pixel(0xFCFCFC));

  CTreeListItem* second = f.ctrl.GetVisibleItemAt(1);
  f.ctrl.OnFocusChange(nullptr, true);
  f.ctrl.SelectItem(second, 0, false, false);
  EXPECT_EQ(Grab(f.ctrl).pixel(f.InRow(1)), Pixel(0xA00000));
  f.ctrl.OnFocusChange(nullptr, false);
  EXPECT_EQ(Grab(f.ctrl).pixel(f.InRow(1)), Pixel(0xD0A0A0));
  f.ctrl.SetStyle(TLS_TREE | TLS_HEADER | TLS_FULLROWSELECT);  // without "show always" no fill
  EXPECT_EQ(Grab(f.ctrl).pixel(f.InRow(1)), Pixel(0xFCFCFC));
}

TEST(TreeListPaint, ButtonsShowWhatIsKnownOfTheChildren) {
  PaintFixture f(TLS_TREE | TLS_BUTTONS | TLS_LINES | TLS_HEADER, 0);
  CTreeListItem* unknown = f.ctrl.InsertItem("never expanded", 0);
  CTreeListItem* open = f.ctrl.InsertItem("open", 6);
  f.ctrl.InsertItem("child", 0, open);
  CTreeListItem* empty = f.ctrl.InsertItem("known empty", 4);
  const int h = f.ctrl.GetItemHeight();
  const int top = f.ctrl.GetRowArea().top();
  const int cx = 2 + 8 - 1;  // centre of a top-level item's slot
  auto cy = [&](CTreeListItem* item) { return top + f.ctrl.GetItemRow(item) * h + h / 2 - 1; };
  QImage image = Grab(f.ctrl);
  struct Case {
    const char* name;
    CTreeListItem* item;
    int dx, dy;
    std::uint32_t color;
  } cases[] = {
      {"grey plus, horizontal", unknown, -2, 0, 0x808080},
      {"grey plus, vertical", unknown, 0, -2, 0x808080},
      {"grey plus, white inside", unknown, -3, -3, 0xFFFFFF},
      {"grey frame", unknown, -4, -4, 0x808080},
      {"black minus", open, -2, 0, 0x000000},
      {"minus has no vertical bar", open, 0, -2, 0xFFFFFF},
      {"no button once known empty", empty, -3, -3, 0xFCFCFC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(image.pixel(cx + c.dx, cy(c.item) + c.dy), Pixel(c.color));
  }
}

TEST(TreeListPaint, WithoutHeaderRowsStartAtTheTop) {
  PaintFixture f(TLS_TREE | TLS_ZEBRA);
  EXPECT_EQ(f.ctrl.GetHeader()->GetHeight(), 0);
  EXPECT_EQ(f.ctrl.GetRowArea().top(), 0);
  QImage image = Grab(f.ctrl);
  EXPECT_EQ(image.pixel(150, 0), Pixel(0xF8F8F8));
  EXPECT_EQ(image.pixel(150, f.ctrl.GetItemHeight()), Pixel(0xF0F0F0));
  EXPECT_EQ(f.ctrl.HitTest(QPoint(150, 1)), f.ctrl.GetFirstItem());
}

TEST(TreeListPaint, EmptyControlShowsOnlyTheBackground) {
  PaintFixture f(TLS_TREE | TLS_ZEBRA | TLS_HEADER | TLS_HGRID | TLS_VGRID | TLS_HGRIDEMPTY | TLS_VGRIDEMPTY, 0);
  QImage image = Grab(f.ctrl);
  EXPECT_EQ(image.pixel(f.InRow(0)), Pixel(0xFCFCFC));
  EXPECT_EQ(image.pixel(199, f.ctrl.GetRowArea().top() + 3), Pixel(0xFCFCFC));
  f.ctrl.SetExStyle(TLXS_PAINTEMPTY);
  image = Grab(f.ctrl);
  EXPECT_EQ(image.pixel(f.InRow(0)), Pixel(0xF8F8F8));
  EXPECT_EQ(image.pixel(199, f.ctrl.GetRowArea().top() + 3), Pixel(0xD0D0D0));
}

// Large trees: three levels, half of the top-level items expanded. A paint visits at most the rows on
// screen plus two, wherever the view is scrolled.
TEST(TreeListPaint, PaintVisitsOnlyTheRowsOnScreen) {
  for (int total : {10000, 100000}) {
    SCOPED_TRACE(total);
    PaintFixture f(TLS_TREE | TLS_LINES | TLS_BUTTONS | TLS_HEADER | TLS_ZEBRA, 0);
    f.ctrl.SetRedraw(false);
    int made = 0;
    for (int a = 0; made < total; ++a) {
      CTreeListItem* top = f.ctrl.InsertItem("top", a % 2 ? 4 : 6);
      ++made;
      for (int b = 0; b < 30 && made < total; ++b) {
        CTreeListItem* mid = f.ctrl.InsertItem("mid", 6, top);
        ++made;
        for (int c = 0; c < 20 && made < total; ++c, ++made) f.ctrl.InsertItem("leaf", 0, mid);
      }
    }
    f.ctrl.SetRedraw(true);
    ASSERT_EQ(f.ctrl.GetItemCount(), total);
    const int whole = f.ctrl.GetRowArea().height() / f.ctrl.GetItemHeight();
    for (int position : {0, f.ctrl.GetRowCount() / 2, f.ctrl.GetRowCount()}) {
      f.ctrl.SetScrollPosV(position);
      QImage image(f.ctrl.viewport()->size(), QImage::Format_RGB32);
      QPainter painter(&image);
      f.ctrl.PaintTo(painter, image.rect());
      EXPECT_GT(f.ctrl.GetPaintedRowCount(), 0);
      EXPECT_LE(f.ctrl.GetPaintedRowCount(), whole + 2);
    }
  }
}

// A text wider than its cell shows its beginning whatever the column's alignment: a right-aligned
// size too wide for its column read ".968.54 Mb". Too wide, the right-aligned cell draws what a
// left-aligned one draws; when it fits, it stands at the right.
TEST(TreeListPaint, ATextWiderThanItsCellShowsItsBeginning) {
  struct Case {
    const char* name;
    int width;
    bool same;
  };
  for (const Case& c : {Case{"too wide", 40, true}, Case{"fits", 160, false}}) {
    SCOPED_TRACE(c.name);
    QImage cells[2];
    for (int right = 0; right < 2; ++right) {
      RecordingReceiver parent;
      parent.resize(400, 300);
      parent.show();
      CTreeListCtrl ctrl;
      ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 9);
      ctrl.SetStyle(TLS_HEADER);
      ctrl.InsertColumn("Name", 0x104144, 120);
      ctrl.InsertColumn("Size", right ? 0x104244 : 0x104144, c.width);
      ctrl.InsertItem("DVD", 0)->SetText("1968.54 Mb", 1);
      const QRect cell(120, ctrl.GetRowArea().top(), c.width, ctrl.GetItemHeight());
      cells[right] = Grab(ctrl).copy(cell);
    }
    EXPECT_EQ(cells[0] == cells[1], c.same);
  }
}
