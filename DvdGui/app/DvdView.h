#pragma once
// The project view: the one view of every project window. It shows the current revision of its
// document in two panes, the disc tree on the left and the node details on the right, with a
// splitter between them (its place is "DV_S" in "Settings", never below 93). It keeps, per revision
// of the document, a list of the places it showed (view locations): "Open Destination" adds to the
// current list and can be undone and redone; an edit records where the user was, so that undo and
// redo return there.
#include <cstdint>
#include <optional>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/ViewLocation.h"
#include "DvdGui/framework/View.h"
#include "controls/NotifyReceiver.h"
#include "controls/SplitterBar.h"

class CDockPaneFrame;
class CDvd;
class CDvdDoc;
class CMDIFrameWnd;

class CDvdView : public CView, public CNotifyReceiver {
public:
  static constexpr int kTreeId = 106;
  static constexpr int kNodePaneId = 32345;
  static constexpr int kSplitterId = 118;
  static constexpr const char* kSplitterValue = "DV_S";
  static constexpr const char* kModeValue = "MF_M";
  static constexpr int kDefaultSplitter = 280;
  static constexpr int kMinimumSplitter = 93;
  static constexpr int kMaximumSplitter = 560;
  static constexpr int kTreeSharePercent = 28;
  static constexpr int kSplitterWidth = 4;

  CDvdView();
  ~CDvdView() override;

  CDvdDoc* GetDocument() const;
  // The disc of the current revision, or null (a model that is no disc).
  CDvd* GetCurrentDisc() const;

  void OnUpdate(CView* sender, std::intptr_t hint) override;
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

  void RecalcLayout();
  // Until the user moves the splitter, the tree widens to show its columns whole (within its share
  // of the window and the splitter's range).
  void FitTreeWidth();
  CProjectViewState GetViewState() const;
  void SetViewState(const CProjectViewState& state);
  void ShowModel(CDvd* disc, const CProjectViewState* state);
  void OnTreeSelChanged(CDvdNode* node);
  // Closes the preview of the cell this window shows and stops its strips' thumbnail passes.
  void StopPreviews();

  // The document's change listener: an edit begins (the view stops its previews and keeps the place
  // it shows), stands (the document's new current index, the number of revisions it dropped from the
  // front: the revision left and the new one take the place kept), ends, or changes nothing undoable.
  virtual void OnEditBegins();
  virtual void RebuildLocationHistory(int current, int trimmed);
  virtual void RefreshAfterEdit(CDvdNode* node);
  virtual void RefreshBreakpoints();
  virtual void UpdateNodeStates();
  // Shows the current revision at the current entry of its location list (after undo, redo, a jump).
  virtual void ShowCurrentRevision();
  virtual void OpenDestination(const CFieldRef& destination);
  // Resets the layouts of the node details pane's two dock frames.
  virtual void ResetLayout();
  // The node details pane's docking pane frames ("CFRMPRGR0", "CFRMPRGR1"), which the layout files
  // hold.
  virtual std::vector<CDockPaneFrame*> GetLayoutFrames() const;

  // The places this view showed in revision i of its document (a negative i: the current revision);
  // missing lists are made.
  CViewLocationList& GetLocationList(int revision);
  CViewLocationList& GetCurrentLocationList() { return GetLocationList(-1); }
  int GetCurrentLocationIndex() { return static_cast<int>(GetCurrentLocationList().current); }
  // Shows entry i of the current revision's list and makes it the current one.
  virtual void GoToLocation(std::uint32_t index);
  std::uint32_t GetLocationListCount() const { return m_locationHistory.GetCount(); }

  void SetMode(int mode);
  int GetSplitterPosition() const { return m_splitterPosition; }
  CDvdTreeView& GetTreeView() { return m_treeView; }
  CNodeDetailsView& GetNodeView() { return m_nodeView; }
  CSplitterBar& GetSplitter() { return m_splitter; }
  // Opens the debugger's current playback location in this view.
  void OnLocate();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void RefreshHistoryPane();
  void ShowCurrentEntry();

  CDvdTreeView m_treeView;
  CNodeDetailsView m_nodeView;
  CSplitterBar m_splitter;
  int m_splitterPosition = kDefaultSplitter;
  // Whether the user placed the splitter (now or in an earlier run); until then the width the tree's
  // columns want.
  bool m_splitterPlaced = false;
  int m_treeWanted = 0;
  CViewLocationHistory m_locationHistory;
  // The place shown when the open edit began.
  std::optional<CProjectViewState> m_beforeEdit;
  // While ShowModel fills the tree: the node pane's part of the state shown, handed to the pane with
  // the node the fill selects, and whether it was.
  const CNodeViewState* m_fillNodeState = nullptr;
  bool m_fillNodeStateShown = false;
};

// The project view of the main frame's active project window, or null.
CDvdView* GetActiveDvdView(const CMDIFrameWnd* frame);
