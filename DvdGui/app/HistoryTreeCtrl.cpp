/*
 * Lists the active window's revisions as rows and turns a selected row back into a change of
 * revision or place. Refill stores an index in the m_data of each row and SelectItem reads it
 * back, so both must keep the same numbering. Refill ends by selecting the current row through
 * SelectItem, which moves nothing because that row already matches the document and the view.
 * m_view and m_document are plain pointers taken from the active window, so a change of window
 * must be followed by a Refill.
 */
#include "DvdGui/app/HistoryTreeCtrl.h"

#include <QMetaObject>

#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/debugger/DbgFrame.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "controls/TreeListItem.h"

namespace {

constexpr std::uint32_t kListStyle = 0x4000C1;
constexpr std::uint32_t kColumnFormat = 0x504144;
// The current revision starts expanded so that the places inserted under it are visible.
constexpr std::uint32_t kCurrentRevisionState = TLIS_EXPANDED | TLIS_EXPANDEDONCE;
constexpr std::uint32_t kOtherRowState = TLIS_EXPANDEDONCE;

std::uint32_t RowIndex(const CTreeListItem* item) { return static_cast<std::uint32_t>(item->m_data); }

}  // namespace

CHistoryTreeCtrl::CHistoryTreeCtrl(CMainFrame* frame) : m_frame(frame) {}

bool CHistoryTreeCtrl::OnCreate(QWidget* parent) {
  if (!Create(0, QRect(), parent, kControlId)) return false;
  SetFont(nullptr);
  SetStyle(kListStyle);
  SetExStyle(TLXS_STRETCHLAST);
  InsertColumn("States", kColumnFormat, 0, -1, 0, 0);
  return true;
}

// A missing document counts as locked, which also keeps the second test from following a null
// pointer.
bool CHistoryTreeCtrl::IsLocked() const { return !m_document || m_document->GetDebugFrame() != nullptr; }

void CHistoryTreeCtrl::Refill() {
  DeleteAllItems();
  m_view = nullptr;
  m_document = nullptr;
  CMDIChildWnd* child = m_frame ? m_frame->MDIGetActive() : nullptr;
  if (!child) return;
  // A debugger window gives a document but leaves m_view null: its rows get no places, and
  // SelectItem stops after moving the highlight.
  if (auto* debugger = dynamic_cast<CDbgFrame*>(child)) {
    m_document = dynamic_cast<CDvdDoc*>(debugger->GetActiveDocument());
  } else {
    m_view = dynamic_cast<CDvdView*>(child->GetActiveView());
    if (!m_view) return;
    m_document = m_view->GetDocument();
  }
  if (!m_document) {
    viewport()->update();
    return;
  }
  const bool debugging = m_document->GetDebugFrame() != nullptr;
  const int current = m_document->GetCurrentRevision();
  CTreeListItem* selected = nullptr;
  for (int i = 0; i < m_document->GetRevisionCount(); ++i) {
    const CDvdRevision& revision = m_document->GetRevision(i);
    std::string text = revision.description;
    if (!revision.place.empty()) text += " in " + revision.place;
    CTreeListItem* row = InsertItem(text, i == current ? kCurrentRevisionState : kOtherRowState);
    row->m_data = static_cast<std::uintptr_t>(i);
    // With five revisions and current 2, rows 3 and 4 are grey as undone. While debugging, rows 0,
    // 1, 3 and 4 take the lighter locked colour and row 2 keeps the default.
    if (i > current)
      row->SetTextColor(debugging ? kLockedColor : kUndoneColor, -1);
    else if (i < current && debugging)
      row->SetTextColor(kLockedColor, -1);
    if (i != current) continue;
    selected = row;
    if (!m_view) continue;
    const CViewLocationList& locations = m_view->GetLocationList(current);
    // Place 0 has no row of its own. The revision's row stands for it, so the children start at 1
    // and SelectItem maps a revision row back to place 0.
    for (std::uint32_t j = 1; j < locations.GetCount(); ++j) {
      CTreeListItem* child = InsertItem(locations.GetAt(j).label, kOtherRowState, row);
      child->m_data = j;
      if (j > locations.current) child->SetTextColor(kUndoneColor, -1);
      if (j == locations.current) selected = child;
    }
  }
  SelectItem(selected, -1, false, false);
}

int CHistoryTreeCtrl::SelectItem(CTreeListItem* item, int column, bool ctrl, bool shift) {
  if (!item) return 0;
  if (IsLocked()) {
    // Only the current revision's own rows.
    const CTreeListItem* selected = GetSelectedItem();
    // With nothing selected there is no revision to compare with, so a first selection passes.
    if (selected) {
      const CTreeListItem* revision = selected->GetParent() != GetRootItem() ? selected->GetParent() : selected;
      if (item != revision && item->GetParent() != revision) return 0;
    }
  }
  const int result = CTreeListCtrl::SelectItem(item, column, ctrl, shift);
  CTreeListItem* chosen = GetSelectedItem();
  if (!chosen || !m_view || !m_document) return result;
  const bool isRevision = chosen->GetParent() == GetRootItem();
  if (isRevision && static_cast<int>(RowIndex(chosen)) != m_document->GetCurrentRevision()) {
    // The document refills this list when it changes revision; the click that chose the row is
    // still using the rows, so the change waits for the event loop.
    CDvdDoc* document = m_document;
    const int index = static_cast<int>(RowIndex(chosen));
    // Before the queued call runs, a Refill may have switched to another document, hence the
    // comparison. Passing this as the context makes Qt drop the call if the control is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this, document, index] {
          if (m_document == document) document->GoToRevision(index);
        },
        Qt::QueuedConnection);
    return result;
  }
  const std::uint32_t location = isRevision ? 0 : RowIndex(chosen);
  CTreeListItem* revision = isRevision ? chosen : chosen->GetParent();
  const CViewLocationList& list = m_view->GetLocationList(m_document->GetCurrentRevision());
  // Ends the selection made by Refill, and a click on the place already shown, without navigating
  // again.
  if (location == list.current) return result;
  m_view->GoToLocation(location);
  RecolourLocations(revision, location);
  return result;
}

void CHistoryTreeCtrl::RecolourLocations(CTreeListItem* revision, std::uint32_t current) {
  for (CTreeListItem* child = revision->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (RowIndex(child) > current)
      child->SetTextColor(kUndoneColor, -1);
    else
      child->ClearTextColor(-1);
  }
  viewport()->update();
}
