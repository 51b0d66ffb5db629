#pragma once
// The left pane of a project view: the disc of the shown revision as a tree with a "Size" column,
// problem highlighting, breakpoint and PGC marks, a pop-up menu and the keys of the pop-up commands.
// Selecting an item tells the parent (DTN_SELCHANGED with the node), which shows the node in the
// node details pane. In easy mode only the disc, the VMG, the title sets and the menu language
// units appear.
//
// The pane fills and applies the tree half of a view state: the selected item and its ancestors as
// node serial numbers, the expanded items, the selection's screen row.
//
// The pop-up entries of each node type and the commands behind them (DvdTreeViewPopUps.cpp) change
// title sets, menu language units, PGC lists and PGCs: each command that edits is one undo step on
// the node, its domain owner or the disc, and acts on the command item's node.
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/framework/CmdTarget.h"
#include "controls/ImageList.h"
#include "controls/NotifyReceiver.h"

class CAngleBlockList;
class CDiscProblems;
class CDvd;
class CLanguageUnit;
class CPgc;
class CPgcList;
class CTreeListCtrl;
class CTreeListItem;
class QMenu;
class CVmg;
class CVts;

// The notice the pane sends its parent.
struct NMDVDTREE {
  NMHDR hdr;
  CDvdNode* node = nullptr;
};

class CDvdTreeView : public QWidget, public CNotifyReceiver, public CCmdTarget {
public:
  static constexpr int kTreeId = 1098;
  static constexpr std::int32_t DTN_SELCHANGED = -402;
  // Commands of the pane's own pop-up entries and keys.
  static constexpr std::uint32_t ID_EXPAND_SUBTREE = 1133;
  static constexpr std::uint32_t ID_COLLAPSE_SUBTREE = 1134;
  static constexpr std::uint32_t ID_TOGGLE_BREAKPOINT = 1142;
  static constexpr std::uint32_t ID_REMOVE_BREAKPOINTS = 1143;
  // The pop-up commands of the nodes.
  static constexpr std::uint32_t ID_ENABLE_ALL_OPERATIONS = 1108;
  static constexpr std::uint32_t ID_HIDE_ALL_BLOCKS = 1109;
  static constexpr std::uint32_t ID_ADD_PGC = 1110;
  static constexpr std::uint32_t ID_ADD_COPIED_PGCS = 1111;
  static constexpr std::uint32_t ID_COPY_PGC = 1112;
  static constexpr std::uint32_t ID_STRIP_ANGLES = 1113;
  static constexpr std::uint32_t ID_HIDE_TRANSITIONS = 1114;
  static constexpr std::uint32_t ID_DELETE_LANGUAGE_UNIT = 1115;
  static constexpr std::uint32_t ID_ADD_POST_TO_PRE_COMMANDS = 1116;
  static constexpr std::uint32_t ID_RESTORE_ALL_BLOCKS = 1117;
  static constexpr std::uint32_t ID_DELETE_PGC = 1118;
  static constexpr std::uint32_t ID_ADD_COPIED_VTS = 1119;
  static constexpr std::uint32_t ID_COPY_VTS = 1120;
  static constexpr std::uint32_t ID_ADD_VTS = 1121;
  static constexpr std::uint32_t ID_APPEND_COPIED_PGC = 1122;
  static constexpr std::uint32_t ID_SET_PROHIBITED_OPERATIONS = 1128;
  static constexpr std::uint32_t ID_BULK_REPLACE = 1129;
  static constexpr std::uint32_t ID_MOVE_LANGUAGE_UNIT_UP = 1130;
  static constexpr std::uint32_t ID_MOVE_LANGUAGE_UNIT_DOWN = 1131;
  static constexpr std::uint32_t ID_DELETE_VTS = 1135;
  static constexpr std::uint32_t ID_REMOVE_PARENTAL_MANAGEMENT = 1136;
  static constexpr std::uint32_t ID_ADD_LANGUAGE_UNIT = 1137;
  static constexpr std::uint32_t ID_CONVERT_MENUS_TO_STILL = 1138;
  static constexpr std::uint32_t ID_DELETE_ALL_PGCS = 1139;
  static constexpr std::uint32_t ID_DUPLICATE = 1140;
  static constexpr std::uint32_t ID_ASSIGN_TO_TITLE = 1141;
  static constexpr std::uint32_t ID_PASTE_ATTRIBUTES = 1144;
  static constexpr std::uint32_t ID_REMOVE_NAVIGATION = 1145;
  // "Set language code": 3024 "undefined", 3025 + index of the language table.
  static constexpr std::uint32_t ID_LANGUAGE_CODE_FIRST = 3024;
  static constexpr std::uint32_t ID_LANGUAGE_CODE_LAST = 3224;
  // "Set menu category": menu type = id - 4773.
  static constexpr std::uint32_t ID_MENU_TYPE_FIRST = 4773;
  static constexpr std::uint32_t ID_MENU_TYPE_LAST = 4780;
  // Item image values (their sum is the image index).
  enum : int { kImageButtons = 1, kImageEntry = 2, kImageBlocks = 4, kImageBreakpoint = 8 };
  // Text colour of a disc larger than the target size, and of an item with problems (0x00BBGGRR).
  static constexpr std::uint32_t kOversizeColor = 0x0080FF;
  static constexpr std::uint32_t kProblemColor = 200;
  static constexpr int kMaxProblemsInTip = 20;

  CDvdTreeView();
  ~CDvdTreeView() override;

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  CTreeListCtrl* GetTreeCtrl() const { return m_tree; }
  // The width that shows the name column as it is and the size column at its own width, whole.
  int GetWidthForColumns() const;

  // 0 easy, 1 advanced; the tree is filled again, keeping its state.
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  // Shows the disc (none empties the tree) and applies the state (none: the empty state). The rows
  // with problems are coloured, and the "Size" column filled (rows on screen first), once control
  // is back in the event loop, a slice at a time (HighlightProblems, UpdateSizes). A disc
  // of the same shape as the one shown (another revision of it, its nodes of the same serials)
  // keeps the items, which then show it as new ones would.
  void Fill(CDvd* disc, const CDvdTreeViewState* state);
  CDvd* GetDisc() const { return m_disc; }
  // The "Size" column of the last fill is still being worked out.
  bool AreSizesPending() const { return m_sizesPending; }
  // The checker's walk of the last fill, which colours the rows with problems, is still under way.
  bool AreProblemsPending() const { return m_problems != nullptr; }
  // The longest stretch a slice of that work keeps the event loop waiting (a slice does at least
  // one row's size and one step of the walk).
  void SetSliceTime(std::chrono::milliseconds slice) { m_slice = slice; }

  CDvdTreeViewState GetViewState() const;
  void SetViewState(const CDvdTreeViewState& state);
  // Selects and shows the node's item; null when the node has none.
  CTreeListItem* SelectNode(const CDvdNode* node);
  // The reference's node or its nearest ancestor that has an item; false when none has.
  bool SelectFirstFound(const CFieldRef& where);
  // Recomputes the item images (PGC marks, breakpoints) of the whole tree.
  void UpdateNodeStates();
  // The item's node; null for no item, and for every item from the moment the disc shown is about
  // to change (an edit may free its nodes) until the tree is filled again.
  CDvdNode* NodeOfItem(const CTreeListItem* item) const;

  // The pop-up menu of the item (none: the empty area below the items) at a screen point; the menu
  // is returned for the caller to show, or null when it would be empty.
  std::unique_ptr<QMenu> BuildPopupMenu(CTreeListItem* item);
  void ShowContextMenu(CTreeListItem* item, int screenX, int screenY);
  // The node type's own entries of the pop-up menu; false for a node without any (no node, a
  // language-unit list, titles and everything below a PGC).
  bool BuildContextMenu(QMenu* menu, CDvdNode* node);
  // The item the pop-up and keyboard commands act on.
  CTreeListItem* GetCommandItem() const { return m_commandItem; }
  void OnToggleBreakpoint();
  void OnRemoveBreakpoints();
  void OnExpandSubtree();
  void OnCollapseSubtree();

  // The pop-up commands; each acts on the command item's node.
  void OnEnableAllOperations();
  void OnHideAllBlocks();
  // A PGC list that cannot take count more PGCs: the reason goes to the log under the name of the
  // edit refused (true), else false.
  bool ExplainFullList(const CPgcList* list, std::uint32_t count, const char* edit) const;
  void OnAddPgc();
  void OnAddCopiedPgcs();
  void OnCopyPgc();
  void OnStripAngles();
  void OnHideTransitions();
  void OnDeleteLanguageUnit();
  void OnAddPostToPreCommands();
  void OnRestoreAllBlocks();
  void OnDeletePgc();
  void OnAddCopiedVts();
  void OnCopyVts();
  void OnAddVts();
  void OnAppendCopiedPgc();
  void OnSetProhibitedOperations();
  void OnBulkReplace();
  void OnMoveLanguageUnitUp();
  void OnMoveLanguageUnitDown();
  void OnDeleteVts();
  void OnRemoveParentalManagement();
  void OnAddLanguageUnit();
  void OnConvertMenusToStill();
  void OnDeleteAllPgcs();
  void OnDuplicatePgc();
  void OnAssignToTitle();
  void OnPasteAttributes();
  void OnRemoveNavigation();
  void OnSetLanguageCode(std::uint32_t id);
  void OnSetMenuType(std::uint32_t id);

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

  // The disc item's tip when the disc's size is above the target (strictly), else none.
  static std::optional<std::string> OversizeTip(std::uint64_t discSize, std::int32_t targetMb);
  // The image index rule: the sum of the item image values the node earns.
  static int ImageIndexOf(const CDvdNode* node);
  // The sixteen item images.
  static QImage MakeItemImages();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // A node the tree shows, in the order of the items (depth first), with its depth and name.
  struct CShownNode {
    CDvdNode* node;
    int depth;
    std::string name;
  };
  // The nodes the mode shows, the disc first.
  void CollectShownNodes(CDvd& disc, std::vector<CShownNode>& shown) const;
  void CollectShownChildren(const CDvdNode& node, int depth, std::vector<CShownNode>& shown) const;
  // New items for the nodes; each item's data is its node's place in the item lists + 1.
  void AddItems(const std::vector<CShownNode>& shown);
  // When the items show nodes of the same serials in the same order, they are kept and made to show
  // these nodes, as new items would show them; false (nothing changed) otherwise.
  bool RebindItems(const std::vector<CShownNode>& shown);
  // The "Size" column: a slice of the rows (first: the first slice of a fill, which queues the rows
  // on screen and then all of them), and another slice asked for while rows are left.
  void UpdateSizes(bool first);
  void UpdateSize(CTreeListItem* item);
  // Colours the rows whose node's walk the structure checker finds problems in, with the problems
  // as their tip. A fill asks for it once control is back in the event loop; the checker's walk
  // takes a slice each time (first: the first slice of a fill, which starts it), and another slice
  // is asked for while the walk goes on.
  void HighlightProblems(bool first);
  // Runs the slice once control is back in the event loop, unless another fill came meanwhile.
  void PostSlice(void (CDvdTreeView::*slice)(bool first), bool first);
  void UpdateItemStates(CTreeListItem* first);
  CTreeListItem* GetDiscItem() const;
  CTreeListItem* FindItemOfSerial(std::uint64_t serial) const;
  // The serial number of the item's node (0 for none), known while the disc changes too.
  std::uint64_t SerialOfItem(const CTreeListItem* item) const;
  CTreeListItem* FindItemOfNode(const CDvdNode* node) const;
  // The item a state selects: for the selected node and then each ancestor in the path, the node at
  // the recorded place when its serial matches, else the first item of that serial.
  CTreeListItem* FindItemOfState(const CDvdTreeViewState& state) const;
  // The node's child index under each ancestor, from the root down; empty for a node outside a tree.
  static CDynArray<std::uint32_t> PlaceOf(const CDvdNode* node);
  CTreeListItem* GetSelectedItemOrCaret() const;
  void NotifyParent(std::int32_t code, CDvdNode* node);
  // The parent shows the item's node, and the list has the focus.
  void OnSelectionChanged(CTreeListItem* item);
  // Runs the command when some target handles it; true when it ran.
  bool RunCommand(std::uint32_t id);
  bool OnKey(int key, Qt::KeyboardModifiers modifiers, bool down);
  // The command a key runs on the item (down: pressed, else released); 0 for none.
  std::uint32_t KeyCommand(CTreeListItem* item, int key, Qt::KeyboardModifiers modifiers, bool down) const;

  // The pop-up entries of each node type (DvdTreeViewPopUps.cpp).
  void RegisterPopupCommands();
  void BuildDvdMenu(QMenu* menu, CDvd& disc);
  void BuildVmgMenu(QMenu* menu, CVmg& vmg);
  void BuildVtsMenu(QMenu* menu, CVts& vts);
  void BuildLanguageUnitMenu(QMenu* menu, CLanguageUnit& unit);
  void BuildPgcListMenu(QMenu* menu, CPgcList& list);
  void BuildPgcMenu(QMenu* menu, CPgc& pgc);
  // The command item's node when it exists and is editable; null otherwise.
  CDvdNode* EditableCommandNode() const;
  // The same when it is of the class T (or derives from it), else null.
  template <typename T>
  T* EditableCommandNodeOf() const;
  // After a change: the node's item is selected (when given) and the list has the focus.
  void AfterChange(const CDvdNode* select);
  bool ShiftHeld() const { return (m_commandModifiers & Qt::ShiftModifier) != 0; }

  int m_mode = 1;
  CTreeListCtrl* m_tree = nullptr;
  CImageList m_images;
  CNodeRef<CDvd> m_disc;
  // The nodes of the items and their serial numbers, by item data - 1. The nodes are forgotten when
  // the disc is about to change; the serials stay, so the view state is known during a change.
  CNodeRefList<CDvdNode> m_itemNodes;
  std::vector<std::uint64_t> m_itemSerials;
  // The last fill's selection was told to the parent (a kept item selected again is not told by
  // the control).
  bool m_selectionTold = false;
  // The rows whose sizes are to be worked out, in that order (a row may come twice), the next one,
  // and those done, by item data - 1.
  bool m_sizesPending = false;
  std::vector<CTreeListItem*> m_sizeQueue;
  std::size_t m_sizeNext = 0;
  std::size_t m_sizeScreenRows = 0;  // the first entries of the queue: the rows on screen
  std::vector<bool> m_sizeDone;
  // The checker's walk under way for the rows' problems; dropped by a fill, and when the disc shown
  // is about to change (it points into the disc).
  std::unique_ptr<CDiscProblems> m_problems;
  std::chrono::milliseconds m_slice{20};
  // Counts the fills, so that a highlight asked for by an earlier one is dropped.
  std::uint64_t m_fillCount = 0;
  // The item the pop-up and keyboard commands act on; its node is looked up when a command runs.
  CTreeListItem* m_commandItem = nullptr;
  // The keyboard modifiers held when the command was given (a key, or the choice of a pop-up entry).
  Qt::KeyboardModifiers m_commandModifiers;
};

