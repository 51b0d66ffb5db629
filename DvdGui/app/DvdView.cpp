/*
 * Shows a document's current disc as a tree beside a pane for the selected node, and remembers the
 * places visited in each revision. A tree selection comes back through OnNotify to
 * OnTreeSelChanged, which feeds the node pane; a full refresh goes through ShowModel, which
 * refills the tree and lets that same notification carry the saved state across. Around an edit,
 * OnEditBegins must run before the document changes, so that RebuildLocationHistory can file the
 * place it kept under the revision being left. The debugger commands act through the document's
 * debug frame and end in OnLocate, which opens the playback position like any other destination.
 */
#include "DvdGui/app/DvdView.h"

#include <QResizeEvent>

#include <algorithm>
#include <utility>

#include "DVD/tree/Dvd.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/debugger/DbgFrame.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/framework/MDIFrameWnd.h"
#include "controls/ColorFont.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

namespace {

constexpr std::uint32_t kVisibleChild = 0x50000000;

}  // namespace

CDvdView::CDvdView() {
  setMinimumSize(200, 150);
  const QRect client(0, 0, std::max(width(), 1), std::max(height(), 1));
  m_treeView.Create("DT", kVisibleChild, client, this, kTreeId);
  m_nodeView.Create("IV", kVisibleChild, client, this, kNodePaneId);
  // The -1 default doubles as the mark for a splitter that was never placed; only then does the
  // width follow the tree's columns.
  m_splitterPosition = platform::GetProfileInt(CMainFrame::kSettingsSection, kSplitterValue, -1);
  m_splitterPlaced = m_splitterPosition != -1;
  if (!m_splitterPlaced) m_splitterPosition = kDefaultSplitter;
  m_splitter.Create(kVisibleChild, QRect(m_splitterPosition, 0, kSplitterWidth, client.height() + kSplitterWidth),
                    this, kSplitterId);
  m_splitter.SetOrientation(CSplitterBar::kVertical);
  // The tree is set directly, not through SetMode, which would write the value just read back to
  // the profile. With nothing stored the tree keeps its own initial mode.
  m_treeView.SetMode(platform::GetProfileInt(CMainFrame::kSettingsSection, kModeValue, m_treeView.GetMode()));
  RecalcLayout();

  OnCommand(ID_EASY_EDITING, [this] { SetMode(0); });
  // The base class must be named here, since this class's own OnUpdate, the view refresh, hides
  // the overload that registers command states.
  CCmdTarget::OnUpdate(ID_EASY_EDITING, [this](CCmdUI* ui) { ui->SetRadio(m_treeView.GetMode() == 0); });
  OnCommand(ID_ADVANCED_EDITING, [this] { SetMode(1); });
  CCmdTarget::OnUpdate(ID_ADVANCED_EDITING, [this](CCmdUI* ui) { ui->SetRadio(m_treeView.GetMode() == 1); });
  OnCommand(ID_UNDO_OPEN_DESTINATION, [this] {
    // At index 0 the subtraction gives -1, which the cast turns into a huge unsigned value;
    // GoToLocation rejects it as beyond the list, so nothing moves.
    GoToLocation(static_cast<std::uint32_t>(GetCurrentLocationIndex() - 1));
    RefreshHistoryPane();
  });
  CCmdTarget::OnUpdate(ID_UNDO_OPEN_DESTINATION, [this](CCmdUI* ui) { ui->Enable(GetCurrentLocationIndex() > 0); });
  OnCommand(ID_REDO_OPEN_DESTINATION, [this] {
    GoToLocation(static_cast<std::uint32_t>(GetCurrentLocationIndex() + 1));
    RefreshHistoryPane();
  });
  CCmdTarget::OnUpdate(ID_REDO_OPEN_DESTINATION, [this](CCmdUI* ui) {
    ui->Enable(GetCurrentLocationList().current + 1 < GetCurrentLocationList().GetCount());
  });

  // The debugger's commands while the project view has the focus.
  auto debugger = [this] {
    CDvdDoc* document = GetDocument();
    return document ? document->GetDebugFrame() : nullptr;
  };
  OnCommand(ID_DEBUG_LOCATE, [this] { OnLocate(); });
  CCmdTarget::OnUpdate(ID_DEBUG_LOCATE, [debugger](CCmdUI* ui) {
    CFieldRef where;
    CDbgFrame* frame = debugger();
    ui->Enable(frame && frame->GetCurrentLocation(&where) && where.m_node);
  });
  OnCommand(ID_DEBUG_GO, [this, debugger] {
    if (CDvdDoc* document = GetDocument()) document->Go();
    // The frame is looked up only after Go has run, so one that appeared during the call is found
    // too. While playback is still running there is no settled position to open.
    if (CDbgFrame* frame = debugger(); frame && !frame->IsRunning()) OnLocate();
  });
  CCmdTarget::OnUpdate(ID_DEBUG_GO, [debugger](CCmdUI* ui) {
    CDbgFrame* frame = debugger();
    // Without a frame the command stays enabled, as Go is passed to the document and needs no
    // frame here.
    ui->Enable(!frame || (!frame->IsRunning() && frame->CanStep()));
  });
  OnCommand(ID_DEBUG_BREAK, [this, debugger] {
    if (CDbgFrame* frame = debugger()) frame->BreakPlayback();
    // Looked up a second time because the frame may have changed or gone while playback was being
    // broken off.
    CDbgFrame* frame = debugger();
    if (!frame || !frame->IsRunning()) OnLocate();
  });
  CCmdTarget::OnUpdate(ID_DEBUG_BREAK, [debugger](CCmdUI* ui) {
    CDbgFrame* frame = debugger();
    ui->Enable(frame && frame->IsRunning());
  });
  OnCommand(ID_DEBUG_STEP, [this, debugger] {
    if (CDvdDoc* document = GetDocument()) document->Step();
    if (debugger()) OnLocate();
  });
  CCmdTarget::OnUpdate(ID_DEBUG_STEP, [debugger](CCmdUI* ui) {
    CDbgFrame* frame = debugger();
    ui->Enable(!frame || frame->CanStep());
  });
}

CDvdView::~CDvdView() {
  // The tree's items point into the document's models, which may go first.
  m_treeView.Fill(nullptr, nullptr);
  m_nodeView.ShowNode(nullptr, nullptr);
}

// Narrows the base class's document; the result is null when there is none or it is of another
// type, and callers test for that.
CDvdDoc* CDvdView::GetDocument() const { return dynamic_cast<CDvdDoc*>(CView::GetDocument()); }

CDvd* CDvdView::GetCurrentDisc() const {
  CDvdDoc* document = GetDocument();
  CProjectModel* model = document ? document->GetModel() : nullptr;
  CDvdRootBase* root = model ? model->GetRoot() : nullptr;
  return root ? root->GetRootDisc() : nullptr;
}

void CDvdView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  RecalcLayout();
}

void CDvdView::RecalcLayout() {
  const QRect client = rect();
  int position = m_splitterPosition;
  // Until the user places the splitter, the tree widens to show its columns whole, taking at most
  // its share of the window: at the program's first size the PGC view keeps the room its panes' tabs
  // need.
  if (!m_splitterPlaced)
    position = std::max(position, std::min({m_treeWanted, client.width() * kTreeSharePercent / 100, kMaximumSplitter}));
  // Only the width used is limited, not the stored position, so a window made wider again gets the
  // user's place back. In a client 200 wide, position 280 becomes 107, leaving 4 for the splitter
  // and 89 for the node pane.
  const int treeWidth = std::max(0, std::min(position, client.width() - kMinimumSplitter));
  m_treeView.setGeometry(0, 0, treeWidth, client.height());
  m_splitter.setGeometry(treeWidth, 0, kSplitterWidth, client.height());
  m_nodeView.setGeometry(treeWidth + kSplitterWidth, 0, std::max(0, client.width() - treeWidth - kSplitterWidth),
                         client.height());
  m_splitter.SetRange(client.left() + kMinimumSplitter, client.left() + kMaximumSplitter);
}

// The id and the code are checked together because they decide which larger structure the header
// really begins; the casts below hold only for those pairs.
std::intptr_t CDvdView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  if (id == kTreeId && header->code == CDvdTreeView::DTN_SELCHANGED) {
    OnTreeSelChanged(reinterpret_cast<NMDVDTREE*>(header)->node);
  } else if (id == kSplitterId && header->code == SPLN_MOVED) {
    m_splitterPosition = std::max(kMinimumSplitter, reinterpret_cast<NMSPLITTER*>(header)->position);
    // From here on FitTreeWidth does nothing and RecalcLayout takes the stored position, in later
    // runs too, since the value is saved next.
    m_splitterPlaced = true;
    platform::WriteProfileInt(CMainFrame::kSettingsSection, kSplitterValue, m_splitterPosition);
    RecalcLayout();
  }
  return 0;
}

void CDvdView::OnUpdate(CView*, std::intptr_t) {
  // The options font (none: the panes keep the parent's).
  const CColorFont& options = AppServices().optionsFont;
  const QFont font = options.GetFont();
  // Points at the local copy above, so it is good only until this function returns.
  const QFont* chosen = options.HasFont() ? &font : nullptr;
  m_nodeView.SetFont(chosen);
  if (CTreeListCtrl* tree = m_treeView.GetTreeCtrl()) tree->SetFont(chosen);
  // Taken before the refill, which replaces the tree's items and would lose the selection and the
  // node pane's place.
  const CProjectViewState state = GetViewState();
  ShowModel(GetCurrentDisc(), &state);
}

CProjectViewState CDvdView::GetViewState() const {
  CProjectViewState state;
  state.tree = m_treeView.GetViewState();
  state.node = m_nodeView.GetViewState();
  return state;
}

void CDvdView::SetViewState(const CProjectViewState& state) {
  // The tree's selection switches the node pane to the node's view; the node part then goes to it.
  m_treeView.SetViewState(state.tree);
  m_nodeView.SetViewState(state.node);
}

void CDvdView::ShowModel(CDvd* disc, const CProjectViewState* state) {
  // The node the fill selects is shown with its part of the state at once: shown bare and given
  // the state afterwards, a pane of thousands of blocks would be set up twice.
  m_fillNodeState = state ? &state->node : nullptr;
  m_fillNodeStateShown = false;
  m_treeView.Fill(disc, state ? &state->tree : nullptr);
  FitTreeWidth();
  const bool shown = m_fillNodeStateShown;
  m_fillNodeState = nullptr;
  if (!disc) m_nodeView.ShowNode(nullptr, nullptr);
  // Reached when the fill selected no node, so no notification took the state to the pane.
  if (state && !shown) m_nodeView.SetViewState(state->node);
}

void CDvdView::OnTreeSelChanged(CDvdNode* node) {
  // Outside ShowModel the stored pointer is null, so a node the user picks is shown without a
  // saved state.
  m_nodeView.ShowNode(node, m_fillNodeState);
  if (m_fillNodeState) m_fillNodeStateShown = true;
}

void CDvdView::SetMode(int mode) {
  if (m_treeView.GetMode() != mode) m_treeView.SetMode(mode);
  platform::WriteProfileInt(CMainFrame::kSettingsSection, kModeValue, mode);
  FitTreeWidth();
}

void CDvdView::FitTreeWidth() {
  if (m_splitterPlaced) return;
  // The wanted width only grows, so a change of mode or a refill with narrower columns does not
  // pull the splitter back.
  m_treeWanted = std::max(m_treeWanted, m_treeView.GetWidthForColumns());
  RecalcLayout();
}

CViewLocationList& CDvdView::GetLocationList(int revision) {
  if (revision < 0) {
    CDvdDoc* document = GetDocument();
    revision = document ? document->GetCurrentRevision() : 0;
  }
  return m_locationHistory.GetLocationList(static_cast<std::uint32_t>(revision));
}

void CDvdView::GoToLocation(std::uint32_t index) {
  CViewLocationList& list = GetCurrentLocationList();
  // Also covers an empty list, where every index is out of range. The current entry changes only
  // once the place has been shown.
  if (index >= list.GetCount()) return;
  SetViewState(list.GetAt(index).state);
  list.current = index;
}

void CDvdView::OnEditBegins() {
  m_beforeEdit = GetViewState();
  StopPreviews();
}

void CDvdView::RebuildLocationHistory(int current, int trimmed) {
  // The place of a window opened while the edit ran is the one it shows.
  const CProjectViewState state = m_beforeEdit ? *std::exchange(m_beforeEdit, std::nullopt) : GetViewState();
  const auto newIndex = static_cast<std::uint32_t>(std::max(current, 0));
  // Must come before the undo test below. With four lists, one revision trimmed and a new index of
  // 3, dropping first leaves 3 lists, a plain edit; undropped, 4 > 3 would pass for an edit after
  // an undo.
  if (trimmed > 0) m_locationHistory.DropFront(static_cast<std::uint32_t>(trimmed));
  // Lists beyond the new revision belong to revisions the edit dropped (it follows an undo).
  const bool followsUndo = m_locationHistory.GetCount() > newIndex;
  m_locationHistory.SetSize(newIndex);
  if (newIndex > 0) {
    // The revision being left keeps its list; a window opened after some edits makes it here.
    CViewLocationList& left = m_locationHistory.GetLocationList(newIndex - 1);
    const CViewLocation entry{state, CViewLocationList::kPreEditLabel};
    // Editing at revision 2 gives index 3. With lists 0 to 2 the count is 3, so the place is added
    // to list 2. After undoing from revision 4 the count is 5: lists 3 and 4 are cut, and the last
    // entry of list 2 is replaced instead of a second one being added.
    left.current = followsUndo ? left.ReplaceLast(entry) : left.Add(entry);
  }
  m_locationHistory.Append(state);
}

void CDvdView::StopPreviews() { m_nodeView.StopPreviews(); }

void CDvdView::ShowCurrentEntry() {
  const CViewLocationList& list = GetCurrentLocationList();
  ShowModel(GetCurrentDisc(), &list.GetAt(list.current).state);
}

// The edited node is not used: the whole tree is refilled at the current entry's place.
void CDvdView::RefreshAfterEdit(CDvdNode*) { ShowCurrentEntry(); }

void CDvdView::ShowCurrentRevision() { ShowCurrentEntry(); }

void CDvdView::RefreshBreakpoints() { m_nodeView.RefreshBreakpoints(); }

void CDvdView::UpdateNodeStates() { m_treeView.UpdateNodeStates(); }

void CDvdView::OpenDestination(const CFieldRef& destination) {
  const CProjectViewState before = GetViewState();
  // A destination the tree cannot find leaves the list untouched.
  if (!m_treeView.SelectFirstFound(destination)) return;
  CViewLocationList& list = GetCurrentLocationList();
  const std::uint32_t current = list.current;
  // Opening from the middle of the list drops the entries ahead, as nothing can be redone past a
  // new step. With list A, current 0, and the user since moved to B, opening C gives A, B, C with
  // current 2, so undo returns to B and not to A.
  if (list.GetCount() > 0) list.SetSize(current + 1);
  if (list.GetCount() == 0 || !ProjectViewStatesEqual(list.GetAt(current).state, before))
    list.Add({before, CViewLocationList::kPreOpenLabel});
  m_nodeView.SelectLocation(destination);
  // Read only after both panes have moved, so that the entry holds the exact spot within the node.
  const CProjectViewState after = GetViewState();
  if (!ProjectViewStatesEqual(after, before))
    GoToLocation(list.Add({after, CViewLocationList::kOpenPrefix + destination.GetText()}));
  RefreshHistoryPane();
}

void CDvdView::OnLocate() {
  CDvdDoc* document = GetDocument();
  CDbgFrame* frame = document ? document->GetDebugFrame() : nullptr;
  CFieldRef where;
  // The go, break and step handlers call this without checking for a position, so the tests are
  // made here; with no node to show, the view stays where it is.
  if (!frame || !frame->GetCurrentLocation(&where) || !where.m_node) return;
  OpenDestination(where);
}

void CDvdView::ResetLayout() { m_nodeView.ResetLayout(); }

std::vector<CDockPaneFrame*> CDvdView::GetLayoutFrames() const { return m_nodeView.GetLayoutFrames(); }

void CDvdView::RefreshHistoryPane() {
  CDocument* document = GetDocument();
  if (CMDIFrameWnd* frame = document ? document->GetMainFrame() : nullptr) frame->RefreshHistory();
}

CDvdView* GetActiveDvdView(const CMDIFrameWnd* frame) {
  CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
  // Null as well when the active window holds some other kind of view.
  return child ? dynamic_cast<CDvdView*>(child->GetActiveView()) : nullptr;
}
