#pragma once
// The detail view of a title set's titles with their chapters. Until its list is filled it keeps
// the title list and the state it was given and gives that state back.
#include <QWidget>

#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DvdGui/shell/ProjectViewState.h"

class CTreeListCtrl;

class CVtsTitlesView : public QWidget {
public:
  static constexpr int kControlId = 1151;

  CVtsTitlesView();

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  CTreeListCtrl* GetListCtrl() const { return m_list; }
  void SetNode(CDvdNode* titles, const CVtsTitlesViewState* state);
  CDvdNode* GetNode() const { return m_node; }
  CVtsTitlesViewState GetViewState() const { return m_state; }
  void SetViewState(const CVtsTitlesViewState& state) { m_state = state; }
  bool IsSameViewState(const CVtsTitlesViewState& a, const CVtsTitlesViewState& b) const {
    return ViewStatesEqual(a, b);
  }
  void SelectLocation(const CFieldRef& where) {}

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  CTreeListCtrl* m_list = nullptr;
  CDvdNode* m_node = nullptr;
  CVtsTitlesViewState m_state;
};
