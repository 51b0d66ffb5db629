#pragma once
// The left pane of a project view: the disc of the shown revision as a tree with a "Size" column,
// problem highlighting, breakpoint and PGC marks, a pop-up menu and the keys of the pop-up commands.
// Selecting an item tells the parent (DTN_SELCHANGED with the node), which shows the node in the
// node details pane. In easy mode only the disc, the VMG, the title sets and the menu language
// units appear.
//
// The pane fills and applies the tree half of a view state: the selected item and its ancestors as
// node serial numbers, the expanded items, the selection's screen row.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DvdGui/shell/CmdTarget.h"
#include "DvdGui/shell/ProjectViewState.h"
#include "controls/ImageList.h"
#include "controls/NotifyReceiver.h"

class CDvd;
class CTreeListCtrl;
class CTreeListItem;
class QMenu;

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

  // 0 easy, 1 advanced; the tree is filled again, keeping its state.
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  // Shows the disc (none empties the tree) and applies the state (none: the empty state).
  void Fill(CDvd* disc, const CDvdTreeViewState* state);
  CDvd* GetDisc() const { return m_disc; }

  CDvdTreeViewState GetViewState() const;
  void SetViewState(const CDvdTreeViewState& state);
  // Selects and shows the node's item; null when the node has none.
  CTreeListItem* SelectNode(const CDvdNode* node);
  // The reference's node or its nearest ancestor that has an item; false when none has.
  bool SelectFirstFound(const CFieldRef& where);
  // Recomputes the item images (PGC marks, breakpoints) of the whole tree.
  void UpdateNodeStates();

  // The pop-up menu of the item (none: the empty area below the items) at a screen point; the menu
  // is returned for the caller to show, or null when it would be empty.
  std::unique_ptr<QMenu> BuildPopupMenu(CTreeListItem* item);
  void ShowContextMenu(CTreeListItem* item, int screenX, int screenY);
  // The node type's own entries of the pop-up menu.
  virtual void BuildContextMenu(QMenu* menu, CDvdNode* node) {}

  // The item the pop-up and keyboard commands act on.
  CTreeListItem* GetCommandItem() const { return m_commandItem; }
  void OnToggleBreakpoint();
  void OnRemoveBreakpoints();
  void OnExpandSubtree();
  void OnCollapseSubtree();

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
  void AddChildren(CTreeListItem* parentItem, const CDvdNode* node);
  void UpdateSizes(CTreeListItem* first, bool highlight);
  void UpdateItemStates(CTreeListItem* first);
  CTreeListItem* GetDiscItem() const;
  CTreeListItem* FindItemOfSerial(std::uint64_t serial) const;
  CTreeListItem* GetSelectedItemOrCaret() const;
  void NotifyParent(std::int32_t code, CDvdNode* node);
  // Runs the command when some target handles it; true when it ran.
  bool RunCommand(std::uint32_t id);
  bool OnKey(int key, Qt::KeyboardModifiers modifiers, bool down);

  int m_mode = 1;
  CTreeListCtrl* m_tree = nullptr;
  CImageList m_images;
  CDvd* m_disc = nullptr;
  CTreeListItem* m_commandItem = nullptr;
};

CDvdNode* NodeOfItem(const CTreeListItem* item);
