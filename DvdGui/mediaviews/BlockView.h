#pragma once
// The picture of one angle block: a cell view showing one cell of the block, with a narrow strip of
// tabs on its left when the block has more than one cell (angles or interleaved units). A tab
// chooses the cell; the position and selections carry over from tab to tab.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "Shared/DynArray.h"
#include "controls/NotifyReceiver.h"

class CAngleBlock;
class CCellView;
class CFolderTabBar;
class CPreviewPort;
class CVobCell;

class CBlockView : public QWidget, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kTabsId = 1088;
  static constexpr std::uint32_t kCellViewId = 1089;

  // A null port plays through the program's preview player.
  explicit CBlockView(bool previewOnly, CPreviewPort* port = nullptr);
  ~CBlockView() override;

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  // Shows a block: with an angle list (a PGC block's cell indexes) each tab shows the listed cell,
  // without one every cell of the block in order.
  void SetBlock(CAngleBlock* block, const CDynArray<std::uint8_t>* angles, const CBlockViewState* state);
  CAngleBlock* GetBlock() const { return m_block; }
  void SelectAngle(const CBlockViewState& state);
  CBlockViewState GetViewState() const;
  bool IsSameViewState(const CBlockViewState& a, const CBlockViewState& b) const { return ViewStatesEqual(a, b); }
  void SelectLocation(const CFieldRef& where);
  void SetViewFont(const QFont* font);

  CCellView* GetCellView() const { return m_cellView; }
  CFolderTabBar* GetTabBar() const { return m_tabs; }
  bool AreTabsShown() const { return m_tabsShown; }
  int GetTabCount() const;
  std::string GetTabText(int tab) const;

  // The cell view shown whole, with the angle tabs beside it when they are shown.
  QSize GetWholeSize() const;

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  CVobCell* CellOfTab(int tab) const;
  std::string TabText(int tab) const;
  void Layout();

  CDynArray<std::uint8_t> m_angles;
  CNodeRef<CAngleBlock> m_block;
  CFolderTabBar* m_tabs = nullptr;
  CCellView* m_cellView = nullptr;
  bool m_tabsShown = false;
  bool m_previewOnly;
  bool m_angleListGiven = false;
  CPreviewPort* m_port;
};
