/*
 * Shows one row per relevant track of a PGC and turns list input into edits of that PGC. SetNode
 * and successful edits rebuild the rows through Fill and then put selection and scroll position
 * back. Menu, double-click and keyboard handlers first set m_current, which OnDisable and OnEdit
 * act on, and the subclass overrides do the actual reading and writing. While m_quiet is set,
 * selection changes are not passed to the owner.
 */
#include "DvdGui/structure/PgcTrackView.h"

#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <cstdio>

#include "DVD/check/DvdChecker.h"
#include "DVD/tree/Pgc.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/structure/ListColumnWidths.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

namespace {

constexpr std::uint32_t kListStyle = TLS_MULTISELECT | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT | TLS_HEADER | TLS_HGRID |
                                     TLS_VGRID | TLS_HEADERFLAG8;
constexpr std::uint32_t kListExStyle = TLXS_STRETCHLAST | TLXS_PAINTEMPTY;
constexpr std::uint32_t kTextColumnFormat = 0x100101;
constexpr int kTrackColumnWidth = 50;
constexpr int kDefaultWidth = 100;
constexpr int kMinimumWidth = 50;
constexpr ColorRef kGrey = 0x808080;
constexpr ColorRef kProblemColor = 0x0000C8;  // RGB(200, 0, 0)

}  // namespace

// The kind is held by reference, so it must outlive the view; a namespace-scope constant does.
CPgcTrackView::CPgcTrackView(const Kind& kind) : m_kind(kind) { setObjectName(kind.name); }

CPgcTrackView::~CPgcTrackView() = default;

bool CPgcTrackView::Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner) {
  // A repeated call changes nothing and reports success.
  if (m_list) return true;
  if (!CreateChildWindow(this, name, 0x10000000u, QRect(), parent, id)) return false;
  m_owner = owner ? owner : parent;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(), this, m_kind.listId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetExStyle(kListExStyle);
  m_list->SetFont(nullptr);
  m_list->InsertColumn("Track", kTextColumnFormat, kTrackColumnWidth, -1, kTrackColumnWidth, kTrackColumnWidth);
  m_list->InsertColumn(m_kind.streamsCaption, kTextColumnFormat, kDefaultWidth, -1, kMinimumWidth);
  m_list->InsertColumn("Info", kTextColumnFormat, kDefaultWidth, -1, kMinimumWidth);
  m_list->InsertColumn("", kTextColumnFormat, 0);
  // Columns 1 and 2 pair with widthSettings[0] and [1]. Column 0 has its minimum and maximum both
  // at 50, so no width is stored for it.
  for (int c = 0; c < 2; ++c) RestoreColumnWidth(*m_list, c + 1, m_kind.widthSettings[c], kDefaultWidth, kMinimumWidth);
  // Key events can reach the list or its viewport, so both are filtered.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  return true;
}

void CPgcTrackView::SetListFont(const QFont* font) {
  if (m_list) m_list->SetFont(font);
}

void CPgcTrackView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_list) m_list->setGeometry(rect());
}

void CPgcTrackView::SetNode(CPgc* pgc, const CListViewState* state) {
  // Taken before Fill deletes the rows. A state passed in wins; without one, the old selection is
  // kept only if the kind asks for it, otherwise an empty state is applied.
  const CListViewState before = GetViewState();
  m_pgc = pgc;
  Fill();
  SetViewState(state ? *state : m_kind.keepStateWithoutOne ? before : CListViewState{});
}

void CPgcTrackView::Fill() {
  if (!m_list) return;
  // The former value is restored at the end instead of false, so a call made while already quiet
  // does not end the silence early.
  const bool quiet = m_quiet;
  m_quiet = true;
  // The rows are about to be deleted, so the pointer to one of them must go first.
  m_current = nullptr;
  m_list->SetRedraw(false);
  m_list->DeleteAllItems();
  const CAngleBlockList* list = m_pgc ? m_pgc->GetDomainBlocks() : nullptr;
  if (m_pgc && list) {
    const std::uint32_t records = GetRecordCount(*list);
    CDvdChecker checker;
    char text[16];
    for (std::uint32_t t = 0; t < m_kind.tracks; ++t) {
      const bool available = IsAvailable(t);
      // Tracks that are neither defined by the domain nor enabled in the PGC get no row. With 2
      // records and track 5 enabled, the rows are 0, 1 and 5.
      if (t >= records && !available) continue;
      std::snprintf(text, sizeof text, "%u ", t);
      CTreeListItem* row = m_list->InsertItem(text);
      // Since tracks can be skipped, a row's position is not its track number; the handlers read
      // the number from here.
      row->m_data = t;
      row->SetText(available ? StreamsText(t, *list) : std::string(m_kind.notUsed), 1);
      if (!available) row->SetTextColor(kGrey, -1);
      if (t < records) {
        row->SetText(InfoText(t, *list), 2);
        continue;
      }
      // Only tracks that are enabled but lack a domain record get this far, and just these are put
      // to the checker.
      row->SetText(UndefinedInfoText(), 2);
      if (const std::unique_ptr<CCheckItem> problem = checker.CheckPgc(CFieldRef::OfPgc(m_pgc, m_kind.field, t))) {
        row->SetTextColor(kProblemColor, -1);
        row->SetTip(problem->GetText(), -1);
      }
    }
  }
  for (int c = 0; c < 2; ++c) FitUnsavedColumnWidth(*m_list, c + 1, m_kind.widthSettings[c], kDefaultWidth, kMinimumWidth);
  m_list->SetRedraw(true);
  m_quiet = quiet;
}

CListViewState CPgcTrackView::GetViewState() const {
  CListViewState state;
  if (!m_list) return state;
  m_list->SaveSelection(state.selection);
  // Stores where on the screen the first selected row stands, so SetViewState can scroll it back
  // to the same height.
  if (CTreeListItem* row = m_list->GetFirstSelectedItem()) state.row = m_list->GetItemScreenRow(row);
  return state;
}

void CPgcTrackView::SetViewState(const CListViewState& state) {
  if (!m_list) return;
  // Restoring a selection is not a user's choice, so the owner is not notified of it.
  const bool quiet = m_quiet;
  m_quiet = true;
  m_list->RestoreSelection(state.selection);
  if (CTreeListItem* first = m_list->GetFirstSelectedItem()) m_list->ScrollItemToRow(first, state.row);
  m_list->viewport()->update();
  m_quiet = quiet;
}

void CPgcTrackView::SelectLocation(const CFieldRef& where) {
  if (!m_pgc || !m_list || !where.IsWithin(m_pgc) || where.m_fieldId != m_kind.field) return;
  // Rows are found by track number; when the track has no row, focus stays where it is.
  if (!m_list->SelectItemByData(static_cast<std::uintptr_t>(where.m_index), nullptr)) return;
  if (parentWidget()) parentWidget()->setFocus();
  m_list->setFocus();
}

int CPgcTrackView::CurrentTrack() const { return m_current ? static_cast<int>(m_current->m_data) : -1; }

// Collects m_current and the selected rows after it. m_current counts even when it is not
// selected, and a null m_current gives an empty list. BuildContextMenu puts it on the first
// selected row, so a command from the menu covers the selection.
std::vector<std::uint32_t> CPgcTrackView::SelectedTracks() const {
  std::vector<std::uint32_t> tracks;
  for (CTreeListItem* row = m_current; row; row = m_list->GetNextSelectedItem(row))
    if (row == m_current || row->IsSelected()) tracks.push_back(static_cast<std::uint32_t>(row->m_data));
  return tracks;
}

std::unique_ptr<QMenu> CPgcTrackView::BuildContextMenu() {
  // Set before the editable test, so the current row is updated even when no menu results.
  m_current = m_list ? m_list->GetFirstSelectedItem() : nullptr;
  if (!m_pgc || !m_pgc->IsEditable()) return nullptr;
  bool someAvailable = false;
  int selected = 0;
  for (CTreeListItem* row = m_list->GetFirstSelectedItem(); row; row = m_list->GetNextSelectedItem(row)) {
    ++selected;
    someAvailable = someAvailable || IsAvailable(static_cast<std::uint32_t>(row->m_data));
  }
  auto menu = std::make_unique<QMenu>(this);
  // One enabled track in the selection is enough to offer disabling, while editing needs exactly
  // one selected row.
  AddMenuItem(menu.get(), m_kind.disableId, "&Disable track", "", someAvailable, false);
  AddMenuItem(menu.get(), m_kind.editId, "&Edit track", "Space", selected == 1, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), m_kind.selectAllId, "Select &All", "Ctrl+A", true, false);
  return menu;
}

// The view state is saved before the edit and the rows are rebuilt only if the edit reports
// success. Fill clears m_current, so callers must take track numbers from it beforehand.
void CPgcTrackView::RunEdit(const std::function<bool()>& edit) {
  const CListViewState state = GetViewState();
  if (!edit()) return;
  Fill();
  SetViewState(state);
}

void CPgcTrackView::OnDisable() {
  if (!m_pgc || !m_current || !m_pgc->IsEditable() || !m_pgc->GetDomainBlocks()) return;
  const std::vector<std::uint32_t> tracks = SelectedTracks();
  RunEdit([&] { return DisableTracks(tracks); });
  m_list->setFocus();
}

void CPgcTrackView::OnEdit() {
  CAngleBlockList* list = m_pgc ? m_pgc->GetDomainBlocks() : nullptr;
  const int track = CurrentTrack();
  if (!list || track < 0 || !m_pgc->IsEditable()) return;
  // The dialog runs outside RunEdit, so the view state is taken after it closes, and Cancel leaves
  // PGC and rows untouched.
  if (RunEditDialog(static_cast<std::uint32_t>(track), *list))
    RunEdit([&] { return ApplyEdit(static_cast<std::uint32_t>(track)); });
  m_list->setFocus();
}

void CPgcTrackView::OnSelectAll() {
  if (m_list) m_list->SelectAll(nullptr);
}

void CPgcTrackView::NotifyOwner(std::int32_t value) {
  auto* owner = dynamic_cast<CNotifyReceiver*>(m_owner);
  if (!owner || m_quiet) return;
  // The header must come first and the value directly after it, because the owner gets a pointer
  // to the header and casts it back; CPgcView reads it as CPgcPaneNotify.
  struct {
    NMHDR hdr;
    std::int32_t value;
  } notice{};
  notice.hdr.window = this;
  notice.hdr.id = CNotifyReceiver::GetControlId(this);
  notice.hdr.code = TLN_SELCHANGED;
  notice.value = value;
  owner->OnNotify(notice.hdr.id, &notice.hdr);
}

std::intptr_t CPgcTrackView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != m_kind.listId || !header) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  switch (header->code) {
    case TLN_DBLCLK:
      if (notice->item) {
        // The row hit by the double-click is edited, whatever the first selected row is.
        m_current = notice->item;
        OnEdit();
      }
      break;
    case TLN_RCLICK:
      if (std::unique_ptr<QMenu> menu = BuildContextMenu()) {
        // QMenu::exec takes a global position, so the two values must be screen coordinates. A
        // dismissed menu yields command 0, which matches none of the ids.
        QAction* chosen = menu->exec(QPoint(notice->value1, notice->value2));
        const int command = chosen ? GetMenuCommandId(chosen) : 0;
        if (command == m_kind.disableId) OnDisable();
        if (command == m_kind.editId) OnEdit();
        if (command == m_kind.selectAllId) OnSelectAll();
      }
      break;
    case TLN_COLUMNRESIZED:
      if (notice->column == 1 || notice->column == 2)
        platform::WriteProfileInt("Settings", m_kind.widthSettings[notice->column - 1],
                                  m_list->GetColumnWidth(notice->column));
      break;
    case TLN_SELCHANGED: {
      CTreeListItem* row = m_list->GetFirstSelectedItem();
      // With several rows selected, the owner hears of the first one only.
      NotifyOwner(row ? static_cast<std::int32_t>(row->m_data) : -1);
      break;
    }
    default: break;
  }
  return 0;
}

// Handles Ctrl+A and Space for the list. Both their press and release are consumed, so the list
// does not act on them as well; other keys pass through, Ctrl+Shift+A among them.
bool CPgcTrackView::eventFilter(QObject* watched, QEvent* event) {
  auto ours = [](const QKeyEvent& k) {
    const bool selectAll = k.key() == Qt::Key_A && (k.modifiers() & Qt::ControlModifier) &&
                           !(k.modifiers() & Qt::ShiftModifier);
    return selectAll || k.key() == Qt::Key_Space;
  };
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, ours);
  if (!key) return QWidget::eventFilter(watched, event);
  if (!ours(*key)) return false;
  m_current = m_list->GetFirstSelectedItem();
  if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_A) OnSelectAll();
  // Space acts on release, and releases produced by auto-repeat are ignored, so holding the key
  // does not open the dialog repeatedly. With nothing selected, OnEdit returns early.
  if (key->type() == QEvent::KeyRelease && key->key() == Qt::Key_Space && !key->isAutoRepeat()) OnEdit();
  return true;
}
