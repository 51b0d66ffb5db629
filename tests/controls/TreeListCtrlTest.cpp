// The tree-list control's configuration: style normalisation, row and header heights from the font,
// column widths and their limits, fitting and stretching columns.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScrollBar>
#include <string>

#include "controls/DrawText.h"
#include "controls/TreeListColumn.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListHeaderWnd.h"
#include "tests/controls/support/RecordingReceiver.h"

namespace {

// The format of a column whose caption is shown centred and whose cells are left aligned, both
// centred vertically: a column's format when it is made.
constexpr std::uint32_t kPlainColumn =
    TLCF_SHOWCAPTION | TLCF_CAPTIONCENTER | TLCF_CAPTIONVCENTER | TLCF_CELLLEFT | TLCF_CELLVCENTER;

}  // namespace

// The cases share one control, so each SetStyle replaces the word the case before it left. Three
// things must hold per case: the old word comes back, the new one is stored normalised, and the
// header's own style bits follow the stored word, not the requested one.
TEST(TreeListCtrl, SetStyleNormalisesTheWord) {
  // The words of three lists of the program: a flat list, a tree and a register table.
  constexpr std::uint32_t kFlatList = TLS_ZEBRA | TLS_MULTISELECT | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT | TLS_HEADER |
                                      TLS_VGRID | TLS_VGRIDEMPTY | TLS_NOEDIT | TLS_IMAGES | TLS_HEADERFLAG8;
  // Holds a vertical grid but no TLS_HGRID, so the horizontal empty-row flags that its case adds
  // must be dropped again.
  constexpr std::uint32_t kTree = TLS_TREE | TLS_ZEBRA | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT | TLS_HEADER |
                                  TLS_VGRID | TLS_VGRIDEMPTY | TLS_LINES | TLS_LINESATROOT | TLS_BUTTONS | TLS_IMAGES |
                                  TLS_HEADERFLAG8;
  // Has both grid directions, so both empty-row flags survive. It lacks TLS_HEADER, so the header
  // must not be marked visible for it.
  constexpr std::uint32_t kRegisterTable =
      TLS_TREE | TLS_FOCUSCOLUMN | TLS_HGRID | TLS_VGRID | TLS_HGRIDTREE | TLS_HGRIDEMPTY | TLS_VGRIDEMPTY;
  struct Case {
    const char* name;
    std::uint32_t style;
    // What GetStyle must return after the call; it differs from the requested style where a flag
    // lacks the one it depends on.
    std::uint32_t stored;
  } cases[] = {
      {"flat list loses tree lines and lone empty-row grids", kFlatList | TLS_BUTTONS | TLS_HGRIDEMPTY | TLS_HGRIDEXTEND,
       kFlatList},
      {"tree keeps its lines, one-sided empty grid dropped", kTree | TLS_HGRIDEMPTY | TLS_HGRIDEXTEND, kTree},
      {"register table unchanged", kRegisterTable, kRegisterTable},
      {"header drag needs a header", TLS_HEADERDRAG | TLS_HEADERDRAGDROP, 0},
      {"vertical empty grid needs a vertical grid", TLS_VGRIDEMPTY, 0},
      {"both empty grids kept as a pair", TLS_HGRID | TLS_VGRID | TLS_HGRIDEMPTY | TLS_VGRIDEMPTY,
       TLS_HGRID | TLS_VGRID | TLS_HGRIDEMPTY | TLS_VGRIDEMPTY},
  };
  // Declared before the control: locals are destroyed in reverse order, so the parent outlives the
  // control created on it.
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read before the call because SetStyle returns the word it replaces. In the second case that
    // is the kFlatList stored by the first.
    std::uint32_t before = ctrl.GetStyle();
    EXPECT_EQ(ctrl.SetStyle(c.style), before);
    EXPECT_EQ(ctrl.GetStyle(), c.stored);
    using Header = CTreeListHeaderWnd;
    // Masked to the three bits derived from the list's style, so other header bits cannot fail the
    // check. For the case asking for header drag without a header, all three must be clear.
    EXPECT_EQ(ctrl.GetHeader()->GetStyle() &
                  (Header::kStyleVisible | Header::kStyleColumnDrag | Header::kStyleColumnDragFree),
              ((c.stored & TLS_HEADER) ? Header::kStyleVisible : 0u) |
                  ((c.stored & TLS_HEADERDRAG) ? Header::kStyleColumnDrag : 0u) |
                  ((c.stored & TLS_HEADERDRAGDROP) ? Header::kStyleColumnDragFree : 0u));
  }
}

// First the height formulas alone, then a real control whose parent has the 13 pixel font of the
// first case, so both ways must agree on 18 and 19.
TEST(TreeListCtrl, RowAndHeaderHeightsFollowTheFont) {
  struct Case {
    const char* name;
    // A negative value is the height of the characters (the em), a positive one the height of the
    // whole cell, and 0 means no height is given.
    int fontHeight;
    int row;
    int header;
  } cases[] = {
      {"13 pixel em", -13, 18, 19}, {"12 pixel cell", 12, 18, 18}, {"no height", 0, 20, 20}, {"12 pixel em", -12, 18, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int row = CTreeListCtrl::ItemHeightForFontHeight(c.fontHeight);
    // The formula may give an odd height, while the control keeps even rows, so the test rounds up
    // as the control does: 17 + 1 = 18, and 18 stays 18.
    EXPECT_EQ(row + (row & 1), c.row);
    // The header height is not rounded to even: a 13 pixel em gives 19.
    EXPECT_EQ(CTreeListHeaderWnd::HeightForFontHeight(c.fontHeight), c.header);
  }
  RecordingReceiver parent;
  QFont font = parent.font();
  font.setPixelSize(13);
  // The control is given no font of its own. The heights below match the -13 case, so they come
  // from the font set here, before Create.
  parent.setFont(font);
  CTreeListCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 1));
  ctrl.SetStyle(TLS_HEADER);
  EXPECT_EQ(ctrl.GetItemHeight(), 18);
  EXPECT_EQ(ctrl.GetHeader()->GetHeight(), 19);
  // The header writes its captions 200 weight units heavier than the list's font, so captions have
  // to be measured with the header's font.
  EXPECT_EQ(ctrl.GetHeader()->GetFont().weight(), font.weight() + 200);
  // Returns the height it replaces. The odd 15 is stored as 15 + (15 & 1) = 16.
  EXPECT_EQ(ctrl.SetItemHeight(15), 18);
  EXPECT_EQ(ctrl.GetItemHeight(), 16);
}

// The limits are settled first, then the width is fitted between them. With width 10, minimum 20
// and maximum 15, the maximum rises to 20 and the width follows to 20.
TEST(TreeListColumn, SetWidthsAppliesTheLimits) {
  struct Case {
    const char* name;
    // The arguments of SetWidths. A maximum of 0 means no upper limit, and negative limits count
    // as 0, so -9 as a maximum does not cap the width of 30.
    int width, minimum, maximum;
    int gotWidth, gotMin, gotMax;
  } cases[] = {
      {"maximum below minimum", 10, 20, 15, 20, 20, 20},
      {"no maximum", 50, 0, 0, 50, 0, 0},
      {"raised to the minimum", 5, 12, 0, 12, 12, 0},
      {"lowered to the maximum", 90, 0, 40, 40, 0, 40},
      {"negative limits", 30, -4, -9, 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new column for each case, so no limits carry over from the one before.
    CTreeListColumn column;
    column.SetWidths(c.width, c.minimum, c.maximum);
    EXPECT_EQ(column.GetWidth(), c.gotWidth);
    EXPECT_EQ(column.GetMinWidth(), c.gotMin);
    EXPECT_EQ(column.GetMaxWidth(), c.gotMax);
  }
}

// The new width is the old one plus the distance the divider moved: released at 150 after a press
// at 200, 100 + 150 - 200 = 50. The limits apply afterwards, so 260 gives 160, cut to the maximum
// of 120.
TEST(TreeListColumn, ResizeFollowsTheDividerWithinTheLimits) {
  struct Case {
    const char* name;
    int minimum, maximum, release, width;
  } cases[] = {{"narrower", 0, 0, 150, 50}, {"stops at the minimum", 70, 0, 150, 70},
               {"stops at the maximum", 0, 120, 260, 120}, {"no maximum", 0, 0, 400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTreeListColumn column;
    column.SetWidths(100, c.minimum, c.maximum);
    // The resize starts from the width the column has now, so SetWidths must come first. The
    // position 200 matters only as the reference for the release.
    column.BeginResize(200);
    // The returned width is the one already limited and stored, which the next line confirms.
    EXPECT_EQ(column.EndResize(c.release), c.width);
    EXPECT_EQ(column.GetWidth(), c.width);
  }
}

TEST(TreeListColumn, FormatsGiveTheTextPlacement) {
  CTreeListColumn column;  // a new column is a kPlainColumn
  // Both results carry kSingleLine, although no flag of the column's format asks for it.
  EXPECT_EQ(column.GetCaptionFormat(), textformat::kSingleLine | textformat::kCenter | textformat::kVCenter);
  EXPECT_EQ(column.GetTextFormat(), textformat::kSingleLine | textformat::kLeft | textformat::kVCenter);
}

// Negative widths ask for a fit: -2 to the caption, -3 to the rows in view. The minimum and
// maximum given in the same call still limit the result.
TEST(TreeListCtrl, FittingAColumn) {
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 1));
  ctrl.SetStyle(TLS_TREE | TLS_BUTTONS | TLS_HEADER);
  ctrl.InsertColumn("Caption", kPlainColumn, 30);
  // Measured with the header's font, which is heavier than the rows' font and so gives a wider
  // text.
  const int caption = ctrl.GetTextWidth("Caption", ctrl.GetHeader()->GetFont());
  ctrl.SetColumnWidth(0, -2, 0, 0);
  EXPECT_EQ(ctrl.GetColumnWidth(0), caption + 4);
  // With no rows in the list yet, -1 ends at the minimum passed along with it, 25.
  ctrl.SetColumnWidth(0, -1, 25, 0);
  EXPECT_EQ(ctrl.GetColumnWidth(0), 25);
  CTreeListItem* top = ctrl.InsertItem("top", 6);
  CTreeListItem* deep = ctrl.InsertItem("a rather long child text", 6, top);
  ctrl.SetColumnWidth(0, -3, 10, 0);
  // The child sits on the second level, so two steps of 16 pixels for indent and button come
  // before its text, plus 2 pixels of margin.
  EXPECT_EQ(ctrl.GetColumnWidth(0), ctrl.GetTextWidth(deep->GetText(0), ctrl.GetFont()) + 2 + 16 + 16);
  ctrl.Expand(top, 1);  // children of collapsed items do not count
  ctrl.SetColumnWidth(0, -3, 10, 0);
  // Only the top row counts now: one step of 16 instead of two, and the short text instead of the
  // child's.
  EXPECT_EQ(ctrl.GetColumnWidth(0), ctrl.GetTextWidth("top", ctrl.GetFont()) + 2 + 16);
  // Column indexes out of range change nothing.
  EXPECT_EQ(ctrl.SetColumnWidth(5, 10, 0, 0), 0);
  // An invalid index reads as width 0, and index 1 is the first one past the only column.
  EXPECT_EQ(ctrl.GetColumnWidth(-1), 0);
  EXPECT_EQ(ctrl.GetColumn(1), nullptr);
}

// The width that shows every text of a column whole, rows below collapsed ones included, and its
// caption: at least what the font measures for the text after the row's indent and button, plus the
// margins the cell is painted with (7 pixels).
TEST(TreeListCtrl, WidthForAllRowsShowsEveryTextWhole) {
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 1));
  ctrl.SetStyle(TLS_TREE | TLS_BUTTONS | TLS_HEADER);
  const char* caption = "A caption wider than any row";
  ctrl.InsertColumn(caption, kPlainColumn, 30);
  CTreeListItem* top = ctrl.InsertItem("top", 6);
  // The caption is measured in the header's font, the row text further down in the list's font;
  // mixing them up would compare the wrong widths.
  const QFontMetrics header(ctrl.GetHeader()->GetFont());
  // The only row is the short "top", so it is the caption that decides the width here.
  EXPECT_GE(ctrl.GetWidthForAllRows(0), header.horizontalAdvance(caption));
  const QString deep = "PGC 1 (Title menu) of a row below a collapsed one, longer than the caption";
  // The inner call runs first and returns the "child" item, which becomes the parent of the long
  // row. The temporary string lives until the end of the whole statement, so its c_str() stays
  // valid during the call.
  ctrl.InsertItem(deep.toStdString().c_str(), 6, ctrl.InsertItem("child", 6, top));
  ctrl.Expand(top, 1);
  // Passing 1 to Expand collapses the item. If it stayed open, the check below would no longer
  // show that hidden rows are measured.
  ASSERT_FALSE(top->IsExpanded());
  // Three steps of 16 for the levels top, child and the long row, plus the 7 pixels of cell
  // margins.
  EXPECT_GE(ctrl.GetWidthForAllRows(0), QFontMetrics(ctrl.GetFont()).horizontalAdvance(deep) + 3 * 16 + 7);
}

TEST(TreeListCtrl, StretchLastFillsTheWidth) {
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 1));
  ctrl.SetStyle(TLS_HEADER);
  // Qt holds back resize events of a hidden widget until it is shown, so the resize further down
  // needs a visible parent to reach the control.
  parent.show();
  ctrl.SetExStyle(TLXS_STRETCHLAST);
  ctrl.InsertColumn("a", kPlainColumn, 100);
  ctrl.InsertColumn("b", kPlainColumn, 50);
  ctrl.SetColumnWidth(0, 100, 0, 0);
  EXPECT_EQ(ctrl.GetTotalColumnWidth(), ctrl.viewport()->width());
  ctrl.resize(500, 200);
  EXPECT_EQ(ctrl.GetTotalColumnWidth(), ctrl.viewport()->width());
  EXPECT_EQ(ctrl.GetColumnWidth(0), 100);
  // The first column keeps its 100 and the last takes the rest: a viewport 500 pixels wide would
  // give it 400.
  EXPECT_EQ(ctrl.GetColumnWidth(1), ctrl.viewport()->width() - 100);
  // The columns fill the viewport exactly, so there is nothing to scroll sideways.
  EXPECT_EQ(ctrl.horizontalScrollBar()->maximum(), 0);
}

TEST(TreeListCtrl, HiddenAndEditableColumns) {
  // Create is not called: the column bookkeeping tested here works without a parent or a window.
  CTreeListCtrl ctrl;
  ctrl.InsertColumn("shown", kPlainColumn, 10);
  ctrl.InsertColumn("hidden", TLCF_HIDDEN | kPlainColumn, 10);
  ctrl.InsertColumn("editable", TLCF_EDITMARK1 | TLCF_EDITABLE | kPlainColumn, 10);
  ctrl.InsertColumn("mark only", TLCF_EDITABLE | kPlainColumn, 10);
  // The order holds column indexes, not positions, so leaving out the hidden column 1 gives a gap
  // in the numbers.
  EXPECT_EQ(ctrl.GetDisplayOrder(), (std::vector<int>{0, 2, 3}));
  // A column needs both TLCF_EDITMARK1 and TLCF_EDITABLE to be listed; the last one has only
  // TLCF_EDITABLE and stays out.
  EXPECT_EQ(ctrl.GetEditableColumns(), std::vector<int>{2});
  // Three shown columns of 10 each; the hidden one adds nothing.
  EXPECT_EQ(ctrl.GetTotalColumnWidth(), 30);
}
