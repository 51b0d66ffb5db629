#pragma once
// The History bar's list: the revisions of the project in the active window, oldest first, and under
// the current one the places its project view showed. Selecting a revision undoes or redoes to it;
// selecting a place shows it. While the project's debugger runs only the current revision's rows can
// be selected.
#include <cstdint>

#include "controls/TreeListCtrl.h"

class CDvdDoc;
class CDvdView;
class CMainFrame;

class CHistoryTreeCtrl : public CTreeListCtrl {
public:
  static constexpr std::uint32_t kControlId = 104;
  static constexpr ColorRef kUndoneColor = 0xA0A0A0;   // RGB(160,160,160)
  static constexpr ColorRef kLockedColor = 0xDCDCDC;   // RGB(220,220,220)

  explicit CHistoryTreeCtrl(CMainFrame* frame);

  // Creates the window in the bar's content with its one column "States".
  bool OnCreate(QWidget* parent);
  // Rebuilds the rows from the active window.
  void Refill();
  int SelectItem(CTreeListItem* item, int column, bool ctrl, bool shift) override;

  CDvdDoc* GetShownDocument() const { return m_document; }
  CDvdView* GetShownView() const { return m_view; }

private:
  bool IsLocked() const;
  void RecolourLocations(CTreeListItem* revision, std::uint32_t current);

  CMainFrame* m_frame;
  CDvdView* m_view = nullptr;
  CDvdDoc* m_document = nullptr;
};
