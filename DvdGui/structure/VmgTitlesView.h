#pragma once
// The detail view of the VMG's title table. Until its list is filled it keeps
// the title table and the state it was given and gives that state back.
#include <QWidget>

#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DvdGui/shell/ProjectViewState.h"

class CTreeListCtrl;

class CVmgTitlesView : public QWidget {
public:
  static constexpr int kControlId = 1153;

  CVmgTitlesView();

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  CTreeListCtrl* GetListCtrl() const { return m_list; }
  void SetNode(CDvdNode* titles, const CVmgTitlesViewState* state);
  CDvdNode* GetNode() const { return m_node; }
  CVmgTitlesViewState GetViewState() const { return m_state; }
  void SetViewState(const CVmgTitlesViewState& state) { m_state = state; }
  bool IsSameViewState(const CVmgTitlesViewState& a, const CVmgTitlesViewState& b) const {
    return ViewStatesEqual(a, b);
  }
  void SelectLocation(const CFieldRef& where) {}
  void RefreshBreakpoints() {}

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  CTreeListCtrl* m_list = nullptr;
  CDvdNode* m_node = nullptr;
  CVmgTitlesViewState m_state;
};
