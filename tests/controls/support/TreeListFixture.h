#pragma once
// A shown 300 x 200 tree-list control in a recording parent, with two columns ("Name" 120 pixels,
// "Value" 80) and `count` top-level items "item 0", "item 1"... (collapsed, children known).
#include <QPoint>
#include <string>
#include <vector>

#include "controls/TreeListCtrl.h"
#include "tests/controls/support/RecordingReceiver.h"

struct TreeListFixture {
  RecordingReceiver parent;
  CTreeListCtrl ctrl;
  std::vector<CTreeListItem*> items;

  TreeListFixture(std::uint32_t style, int count) {
    parent.resize(400, 300);
    parent.show();
    ctrl.Create(0, QRect(0, 0, 300, 200), &parent, 9);
    ctrl.SetStyle(style);
    ctrl.InsertColumn("Name", 0x104144, 120);
    ctrl.InsertColumn("Value", 0x104144, 80);
    for (int i = 0; i < count; ++i) items.push_back(ctrl.InsertItem("item " + std::to_string(i), TLIS_EXPANDEDONCE));
    parent.Clear();
  }
  QWidget* View() { return ctrl.viewport(); }
  // A point at x in the middle of a row on screen.
  QPoint Row(int screenRow, int x = 60) const {
    return QPoint(x, ctrl.GetRowArea().top() + screenRow * ctrl.GetItemHeight() + ctrl.GetItemHeight() / 2);
  }
};
