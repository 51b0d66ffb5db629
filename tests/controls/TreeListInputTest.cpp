// Selection with the mouse and the keys, and the notices the parent hears, through scripted events.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <vector>

#include "Shared/DynArray.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListTipWnd.h"
#include "tests/controls/support/MouseScript.h"
#include "tests/controls/support/RecordingReceiver.h"
#include "tests/controls/support/TreeListFixture.h"

using namespace mousescript;

namespace {

// Adds ways to compare selections to the shared list fixture. Both return items in tree order, so
// a selection can be compared with an expected range as a whole vector.
struct InputFixture : TreeListFixture {
  explicit InputFixture(std::uint32_t style, int count = 40) : TreeListFixture(style, count) {}
  // Walks all items, including those below collapsed parents, so a selected item that is out of
  // sight is still found.
  std::vector<CTreeListItem*> Selected() const {
    std::vector<CTreeListItem*> s;
    for (CTreeListItem* i = ctrl.GetFirstItem(); i; i = ctrl.GetNextItem(i))
      if (i->IsSelected()) s.push_back(i);
    return s;
  }
  // Both ends are included, hence the + 1 on the end iterator: Range(1, 4) gives four items. The
  // indexes must exist in the list.
  std::vector<CTreeListItem*> Range(int from, int to) const {
    return std::vector<CTreeListItem*>(items.begin() + from, items.begin() + to + 1);
  }
};

const std::uint32_t kTree = TLS_TREE | TLS_LINES | TLS_BUTTONS | TLS_HEADER;
// Differs from kTree in nothing but the multiple selection, so the two show what that flag alone
// changes.
const std::uint32_t kMulti = kTree | TLS_MULTISELECT;

}  // namespace

TEST(TreeListInput, ClickSelectsOnceAndARepeatSendsNothing) {
  InputFixture f(kTree);
  Click(f.View(), f.Row(2));
  ASSERT_EQ(f.parent.Codes(), (std::vector<int>{TLN_SELCHANGING, TLN_SELCHANGED}));
  EXPECT_EQ(f.parent.notices[0].item, f.items[2]);
  EXPECT_EQ(f.parent.notices[1].item, f.items[2]);
  EXPECT_EQ(f.parent.notices[1].from, &f.ctrl);
  f.parent.Clear();
  Click(f.View(), f.Row(2));
  // Clicking the item that is already selected sends nothing at all, not even the question whether
  // the selection may change.
  EXPECT_TRUE(f.parent.notices.empty());
  EXPECT_EQ(f.ctrl.GetCaretItem(), f.items[2]);
  Click(f.View(), f.Row(3));
  EXPECT_EQ(f.parent.Codes(), (std::vector<int>{TLN_SELCHANGING, TLN_SELCHANGED}));
  EXPECT_EQ(f.Selected(), std::vector<CTreeListItem*>{f.items[3]});
}

// The list has three rows, so row 6 is empty space. The parent is asked with a null item, but no
// TLN_SELCHANGED follows because the selected row stays; only the anchor is cleared.
TEST(TreeListInput, ClickOnTheEmptyAreaKeepsTheSelection) {
  InputFixture f(kTree, 3);
  Click(f.View(), f.Row(1));
  f.parent.Clear();
  Click(f.View(), f.Row(6));
  ASSERT_EQ(f.parent.Codes(), std::vector<int>{TLN_SELCHANGING});
  EXPECT_EQ(f.parent.notices[0].item, nullptr);
  EXPECT_EQ(f.Selected(), std::vector<CTreeListItem*>{f.items[1]});
  EXPECT_EQ(f.ctrl.GetAnchorItem(), nullptr);
}

TEST(TreeListInput, ShiftRangesAreTheSameInBothDirections) {
  InputFixture down(kMulti), up(kMulti);
  Click(down.View(), down.Row(1));
  Click(down.View(), down.Row(4), Qt::LeftButton, Qt::ShiftModifier);
  Click(up.View(), up.Row(4));
  Click(up.View(), up.Row(1), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(down.Selected(), down.Range(1, 4));
  EXPECT_EQ(up.Selected(), up.Range(1, 4));
  // Ctrl+Shift adds a second range to the first.
  Click(down.View(), down.Row(7), Qt::LeftButton, Qt::ControlModifier);
  // The Ctrl click before this made item 7 the new starting point, so the range added here is 7 to
  // 8 and the first range stays.
  Click(down.View(), down.Row(8), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
  std::vector<CTreeListItem*> both = down.Range(1, 4);
  both.push_back(down.items[7]);
  both.push_back(down.items[8]);
  EXPECT_EQ(down.Selected(), both);
}

// Ctrl toggles an item off only while another one remains selected: item 3 can go, item 2 as the
// last one cannot.
TEST(TreeListInput, CtrlClickOnTheOnlySelectedItemKeepsIt) {
  InputFixture f(kMulti);
  Click(f.View(), f.Row(2));
  Click(f.View(), f.Row(3), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(f.Selected(), f.Range(2, 3));
  Click(f.View(), f.Row(3), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(f.Selected(), std::vector<CTreeListItem*>{f.items[2]});
  f.parent.Clear();
  Click(f.View(), f.Row(2), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(f.Selected(), std::vector<CTreeListItem*>{f.items[2]});
  // The parent is asked, but as the last item keeps its selection, no TLN_SELCHANGED follows.
  EXPECT_EQ(f.parent.Codes(), std::vector<int>{TLN_SELCHANGING});
}

TEST(TreeListInput, RightClickInAMultipleSelectionKeepsIt) {
  InputFixture f(kMulti);
  Click(f.View(), f.Row(1));
  Click(f.View(), f.Row(3), Qt::LeftButton, Qt::ShiftModifier);
  f.parent.Clear();
  Click(f.View(), f.Row(2), Qt::RightButton);
  EXPECT_EQ(f.Selected(), f.Range(1, 3));
  ASSERT_EQ(f.parent.Codes(), std::vector<int>{TLN_RCLICK});
  const RecordedNotice& n = f.parent.notices[0];
  EXPECT_EQ(n.item, f.items[2]);
  const QPoint screen = f.View()->mapToGlobal(f.Row(2));
  // The click position is reported in screen coordinates, not in those of the viewport.
  EXPECT_EQ(n.value1, screen.x());
  EXPECT_EQ(n.value2, screen.y());
  f.parent.Clear();
  Click(f.View(), f.Row(8, 250), Qt::RightButton);  // right of the last column: no item
  // Only the last notice is checked, as others may come before the right click is reported.
  ASSERT_EQ(f.parent.Codes().back(), TLN_RCLICK);
  EXPECT_EQ(f.parent.notices.back().item, nullptr);
  EXPECT_EQ(f.parent.notices.back().column, 0);
}

// Children can be supplied at the last moment: the control asks with TLN_ITEMEXPANDING before it
// looks for children, the answer inserts one, and only then is the item opened.
TEST(TreeListInput, NumericPlusAsksForChildrenBeforeExpanding) {
  InputFixture f(kTree, 3);
  CTreeListItem* lazy = f.ctrl.InsertItem("lazy", 0);
  bool childlessWhenAsked = false;
  f.parent.answer = [&](const RecordedNotice& n) {
    if (n.code == TLN_ITEMEXPANDING && n.item == lazy) {
      // Records the item's state before the insertion below changes it, so the test can tell that
      // the question came first.
      childlessWhenAsked = !lazy->HasChildren() && !lazy->IsExpanded();
      f.ctrl.InsertItem("filled in", 0, lazy);
    }
    return 0;
  };
  f.ctrl.SelectItem(lazy, 0, false, false);
  f.parent.Clear();
  Key(&f.ctrl, Qt::Key_Right);  // Right does nothing on an item whose children are not loaded
  EXPECT_TRUE(f.parent.notices.empty());
  Key(&f.ctrl, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(f.parent.Codes(), (std::vector<int>{TLN_ITEMEXPANDING, TLN_ITEMEXPANDED}));
  EXPECT_TRUE(childlessWhenAsked);
  EXPECT_TRUE(lazy->IsExpanded());
  // The three items of the fixture, the lazy one, and the child that became visible under it.
  EXPECT_EQ(f.ctrl.GetRowCount(), 5);
}

TEST(TreeListInput, DoubleClickOnAButtonTogglesTwice) {
  InputFixture f(kTree, 2);
  CTreeListItem* parentItem = f.items[0];
  f.ctrl.InsertItem("child", 0, parentItem);
  // The two halves of the row height cancel out, so the point is x = 9, one pixel above the y of
  // Row(0).
  const QPoint button(2 + 8 - 1, f.Row(0).y() - f.ctrl.GetItemHeight() / 2 + f.ctrl.GetItemHeight() / 2 - 1);
  f.parent.Clear();
  DoubleClick(f.View(), button);
  // Each of the two presses of a double click toggles the button once, giving two pairs of notices
  // and an item that is closed again.
  EXPECT_EQ(f.parent.Codes(), (std::vector<int>{TLN_ITEMEXPANDING, TLN_ITEMEXPANDED, TLN_ITEMEXPANDING, TLN_ITEMEXPANDED}));
  EXPECT_FALSE(parentItem->IsExpanded());
  f.parent.Clear();
  // The first item is collapsed again, so row 1 is the second item and not the child.
  DoubleClick(f.View(), f.Row(1));  // on the text: selects, toggles, and reports the double click
  ASSERT_FALSE(f.parent.notices.empty());
  EXPECT_EQ(f.parent.notices.back().code, TLN_DBLCLK);
}

TEST(TreeListInput, PageDownAtThePageBottomMovesOnePage) {
  InputFixture f(kTree, 100);
  // The number of rows that fit completely. With 10 of them p is 9: the first Page Down goes to
  // row 9 without scrolling, the second to 2 * 9 + 1 = 19, with row 10 at the top.
  const int whole = f.ctrl.GetRowArea().height() / f.ctrl.GetItemHeight();
  const int p = whole - 1;
  f.ctrl.SelectItem(f.items[0], 0, false, false);
  Key(&f.ctrl, Qt::Key_PageDown);
  EXPECT_EQ(f.ctrl.GetCaretItem(), f.items[static_cast<std::size_t>(p)]);  // to the page bottom
  EXPECT_EQ(f.ctrl.GetScrollPosV(), 0);
  Key(&f.ctrl, Qt::Key_PageDown);
  EXPECT_EQ(f.ctrl.GetCaretItem(), f.items[static_cast<std::size_t>(2 * p + 1)]);
  EXPECT_EQ(f.ctrl.GetItemScreenRow(f.ctrl.GetCaretItem()), p);  // again at the bottom of the view
  // More pages than the list has; the caret must stop at the last item.
  for (int i = 0; i < 20; ++i) Key(&f.ctrl, Qt::Key_PageDown);
  EXPECT_EQ(f.ctrl.GetCaretItem(), f.items.back());
  f.parent.Clear();
  Key(&f.ctrl, Qt::Key_Down);  // Down on the last item: consumed, nothing sent
  EXPECT_TRUE(f.parent.notices.empty());
  Key(&f.ctrl, Qt::Key_Home);
  EXPECT_EQ(f.ctrl.GetCaretItem(), f.items.front());
}

// A notch is 120 and scrolls one page; smaller steps are added up until they reach it. After -60
// and -120 the sum is -180: one page is scrolled, -60 is left over, and the next -60 completes
// another page. The cases therefore depend on their order.
TEST(TreeListInput, SmallWheelStepsAddUpInTheirOwnDirection) {
  InputFixture f(kTree, 200);
  const int page = f.ctrl.verticalScrollBar()->pageStep();
  // Starts in the middle of 200 rows, so that the steps in both directions have room and no end of
  // the list cuts them short.
  f.ctrl.SetScrollPosV(100);
  struct Case {
    const char* name;
    int delta;
    int position;
  } cases[] = {
      {"a third of a notch up: nothing yet", 40, 100},
      {"two thirds", 40, 100},
      {"a whole notch up: one page up", 40, 100 - page},
      {"no movement", 0, 100 - page},
      {"a small step down", -60, 100 - page},
      {"a notch and a half down: one page", -120, 100},
      {"the other half: another page", -60, 100 + page},
      {"two notches in one message", -240, 100 + 3 * page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wheel(f.View(), f.Row(1), c.delta);
    EXPECT_EQ(f.ctrl.GetScrollPosV(), c.position);
  }
}

TEST(TreeListInput, DeletingItemsSendsOneSelChangingEachAndNoSelChanged) {
  InputFixture f(kMulti, 5);
  CTreeListItem* child = f.ctrl.InsertItem("child", 0, f.items[0]);
  f.ctrl.SelectItem(f.items[1], 0, false, false);
  f.parent.Clear();
  f.ctrl.DeleteAllItems();
  // Five items and the child make six. Even deleting the selected item is not followed by
  // TLN_SELCHANGED.
  ASSERT_EQ(f.parent.Codes(), std::vector<int>(6, TLN_SELCHANGING));
  EXPECT_EQ(f.parent.notices[0].item, child);  // children before their parent
  EXPECT_EQ(f.parent.notices[1].item, f.items[0]);
  // Neither pointer may go on naming a deleted item.
  EXPECT_EQ(f.ctrl.GetCaretItem(), nullptr);
  EXPECT_EQ(f.ctrl.GetCurrentItem(), nullptr);
}

TEST(TreeListInput, NoNotifySilencesTheControl) {
  InputFixture f(kTree, 5);
  // Would refuse every change if it were asked, so the click below can only succeed because no
  // notice is sent.
  f.parent.answer = [](const RecordedNotice&) { return -1; };
  f.ctrl.SetExStyle(TLXS_NONOTIFY);
  Click(f.View(), f.Row(1));
  Click(f.View(), f.Row(1), Qt::RightButton);
  // Deleting normally sends a TLN_SELCHANGING for the item, so this covers a notice that does not
  // come from the mouse.
  f.ctrl.DeleteItem(f.items[4]);
  EXPECT_TRUE(f.parent.notices.empty());
  EXPECT_EQ(f.ctrl.GetCaretItem(), f.items[1]);  // no veto without notices
}

TEST(TreeListInput, VetoedSelectionChangesNothingButTheAnchor) {
  InputFixture f(kTree, 5);
  f.ctrl.SelectItem(f.items[1], 0, false, false);
  // Set only after the first selection, which has to go through. From here on -1 refuses every
  // change of the selection, and SelectItem passes the refusal on as its result.
  f.parent.answer = [](const RecordedNotice& n) { return n.code == TLN_SELCHANGING ? -1 : 0; };
  EXPECT_EQ(f.ctrl.SelectItem(f.items[3], 0, false, false), -1);
  EXPECT_EQ(f.Selected(), std::vector<CTreeListItem*>{f.items[1]});
  EXPECT_EQ(f.ctrl.GetCaretItem(), f.items[1]);
}

TEST(TreeListInput, SelectionSavesAndRestores) {
  InputFixture f(kMulti, 10);
  CTreeListItem* hidden = f.ctrl.InsertItem("hidden", 0, f.items[2]);
  hidden->Select(true);
  f.ctrl.SelectItem(f.items[4], 0, false, false);
  f.ctrl.SelectItem(f.items[6], 0, false, true);
  f.ctrl.SelectItem(f.items[8], 0, true, false);
  // Selected again after the other calls, because the hidden item has to be part of the selection
  // when it is saved.
  hidden->Select(true);
  const std::vector<CTreeListItem*> selected = f.Selected();
  CTreeListItem* anchor = f.ctrl.GetAnchorItem();
  CTreeListItem* caret = f.ctrl.GetCaretItem();
  CDynArray<std::uint32_t> saved;
  f.ctrl.SaveSelection(saved);
  // Indexes count every item in tree order, collapsed ones included: items 0-2, hidden, then 3...
  ASSERT_EQ(saved.GetCount(), 2u + selected.size());
  // Item 8 has index 9, because the hidden child below item 2 takes index 3 and moves all later
  // items up by one. The cast is needed as -1 stands for no item.
  EXPECT_EQ(static_cast<std::int32_t>(saved[0]), 9);
  EXPECT_EQ(static_cast<std::int32_t>(saved[1]), 9);
  EXPECT_EQ(saved[2], 3u);
  // Changes selection, anchor and caret first, so that the checks below can only pass through the
  // restore.
  f.ctrl.SelectItem(f.items[0], 0, false, false);
  f.ctrl.RestoreSelection(saved);
  EXPECT_EQ(f.Selected(), selected);
  EXPECT_EQ(f.ctrl.GetAnchorItem(), anchor);
  EXPECT_EQ(f.ctrl.GetCaretItem(), caret);
  EXPECT_EQ(f.ctrl.GetCurrentItem(), caret);
  // An empty selection saves two -1 entries, and restoring them changes nothing.
  InputFixture empty(kMulti, 3);
  empty.ctrl.SaveSelection(saved);
  // The array still held the larger selection from above, so a count of 2 also shows that saving
  // replaces the old content.
  ASSERT_EQ(saved.GetCount(), 2u);
  EXPECT_EQ(saved[0], 0xFFFFFFFFu);
  empty.ctrl.SelectItem(empty.items[1], 0, false, false);
  empty.ctrl.RestoreSelection(saved);
  EXPECT_EQ(empty.Selected(), std::vector<CTreeListItem*>{empty.items[1]});
}

// A check goes down to the children and its effect comes back up: checking the top item checks
// both, and unchecking one of them leaves the top at 2.
TEST(TreeListInput, CheckBoxesGiveTheirStateToTheSubtreeAndTheParents) {
  InputFixture f(kTree | TLS_CHECKBOXES, 1);
  CTreeListItem* top = f.items[0];
  top->ModifyState(TLIS_EXPANDED, 0);
  CTreeListItem* a = f.ctrl.InsertItem("a", 0, top);
  CTreeListItem* b = f.ctrl.InsertItem("b", 0, top);
  f.ctrl.ToggleCheck(top);
  EXPECT_EQ(a->GetCheck(), 1);
  EXPECT_EQ(b->GetCheck(), 1);
  f.ctrl.ToggleCheck(a);
  EXPECT_EQ(a->GetCheck(), 0);
  EXPECT_EQ(top->GetCheck(), 2);  // partly
  // Refuses further checks. It is set after the first two toggles, so b is still at 1 and must
  // stay there.
  f.parent.answer = [](const RecordedNotice& n) { return n.code == TLN_ITEMCHECK ? -1 : 0; };
  f.ctrl.ToggleCheck(b);
  EXPECT_EQ(b->GetCheck(), 1);
}

TEST(TreeListInput, EnsureVisibleScrollsByOneRowOrToTheTop) {
  InputFixture f(kTree, 100);
  const int whole = f.ctrl.GetRowArea().height() / f.ctrl.GetItemHeight();
  // With whole rows 0 to whole - 1 in view, this item is the first one below them, and scrolling
  // by one row is enough.
  f.ctrl.EnsureVisible(f.items[static_cast<std::size_t>(whole)], 0);  // just below the last whole row
  EXPECT_EQ(f.ctrl.GetScrollPosV(), 1);
  // Moves the view far down, so that item 10 lies above it in the next call.
  f.ctrl.EnsureVisible(f.items[50], 0);
  f.ctrl.EnsureVisible(f.items[10], 0);  // above the view: to the top
  EXPECT_EQ(f.ctrl.GetScrollPosV(), 10);
  // A hidden item's parents are expanded first.
  CTreeListItem* hidden = f.ctrl.InsertItem("hidden", 0, f.items[60]);
  f.ctrl.EnsureVisible(hidden, 0);
  EXPECT_TRUE(f.items[60]->IsExpanded());
  QRect row;
  // Succeeds because the expanded parent gives the item a row that has been scrolled into view.
  EXPECT_TRUE(f.ctrl.GetItemRect(hidden, &row));
}

// A tree column wider than the list: bringing a row into view keeps the names' starts in view
// instead of scrolling to the column's far end.
TEST(TreeListInput, EnsureVisibleKeepsTheStartOfTheTreeColumnInView) {
  InputFixture f(kTree, 3);
  // Wider than the list, so that scrolling to the column's far end would push the names out on the
  // left.
  f.ctrl.SetColumnWidth(0, 900);
  CTreeListItem* deep = f.ctrl.InsertItem("deep", TLIS_EXPANDEDONCE, f.ctrl.InsertItem("middle", 0, f.items[1]));
  f.ctrl.EnsureVisible(deep, 0);
  EXPECT_EQ(f.ctrl.GetScrollPosH(), 0);
  // Scrolled far to the right, the row's indent comes back into view.
  f.ctrl.SetScrollPosH(600);
  f.ctrl.EnsureVisible(deep, 0);
  EXPECT_EQ(f.ctrl.GetScrollPosH(), 0);
}

// "*" opens everything below the caret's row, as in tree controls.
TEST(TreeListInput, AsteriskExpandsEverythingBelowTheCaret) {
  InputFixture f(kTree, 3);
  CTreeListItem* middle = f.ctrl.InsertItem("middle", 0, f.items[1]);
  CTreeListItem* leaf = f.ctrl.InsertItem("leaf", TLIS_EXPANDEDONCE, middle);
  CTreeListItem* other = f.ctrl.InsertItem("other", 0, f.items[2]);
  f.ctrl.InsertItem("other leaf", TLIS_EXPANDEDONCE, other);
  f.ctrl.SelectItem(f.items[1], 0, false, false);
  f.ctrl.setFocus();
  QTest::keyClick(&f.ctrl, Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_TRUE(f.items[1]->IsExpanded());
  EXPECT_TRUE(middle->IsExpanded());
  // An item has a row only when all its parents are open, so this also shows that the expansion
  // went down both levels.
  EXPECT_NE(f.ctrl.GetItemRow(leaf), -1);
  // The item next to the caret's row stays closed: only what lies below the caret is opened.
  EXPECT_FALSE(f.items[2]->IsExpanded());
}

TEST(TreeListInput, HoverShowsTheTipOfACellThatDoesNotFit) {
  InputFixture f(kTree, 3);
  f.items[1]->SetText("a text far too long for a column only eighty pixels wide", 1);
  f.items[2]->SetTip("the item's own tip", 1);
  // The text of this cell fits and it has no tip of its own, so nothing may appear.
  Move(f.View(), f.Row(0, 150));
  EXPECT_FALSE(f.ctrl.GetTip()->isVisible());
  Move(f.View(), f.Row(1, 150));
  EXPECT_TRUE(f.ctrl.GetTip()->isVisible());
  Move(f.View(), f.Row(2, 150));
  EXPECT_TRUE(f.ctrl.GetTip()->isVisible());
  const QPoint cursor = f.View()->mapToGlobal(f.Row(2, 150));
  // The item's own tip hangs on a single pixel 5 to the right of the cursor and 5 above it, in
  // viewport coordinates.
  EXPECT_EQ(f.ctrl.GetTip()->GetItemRect(), QRect(f.Row(2, 150) + QPoint(5, -5), QSize(1, 1)));
  // Compared in screen coordinates: the tip must open to the right of the cursor and not under it.
  EXPECT_GT(f.ctrl.GetTip()->GetWindowRect().left(), cursor.x());
  Move(f.View(), f.Row(1, 150), Qt::LeftButton);  // a held button hides it
  // The tip fades away instead of vanishing at once, so the test asks for the fading and not for a
  // hidden window.
  EXPECT_TRUE(f.ctrl.GetTip()->IsFadingOut());
}

TEST(TreeListInput, InPlaceEditingReportsItsSteps) {
  InputFixture f(kTree, 2);
  f.items[0]->SetText("old", 1);
  EXPECT_FALSE(f.ctrl.EditItem(f.items[0], 7));  // no such column
  // The same cell can be edited a few lines further down, so the refusal here comes from
  // TLS_NOEDIT alone.
  f.ctrl.SetStyle(kTree | TLS_NOEDIT);
  EXPECT_FALSE(f.ctrl.EditItem(f.items[0], 1));
  f.ctrl.SetStyle(kTree);
  f.parent.Clear();
  ASSERT_TRUE(f.ctrl.EditItem(f.items[0], 1));
  EXPECT_TRUE(f.ctrl.GetRunState() & CTreeListCtrl::kStateEditing);
  // The key goes to the focused child, such as an edit field opened by EditItem, and to the list
  // itself if nothing in it has the focus.
  Key(f.ctrl.focusWidget() ? f.ctrl.focusWidget() : &f.ctrl, Qt::Key_Return);
  // Closes the editing in case the Return key has not done so, so that the checks below see a
  // finished edit either way.
  f.ctrl.EndEdit(true);
  EXPECT_FALSE(f.ctrl.GetRunState() & CTreeListCtrl::kStateEditing);
  std::vector<int> codes = f.parent.Codes();
  // At least three, as only the first three codes and their order matter; ASSERT, because they are
  // read by index.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], TLN_BEGINEDIT);
  EXPECT_EQ(codes[1], TLN_ENDEDIT);
  EXPECT_EQ(codes[2], TLN_EDITDONE);
  EXPECT_EQ(f.parent.notices[2].column, 1);  // nothing changed
  EXPECT_STREQ(f.items[0]->GetText(1), "old");
}
