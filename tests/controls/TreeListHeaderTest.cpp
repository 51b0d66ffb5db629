// The tree-list header: divider hit tests, resizing by dragging, fitting by double clicks, a lost
// capture, and column drops.
#include <gtest/gtest.h>

#include "controls/TreeListCtrl.h"
#include "controls/TreeListHeaderWnd.h"
#include "tests/controls/support/MouseScript.h"
#include "tests/controls/support/RecordingReceiver.h"

using namespace mousescript;

namespace {

// A shown parent with a list that has a visible header. The tests add their own columns, so they
// can work out the divider positions from the widths, and send their mouse events straight to the
// header.
struct HeaderFixture {
  // Must stay declared before ctrl: members are destroyed in reverse order, so the control goes
  // while its parent still exists.
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  // Points to the header that belongs to ctrl; the fixture does not own it.
  CTreeListHeaderWnd* header = nullptr;
  HeaderFixture() {
    parent.resize(500, 300);
    parent.show();
    // EXPECT and not ASSERT, because the fatal macros return from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(ctrl.Create(0, QRect(0, 0, 450, 200), &parent, 3));
    ctrl.SetStyle(TLS_HEADER | TLS_TREE);
    header = ctrl.GetHeader();
  }
  // The middle of the header's height, so that only the x position decides what a test hits.
  int Y() const { return header->GetHeight() / 2; }
};

}  // namespace

// The right edges lie at 100, 100, 160 and 200. A divider is caught from 3 pixels left of its
// edge, so 97 hits and 96 misses, and a little to the right as well. Where the zero-width column
// shares an edge, the left side takes the column before it and the edge itself the zero-width one,
// so that it can be pulled open again.
TEST(TreeListHeader, DividerHitTest) {
  HeaderFixture f;
  f.ctrl.InsertColumn("a", 0x104144, 100);
  f.ctrl.InsertColumn("zero", 0x104144, 0);
  // The format differs from that of the other columns in its highest digit only; the edge at 160
  // must then offer no divider.
  f.ctrl.InsertColumn("fixed", 0x20104144, 60);
  f.ctrl.InsertColumn("last", 0x104144, 40);
  struct Case {
    const char* name;
    int x;
    bool found;
    int column, kind;
  } cases[] = {
      {"left of the first edge", 97, true, 0, 1},
      {"too far left", 96, false, -1, 0},
      {"just left of the edge shared with a zero-width column", 99, true, 0, 1},
      {"on the shared edge: the zero-width column", 100, true, 1, 2},
      {"right of the shared edge", 102, true, 1, 2},
      {"the fixed column's own edge offers nothing", 159, false, -1, 0},
      {"the last column's edge", 201, true, 3, 1},
      {"past the columns and their margin", 203, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int kind = 0, column = -1;
    EXPECT_EQ(f.header->HitTestDivider(c.x, f.Y(), &kind, &column), c.found);
    // The outputs are compared only after a hit, so the -1 and 0 in the missing cases are not
    // checked.
    if (c.found) {
      EXPECT_EQ(column, c.column);
      EXPECT_EQ(kind, c.kind);
    }
  }
  // The x is on a divider, but the y is below the header, which is enough to refuse it.
  EXPECT_FALSE(f.header->HitTestDivider(100, f.header->GetHeight() + 1, nullptr, nullptr));
}

// The grab point keeps its distance to the edge: pressed at 99 with the edge at 100, the width is
// always the pointer plus 1, so 70 gives 71 and 49 gives 50.
TEST(TreeListHeader, DraggingADividerResizesAndReportsOnce) {
  HeaderFixture f;
  f.ctrl.InsertColumn("a", 0x104144, 100);
  f.ctrl.InsertColumn("b", 0x104144, 80);
  // Forget what inserting the columns may have sent, so that the count below covers the drag
  // alone.
  f.parent.Clear();
  Press(f.header, QPoint(99, f.Y()));
  Move(f.header, QPoint(70, f.Y()), Qt::LeftButton);
  // The width follows the pointer during the drag, before the button is released.
  EXPECT_EQ(f.ctrl.GetColumnWidth(0), 71);
  Move(f.header, QPoint(49, f.Y()), Qt::LeftButton);
  Release(f.header, QPoint(49, f.Y()));
  EXPECT_EQ(f.ctrl.GetColumnWidth(0), 50);
  // Two moves and a release send a single notice, at the end.
  ASSERT_EQ(f.parent.Codes(), std::vector<int>{TLN_COLUMNRESIZED});
  EXPECT_EQ(f.parent.notices[0].item, nullptr);
  EXPECT_EQ(f.parent.notices[0].column, 0);
  // The notice carries the mouse position of the release, not the new width, which is 50.
  EXPECT_EQ(f.parent.notices[0].value1, 49);
  EXPECT_EQ(f.parent.notices[0].value2, f.Y());
}

TEST(TreeListHeader, LostCaptureCommitsTheWidth) {
  HeaderFixture f;
  // The last two arguments are the minimum and maximum width, 30 and 140.
  f.ctrl.InsertColumn("a", 0x104144, 100, -1, 30, 140);
  f.parent.Clear();
  Press(f.header, QPoint(100, f.Y()));
  Move(f.header, QPoint(200, f.Y()), Qt::LeftButton);
  EXPECT_EQ(f.ctrl.GetColumnWidth(0), 140);  // stops at the maximum
  // Ending the drag without a release keeps the width reached so far instead of going back to 100,
  // and still sends the notice.
  f.header->CancelMode();
  EXPECT_FALSE(f.header->IsResizing());
  EXPECT_EQ(f.ctrl.GetColumnWidth(0), 140);
  ASSERT_EQ(f.parent.Codes(), std::vector<int>{TLN_COLUMNRESIZED});
  // The last pointer position, which is not limited as the width is: 200, although the column
  // stopped at 140.
  EXPECT_EQ(f.parent.notices[0].value1, 200);
}

TEST(TreeListHeader, DoubleClicksFitOrShrinkTheColumn) {
  HeaderFixture f;
  f.ctrl.InsertColumn("Name", 0x104144, 100, -1, 12, 0);
  f.ctrl.InsertItem("a fairly long item text to fit");
  DoubleClick(f.header, QPoint(99, f.Y()));
  // Only the 2 pixels of margin are added: the row is on the top level and this style has no
  // TLS_BUTTONS, so no indent step comes before the text.
  const int fitted = f.ctrl.GetTextWidth("a fairly long item text to fit", f.ctrl.GetFont()) + 2;
  EXPECT_EQ(f.ctrl.GetColumnWidth(0), fitted);
  // The divider has moved with the fit, so the point is taken from the new width. The right button
  // shrinks the column to its minimum of 12.
  DoubleClick(f.header, QPoint(fitted - 1, f.Y()), Qt::RightButton);
  EXPECT_EQ(f.ctrl.GetColumnWidth(0), 12);
}

// The columns cover 0-100, 100-160 and 160-200. The first half of the first column means before
// it; 90 and 110, on either side of the edge at 100, both mean after column a, so one gap has one
// name.
TEST(TreeListHeader, ColumnDrops) {
  HeaderFixture f;
  f.ctrl.InsertColumn("a", 0x104144, 100);
  f.ctrl.InsertColumn("b", 0x104144, 60);
  f.ctrl.InsertColumn("c", 0x104144, 40);
  struct Case {
    const char* name;
    int x;
    int kind, column;
  } cases[] = {
      {"before the first", -10, CTreeListHeaderWnd::kDropBefore, 0},
      {"into the first half of the first", 40, CTreeListHeaderWnd::kDropBefore, 0},
      {"near the end of a", 90, CTreeListHeaderWnd::kDropAfter, 0},
      {"just after a", 110, CTreeListHeaderWnd::kDropAfter, 0},
      {"end of c", 205, CTreeListHeaderWnd::kDropAfter, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int kind = 0, column = -1;
    ASSERT_TRUE(f.header->FindDropPosition(c.x, &kind, &column));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(column, c.column);
  }
  int kind = 0, column = -1;
  // 5 pixels past the end still counts as after the last column; 30 pixels past it is no drop
  // position at all.
  EXPECT_FALSE(f.header->FindDropPosition(230, &kind, &column));
  // Both numbers are column indexes and not places in the display order. That is why the next call
  // can move column 2 back with the same index, although it is now shown first.
  f.header->DropColumn(2, CTreeListHeaderWnd::kDropBefore, 0);
  EXPECT_EQ(f.ctrl.GetDisplayOrder(), (std::vector<int>{2, 0, 1}));
  f.header->DropColumn(2, CTreeListHeaderWnd::kDropAfter, 1);
  EXPECT_EQ(f.ctrl.GetDisplayOrder(), (std::vector<int>{0, 1, 2}));
  f.header->DropColumn(1, CTreeListHeaderWnd::kDropAfter, 1);  // onto itself
  EXPECT_EQ(f.ctrl.GetDisplayOrder(), (std::vector<int>{0, 1, 2}));
}

TEST(TreeListHeader, ColumnDragWithTheMouseReorders) {
  HeaderFixture f;
  // This replaces the fixture's whole style word, so the header flag has to be given again;
  // without it the drag flag would be dropped.
  f.ctrl.SetStyle(TLS_HEADER | TLS_HEADERDRAG);
  f.ctrl.InsertColumn("a", 0x104144, 100);
  f.ctrl.InsertColumn("b", 0x104144, 60);
  // The middle of column b, well away from the dividers, so the press begins a column drag and not
  // a resize.
  Press(f.header, QPoint(130, f.Y()));
  EXPECT_TRUE(f.header->IsDragging());
  Move(f.header, QPoint(60, f.Y()), Qt::LeftButton);
  Move(f.header, QPoint(10, f.Y()), Qt::LeftButton);
  EXPECT_NE(f.header->GetDragImage(), nullptr);
  // 10 lies in the first half of column a, so b is dropped before it.
  Release(f.header, QPoint(10, f.Y()));
  EXPECT_FALSE(f.header->IsDragging());
  EXPECT_EQ(f.ctrl.GetDisplayOrder(), (std::vector<int>{1, 0}));
}
