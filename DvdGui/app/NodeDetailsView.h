#pragma once
// The right pane of a project view: one detail view per kind of node the disc tree can select,
// exactly one shown at a time. The domain view (VMG, title set, menu language unit, PGC list) and
// the PGC view live in docking pane frames of their own ("CFRMPRGR0", "CFRMPRGR1") whose layouts are
// saved; the titles views and the start pane are plain children. The pane hands view states, field
// references, fonts, preview stops and breakpoint refreshes to the detail view they concern.
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/structure/DomainView.h"
#include "DvdGui/structure/PgcView.h"
#include "DvdGui/structure/StartPane.h"
#include "DvdGui/structure/VmgTitlesView.h"
#include "DvdGui/structure/VtsTitlesView.h"

class CDockPaneFrame;

class CNodeDetailsView : public QWidget {
public:
  static constexpr int kDetailViewId = 3225;

  CNodeDetailsView();
  ~CNodeDetailsView() override;

  // Makes the pane and its detail views (all of them must be made); the start pane is shown.
  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  void SetFont(const QFont* font);

  // Shows the detail view of the node's type (the start pane for none and for other types), given
  // its part of the state when there is one. The view shown before is emptied first.
  void ShowNode(CDvdNode* node, const CNodeViewState* state);
  CDvdNode* GetNode() const { return m_node; }
  // The shown detail view (the docking frame for the domain and PGC views).
  QWidget* GetCurrentView() const { return m_current; }

  // Only the shown view's part is filled; applying passes the shown view its part.
  CNodeViewState GetViewState() const;
  void SetViewState(const CNodeViewState& state);
  void SelectLocation(const CFieldRef& where);
  void StopPreviews();
  void RefreshBreakpoints();

  // The two docking frames' layouts: reset to their declarations, or the frames for the layout
  // files (first "CFRMPRGR0", then "CFRMPRGR1").
  bool ResetLayout();
  std::vector<CDockPaneFrame*> GetLayoutFrames() const;

  CStartPane& GetStartPane() { return m_startPane; }
  CDomainView& GetDomainView() { return m_domainView; }
  CPgcView& GetPgcView() { return m_pgcView; }
  CVtsTitlesView& GetVtsTitlesView() { return m_vtsTitlesView; }
  CVmgTitlesView& GetVmgTitlesView() { return m_vmgTitlesView; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ShowCurrentView(QWidget* chosen);

  // The node shown; null from the moment its disc is about to change until it is shown again.
  CNodeRef<CDvdNode> m_node;
  QWidget* m_current = nullptr;
  CStartPane m_startPane;
  CDomainView m_domainView;
  CDockPaneFrame* m_domainFrame = nullptr;
  CVtsTitlesView m_vtsTitlesView;
  CPgcView m_pgcView;
  CDockPaneFrame* m_pgcFrame = nullptr;
  CVmgTitlesView m_vmgTitlesView;
};
