/*
 * Checks when two saved view states count as equal and that copies of them are independent. Each
 * case applies one change to a copy of a filled state and compares it with the original in both
 * directions. Differences in the expanded tree rows, in a command list's focus or in the sign of a
 * zero scroll are ignored, while the other changes in the table must be noticed.
 */
#include "DvdGui/common/ProjectViewState.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A state with something in every part, so that each change below touches a filled field.
CProjectViewState FilledState() {
  CProjectViewState s;
  s.tree.row = 3;
  s.tree.path.Add(7);
  s.tree.path.Add(1);
  s.tree.expanded.Add(1);
  // Positive zero, the counterpart of the -0.0 case: the two compare equal as floats although
  // their bits differ, so a bytewise comparison would fail that case.
  s.node.domain.strip.scroll = 0.0f;
  s.node.domain.strip.indexes.Add(0);
  s.node.domain.audioTracks.collapsed.Add(2);
  // None of the three values is zero, so the case that sets focused to 0 makes a real change.
  s.node.pgc.preCommands = {2, 5, 1};
  s.node.pgc.extras = {1, 4, 0};
  s.node.pgc.programs.selection.Add(1);
  s.node.pgc.blockIndex = 2;
  // Without an element here the RemoveAll case would change nothing.
  s.node.vtsTitles.expandedTitles.Add(1);
  s.node.vmgTitles = {1, 2, 3};
  return s;
}

TEST(ProjectViewState, EqualityComparesWhatTheViewsRestore) {
  struct Case {
    const char* name;
    std::function<void(CProjectViewState&)> change;
    bool equal;
  };
  // A new field of the view state needs a case here, and a non-default value in FilledState if its
  // case resets or removes something.
  const Case cases[] = {
      {"unchanged", [](CProjectViewState&) {}, true},
      {"only the expanded tree rows differ", [](CProjectViewState& s) { s.tree.expanded.Add(9); }, true},
      {"a command list's focus differs", [](CProjectViewState& s) { s.node.pgc.preCommands.focused = 0; }, true},
      {"the extras pane's focus differs", [](CProjectViewState& s) { s.node.pgc.extras.focused = 1; }, false},
      {"strip scroll 0.0 against -0.0", [](CProjectViewState& s) { s.node.domain.strip.scroll = -0.0f; }, true},
      {"the tree row", [](CProjectViewState& s) { s.tree.row = 4; }, false},
      {"the tree path is longer", [](CProjectViewState& s) { s.tree.path.Add(0); }, false},
      {"a command list's line", [](CProjectViewState& s) { s.node.pgc.cellCommands.item = 1; }, false},
      {"the PGC block index", [](CProjectViewState& s) { s.node.pgc.blockIndex = 0; }, false},
      {"the cell view's buttons tab", [](CProjectViewState& s) { s.node.pgc.block.cell.buttons.modeTab = 1; }, false},
      {"a domain track list's collapsed rows",
       [](CProjectViewState& s) { s.node.domain.audioTracks.collapsed[0] = 3; }, false},
      {"the domain video row", [](CProjectViewState& s) { s.node.domain.video.row = 1; }, false},
      {"the expanded VTS titles", [](CProjectViewState& s) { s.node.vtsTitles.expandedTitles.RemoveAll(); }, false},
      {"the VMG title entry", [](CProjectViewState& s) { s.node.vmgTitles.title = 1; }, false},
      {"the programs selection", [](CProjectViewState& s) { s.node.pgc.programs.selection.Add(2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProjectViewState a = FilledState();
    CProjectViewState b = a;
    c.change(b);
    EXPECT_EQ(ProjectViewStatesEqual(a, b), c.equal);
    // The reverse order catches a one-sided comparison: walking just the elements of path {7, 1}
    // would find no difference from {7, 1, 0}.
    EXPECT_EQ(ProjectViewStatesEqual(b, a), c.equal);
  }
}

TEST(ProjectViewState, EmptyValuesAndCopies) {
  const CPgcViewState pgc;
  EXPECT_EQ(pgc.blockIndex, 0);
  // Not every default is zero: the buttons tab starts at 4 and a list's entry at -1.
  EXPECT_EQ(pgc.block.cell.buttons.modeTab, 4);
  EXPECT_EQ(CListViewStateEx().entry, -1);
  EXPECT_EQ(CDvdTreeViewState().row, 0);

  CProjectViewState filled = FilledState();
  CProjectViewState copy = filled;
  const CProjectViewState& alias = copy;
  // Through the alias this is copy = copy; an assignment that released its arrays before reading
  // the source would lose the path.
  copy = alias;  // assigning a record to itself keeps its arrays
  EXPECT_TRUE(ProjectViewStatesEqual(copy, filled));
  EXPECT_EQ(copy.tree.path.GetCount(), 2u);
  // If the arrays were shared, copy.tree.path[0] would now read 99 instead of 7.
  filled.tree.path[0] = 99;  // the copy owns its elements
  EXPECT_EQ(copy.tree.path[0], 7u);
  const CProjectViewState empty;
  // Copies a state whose arrays were never filled.
  EXPECT_TRUE(ProjectViewStatesEqual(CProjectViewState(empty), empty));
}

}  // namespace
