#pragma once
// The detail view of the VMG's title table: one row per VMG title with the title set and the title it
// names, its breakpoint mark as the row's image. Entries are added for titles picked in a dialog,
// pointed at another title and deleted, each edit one undoable change; an entry opens the entry PGC of
// its title; breakpoints are set and cleared without an undo step, also while the debugger runs. An
// entry that does not resolve is red with the reason as its tip.
//
// The document refreshes the view after every edit, which refills the list: the view keeps the entry
// index of the row a command refers to, never the row.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "controls/ImageList.h"
#include "controls/NotifyReceiver.h"

class CTreeListCtrl;
class CTreeListItem;
class CVmgTitles;
class QMenu;

class CVmgTitlesView : public QWidget, public CNotifyReceiver {
public:
  static constexpr int kControlId = 1153;
  static constexpr std::uint32_t kListId = 1338;
  enum Command : int {
    ID_EDIT = 1339,
    ID_ADD_TITLES = 1340,
    ID_OPEN_DESTINATION = 1341,
    ID_OPEN_DESTINATION_NEW_WINDOW = 1342,
    ID_DELETE = 1343,
    ID_SELECT_ALL = 1344,
    ID_TOGGLE_BREAKPOINT = 1345,
    ID_REMOVE_BREAKPOINTS = 1346,
  };

  CVmgTitlesView();
  ~CVmgTitlesView() override;

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  CTreeListCtrl* GetListCtrl() const { return m_list; }

  // Shows the table (none: "no titles") and restores the state (none: the first entry's title).
  void SetNode(CVmgTitles* titles, const CVmgTitlesViewState* state);
  CVmgTitles* GetNode() const { return m_titles; }
  CVmgTitlesViewState GetViewState() const;
  void SetViewState(const CVmgTitlesViewState& state);
  bool IsSameViewState(const CVmgTitlesViewState& a, const CVmgTitlesViewState& b) const {
    return ViewStatesEqual(a, b);
  }
  // Selects the row of the entry a reference to the shown table names.
  void SelectLocation(const CFieldRef& where);
  // Sets every row's image from its entry's breakpoint.
  void RefreshBreakpoints();

  // The pop-up menu for the list's selection, each item enabled by the current state.
  std::unique_ptr<QMenu> BuildContextMenu();
  void RunCommand(int id);
  // The entry the next command refers to: the selected one.
  void TakeSelectedAsCurrent();

  void OnAddTitles();
  void OnEdit();
  void OnDelete();
  void OnOpenDestination(bool newWindow);
  void OnToggleBreakpoint();
  void OnRemoveBreakpoints();
  void OnSelectAll();

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  bool IsEditable() const;
  bool IsEntry(int index) const;
  int SelectedCount() const;
  CFieldRef GetDestination(int index) const;
  CTreeListItem* AddRow(std::uint32_t index);
  void Fill();
  void SelectEntry(int index);
  void FocusList();

  CTreeListCtrl* m_list = nullptr;
  CImageList m_images;
  CNodeRef<CVmgTitles> m_titles;
  // The entry index of the row the last command, key or click referred to; -1 for none.
  int m_current = -1;
};
