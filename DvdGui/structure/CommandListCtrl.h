#pragma once
// The command list pane: the commands of one command group of a PGC (its pre, post or cell
// commands), one row per line with its number, its breakpoint mark and its text, a faulty command in
// red with the checker's message as its tip. In editing mode it adds, inserts, edits (in the
// "Command Edit" dialog), deletes, copies and pastes commands, each edit one undoable change; in
// debugger mode it is read-only and marks the command being executed.
//
// The document refreshes every view after an edit, which refills the list: across a refill the pane
// keeps line numbers, never rows.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/structure/CommandListState.h"
#include "controls/ImageList.h"
#include "controls/NotifyReceiver.h"
#include "controls/TreeListItem.h"

class CCmdEditDlg;
class CCommandGroup;
class CNavCommand;
class CTreeListCtrl;
class QMenu;

class CCommandListCtrl : public QWidget, public CNotifyReceiver {
public:
  static constexpr int kListId = 1279;
  enum Command : int {
    ID_ADD_COMMAND = 1288,
    ID_INSERT_COMMAND = 1289,
    ID_EDIT_COMMAND = 1290,
    ID_DELETE_COMMAND = 1291,
    ID_COPY = 1292,
    ID_PASTE = 1293,
    ID_ADD_COPIED = 1294,
    ID_INSERT_COPIED = 1295,
    ID_OPEN_DESTINATION = 1299,
    ID_OPEN_DESTINATION_NEW_WINDOW = 1300,
    ID_SELECT_ALL = 1301,
    ID_TOGGLE_BREAKPOINT = 1302,
    ID_REMOVE_BREAKPOINTS = 1303,
  };
  // Colours as 0x00BBGGRR.
  static constexpr ColorRef kProblemColor = 0x0000C8;   // RGB(200, 0, 0)
  static constexpr ColorRef kTargetColor = 0x808000;    // RGB(0, 128, 128)
  static constexpr ColorRef kExecutedColor = 0x0080FF;  // RGB(255, 128, 0)

  explicit CCommandListCtrl(bool debugMode);
  ~CCommandListCtrl() override;

  // Creates the pane as a child of parent with the window name (its object name) and the list with
  // its columns "Line  " and "Command"; notices go to notifyTarget (the parent when null).
  bool Create(const std::string& windowName, QWidget* parent, QWidget* notifyTarget, std::uintptr_t id);

  // Shows the group (none: an empty list) and restores the state (none: line 0 at the top).
  void SetCommands(CCommandGroup* group, const CCommandListState* state);
  CCommandGroup* GetGroup() const { return m_group; }
  CCommandListState GetViewState() const;
  void SetViewState(const CCommandListState& state);
  // Selects the line a reference names (a line of this group, or the cell command of a block of its
  // PGC); in debugger mode the row is marked as being executed.
  void SelectLocation(const CFieldRef& location, bool focus);
  // Rereads every row's breakpoint mark.
  void RefreshBreakpoints();
  // Where the command of the row's line leads; the null reference when the line is outside the group.
  CFieldRef GetItemDestination(int line) const;

  CTreeListCtrl* GetList() const { return m_list; }
  bool IsDebugMode() const { return m_debugMode; }

  // The pop-up menu for the current selection, each item enabled by the current state.
  std::unique_ptr<QMenu> BuildContextMenu();
  // Runs a command of the pop-up menu (or of its shortcut key) on the first selected line.
  void RunCommand(int id);

  void OnAddCommand();
  void OnInsertCommand();
  void OnEditCommand();
  void OnDeleteCommand();
  void OnCopy();
  void OnPaste();
  void OnAddCopied();
  void OnInsertCopied();
  void OnOpenDestination();
  void OnOpenDestinationInNewWindow();
  void OnSelectAll();
  void OnToggleBreakpoint();
  void OnRemoveBreakpoints();

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

  // The size the PGC view declares its command panes with; a docking bar gives the pane at least
  // room for a few rows.
  QSize sizeHint() const override { return {400, 180}; }
  QSize minimumSizeHint() const override { return {100, 100}; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // The lines of the selected rows in list order.
  std::vector<int> SelectedLines() const;
  // The context line is the first selected line; several: another selected row follows it.
  void TakeContext();
  bool HasSeveralSelected() const;
  bool IsEditable() const;
  bool IsLineInGroup(int line) const;
  std::uint32_t GetDomain() const;
  std::uint32_t GetPgcCommandCount() const;
  bool IsFirstCopyAllowed() const;
  bool AreCopiesAllowed() const;
  // Opens the dialog on the command; true after OK with the edited command's bytes.
  bool RunEditDialog(const CNavCommand& command, std::uint8_t (&bytes)[8]);
  void EditLine(int line);
  // Refills from the group, keeping the state, then selects the line (when not negative).
  void Refill(int selectLine);
  void SelectLine(int line);
  void FocusList();
  void MarkGotoTarget();
  void OpenLineDestination(bool newWindow);
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers, bool release);

  bool m_debugMode;
  QWidget* m_notifyTarget = nullptr;
  // Null from the moment its disc is about to change until commands are shown again.
  CNodeRef<CCommandGroup> m_group;
  CTreeListCtrl* m_list = nullptr;
  CImageList m_images;
  int m_executedLine = -1;
  int m_contextLine = -1;
};
