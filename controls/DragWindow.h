#pragma once
// What the four drag feedback windows of the tree-list control share: a frameless top-level window
// that stays on top, never takes the focus and lets the mouse through to the windows below.
class QWidget;

inline constexpr int kDragWindowAlpha = 160;  // of 255: how opaque the arrows and the column image are

void MakeDragWindow(QWidget* window);
