#pragma once
// What a disc tree pane shows, row by row, for the tests that compare a pane with a fresh one.
#include <QTest>

#include <sstream>
#include <string>
#include <vector>

#include "DvdGui/app/DvdTreeView.h"
#include "controls/TreeListCtrl.h"

namespace dvdtreetest {

// One row per item: depth, texts, colours, tips, image, expansion, caret and node.
inline std::vector<std::string> RowsOf(const CDvdTreeView& view) {
  std::vector<std::string> rows;
  CTreeListCtrl* ctrl = view.GetTreeCtrl();
  for (CTreeListItem* item = ctrl->GetFirstItem(); item; item = ctrl->GetNextItem(item)) {
    std::ostringstream row;
    row << item->GetLevel() << ' ' << item->GetText(0) << " | " << item->GetText(1) << " | " << std::hex
        << item->GetTextColor(0) << ' ' << item->GetTextColor(1) << " | " << item->GetTip(0) << " | "
        << item->GetTip(1) << " | " << item->GetImage(0) << ' ' << (item->GetState() & TLIS_SHOWIMAGE) << ' '
        << item->IsExpanded() << ' ' << (item == ctrl->GetCaretItem()) << ' ' << view.NodeOfItem(item);
    rows.push_back(row.str());
  }
  return rows;
}

// Waits until the work a fill leaves for the event loop (sizes, problem colours) is done.
inline bool WaitForFillWork(const CDvdTreeView& view) {
  return QTest::qWaitFor([&] { return !view.AreSizesPending() && !view.AreProblemsPending(); }, 60000);
}

}  // namespace dvdtreetest
