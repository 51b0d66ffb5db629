#pragma once
// The project view: the one view of every project window. The panes it hosts and its location
// history grow in this class; here it answers the calls of the project document.
#include <cstdint>
#include <vector>

#include "DVD/source/DvdNode.h"
#include "DvdGui/View.h"
#include "DvdGui/ViewLocation.h"

class CDockPaneFrame;
class CDvdDoc;

class CDvdView : public CView {
public:
  CDvdView();

  CDvdDoc* GetDocument() const;

  // Shows the document's current revision.
  virtual void ShowCurrentRevision();
  // After a begin notice: the revision list has a new current index and lost its k oldest entries.
  virtual void RebuildLocationHistory(int current, int trimmed) {}
  // After an end notice: refresh what the edit of the node changed.
  virtual void RefreshAfterEdit(CDvdNode* node) { update(); }
  virtual void RefreshBreakpoints() {}
  virtual void UpdateNodeStates() {}
  virtual CProjectViewState GetViewState() const { return {}; }
  virtual void SetViewState(const CProjectViewState& state) {}
  virtual void OpenDestination(const CFieldRef& destination) {}
  // Resets the layouts of the node details pane's two dock frames.
  virtual void ResetLayout() {}
  // The node details pane's docking pane frames ("CFRMPRGR0", "CFRMPRGR1"), whose arrangement the
  // layout files hold; none until the pane is there.
  virtual std::vector<CDockPaneFrame*> GetLayoutFrames() const { return {}; }

  // The places this view showed in revision i of its document.
  CViewLocationList& GetLocationList(int revision);
  // Shows entry i of the current revision's list and makes it the current one.
  virtual void GoToLocation(std::uint32_t index);

private:
  CViewLocationHistory m_locationHistory;
};

// The project view of the active project window, or null.
CDvdView* GetActiveDvdView();
