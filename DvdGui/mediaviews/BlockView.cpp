/*
 * Shows one cell of a block at a time and lets a strip of tabs choose which. SetBlock builds
 * m_angles, the list that maps each tab to a cell index, together with the tabs themselves, then
 * hands over to SelectAngle, which picks the tab, fills the cell view and lays out the children.
 * Later tab clicks arrive through OnNotify and swap only the cell. Create must run before a block
 * is set, because it makes the two child windows that the other methods work on.
 */
#include "DvdGui/mediaviews/BlockView.h"

#include <QStyle>

#include <algorithm>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/mediaviews/CellView.h"
#include "controls/FolderTabBar.h"

namespace {

constexpr int kTabStyle = CFolderTabBar::kVertical | CFolderTabBar::kPrevNextArrows;

// The strip is as wide as the style's scroll bar plus one pixel, so it follows the desktop theme.
int TabStripWidth(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1; }

}  // namespace

CBlockView::CBlockView(bool previewOnly, CPreviewPort* port) : m_previewOnly(previewOnly), m_port(port) {
  setObjectName("Block view");
}

CBlockView::~CBlockView() = default;

// The children are made only once the window itself exists. The tabs stay hidden after the first
// Layout, since m_tabsShown is still false, and the window is shown last, when everything has its
// place.
bool CBlockView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                        std::uint32_t id) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_tabs = new CFolderTabBar(TabStripWidth(this));
  m_tabs->setObjectName("Angles");
  m_tabs->Create(CCustomDrawCtrl::kVisible, QRect(0, 0, TabStripWidth(this), rect.height()), this, kTabsId, kTabStyle);
  m_cellView = new CCellView(m_previewOnly, true, m_port);
  m_cellView->Create("Cell View", CCustomDrawCtrl::kVisible, QRect(0, 0, rect.width(), rect.height()), this,
                     kCellViewId);
  Layout();
  if (style & CCustomDrawCtrl::kVisible) show();
  return true;
}

void CBlockView::SetViewFont(const QFont* font) {
  if (m_cellView) m_cellView->SetViewFont(font);
}

int CBlockView::GetTabCount() const { return m_tabs ? m_tabs->GetTabCount() : 0; }

std::string CBlockView::GetTabText(int tab) const {
  const CFolderTab* t = m_tabs ? m_tabs->GetTab(tab) : nullptr;
  return t ? t->GetText() : std::string();
}

// Old tabs and indexes go first so that both lists stay in step, tab i always standing for
// m_angles[i]. For a block of 5 cells the list {2, 9, 0} leaves {2, 0} and two tabs. A null block
// ends with no tabs and an empty cell view.
void CBlockView::SetBlock(CAngleBlock* block, const CDynArray<std::uint8_t>* angles, const CBlockViewState* state) {
  m_block = block;
  m_angleListGiven = angles != nullptr;
  m_angles.RemoveAll();
  if (m_tabs) m_tabs->RemoveAllTabs();
  if (block) {
    const std::uint32_t cells = block->GetCells().GetCount();
    if (angles) {
      // A stale or loaded index past the block's cells names nothing to show.
      for (std::uint8_t index : *angles)
        if (index < cells) m_angles.Add(index);
    } else {
      for (std::uint32_t i = 0; i < cells; ++i) m_angles.Add(static_cast<std::uint8_t>(i));
    }
    for (std::uint32_t i = 0; i < m_angles.GetCount(); ++i)
      if (m_tabs) m_tabs->AddTab(TabText(static_cast<int>(i)));
  }
  CBlockViewState fresh;
  if (!state && m_cellView) {
    // Without a given state the cell view's present settings carry over to the new block, but the
    // position returns to the first VOBU. They must be read before SelectAngle replaces the cell.
    fresh.cell = m_cellView->GetViewState();
    fresh.cell.vobu = 0;
  }
  SelectAngle(state ? *state : fresh);
}

// Needs m_block set and m_angles filled up to this tab. With an angle list {2, 0} on a block with
// angle links, tab 0 reads "angle 1 (ilvu 3)": the first number counts tabs, the second cells.
// Without a list only the "ilvu" part can appear.
std::string CBlockView::TabText(int tab) const {
  std::string text;
  const CVobCell* first = m_block->GetCell(0);
  if (m_angleListGiven && first &&
      (first->GetFirstPci().HasAngleLinks() || first->GetFirstDsi().GetSeamlessAngles().IsUsed()))
    text = "angle " + std::to_string(tab + 1);
  if (m_block->GetCells().GetCount() > 1) {
    const bool bracket = !text.empty();
    if (bracket) text += " (";
    text += "ilvu " + std::to_string(m_angles[tab] + 1);
    if (bracket) text += ")";
  }
  return text;
}

// Gives null for a tab out of range, including a negative index, and when no block is set.
CVobCell* CBlockView::CellOfTab(int tab) const {
  if (!m_block || tab < 0 || static_cast<std::uint32_t>(tab) >= m_angles.GetCount()) return nullptr;
  return m_block->GetCell(m_angles[tab]);
}

void CBlockView::SelectAngle(const CBlockViewState& state) {
  if (!m_cellView) return;
  if (m_angles.GetCount() == 0) {
    m_cellView->SetCell(nullptr);
  } else {
    // The state's angle is a tab number, not a cell index; one past the last tab falls back to the
    // first.
    const int tab = state.angle < m_angles.GetCount() ? state.angle : 0;
    m_tabs->SetCurSel(tab);
    m_cellView->SetCell(CellOfTab(tab), &state.cell);
  }
  // The block's cell count decides, not the number of tabs, so a block of 3 cells with a single
  // listed angle still shows its strip.
  m_tabsShown = m_block && m_block->GetCells().GetCount() > 1;
  Layout();
  m_tabs->update();
}

CBlockViewState CBlockView::GetViewState() const {
  CBlockViewState state;
  if (!m_cellView) return state;
  // With no tab selected the negative index becomes 0, as it could not be held in the unsigned
  // field.
  state.angle = static_cast<std::uint8_t>(std::max(0, m_tabs->GetCurSel()));
  state.cell = m_cellView->GetViewState();
  return state;
}

// Tries the tabs in order and stops at the first whose cell contains the place. The cell is set
// before the cell view is told of the node; with no match the view stays as it was.
void CBlockView::SelectLocation(const CFieldRef& where) {
  for (int tab = 0; tab < static_cast<int>(m_angles.GetCount()); ++tab) {
    CVobCell* cell = CellOfTab(tab);
    if (!cell || !where.IsWithin(cell)) continue;
    m_cellView->SetCell(cell);
    m_cellView->OnNodeChanged(where);
    return;
  }
}

std::intptr_t CBlockView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != kTabsId || !header || header->code != FTN_TABSELECTED) return 0;
  const int tab = reinterpret_cast<const NMFOLDERTAB*>(header)->index;
  // The state is read from the old cell before the new one replaces it; this is what keeps the
  // position and selections across tabs.
  const CCellViewState state = m_cellView->GetViewState();
  m_cellView->SetCell(CellOfTab(tab), &state);
  return 0;
}

QSize CBlockView::GetWholeSize() const {
  if (!m_cellView) return QSize();
  const QSize cell = m_cellView->GetWholeSize();
  return QSize(cell.width() + (m_tabsShown ? TabStripWidth(this) : 0), cell.height());
}

void CBlockView::Layout() {
  // Resize events can arrive before Create has made the children, so there may be nothing to place
  // yet.
  if (!m_cellView) return;
  // Hidden tabs get width 0, which leaves the whole width to the cell view.
  const int w = m_tabsShown ? TabStripWidth(this) : 0;
  m_tabs->setGeometry(0, 0, w, height());
  m_tabs->setVisible(m_tabsShown);
  m_cellView->setGeometry(w, 0, width() - w, height());
  update();
}

void CBlockView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}
