#pragma once
// The pane "Programs" of a PGC view: the blocks of one program chain in playback order, the program
// each block starts, the cells it occupies, its still time, cell command, seamless and restricted
// flags. It edits the program structure and the blocks (hide, restore, insert, delete, add, programs
// inserted, deleted and moved, a copied PGC appended, block attributes, material replaced or
// substituted) as undoable changes, and
// toggles block breakpoints. It tells its owner which block is selected (TLN_SELCHANGED with the
// block index, -1 for none).
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "Shared/DynArray.h"
#include "controls/ImageList.h"
#include "controls/NotifyReceiver.h"

class CAngleBlock;
class CPgc;
class CTreeListCtrl;
class CTreeListItem;
class QMenu;

// The notice the pane sends its owner when the selected row changes.
struct CPgcPaneNotify {
  NMHDR hdr;
  std::int32_t value = -1;  // the newly selected row's item (a block or track number), -1 for none
};

class CPgcProgramsView : public QWidget, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kListId = 1158;
  enum Command : int {
    ID_HIDE_BLOCK = 1163,
    ID_REPLACE_BLOCK = 1164,
    ID_SUBSTITUTE_BLOCK = 1165,
    ID_EDIT_ATTRIBUTES = 1166,
    ID_HIDE_BEFORE = 1167,
    ID_HIDE_AFTER = 1168,
    ID_ADD_PROGRAM = 1169,
    ID_RESTORE_BLOCK = 1170,
    ID_APPEND_PGC = 1171,
    ID_ADD_BLOCK = 1172,
    ID_INSERT_PROGRAM = 1173,
    ID_INSERT_BLOCK = 1174,
    ID_DELETE_BLOCK = 1175,
    ID_DELETE_PROGRAM = 1176,
    ID_DELETE_PROGRAM_AND_BLOCKS = 1177,
    ID_SELECT_ALL = 1178,
    ID_MOVE_PROGRAM_UP = 1179,
    ID_MOVE_PROGRAM_DOWN = 1180,
    ID_TOGGLE_BREAKPOINT = 1191,
    ID_REMOVE_BREAKPOINTS = 1192,
  };
  CPgcProgramsView();
  ~CPgcProgramsView() override;

  // The owner receives the notices (the parent when none is given). False when the images cannot be
  // made.
  bool Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner);
  // Shows a PGC (none empties the pane) and restores the state, or an empty one, without a notice.
  void SetNode(CPgc* pgc, const CProgramsViewState* state);
  CPgc* GetNode() const { return m_pgc; }
  CProgramsViewState GetViewState() const;
  // With nothing selected after the restore, the row of block 0 is selected.
  void SetViewState(const CProgramsViewState& state, bool notify);
  bool IsSameViewState(const CProgramsViewState& a, const CProgramsViewState& b) const {
    return ViewStatesEqual(a, b);
  }
  void SelectBlock(int index, bool notify);
  // Program n of the PGC (field 1) selects its first block; a block (field 0 or 1 of a PGC block
  // node) selects its row.
  void SelectLocation(const CFieldRef& where);
  // Columns 2 to 5 and the marks of every row again from the model.
  void RefreshBreakpoints();
  void SetListFont(const QFont* font);

  // The pop-up menu as the current state enables it (the current row is set first).
  std::unique_ptr<QMenu> BuildContextMenu();
  // Runs a command on the current row (set to the first selected row when none was set).
  void OnCommand(int id);

  CTreeListCtrl* GetList() const { return m_list; }
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  // The pickers of replace (the data-pool picker in block mode) and substitute (the block-select
  // pop-up over the domain's blocks); null when the user picks nothing.
  virtual const CAngleBlock* PickReplacement(std::uint8_t flags);
  virtual CAngleBlock* PickSubstitute(const CDynArray<CAngleBlock*>& blocks);

  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Fill();
  void FillBlockColumns(CTreeListItem* row);
  void SetCurrentToFirstSelected();
  int CurrentBlock() const;
  // The selected blocks in list order from the current row on.
  std::vector<std::uint32_t> SelectedBlocks() const;
  int SelectedCount() const;
  bool IsEditable() const;
  bool IsFirstPlay() const;
  bool CanMoveProgram(bool up) const;
  bool CanInsertProgram() const;
  bool CanDeleteProgram() const;
  bool CanRestore() const;
  bool StartsProgram(std::uint32_t block) const;
  void NotifyOwner(std::int32_t value);
  void SelectAfterChange(int block);
  void ShowMenu(const QPoint& point);
  bool IsCommandEnabled(int id) const;
  void RunCommand(int id);
  // A command its edit's rule refuses (a title PGC's last cell) says why in the log.
  void ExplainRefusal(int id);
  // Fills the rows again keeping the selection; then selects the block's row (with a notice) when
  // it exists.
  void Reshow(int select);

  void OnHide(int id);
  void OnRestore();
  void OnReplace();
  void OnSubstitute();
  void OnInsertBlock();
  void OnInsertProgram();
  void OnDeleteBlocks();
  void OnDeletePrograms();
  void OnDeleteProgramsAndBlocks();
  void OnMoveProgram(bool up);
  void OnAddBlock();
  void OnAddProgram();
  void OnAppendPgc();
  void OnEditAttributes(bool clickedRowOnly);
  void OnToggleBreakpoint();
  void OnRemoveBreakpoints();

  CTreeListCtrl* m_list = nullptr;
  CImageList m_images;
  CNodeRef<CPgc> m_pgc;
  CDvdRootBase* m_root = nullptr;
  QWidget* m_owner = nullptr;
  int m_current = -1;  // the block index of the current row, -1 for none
  bool m_quiet = false;  // selection changes are not reported while set
};
