/*
 * Switches the pane between five child views according to the type of the selected node. ShowNode
 * empties the node views, fills the one that fits and passes it to ShowCurrentView, which hides
 * the others and records it in m_current. View states and field locations are then routed by
 * comparing m_current with the children. For the domain and PGC views m_current is the docking
 * frame around the view, not the view itself. Create must succeed before any node is shown.
 */
#include "DvdGui/app/NodeDetailsView.h"

#include <QApplication>
#include <QCursor>
#include <QResizeEvent>

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/framework/DockPaneFrame.h"
#include "DvdGui/framework/DockingState.h"
#include "controls/TreeListCtrl.h"

namespace {

// Both styles contain 0x10000000, the bit Create tests in its own style argument to decide whether
// to show the pane.
constexpr std::uint32_t kVisibleChild = 0x50000000;
constexpr std::uint32_t kVisibleClippingChild = 0x56000000;

// The wait cursor for as long as the guard lives.
class CWaitCursor {
public:
  // Qt keeps override cursors on a stack, so each push needs exactly one restore. A copied guard
  // would restore twice, hence the deleted copy operations.
  CWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Gathers the blocks into a new array on each call; unlike the block lists of a VMG or title set,
// it is not a list the disc holds, so it goes to SetBlocks instead of SetBlockList.
CDynArray<CAngleBlock*> BlocksPlayedBy(const CPgcList& list) {
  CDynArray<CAngleBlock*> blocks;
  list.CollectAngleBlocks(blocks);
  return blocks;
}

}  // namespace

CNodeDetailsView::CNodeDetailsView() { setObjectName("Node details"); }

CNodeDetailsView::~CNodeDetailsView() {
  // The detail views are members; the frames (children) would delete them with themselves.
  m_domainView.setParent(nullptr);
  m_pgcView.setParent(nullptr);
  m_startPane.setParent(nullptr);
  m_vtsTitlesView.setParent(nullptr);
  m_vmgTitlesView.setParent(nullptr);
}

bool CNodeDetailsView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                              std::uint32_t id) {
  // The pane is created with style 0 and shown only at the end, when all its views exist.
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  const QRect inside(QPoint(0, 0), rect.size());
  if (!m_startPane.Create("", kVisibleChild, inside, this, CStartPane::kControlId)) return false;

  m_domainFrame = new CDockPaneFrame(kNodePaneProfiles[0]);
  if (!m_domainFrame->Create(this)) return false;
  // The view is created inside its frame and handed to it as content before LoadLayout runs. Both
  // docked views can use kDetailViewId because their parents differ.
  if (!m_domainView.Create("", kVisibleClippingChild, inside, m_domainFrame, kDetailViewId, m_domainFrame))
    return false;
  m_domainFrame->SetContentWindow(&m_domainView);
  m_domainFrame->LoadLayout();

  if (!m_vtsTitlesView.Create("", kVisibleChild, inside, this, CVtsTitlesView::kControlId)) return false;

  m_pgcFrame = new CDockPaneFrame(kNodePaneProfiles[1]);
  if (!m_pgcFrame->Create(this)) return false;
  if (!m_pgcView.Create("", kVisibleClippingChild, inside, m_pgcFrame, kDetailViewId, m_pgcFrame)) return false;
  m_pgcFrame->SetContentWindow(&m_pgcView);
  m_pgcFrame->LoadLayout();

  if (!m_vmgTitlesView.Create("", kVisibleChild, inside, this, CVmgTitlesView::kControlId)) return false;
  // Set last: if an earlier step fails, m_current stays null and resizeEvent has nothing to place.
  m_current = &m_startPane;
  if (style & 0x10000000u) show();
  return true;
}

void CNodeDetailsView::SetFont(const QFont* font) {
  m_startPane.SetFont(font, true);
  m_domainView.SetViewFont(font);
  m_pgcView.SetViewFont(font);
  // The titles views take the font through their list controls, and one without a list is skipped.
  for (CTreeListCtrl* list : {m_vtsTitlesView.GetListCtrl(), m_vmgTitlesView.GetListCtrl()})
    if (list) list->SetFont(font);
}

void CNodeDetailsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the shown view follows the pane's size. Hidden ones keep an old geometry until
  // ShowCurrentView places them.
  if (m_current) m_current->setGeometry(rect());
}

void CNodeDetailsView::ShowNode(CDvdNode* node, const CNodeViewState* state) {
  CWaitCursor wait;
  m_node = node;
  // All four node views are emptied before any is filled, so none keeps showing content of the
  // previous node.
  m_vmgTitlesView.SetNode(nullptr, nullptr);
  m_pgcView.SetNode(nullptr, nullptr);
  m_vtsTitlesView.SetNode(nullptr, nullptr);
  m_domainView.SetBlockList(nullptr, nullptr);

  // The start pane is the default: it remains chosen when node is null or no handler below picks
  // another view.
  QWidget* chosen = &m_startPane;
  // The VMG shows its menu blocks, a title set its title blocks, both in the domain view.
  auto showDomain = [&](CAngleBlockList* blocks) {
    m_domainView.SetBlockList(blocks, state ? &state->domain : nullptr);
    m_domainView.SetAllowReorder(true);
    chosen = m_domainFrame;
  };
  // A PGC list shows the blocks its PGCs play; only a language unit's may be reordered.
  auto showPlayed = [&](const CPgcList& list, bool reorder) {
    m_domainView.SetBlocks(BlocksPlayedBy(list), state ? &state->domain : nullptr);
    m_domainView.SetAllowReorder(reorder);
    chosen = m_domainFrame;
  };
  // Each handler fills its view before it becomes visible and passes only that view's part of the
  // state, or null without a state. A language unit has its own handler, apart from other PGC
  // lists, because its blocks may be reordered.
  if (node)
    VisitNode(
        *node, [&](CVmg& vmg) { showDomain(vmg.GetDomainBlockList(true)); },
        [&](CVts& vts) { showDomain(vts.GetDomainBlockList(false)); },
        [&](CLanguageUnit& unit) { showPlayed(unit, true); }, [&](CPgcList& list) { showPlayed(list, false); },
        [&](CPgc& pgc) {
          m_pgcView.SetNode(&pgc, state ? &state->pgc : nullptr);
          chosen = m_pgcFrame;
        },
        [&](CTitleList& titles) {
          m_vtsTitlesView.SetNode(&titles, state ? &state->vtsTitles : nullptr);
          chosen = &m_vtsTitlesView;
        },
        [&](CVmgTitles& titles) {
          m_vmgTitlesView.SetNode(&titles, state ? &state->vmgTitles : nullptr);
          chosen = &m_vmgTitlesView;
        });
  ShowCurrentView(chosen);
}

void CNodeDetailsView::ShowCurrentView(QWidget* chosen) {
  // The frames are null if Create stopped early, which the loop tolerates.
  QWidget* children[] = {&m_startPane, m_domainFrame, &m_vtsTitlesView, m_pgcFrame, &m_vmgTitlesView};
  for (QWidget* child : children) {
    // Skipping the chosen child also protects the blocks ShowNode has just given to the domain
    // view; they would be cleared below otherwise.
    if (!child || child == chosen) continue;
    // The domain view lets go of its blocks before it is hidden.
    if (child == m_domainFrame) m_domainView.SetBlockList(nullptr, nullptr);
    child->hide();
  }
  m_current = chosen;
  if (!chosen) return;
  // The geometry is set before showing, as the pane may have been resized while this view was
  // hidden.
  chosen->setGeometry(rect());
  chosen->show();
}

// With the start pane shown no branch matches and the state comes back with its defaults.
CNodeViewState CNodeDetailsView::GetViewState() const {
  CNodeViewState state;
  if (m_current == m_domainFrame)
    state.domain = m_domainView.GetViewState();
  else if (m_current == &m_vtsTitlesView)
    state.vtsTitles = m_vtsTitlesView.GetViewState();
  else if (m_current == m_pgcFrame)
    state.pgc = m_pgcView.GetViewState();
  else if (m_current == &m_vmgTitlesView)
    state.vmgTitles = m_vmgTitlesView.GetViewState();
  return state;
}

// The part used depends on the view shown now, not on the one the state came from. A state taken
// from the PGC view gives a titles view only a default part, so show the matching node first.
void CNodeDetailsView::SetViewState(const CNodeViewState& state) {
  if (m_current == m_domainFrame)
    m_domainView.SetViewState(state.domain);
  else if (m_current == &m_vtsTitlesView)
    m_vtsTitlesView.SetViewState(state.vtsTitles);
  else if (m_current == m_pgcFrame)
    m_pgcView.SetViewState(state.pgc);
  else if (m_current == &m_vmgTitlesView)
    m_vmgTitlesView.SetViewState(state.vmgTitles);
}

// Does not switch views: the node holding the location must already be shown, and with the start
// pane the call has no effect.
void CNodeDetailsView::SelectLocation(const CFieldRef& where) {
  if (m_current == m_domainFrame)
    m_domainView.SelectLocation(where);
  else if (m_current == &m_vtsTitlesView)
    m_vtsTitlesView.SelectLocation(where);
  else if (m_current == m_pgcFrame)
    m_pgcView.SelectLocation(where);
  else if (m_current == &m_vmgTitlesView)
    m_vmgTitlesView.SelectLocation(where);
}

// Both previewing views are told, whichever is shown.
void CNodeDetailsView::StopPreviews() {
  m_pgcView.StopPreview();
  m_domainView.StopPreview();
}

void CNodeDetailsView::RefreshBreakpoints() {
  m_pgcView.RefreshBreakpoints();
  m_vmgTitlesView.RefreshBreakpoints();
}

// True only when both frames were reset. If the domain frame fails, the PGC frame is left
// untouched.
bool CNodeDetailsView::ResetLayout() {
  if (!m_domainFrame || !m_domainFrame->ResetLayout()) return false;
  return m_pgcFrame && m_pgcFrame->ResetLayout();
}

// Returns both frames or none, so a position in the result always means the same frame.
std::vector<CDockPaneFrame*> CNodeDetailsView::GetLayoutFrames() const {
  if (!m_domainFrame || !m_pgcFrame) return {};
  return {m_domainFrame, m_pgcFrame};
}
