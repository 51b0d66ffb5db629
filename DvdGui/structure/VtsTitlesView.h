#pragma once
// The detail view of a title set's titles: one row per title with its PGCs (the entry PGC as "<n>"),
// one child row per chapter with its PGC and program. Titles and chapters are added, inserted, edited
// and deleted here, PGCs assigned to a title and its entry PGC chosen, each edit one undoable change;
// a title opens its entry PGC, a chapter the program it starts at. A chapter that does not resolve is
// red with the reason as its tip, and so is its title.
//
// The document refreshes the view after every edit, which refills the list: the view keeps title and
// chapter indexes of the row a command refers to, never rows.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "controls/NotifyReceiver.h"

class CTitle;
class CTitleList;
class CTreeListCtrl;
class CTreeListItem;
class QMenu;

class CVtsTitlesView : public QWidget, public CNotifyReceiver {
public:
  static constexpr int kControlId = 1151;
  static constexpr std::uint32_t kListId = 1248;
  enum Command : int {
    ID_ADD_TITLE = 1249,
    ID_ADD_CHAPTERS = 1250,
    ID_EDIT_CHAPTER = 1251,
    ID_INSERT_CHAPTERS = 1252,
    ID_OPEN_DESTINATION = 1253,
    ID_OPEN_DESTINATION_NEW_WINDOW = 1254,
    ID_DELETE_TITLE = 1255,
    ID_DELETE_TITLE_WITH_PGCS = 1256,
    ID_DELETE_CHAPTER = 1257,
    ID_EXPAND_ALL = 1258,
    ID_COLLAPSE_ALL = 1259,
    ID_ASSIGN_PGCS = 1260,
    ID_SET_ENTRY_PGC = 1261,
  };

  CVtsTitlesView();
  ~CVtsTitlesView() override;

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  CTreeListCtrl* GetListCtrl() const { return m_list; }

  // Shows the title list (none: "no titles") and restores the state (none: the first row).
  void SetNode(CTitleList* titles, const CVtsTitlesViewState* state);
  CTitleList* GetNode() const { return m_titles; }
  CVtsTitlesViewState GetViewState() const;
  void SetViewState(const CVtsTitlesViewState& state);
  bool IsSameViewState(const CVtsTitlesViewState& a, const CVtsTitlesViewState& b) const {
    return ViewStatesEqual(a, b);
  }
  // Selects the row of a title of the list, and with field 1 the row of the chapter the index names.
  void SelectLocation(const CFieldRef& where);

  // The pop-up menu for the current row, each item enabled by the current state.
  std::unique_ptr<QMenu> BuildContextMenu();
  // Runs a command of the menu (or of its key) on the current row.
  void RunCommand(int id);
  // The row the next command refers to: the selected one.
  void TakeSelectedAsCurrent();

  void OnAddTitle();
  void OnAddChapters();
  void OnEditChapter();
  void OnInsertChapters();
  void OnDeleteChapter();
  void OnDeleteTitle(bool withPgcs);
  void OnAssignPgcs();
  void OnSetEntryPgc();
  void OnOpenDestination(bool newWindow);
  void ExpandAll(bool expand);

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // The row a command refers to, by index: title -1 for none, chapter -1 on a title row.
  struct CRowRef {
    int title = -1;
    int chapter = -1;
  };
  CRowRef RowOf(const CTreeListItem* item) const;
  CTreeListItem* ItemOf(const CRowRef& row) const;
  CTitle* CurrentTitle() const;
  bool IsEditable() const;
  CDvdNode* GetTitleSet() const;
  CFieldRef GetDestination(const CRowRef& row) const;
  void Fill(const CDynArray<std::uint16_t>& expanded);
  void AddRows(const CDynArray<std::uint16_t>& expanded);
  void Refill();
  void SelectRow(const CRowRef& row);
  void FocusList();
  // The first VMG title that names this title set's title t, -1 when none does.
  int FindVmgTitle(std::uint32_t t) const;

  CTreeListCtrl* m_list = nullptr;
  CNodeRef<CTitleList> m_titles;
  CRowRef m_current;
};
