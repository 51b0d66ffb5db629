#pragma once
// What a command list pane keeps of itself across a refill, an undo or a trip back through the
// project view's locations: the selected line, where its row stood on screen, and the focus.

struct CCommandListState {
  int scrollRow = 0;   // rows between the first visible row and the selected row
  int line = 0;        // the selected line, 0-based
  bool focus = false;  // the list had the keyboard focus

  bool operator==(const CCommandListState&) const = default;
};
