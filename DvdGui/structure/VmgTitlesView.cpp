/*
 * Lists the title entries of a CVmgTitles node, one row per entry, with the entry's index in the
 * row's m_data. Clicks and keys first store the entry they concern in m_current, and the commands
 * then work on that number or on the selected rows. Adding, editing and deleting change the node
 * through free functions and then call Fill, which rebuilds the rows and resets m_current to -1,
 * so the selection has to be set again afterwards. Breakpoints only change the images of the
 * existing rows. Fill needs the columns that Create inserts.
 */
#include "DvdGui/structure/VmgTitlesView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <vector>

#include "DVD/edit/TitleOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/tree/VmgTitles.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/OpenDestination.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/structure/TtsSelDlg.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListImages.h"

namespace {

constexpr std::uint32_t kListStyle = 0x64F5D8;
constexpr std::uint32_t kRowState = TLIS_EXPANDEDONCE | TLIS_EXPANDED;
constexpr ColorRef kProblemColor = 0x0000C8;  // RGB(200, 0, 0)
// Marks the "no titles" row. It is the largest value of the type, so it cannot be mistaken for an
// index; code that reads m_data has to rule it out first.
constexpr std::uintptr_t kNoEntry = static_cast<std::uintptr_t>(-1);

// The order fixes the column numbers: AddRow writes the title set to column 1 and the title to
// column 2.
constexpr CSavedColumn kColumns[] = {{"", 150, 100}, {"Title Set", 80, 40}, {"Title", 80, 40}};

constexpr const char* kWidthSettings = "VMTV_CW";

}  // namespace

CVmgTitlesView::CVmgTitlesView() : m_images(16, 16) { setObjectName("VMG titles"); }

CVmgTitlesView::~CVmgTitlesView() = default;

// Returns true even when the images cannot be added; the view then exists but its list stays
// empty.
bool CVmgTitlesView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                            std::uint32_t id) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(QPoint(0, 0), rect.size()), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  // The window itself is created with style 0, so the caller's flag is honoured here, once the
  // list is in place.
  if (style & 0x10000000u) show();
  // Image 0: no breakpoint, image 1: a breakpoint. Without them the list stays without columns.
  if (m_images.Add(treelistimages::CheckBoxes().copy(0, 0, 32, 16), treelistimages::kMagenta) < 0) return true;
  m_list->SetImageList(&m_images);
  // The columns must come before Fill, which gives up when there are none.
  InsertSavedColumns(*m_list, kWidthSettings, kColumns);
  Fill();
  return true;
}

void CVmgTitlesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_list) m_list->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------------------
// Content

bool CVmgTitlesView::IsEditable() const { return m_titles && m_titles->IsEditable(); }

// Guards indexes that may be stale or unset: with three entries 0 to 2 pass, while -1 and 3 fail,
// as does everything when there is no node.
bool CVmgTitlesView::IsEntry(int index) const {
  return m_titles && index >= 0 && static_cast<std::uint32_t>(index) < m_titles->GetCount();
}

// The "no titles" row can be selected but is not counted, so Select All on an empty list still
// gives 0 and leaves Delete disabled.
int CVmgTitlesView::SelectedCount() const {
  int count = 0;
  for (CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr; row; row = m_list->GetNextSelectedItem(row))
    if (row->m_data != kNoEntry) ++count;
  return count;
}

// Needs a node and an index below its count. Entries count from 0 and the rows from 1: a stored
// title set 0 appears as "1".
CTreeListItem* CVmgTitlesView::AddRow(std::uint32_t index) {
  const CVmgTitleEntry& entry = m_titles->GetEntry(index);
  CTreeListItem* row = m_list->InsertItem(FormatText("VMG title %u", index + 1), kRowState);
  row->m_data = index;
  // A part deleted from under the entry (255) is shown as such, not as the number 256.
  auto number = [](std::uint8_t index) {
    return index == kUndefinedVmgTitlePart ? std::string("-") : FormatText("%d", index + 1);
  };
  row->SetText(number(entry.titleSet), 1);
  row->SetText(number(entry.title), 2);
  const int mark = m_titles->HasBreakpointAt(index) ? 1 : 0;
  // All four images get the same number, so the mark does not depend on which of them the list
  // draws.
  row->SetImages(mark, mark, mark, mark);
  row->ShowImage(true);
  std::string message;
  // A row is coloured only if its title cannot be resolved and a reason was given; the reason
  // becomes the tip.
  if (!m_titles->ResolveTitle(index, &message).m_node && !message.empty()) {
    row->SetTextColor(kProblemColor, -1);
    row->SetTip(message, -1);
  }
  return row;
}

void CVmgTitlesView::Fill() {
  // Reset before the early return, because an index from the old rows may now name another entry
  // or none.
  m_current = -1;
  if (!m_list || m_list->GetColumnCount() == 0) return;
  // The list is laid out once, when every row is in, not after each.
  m_list->SetRedraw(false);
  // An exception is caught here so that redrawing is switched on again below; otherwise the list
  // would stay frozen. Rows added before the failure remain.
  try {
    m_list->DeleteAllItems();
    if (!m_titles || m_titles->GetCount() == 0)
      m_list->InsertItem("no titles", kRowState)->m_data = kNoEntry;
    else
      for (std::uint32_t i = 0; i < m_titles->GetCount(); ++i) AddRow(i);
  } catch (const std::exception&) {
    AppServices().LogError("Ops. CVmgTitlesView::Fill");
  }
  m_list->SetRedraw(true);
}

// Finds the row by its stored index, not by its position. An index of -1 converts to kNoEntry and
// would match the "no titles" row. m_current is not changed by this.
void CVmgTitlesView::SelectEntry(int index) {
  if (CTreeListItem* row = m_list ? m_list->FindItemByData(static_cast<std::uintptr_t>(index), nullptr) : nullptr)
    m_list->SelectItem(row, 0, false, false);
}

void CVmgTitlesView::FocusList() {
  if (m_list) m_list->setFocus();
}

// With several rows selected the first one becomes current; with none, or only the "no titles"
// row, it is -1.
void CVmgTitlesView::TakeSelectedAsCurrent() {
  CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr;
  m_current = row && row->m_data != kNoEntry ? static_cast<int>(row->m_data) : -1;
}

// Updates the marks in place rather than through Fill, so the selection, the scroll position and
// m_current survive.
void CVmgTitlesView::RefreshBreakpoints() {
  if (!m_titles || !m_list) return;
  for (CTreeListItem* row = m_list->GetFirstItem(); row; row = row->GetNextSibling()) {
    if (row->m_data == kNoEntry) continue;
    const int mark = m_titles->HasBreakpointAt(static_cast<std::uint32_t>(row->m_data)) ? 1 : 0;
    row->SetImages(mark, mark, mark, mark);
  }
  m_list->viewport()->update();
}

// ---------------------------------------------------------------------------------------------------
// View state

void CVmgTitlesView::SetNode(CVmgTitles* titles, const CVmgTitlesViewState* state) {
  m_titles = titles;
  SetViewState(state ? *state : CVmgTitlesViewState{});
}

CVmgTitlesViewState CVmgTitlesView::GetViewState() const {
  CVmgTitlesViewState state;
  CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr;
  if (!row) return state;
  // The rows are only as recent as the last Fill, so the index is checked against the node before
  // it is used. The state keeps the title set and title rather than the index, so the entry can be
  // found again after others were added or removed before it.
  if (row->m_data != kNoEntry && IsEntry(static_cast<int>(row->m_data))) {
    const CVmgTitleEntry& entry = m_titles->GetEntry(static_cast<std::uint32_t>(row->m_data));
    state.titleSet = entry.titleSet;
    state.title = entry.title;
  }
  state.row = m_list->GetItemScreenRow(row);
  return state;
}

// Fills the list first, so the search and the selection work on current rows. Without a match
// nothing is selected.
void CVmgTitlesView::SetViewState(const CVmgTitlesViewState& state) {
  Fill();
  if (!m_list || !m_titles) return;
  int found = -1;
  // The loop runs to the end, so of equal entries the last one wins: if 1 and 4 are the same, 4 is
  // selected.
  for (std::uint32_t i = 0; i < m_titles->GetCount(); ++i)
    if (m_titles->GetEntry(i) == CVmgTitleEntry{state.titleSet, state.title}) found = static_cast<int>(i);
  if (found < 0) return;
  SelectEntry(found);
  if (CTreeListItem* row = m_list->GetFirstSelectedItem()) m_list->ScrollItemToRow(row, state.row);
}

void CVmgTitlesView::SelectLocation(const CFieldRef& where) {
  // An index means something only within its own node, so a location in another one is ignored.
  if (!m_titles || where.m_node != m_titles) return;
  SelectEntry(static_cast<int>(where.m_index));
  FocusList();
}

// ---------------------------------------------------------------------------------------------------
// Commands

std::unique_ptr<QMenu> CVmgTitlesView::BuildContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const bool editable = IsEditable();
  const int selected = SelectedCount();
  // Depends on m_current, which therefore has to be set before the menu is built, as the right
  // click does.
  const bool destination = selected == 1 && GetDestination(m_current).m_node;
  AddMenuItem(menu.get(), ID_ADD_TITLES, "&Add Title(s)", "T", editable && m_titles && m_titles->GetCount() < kMaxTitles, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_DELETE, "&Delete", "Del", editable && selected > 0, false);
  AddMenuItem(menu.get(), ID_EDIT, "&Edit", "Space", editable && selected == 1, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_OPEN_DESTINATION, "&Open destination", "Ctrl+Space", destination, false);
  AddMenuItem(menu.get(), ID_OPEN_DESTINATION_NEW_WINDOW, "Open destination in new &window", "Ctrl+Shift+Space",
              destination, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_TOGGLE_BREAKPOINT, "&Breakpoint On/Off", "F9", selected > 0, false);
  AddMenuItem(menu.get(), ID_REMOVE_BREAKPOINTS, "&Remove Breakpoints", "Ctrl+Shift+F9", true, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_SELECT_ALL, "Select &All", "Ctrl+A", true, false);
  return menu;
}

// The handlers test their own conditions again, since keys and double clicks reach them without
// passing the enabled states of the menu.
void CVmgTitlesView::RunCommand(int id) {
  switch (id) {
    case ID_ADD_TITLES: OnAddTitles(); break;
    case ID_EDIT: OnEdit(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_OPEN_DESTINATION: OnOpenDestination(false); break;
    case ID_OPEN_DESTINATION_NEW_WINDOW: OnOpenDestination(true); break;
    case ID_TOGGLE_BREAKPOINT: OnToggleBreakpoint(); break;
    case ID_REMOVE_BREAKPOINTS: OnRemoveBreakpoints(); break;
    case ID_SELECT_ALL: OnSelectAll(); break;
    default: break;
  }
}

void CVmgTitlesView::OnAddTitles() {
  // The limit is tested before the dialog opens, so a full list does not ask for a choice it
  // cannot take.
  if (!IsEditable() || m_titles->GetCount() >= kMaxTitles) return;
  CTtsSelDlg dialog(true, m_titles->GetDisc(), std::nullopt, this);
  if (dialog.exec() == QDialog::Accepted && dialog.GetTitles().GetCount() > 0) {
    CEditNotes notes("add VMG title");
    const int last =
        AddVmgTitles(*m_titles, static_cast<std::uint8_t>(dialog.GetTitleSet()), dialog.GetTitles(), &notes);
    Fill();
    // A negative result names no entry, and then nothing is selected.
    if (last >= 0) SelectEntry(last);
  }
  FocusList();
}

void CVmgTitlesView::OnEdit() {
  if (!IsEditable() || !IsEntry(m_current) || SelectedCount() > 1) return;
  // Kept in a local because Fill resets m_current, while the entry has to be selected again at the
  // end, also after Cancel.
  const int index = m_current;
  const CVmgTitleEntry entry = m_titles->GetEntry(static_cast<std::uint32_t>(index));
  CTtsSelDlg dialog(false, m_titles->GetDisc(), std::make_pair(entry.titleSet, entry.title),
                    this);
  if (dialog.exec() == QDialog::Accepted && dialog.GetTitles().GetCount() > 0) {
    // The dialog was opened for a single choice, so the first title is the whole result; the test
    // above ensures that it exists.
    EditVmgTitle(*m_titles, static_cast<std::uint32_t>(index), static_cast<std::uint8_t>(dialog.GetTitleSet()),
                 static_cast<std::uint8_t>(dialog.GetTitles()[0]));
    Fill();
  }
  SelectEntry(index);
  FocusList();
}

void CVmgTitlesView::OnDelete() {
  if (!IsEditable() || m_current < 0) return;
  // The indexes are gathered before anything is deleted, because Fill destroys the rows they are
  // read from.
  std::vector<int> rows;
  for (CTreeListItem* row = m_list->GetFirstSelectedItem(); row; row = m_list->GetNextSelectedItem(row))
    if (row->m_data != kNoEntry) rows.push_back(static_cast<int>(row->m_data));
  if (rows.empty()) return;
  const int index = DeleteVmgTitles(*m_titles, rows);
  Fill();
  // The index is limited to the last entry left: if 4 comes back and four entries remain, 3 is
  // selected. An emptied list selects nothing.
  if (m_titles->GetCount() > 0) SelectEntry(std::min(index, static_cast<int>(m_titles->GetCount()) - 1));
  FocusList();
}

// The entry PGC of the title the entry names.
CFieldRef CVmgTitlesView::GetDestination(int index) const {
  if (!IsEntry(index)) return CFieldRef();
  std::string ignored;
  // Works in two steps: the entry leads to a title, and the title's list then resolves that title
  // by its position among the children. A failure on the way gives an empty reference, which
  // callers recognise by its null m_node. The messages are dropped, as AddRow already shows the
  // reason for an unresolved entry.
  const CTitle* title = NodeOfClass<CTitle>(m_titles->ResolveTitle(static_cast<std::uint32_t>(index), &ignored).m_node);
  const CTitleList* titles = title ? title->GetTitleList() : nullptr;
  if (!titles) return CFieldRef();
  return titles->ResolveTitle(static_cast<std::uint32_t>(titles->IndexOfChild(title)), &ignored);
}

void CVmgTitlesView::OnOpenDestination(bool newWindow) {
  // m_current stands for just one row, so with several selected there is no single destination to
  // open.
  if (SelectedCount() != 1) return;
  const CFieldRef destination = GetDestination(m_current);
  if (!destination.m_node) return;
  OpenDestination(destination, newWindow);
}

// Breakpoints belong to the debugger: no undo step, and allowed while it runs.
void CVmgTitlesView::OnToggleBreakpoint() {
  if (!IsEntry(m_current)) return;
  const auto index = static_cast<std::uint32_t>(m_current);
  // Only the current entry is switched, even when more rows are selected.
  m_titles->SetBreakpointAt(index, !m_titles->HasBreakpointAt(index));
  m_titles->NotifyChanged();
  RefreshBreakpoints();
}

void CVmgTitlesView::OnRemoveBreakpoints() {
  if (!m_titles) return;
  bool any = false;
  // Has to be found out before the breakpoints are cleared; without any, no change is announced.
  for (std::uint32_t i = 0; i < m_titles->GetCount(); ++i) any = any || m_titles->HasBreakpointAt(i);
  m_titles->ClearBreakpoints();
  if (any) m_titles->NotifyChanged();
  RefreshBreakpoints();
}

void CVmgTitlesView::OnSelectAll() {
  if (m_list) m_list->SelectAll(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Notices and keys

std::intptr_t CVmgTitlesView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != kListId || !header) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  switch (header->code) {
    case TLN_DBLCLK: {
      // A double click may hit no row at all, or the "no titles" row, and then does nothing.
      if (!notice->item || notice->item->m_data == kNoEntry) break;
      m_current = static_cast<int>(notice->item->m_data);
      // The notice handler receives no key event, so the modifiers are asked of the application:
      // Ctrl opens the destination, Ctrl+Shift opens it in a new window, and without Ctrl the
      // entry is edited.
      const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
      if (modifiers & Qt::ControlModifier)
        OnOpenDestination(modifiers & Qt::ShiftModifier);
      else
        OnEdit();
      break;
    }
    case TLN_RCLICK: {
      // The clicked row (which the list has selected) is the one the menu acts on.
      m_current = notice->item && notice->item->m_data != kNoEntry ? static_cast<int>(notice->item->m_data) : -1;
      // The temporary that owns the menu lives until this statement ends, so the menu exists for
      // the whole call.
      RunPopupMenu(*BuildContextMenu(), QPoint(notice->value1, notice->value2), [this](int id) { RunCommand(id); });
      break;
    }
    // Saved under the same settings name from which Create reads the widths.
    case TLN_COLUMNRESIZED: SaveColumnWidth(*m_list, kWidthSettings, std::size(kColumns), notice->column); break;
    default:
      break;
  }
  return 0;
}

bool CVmgTitlesView::eventFilter(QObject* watched, QEvent* event) {
  auto handles = [](const QKeyEvent& k) {
    // Other flags, such as the one for the keypad, are masked out; they would make the exact
    // comparisons below fail.
    const Qt::KeyboardModifiers m = k.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    switch (k.key()) {
      case Qt::Key_Delete:
      case Qt::Key_Space: return true;
      case Qt::Key_A: return m == Qt::ControlModifier;
      case Qt::Key_T: return m == Qt::NoModifier;
      case Qt::Key_F9: return m == Qt::NoModifier || m == (Qt::ControlModifier | Qt::ShiftModifier);
      default: return false;
    }
  };
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, handles);
  if (!key) return QWidget::eventFilter(watched, event);
  if (!handles(*key)) return false;
  // Moving the selection with the keyboard does not update m_current, so it is taken from the list
  // before any command runs.
  TakeSelectedAsCurrent();
  const bool ctrl = key->modifiers() & Qt::ControlModifier, shift = key->modifiers() & Qt::ShiftModifier;
  if (key->type() == QEvent::KeyPress) {
    switch (key->key()) {
      case Qt::Key_Delete: OnDelete(); break;
      case Qt::Key_A: OnSelectAll(); break;
      case Qt::Key_T: OnAddTitles(); break;
      // Ctrl alone decides here, since F9 with Ctrl gets this far only together with Shift.
      case Qt::Key_F9: ctrl ? OnRemoveBreakpoints() : OnToggleBreakpoint(); break;
      default: break;  // Space acts when released
    }
    return true;
  }
  // What is left are releases. Those of other keys and the repeats of a held Space are swallowed,
  // so one long press runs the command once.
  if (key->key() != Qt::Key_Space || key->isAutoRepeat()) return true;
  if (ctrl)
    OnOpenDestination(shift);
  else
    OnEdit();
  return true;
}
