// Items and tree operations of the tree-list control: counts, row lookups and walks against a naive
// model of the same tree, insertion positions, vetoes and lookups by data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "controls/TreeListCtrl.h"
#include "tests/controls/support/RecordingReceiver.h"

namespace {

// The tree as the test believes it is: children in order and the expanded bits, kept apart from the
// control's links and counts.
struct Node {
  // Null in the root node only. FirstDifference reads that null as "the parent is the root", and
  // the steps pass TLI_ROOT in its place.
  CTreeListItem* item = nullptr;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  bool expanded = false;
  // Outlives the children: an item with this bit set and no children left is known to be empty,
  // and Expand then has nothing to do.
  bool expandedOnce = false;
};

// Counts n itself plus the open rows below it. An expanded item with two children, one of them
// expanded over three leaves, gives 1 + 1 + (1 + 3) = 6. A collapsed item counts 1 however much it
// holds.
int NaiveVisible(const Node& n) {
  int rows = 1;
  if (n.expanded)
    for (const auto& c : n.children) rows += NaiveVisible(*c);
  return rows;
}

// Leaves out n itself and does not test n.expanded, so callers pass the root or a node they know
// to be open.
void NaiveRows(const Node& n, std::vector<CTreeListItem*>& rows) {
  for (const auto& c : n.children) {
    rows.push_back(c->item);
    if (c->expanded) NaiveRows(*c, rows);
  }
}

void NaiveOrder(const Node& n, std::vector<const Node*>& order) {
  for (const auto& c : n.children) {
    order.push_back(c.get());
    NaiveOrder(*c, order);
  }
}

// The root stands at -1, which puts the first top-level item at row 0. Collapsed ancestors are not
// looked at, so a hidden item gets the row it would have just below its parent: with the parent at
// row 4 and one collapsed sibling before the item, 4 + 1 + 1 = 6. GetItemRow is held to the same
// rule.
int NaiveRow(const Node& n) {
  if (!n.parent) return -1;
  int row = NaiveRow(*n.parent) + 1;
  for (const auto& s : n.parent->children) {
    if (s.get() == &n) break;
    row += NaiveVisible(*s);
  }
  return row;
}

// The first difference between the control and the naive model, or an empty text. Plain comparisons
// keep the thousands of checks per step cheap; a failure names what differs and where.
std::string FirstDifference(CTreeListCtrl& ctrl, const Node& root) {
  std::ostringstream why;
  // Answers true on a difference, so each chain of || below stops at the first one and the text
  // names just that one. Index -1 marks a value that belongs to the whole tree.
  auto differs = [&why](const char* what, int index, auto got, auto want) {
    if (got == want) return false;
    why << what << " at " << index << ": control " << got << ", naive " << want;
    return true;
  };
  std::vector<CTreeListItem*> rows;
  NaiveRows(root, rows);
  const int n = static_cast<int>(rows.size());
  // The root has no row of its own, so its visible count equals the number of rows, without the
  // extra 1 an ordinary item adds for itself.
  if (differs("row count", -1, ctrl.GetRowCount(), n) ||
      differs("visible count of the root", -1, ctrl.GetVisibleCount(TLI_ROOT), n) ||
      differs("item before the first row", -1, ctrl.GetVisibleItemAt(-1), static_cast<CTreeListItem*>(nullptr)) ||
      differs("item after the last row", n, ctrl.GetVisibleItemAt(n), static_cast<CTreeListItem*>(nullptr)))
    return why.str();
  for (int r = 0; r < n; ++r) {
    CTreeListItem* item = rows[static_cast<std::size_t>(r)];
    CTreeListItem* next = r + 1 < n ? rows[static_cast<std::size_t>(r + 1)] : nullptr;
    CTreeListItem* prev = r > 0 ? rows[static_cast<std::size_t>(r - 1)] : nullptr;
    if (differs("visible item of row", r, ctrl.GetVisibleItemAt(r), item) ||
        differs("next visible item of row", r, ctrl.GetNextVisibleItem(item, true), next) ||
        differs("previous visible item of row", r, ctrl.GetPrevVisibleItem(item), prev))
      return why.str();
  }
  // Unlike the rows, this walk also takes in items under collapsed parents, since the item count
  // and the next and previous item ignore expansion.
  std::vector<const Node*> order;
  NaiveOrder(root, order);
  if (differs("item count", -1, ctrl.GetItemCount(), static_cast<int>(order.size())) ||
      differs("first item", -1, ctrl.GetFirstItem(), order.empty() ? nullptr : order.front()->item))
    return why.str();
  for (std::size_t i = 0; i < order.size(); ++i) {
    CTreeListItem* item = order[i]->item;
    const int at = static_cast<int>(i);
    // Top-level items are level 1. Deeper ones build on the level the control gave their parent,
    // which this loop has already checked because a parent comes before its children in the order.
    const int level = order[i]->parent->item ? order[i]->parent->item->GetLevel() + 1 : 1;
    if (differs("row of item", at, ctrl.GetItemRow(item), NaiveRow(*order[i])) ||
        differs("visible count of item", at, ctrl.GetVisibleCount(item), NaiveVisible(*order[i])) ||
        differs("next item of item", at, ctrl.GetNextItem(item), i + 1 < order.size() ? order[i + 1]->item : nullptr) ||
        differs("previous item of item", at, ctrl.GetPrevItem(item), i > 0 ? order[i - 1]->item : nullptr) ||
        differs("level of item", at, item->GetLevel(), level))
      return why.str();
  }
  return {};
}

// Collects every node below n but not n itself, so a random pick never hits the root. The pointers
// are good only until the step changes the tree, which is why each step collects anew.
void Collect(Node& n, std::vector<Node*>& all) {
  for (auto& c : n.children) {
    all.push_back(c.get());
    Collect(*c, all);
  }
}

}  // namespace

// 10,000 random inserts, deletes, expands, collapses, toggles and collapse-and-delete steps (some of
// them vetoed by the parent), each followed by a full comparison with the naive model.
TEST(TreeListItems, RandomOperationsMatchNaiveWalk) {
  // Declared before the control so that it is destroyed after it. A Qt parent deletes the children
  // it still has, and the control lives on the stack.
  RecordingReceiver parent;
  CTreeListCtrl ctrl;  // a child of the parent without a window of its own: no layout per step
  ctrl.setParent(&parent);
  ctrl.SetStyle(TLS_TREE | TLS_LINES | TLS_BUTTONS);
  ctrl.InsertColumn("Name", 0x104144, 120);
  // The fixed seed repeats the same sequence on each run, so the step number in a failure's trace
  // can be reached again.
  std::mt19937 rng(20261214);
  bool veto = false;
  // Reads veto by reference, so the value drawn at the start of each step decides how that step's
  // notice is answered.
  parent.answer = [&](const RecordedNotice& n) { return (veto && n.code == TLN_ITEMEXPANDING) ? -1 : 0; };
  Node root;
  // The root counts as open throughout, which makes its children rows from the start.
  root.expanded = root.expandedOnce = true;
  int inserted = 0;
  for (int step = 0; step < 10000; ++step) {
    std::vector<Node*> all;
    Collect(root, all);
    const int size = static_cast<int>(all.size());
    const int op = static_cast<int>(rng() % 100);
    veto = rng() % 8 == 0;
    SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " items " << size);
    // An empty tree must insert, because the other branches take a remainder by the number of
    // items. At 100 items a draw below 45 falls through to the delete branch, so the tree shrinks
    // again.
    if (size == 0 || (op < 45 && size < 100)) {
      Node* p = (size == 0 || rng() % 4 == 0) ? &root : all[rng() % all.size()];
      auto node = std::make_unique<Node>();
      node->parent = p;
      // Expanded without expanded-once is left out, since the control keeps the second bit set
      // whenever the first is.
      const std::uint32_t states[3] = {0, TLIS_EXPANDEDONCE, TLIS_EXPANDED | TLIS_EXPANDEDONCE};
      std::uint32_t state = states[rng() % 3];
      node->expanded = (state & TLIS_EXPANDED) != 0;
      node->expandedOnce = (state & TLIS_EXPANDEDONCE) != 0;
      CTreeListItem* parentItem = p == &root ? TLI_ROOT : p->item;
      const int where = static_cast<int>(rng() % 4);
      // Appending is the default. It covers TLI_LAST, TLI_END and the case where a sibling was
      // asked for but the parent has no children yet.
      std::size_t at = p->children.size();
      CTreeListItem* after = TLI_LAST;
      if (where == 1) {
        after = TLI_FIRST;
        at = 0;
      } else if (where == 2) {
        after = TLI_END;
      } else if (where == 3 && !p->children.empty()) {
        std::size_t k = rng() % p->children.size();
        after = p->children[k]->item;
        // The new item goes directly behind sibling k, so with k = 0 it becomes the second child,
        // at index 1.
        at = k + 1;
      }
      node->item = ctrl.InsertItem("item " + std::to_string(++inserted), state, parentItem, after);
      p->children.insert(p->children.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    } else if (op < 60) {
      // Now and then the whole tree goes at once. The root node stays, and the next step starts
      // from an empty tree and inserts.
      if (rng() % 200 == 0) {
        ctrl.DeleteItem(TLI_ROOT);
        root.children.clear();
      } else {
        Node* victim = all[rng() % all.size()];
        // The control goes first because the item is read from the node. Erasing the node then
        // frees its whole subtree in the model, as DeleteItem does in the control.
        ctrl.DeleteItem(victim->item);
        auto& siblings = victim->parent->children;
        siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == victim; }));
      }
    } else {
      Node* n = all[rng() % all.size()];
      int code = static_cast<int>(rng() % 4);  // expand, collapse, toggle, collapse and delete children
      int result = ctrl.Expand(n->item, code);
      // Worked out from the model as it was before the call. An item known to have no children has
      // nothing to do for any of the four codes.
      bool nothing = n->expandedOnce && n->children.empty();
      // A toggle becomes the opposite of the current state: 1 (collapse) for an open item, 0
      // (expand) for a closed one.
      int resolved = code == 2 ? (n->expanded ? 1 : 0) : code;
      // Expanding an open item or collapsing a closed one changes nothing. That holds for code 3
      // too: on a collapsed item it answers 1 and the children stay.
      if (!nothing) nothing = (resolved == 0 && n->expanded) || (resolved != 0 && !n->expanded);
      if (nothing) {
        ASSERT_EQ(result, 1);
      } else {
        // A vetoed call answers 0 as well, so the result tells that there was something to do, not
        // that the state changed.
        ASSERT_EQ(result, 0);
        // The same notice comes before a collapse, so a veto also keeps an open item open and,
        // with code 3, keeps its children.
        if (!veto) {
          n->expanded = resolved == 0;
          n->expandedOnce = true;
          if (resolved == 3) n->children.clear();
        }
      }
      ASSERT_EQ(n->item->IsExpanded(), n->expanded);
    }
    const std::string difference = FirstDifference(ctrl, root);
    ASSERT_TRUE(difference.empty()) << difference;
  }
}

TEST(TreeListItems, InsertPositions) {
  CTreeListCtrl ctrl;
  // State 6 makes the parent open, so its children count as rows below.
  CTreeListItem* parent = ctrl.InsertItem("parent", 6);
  CTreeListItem* only = ctrl.InsertItem("only", 0, parent, TLI_FIRST);
  EXPECT_EQ(parent->GetFirstChild(), only);
  EXPECT_EQ(ctrl.GetLastChild(parent), only);
  CTreeListItem* last = ctrl.InsertItem("last", 0, parent, TLI_LAST);
  CTreeListItem* end = ctrl.InsertItem("end", 0, parent, TLI_END);
  CTreeListItem* first = ctrl.InsertItem("first", 0, parent, TLI_FIRST);
  // Passing a sibling instead of a position constant inserts directly behind it, here between
  // "only" and "last".
  CTreeListItem* middle = ctrl.InsertItem("middle", 0, parent, only);
  std::vector<CTreeListItem*> expected = {first, only, middle, last, end};
  std::vector<CTreeListItem*> got;
  for (CTreeListItem* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) got.push_back(c);
  EXPECT_EQ(got, expected);
  // The parent and its five children.
  EXPECT_EQ(ctrl.GetRowCount(), 6);
  // Under a collapsed parent the item count grows but the rows do not.
  CTreeListItem* closed = ctrl.InsertItem("closed", 4);
  ctrl.InsertItem("hidden", 0, closed);
  // Only "closed" adds a row to the six. "hidden" brings the items to 8, and an item's own count
  // includes itself, hence 2 for "closed".
  EXPECT_EQ(ctrl.GetRowCount(), 7);
  EXPECT_EQ(ctrl.GetItemCount(), 8);
  EXPECT_EQ(closed->GetItemCount(), 2);
}

TEST(TreeListItems, VetoedExpansionKeepsStateAndCounts) {
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 1));
  CTreeListItem* a = ctrl.InsertItem("a", 4);
  ctrl.InsertItem("child", 0, a);
  parent.answer = [](const RecordedNotice& n) { return n.code == TLN_ITEMEXPANDING ? -1 : 0; };
  // Drops the notices sent while the control was set up, so the codes compared below come from
  // Expand alone.
  parent.Clear();
  // The veto still answers 0, but the expanded notice never follows and the item keeps its single
  // row.
  EXPECT_EQ(ctrl.Expand(a, 0), 0);
  EXPECT_FALSE(a->IsExpanded());
  EXPECT_EQ(ctrl.GetRowCount(), 1);
  EXPECT_EQ(a->GetVisibleRows(), 1);
  EXPECT_EQ(parent.Codes(), std::vector<int>{TLN_ITEMEXPANDING});
  // Without a script the receiver answers 0, which lets the expansion through.
  parent.answer = nullptr;
  parent.Clear();
  // The first toggle opens the item and the second closes it, each sending its own pair of
  // notices.
  EXPECT_EQ(ctrl.Expand(a, 2), 0);
  EXPECT_EQ(ctrl.Expand(a, 2), 0);
  EXPECT_EQ(parent.Codes(), (std::vector<int>{TLN_ITEMEXPANDING, TLN_ITEMEXPANDED, TLN_ITEMEXPANDING, TLN_ITEMEXPANDED}));
  EXPECT_FALSE(a->IsExpanded());
}

TEST(TreeListItems, ExpandingAnItemWhoseChildrenAreGoneDoesNothing) {
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 1));
  CTreeListItem* a = ctrl.InsertItem("a", 6);
  ctrl.InsertItem("child", 0, a);
  ctrl.InsertItem("child", 0, a);
  EXPECT_EQ(ctrl.Expand(a, 3), 0);  // collapse and delete the children
  EXPECT_EQ(ctrl.GetRowCount(), 1);
  EXPECT_EQ(a->GetVisibleRows(), 1);
  parent.Clear();
  // The item still remembers that it was expanded once, and with no children left that is enough
  // to answer 1 without asking the parent.
  EXPECT_EQ(ctrl.Expand(a, 0), 1);
  EXPECT_TRUE(parent.notices.empty());
}

TEST(TreeListItems, FindItemByDataSearchesOneLevel) {
  CTreeListCtrl ctrl;
  CTreeListItem* a = ctrl.InsertItem("a", 6);
  a->m_data = 1;
  CTreeListItem* child = ctrl.InsertItem("child", 0, a);
  child->m_data = 2;
  // A null parent searches the top level only, so the child's data is found just when its own
  // parent is given.
  EXPECT_EQ(ctrl.FindItemByData(1, nullptr), a);
  EXPECT_EQ(ctrl.FindItemByData(2, nullptr), nullptr);
  EXPECT_EQ(ctrl.FindItemByData(2, a), child);
  EXPECT_EQ(ctrl.FindItemByData(3, a), nullptr);
}

TEST(TreeListItems, CellAccessorsOutsideTheCellsAnswerDefaults) {
  CTreeListCtrl ctrl;
  ctrl.InsertColumn("one", 0x104144, 50);
  // Inserted while there was one column, this item has one cell. Adding the second column later
  // does not give it another, so column 1 answers defaults and refuses changes.
  CTreeListItem* early = ctrl.InsertItem("early");
  ctrl.InsertColumn("two", 0x104144, 50);
  CTreeListItem* late = ctrl.InsertItem("late");
  EXPECT_EQ(early->GetText(1), nullptr);
  EXPECT_EQ(early->SetText("x", 1), 0);
  EXPECT_EQ(early->GetBkColor(1), kNoColor);
  EXPECT_FALSE(early->SetTip("tip", 1));
  EXPECT_FALSE(early->ClearTextColor(1));
  EXPECT_EQ(late->SetText("x", 1), 1);
  // Each call returns the colour that was set before it, and a colour set with index -1 is what
  // column 1 then reports.
  EXPECT_EQ(late->SetBkColor(0x123456, -1), kNoColor);
  EXPECT_EQ(late->GetBkColor(1), 0x123456u);
  EXPECT_EQ(late->SetBkColor(0x654321, -1), 0x123456u);
  EXPECT_EQ(early->GetText(-1), nullptr);
}

TEST(TreeListItems, ModifyStateKeepsTheExpandedBitsConsistent) {
  CTreeListItem item(1);
  EXPECT_EQ(item.GetState(), 0x2020030u);
  // The first argument sets bits and the second clears them. Setting expanded brings expanded-once
  // with it, and clearing expanded-once takes expanded away.
  item.ModifyState(TLIS_EXPANDED, 0);
  EXPECT_TRUE(item.WasExpandedOnce());
  item.ModifyState(0, TLIS_EXPANDEDONCE);
  EXPECT_FALSE(item.IsExpanded());
  item.ModifyState(TLIS_CHECKED, 0);
  EXPECT_EQ(item.GetCheck(), 2);
  item.SetCheck(true);
  EXPECT_EQ(item.GetCheck(), 1);
}
