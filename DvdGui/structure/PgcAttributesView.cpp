/*
 * Shows five link and playback fields of a PGC in a two-column list and lets the user edit them or
 * follow a link. Each row carries its field's identifier in m_data, which serves the checker, the
 * saved selection and the link lookup alike. SetNode stores the PGC, FillValues writes the cells
 * and SetViewState puts the selection back. Double-click, Space and the context menu all end in
 * OnEdit or OnOpenDestination; the latter works on m_current, which each of these paths sets
 * first.
 */
#include "DvdGui/structure/PgcAttributesView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <cstdio>

#include "DVD/check/DvdChecker.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/CommandDomain.h"
#include "DVD/tree/Pgc.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/OpenDestination.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/structure/PgcExtrasDlg.h"
#include "controls/TreeListCtrl.h"

namespace {

constexpr std::uint32_t kListStyle = 0x403648;
constexpr std::uint32_t kListExStyle = 0x11;
constexpr std::uint32_t kTextColumnFormat = 0x100101;
constexpr ColorRef kProblemColor = 0x0000C8;  // RGB(200, 0, 0)
// The order must match kRowFields and the row indexes used in FillValues, since the three are
// joined by position only.
const char* const kRowNames[5] = {"Next PGC", "Prev PGC", "Go Up PGC", "PGC still time", "PG playback mode"};

std::string Number(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

CPgcAttributesView::CPgcAttributesView() { setObjectName("Extras"); }

bool CPgcAttributesView::Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget*) {
  if (m_list) return true;
  if (!CreateChildWindow(this, name, 0x10000000u, QRect(), parent, id)) return false;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetExStyle(kListExStyle);
  m_list->InsertColumn("Field", kTextColumnFormat, 100);
  m_list->InsertColumn("Value", kTextColumnFormat, 150, -1, 100);
  for (int r = 0; r < 5; ++r) {
    m_rows[r] = m_list->InsertItem(kRowNames[r]);
    m_rows[r]->m_data = kRowFields[r];
  }
  FillValues();
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  return true;
}

void CPgcAttributesView::SetListFont(const QFont* font) {
  if (m_list) m_list->SetFont(font);
}

void CPgcAttributesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_list) {
    m_list->setGeometry(rect());
    m_list->SetColumnWidth(0, -2);
  }
}

// A null PGC is allowed and shows " n/a" in every row; a null state restores the default one.
void CPgcAttributesView::SetNode(CPgc* pgc, const CItemFocusViewState* state) {
  m_pgc = pgc;
  FillValues();
  SetViewState(state ? *state : CItemFocusViewState{});
}

void CPgcAttributesView::FillValues() {
  if (!m_list) return;
  if (!m_pgc) {
    for (CTreeListItem* row : m_rows) {
      row->SetText(" n/a", 1);
      // The colour and tip of a problem found in the previous PGC must go too, or they would stay
      // on a row without a value.
      row->SetTextColor(kNoColor, -1);
      row->ClearTip(-1);
    }
    return;
  }
  const CPgcFields& f = m_pgc->Fields();
  const bool menu = m_pgc->GetDomain() & kMenuDomains;
  SetValueCell(m_rows[0], Number(" %d", f.next));
  SetValueCell(m_rows[1], Number(" %d", f.previous));
  // The special value reads as "resume" only for a PGC in a menu domain; elsewhere the same value
  // is shown as a plain number.
  SetValueCell(m_rows[2], menu && f.goUp == kNoMenuGoUp ? std::string(" resume") : Number(" %d", f.goUp));
  SetValueCell(m_rows[3], f.stillTime == kInfiniteStill ? std::string(" inf") : Number(" %d sec", f.stillTime));
  SetValueCell(m_rows[4], PlaybackModeText(f.playbackMode));
  m_list->viewport()->update();
}

// Writes the text and then has the checker examine the field named by the row's m_data, so a value
// that became valid loses its red colour and tip. It reads m_pgc, which must not be null here.
void CPgcAttributesView::SetValueCell(CTreeListItem* row, const std::string& text) {
  row->SetText(text, 1);
  CDvdChecker checker;
  const std::unique_ptr<CCheckItem> problem =
      checker.CheckPgc(CFieldRef::OfPgc(m_pgc, static_cast<PgcField>(row->m_data)));
  if (problem) {
    row->SetTextColor(kProblemColor, -1);
    row->SetTip(problem->GetText(), -1);
  } else {
    row->SetTextColor(kNoColor, -1);
    row->ClearTip(-1);
  }
}

// Without a selected row the default state is returned, and the focus is then not recorded either.
CItemFocusViewState CPgcAttributesView::GetViewState() const {
  CItemFocusViewState state;
  if (CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr) {
    state.row = m_list->GetItemScreenRow(row);
    state.item = static_cast<std::int32_t>(row->m_data);
    state.focused = m_list->hasFocus() ? 1 : 0;
  }
  return state;
}

void CPgcAttributesView::SetViewState(const CItemFocusViewState& state) {
  if (!m_list) return;
  // When no row carries the saved identifier the scroll position is left alone, but the focus is
  // still restored below.
  if (CTreeListItem* row = m_list->SelectItemByData(static_cast<std::uintptr_t>(state.item), nullptr))
    m_list->ScrollItemToRow(row, state.row);
  if (state.focused) {
    if (parentWidget()) parentWidget()->setFocus();
    m_list->setFocus();
  }
  m_list->viewport()->update();
}

// Goes by m_current rather than the live selection, so a caller must set that first; without a PGC
// or a row the result is the null reference.
CFieldRef CPgcAttributesView::GetDestination() const {
  if (!m_pgc || !m_current) return CFieldRef();
  return m_pgc->ResolveLink(static_cast<std::uint8_t>(m_current->m_data), nullptr);
}

std::unique_ptr<QMenu> CPgcAttributesView::BuildContextMenu() {
  // Set before GetDestination is called, because the two open items are enabled by where this row
  // leads.
  m_current = m_list ? m_list->GetFirstSelectedItem() : nullptr;
  auto menu = std::make_unique<QMenu>(this);
  const bool destination = GetDestination().m_node != nullptr;
  AddMenuItem(menu.get(), ID_EDIT, "&Edit ...", "Space", m_pgc && m_pgc->IsEditable(), false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_OPEN_DESTINATION, "&Open destination", "Ctrl+Space", destination, false);
  AddMenuItem(menu.get(), ID_OPEN_DESTINATION_NEW_WINDOW, "Open destination in new &window", "Ctrl+Shift+Space",
              destination, false);
  return menu;
}

// Edits all five fields at once, so no row needs to be selected. The editable test is repeated
// here because double-click and Space arrive without passing the menu's disabled item.
void CPgcAttributesView::OnEdit() {
  if (!m_pgc || !m_pgc->IsEditable()) return;
  CPgcExtrasDlg dialog(*m_pgc, this);
  if (dialog.exec() == QDialog::Accepted) {
    // Taken before the edit, so that the selection and scroll position can be put back once the
    // values are rewritten.
    const CItemFocusViewState state = GetViewState();
    EditPgcAttributes(*m_pgc, {dialog.m_next, dialog.m_previous, dialog.m_goUp, dialog.m_stillTime, dialog.m_playbackMode});
    FillValues();
    SetViewState(state);
  }
  // The list gets the focus back after Cancel as well.
  if (m_list) m_list->setFocus();
}

void CPgcAttributesView::OnOpenDestination(bool newWindow) {
  const CFieldRef destination = GetDestination();
  // Ctrl+Space and Ctrl+double-click also come here for rows that lead nowhere; they do nothing.
  if (!destination.m_node) return;
  newWindow ? OpenDestinationInNewWindow(destination) : OpenDestination(destination);
}

// Follows the shortcuts shown in the menu: without Ctrl it edits, even with Shift held; Ctrl opens
// the destination, and Ctrl+Shift opens it in a new window.
void CPgcAttributesView::RunRowCommand(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  if (!ctrl)
    OnEdit();
  else
    OnOpenDestination(shift);
}

std::intptr_t CPgcAttributesView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != kListId || !header || !m_pgc) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  // A double-click outside the rows brings no item and is ignored.
  if (header->code == TLN_DBLCLK && notice->item) {
    m_current = notice->item;
    RunRowCommand(QApplication::keyboardModifiers());
  } else if (header->code == TLN_RCLICK) {
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    QAction* chosen = menu->exec(QPoint(notice->value1, notice->value2));
    const int command = chosen ? GetMenuCommandId(chosen) : 0;
    if (command == ID_EDIT) OnEdit();
    if (command == ID_OPEN_DESTINATION || command == ID_OPEN_DESTINATION_NEW_WINDOW)
      OnOpenDestination(command == ID_OPEN_DESTINATION_NEW_WINDOW);
  }
  return 0;
}

bool CPgcAttributesView::eventFilter(QObject* watched, QEvent* event) {
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, [](const QKeyEvent& k) { return k.key() == Qt::Key_Space; });
  if (!key) return QWidget::eventFilter(watched, event);
  if (key->key() != Qt::Key_Space) return false;
  // The command runs when Space is released, and releases produced by auto-repeat are skipped, so
  // holding the key runs it once. The press is consumed as well, which keeps the list from acting
  // on it.
  if (key->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
    m_current = m_list->GetFirstSelectedItem();
    RunRowCommand(key->modifiers());
  }
  return true;
}
