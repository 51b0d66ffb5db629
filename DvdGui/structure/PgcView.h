#pragma once
// The detail view of one program chain, hosted in the node details pane's second docking pane frame.
// It declares its panes to the frame (the command lists, tracks, attributes, colour table, block
// strip, buttons and programs); until their contents exist it keeps the PGC and the state it was
// given and gives that state back.
#include <QWidget>

#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DvdGui/shell/ProjectViewState.h"

class CDockPaneList;
class CPgc;

class CPgcView : public QWidget {
public:
  CPgcView();

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id,
              CDockPaneList* panes);
  void SetViewFont(const QFont* font);
  // Shows a PGC (none empties the view), restoring the state when one is given.
  void SetNode(CPgc* pgc, const CPgcViewState* state);
  CPgc* GetNode() const { return m_pgc; }
  CPgcViewState GetViewState() const { return m_state; }
  void SetViewState(const CPgcViewState& state) { m_state = state; }
  bool IsSameViewState(const CPgcViewState& a, const CPgcViewState& b) const { return ViewStatesEqual(a, b); }
  void SelectLocation(const CFieldRef& where) {}
  void StopPreview() {}
  void RefreshBreakpoints() {}

private:
  CPgc* m_pgc = nullptr;
  CPgcViewState m_state;
};
