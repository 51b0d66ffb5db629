/*
 * Shows a title set's titles and chapters in a two-level tree list and runs the commands that edit
 * them. Rows carry only zero-based indexes, which RowOf turns into the title/chapter pair in
 * m_current; commands look the objects up again from that pair. A click or key must therefore set
 * m_current before a command runs. A typical edit checks its preconditions, asks a dialog, calls
 * an edit operation, rebuilds the list through Refill and then selects a row by index. Refilling
 * resets m_current and deletes every row, so handlers copy the indexes they still need beforehand.
 */
#include "DvdGui/structure/VtsTitlesView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <utility>

#include "DVD/edit/PgcOperations.h"
#include "DVD/edit/TitleOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VmgTitles.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/OpenDestination.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/structure/EntryPgcSelDlg.h"
#include "DvdGui/structure/ListColumnWidths.h"
#include "DvdGui/structure/PrgsSelDlg.h"
#include "DvdGui/structure/TtlPgcSelDlg.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"

namespace {

constexpr std::uint32_t kListStyle = 0x4775C9;
constexpr ColorRef kProblemColor = 0x0000C8;  // RGB(200, 0, 0)
constexpr std::uint32_t kTitleRowState = TLIS_EXPANDEDONCE;
constexpr std::uint32_t kChapterRowState = TLIS_EXPANDEDONCE;
// A title's tip lists this many messages of its chapters, then " ... ".
constexpr int kMaxTipMessages = 19;

// The order fixes the column numbers used elsewhere: AddRows writes PGC numbers to column 1 and
// program numbers to column 2. The first column has no heading and holds the row labels.
constexpr CSavedColumn kColumns[] = {{"", 150, 100}, {"PGC", 80, 40}, {"Program", 80, 40}};

// Prefix of the keys under which column widths are saved. Fill appends the column number, so
// column 0 is looked up as "VTV_CW0"; changing the prefix would lose the widths users have saved.
constexpr const char* kWidthSettings = "VTV_CW";

// The picked PGC and programs of "Select Program ".
struct ProgramPick {
  // Zero-based, as in CChapter; the list adds 1 when it shows PGC and program numbers.
  std::uint16_t pgc = 0;
  CDynArray<std::uint16_t> programs;
};

// Runs the program picker modally. A cancelled dialog and an accepted one with nothing picked both
// give nullopt, so callers may read programs[0] without checking the count.
std::optional<ProgramPick> PickPrograms(bool multiple, const CDvdNode* titleSet,
                                        std::optional<std::pair<std::uint16_t, std::uint16_t>> initial,
                                        QWidget* parent) {
  CPrgsSelDlg dialog(multiple, titleSet, initial, parent);
  if (dialog.exec() != QDialog::Accepted || dialog.GetPrograms().GetCount() == 0) return std::nullopt;
  ProgramPick pick;
  pick.pgc = dialog.GetPgc();
  pick.programs = dialog.GetPrograms();
  return pick;
}

// Where a picker starts for a new chapter after (or in place of) chapter n: chapter 0 its own pair,
// any later one the program after chapter n - 1.
std::pair<std::uint16_t, std::uint16_t> ChapterPreselection(const CTitle& title, std::uint32_t n) {
  // Example: for n = 3, with chapter 2 at PGC 0, program 4, the picker starts at PGC 0, program 5.
  // Chapter 0 has no predecessor, so its own pair is used; this reads chapter 0 and so needs a
  // title with at least one chapter.
  if (n == 0) {
    const CChapter& c = title.GetChapter(0);
    return {c.pgc, c.program};
  }
  const CChapter& before = title.GetChapter(n - 1);
  return {before.pgc, static_cast<std::uint16_t>(before.program + 1)};
}

}  // namespace

CVtsTitlesView::CVtsTitlesView() { setObjectName("VTS titles"); }

CVtsTitlesView::~CVtsTitlesView() = default;

// Builds the list in a fixed order: the columns must exist before Refill writes texts into them.
// No title list needs to be set yet, in which case Refill leaves the "no titles" row. The view
// shows itself only if style contains the bit 0x10000000.
bool CVtsTitlesView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                            std::uint32_t id) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(QPoint(0, 0), rect.size()), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  InsertSavedColumns(*m_list, kWidthSettings, kColumns);
  // Both the list and its viewport are watched, as Qt can deliver events to either widget of a
  // scroll area. eventFilter gets the events of both.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  Refill();
  if (style & 0x10000000u) show();
  return true;
}

void CVtsTitlesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize can arrive before Create has made the list, hence the test.
  if (m_list) m_list->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------------------
// Content

bool CVtsTitlesView::IsEditable() const { return m_titles && m_titles->IsEditable(); }

// The title set is the parent node of the title list; it is null while no list is shown.
CDvdNode* CVtsTitlesView::GetTitleSet() const { return m_titles ? m_titles->GetParent() : nullptr; }

// Searches the VMG's table from the start and returns the zero-based index of the first match. It
// also returns -1 when there is no title list or its title set belongs to no disc.
int CVtsTitlesView::FindVmgTitle(std::uint32_t t) const {
  const CDvdNode* titleSet = GetTitleSet();
  const CDvd* dvd = titleSet ? titleSet->GetDisc() : nullptr;
  if (!dvd) return -1;
  // Table entries count title sets from 0 while GetNumber counts from 1: title set number 2
  // matches entries whose titleSet is 1.
  const int vts = titleSet->GetNumber() - 1;
  const CVmgTitles& table = dvd->GetVmg().GetVmgTitles();
  for (std::uint32_t k = 0; k < table.GetCount(); ++k)
    if (table.GetEntry(k).titleSet == vts && table.GetEntry(k).title == t) return static_cast<int>(k);
  return -1;
}

void CVtsTitlesView::SetNode(CTitleList* titles, const CVtsTitlesViewState* state) {
  m_titles = titles;
  // The old indexes refer to the previous title list and must not be applied to the new one.
  m_current = {};
  SetViewState(state ? *state : CVtsTitlesViewState{});
}

// Rebuilds the whole list and opens the titles whose indexes are in expanded. It selects nothing
// and leaves no current row, so callers restore the selection themselves.
void CVtsTitlesView::Fill(const CDynArray<std::uint16_t>& expanded) {
  m_current = {};
  if (!m_list) return;
  // The list is laid out once, when every row is in, not after each.
  m_list->SetRedraw(false);
  // Redrawing must be switched on again even if filling fails, or the list would stay frozen. The
  // exception is passed on: Refill logs it, while SetViewState lets it through to its caller.
  try {
    AddRows(expanded);
  } catch (...) {
    m_list->SetRedraw(true);
    throw;
  }
  m_list->SetRedraw(true);
  // A first column the user never sized shows its labels whole ("Title 1   (vmg title 1)").
  FitUnsavedColumnWidth(*m_list, 0, kWidthSettings + std::string("0"), kColumns[0].width, kColumns[0].minimum);
}

// Creates one row per title with its chapters as children. A row's m_data is its index among its
// siblings, which is what RowOf and ItemOf rely on. The problems of the chapters are collected on
// the way and put on the title row once all its chapters are done.
void CVtsTitlesView::AddRows(const CDynArray<std::uint16_t>& expanded) {
  m_list->DeleteAllItems();
  const CPgcList* pgcs = m_titles ? m_titles->GetPgcList() : nullptr;
  if (!m_titles || m_titles->GetCount() == 0) {
    CTreeListItem* row = m_list->InsertItem("no titles", kChapterRowState);
    // The value -1 marks the placeholder row. RowOf maps it to no row, and the code that collects
    // expanded titles skips it.
    row->m_data = static_cast<std::uintptr_t>(-1);
    return;
  }
  for (std::uint32_t t = 0; t < m_titles->GetCount(); ++t) {
    const CTitle* title = m_titles->GetTitle(t);
    std::string label = FormatText("Title %u", t + 1);
    // Both numbers are shown counted from 1: t = 0 named by table entry 2 reads "Title 1   (vmg
    // title 3)". A title that no entry names keeps the short label.
    if (const int k = FindVmgTitle(t); k >= 0) label += FormatText("   (vmg title %d)", k + 1);
    const bool open = std::find(expanded.begin(), expanded.end(), t) != expanded.end();
    CTreeListItem* titleRow = m_list->InsertItem(label, kTitleRowState | (open ? std::uint32_t{TLIS_EXPANDED} : 0u));
    titleRow->m_data = t;

    std::string numbers;
    // Lists the title's PGCs, with the one flagged as entry in angle brackets: PGCs 0 (entry) and
    // 2 give "<1>, 3". Without a PGC list the column stays empty.
    if (pgcs) {
      CDynArray<std::uint16_t> list;
      pgcs->GetTitlePgcs(t, list);
      for (std::uint16_t p : list) {
        const CPgc* pgc = pgcs->GetPgc(p);
        if (!numbers.empty()) numbers += ", ";
        numbers += FormatText(pgc && (pgc->Fields().category & kPgcEntryBit) ? "<%d>" : "%d", p + 1);
      }
    }
    titleRow->SetText(numbers, 1);

    std::string tip;
    int messages = 0;
    for (std::uint32_t n = 0; n < title->GetChapterCount(); ++n) {
      const CChapter& chapter = title->GetChapter(n);
      CTreeListItem* row = m_list->InsertItem(FormatText("Chapter %u", n + 1), kChapterRowState, titleRow);
      row->m_data = n;
      row->SetText(FormatText("%d", chapter.pgc + 1), 1);
      row->SetText(FormatText("%d", chapter.program + 1), 2);
      std::string message;
      // ResolveChapter reports a problem by returning no node and filling in the message. The
      // chapter is marked only when both hold, so a red row always has a tip to explain it.
      if (title->ResolveChapter(n, &message).m_node || message.empty()) continue;
      row->SetTextColor(kProblemColor, -1);
      row->SetTip(message, -1);
      // The first 19 messages go into the title's tip one per line, the 20th adds " ... " instead
      // of its text, and later ones add nothing. The count goes on in each case, so the dots
      // appear just once.
      if (messages < kMaxTipMessages) {
        if (!tip.empty()) tip += "\n";
        tip += message;
      } else if (messages == kMaxTipMessages) {
        tip += "\n ... ";
      }
      ++messages;
    }
    // Done after the chapter loop because the tip is complete only then. One unresolved chapter is
    // enough to turn the title red.
    if (messages > 0) {
      titleRow->SetTextColor(kProblemColor, -1);
      titleRow->SetTip(tip, -1);
    }
  }
}

// Rebuilds the list after an edit while keeping titles open. The expanded indexes have to be read
// first, since Fill deletes the rows that hold them. The selection is not kept; callers follow up
// with SelectRow. Standard exceptions end here and are logged, so a failed refill does not break
// off the command that asked for it.
void CVtsTitlesView::Refill() {
  try {
    CDynArray<std::uint16_t> expanded;
    for (CTreeListItem* row = m_list ? m_list->GetFirstItem() : nullptr; row; row = row->GetNextSibling())
      if (row->IsExpanded() && row->m_data != static_cast<std::uintptr_t>(-1))
        expanded.Add(static_cast<std::uint16_t>(row->m_data));
    Fill(expanded);
  } catch (const std::exception&) {
    AppServices().LogError("Ops. CVtsTitlesView::Refill");
  }
}

// Converts a list item to indexes. A null item, the placeholder row or a title index beyond the
// current list gives an empty reference. The chapter index is not compared with the title's
// chapter count here, so users of the result check it themselves.
CVtsTitlesView::CRowRef CVtsTitlesView::RowOf(const CTreeListItem* item) const {
  CRowRef row;
  if (!item || !m_titles || item->m_data == static_cast<std::uintptr_t>(-1)) return row;
  const CTreeListItem* parent = item->GetParent();
  // A title row has no parent or the list's root item as parent; a row below any other item is a
  // chapter, and its title index comes from that parent.
  const bool chapter = parent && parent != m_list->GetRootItem();
  const std::uintptr_t t = chapter ? parent->m_data : item->m_data;
  if (t >= m_titles->GetCount()) return row;
  row.title = static_cast<int>(t);
  if (chapter) row.chapter = static_cast<int>(item->m_data);
  return row;
}

// The reverse of RowOf. Chapter indexes start at 0 again in each title, so a chapter is searched
// for with its title's row given as the parent. The result is null if the row does not exist.
CTreeListItem* CVtsTitlesView::ItemOf(const CRowRef& row) const {
  if (!m_list || row.title < 0) return nullptr;
  CTreeListItem* titleRow = m_list->FindItemByData(static_cast<std::uintptr_t>(row.title), nullptr);
  if (!titleRow || row.chapter < 0) return titleRow;
  return m_list->FindItemByData(static_cast<std::uintptr_t>(row.chapter), titleRow);
}

// Looks the title up anew from m_current on each call, so no title pointer is kept from one
// command to the next.
CTitle* CVtsTitlesView::CurrentTitle() const {
  return m_titles && m_current.title >= 0 ? m_titles->GetTitle(static_cast<std::uint32_t>(m_current.title)) : nullptr;
}

// In a multi-selection list the first selected item counts, otherwise the caret item. If that
// yields nothing the first selected item is tried, and with no item at all m_current becomes
// empty.
void CVtsTitlesView::TakeSelectedAsCurrent() {
  if (!m_list) return;
  CTreeListItem* item = (m_list->GetStyle() & TLS_MULTISELECT) ? m_list->GetFirstSelectedItem() : m_list->GetCaretItem();
  if (!item) item = m_list->GetFirstSelectedItem();
  m_current = RowOf(item);
}

// Opens the parents of the row before selecting it, so that a chapter in a collapsed title becomes
// visible. An index without a row leaves the selection as it is. m_current is not changed.
void CVtsTitlesView::SelectRow(const CRowRef& row) {
  CTreeListItem* item = ItemOf(row);
  if (!item) return;
  m_list->ExpandParents(item, 0);
  m_list->SelectItem(item, 0, false, false);
}

void CVtsTitlesView::FocusList() {
  if (m_list) m_list->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// View state

CVtsTitlesViewState CVtsTitlesView::GetViewState() const {
  CVtsTitlesViewState state;
  if (!m_list) return state;
  // Picks the item by the same rule as TakeSelectedAsCurrent, but leaves m_current alone because
  // this method is const.
  CTreeListItem* item = (m_list->GetStyle() & TLS_MULTISELECT) ? m_list->GetFirstSelectedItem() : m_list->GetCaretItem();
  if (!item) item = m_list->GetFirstSelectedItem();
  const CRowRef row = RowOf(item);
  const CTitle* title = m_titles && row.title >= 0 ? m_titles->GetTitle(static_cast<std::uint32_t>(row.title)) : nullptr;
  // Level 2 stands for a chapter and level 1 for a title. With no usable row the level keeps its
  // default, and SetViewState then takes its branch for level 0 and selects the first row.
  if (title && row.chapter >= 0 && static_cast<std::uint32_t>(row.chapter) < title->GetChapterCount()) {
    state.level = 2;
    state.title = row.title;
    state.chapter = row.chapter;
  } else if (title && row.chapter < 0) {
    state.level = 1;
    state.title = row.title;
  }
  // The row's position on the screen is stored too, so that SetViewState can scroll a restored
  // chapter back to the same place.
  if (item) state.row = m_list->GetItemScreenRow(item);
  for (CTreeListItem* r = m_list->GetFirstItem(); r; r = r->GetNextSibling())
    if (r->IsExpanded() && r->m_data != static_cast<std::uintptr_t>(-1))
      state.expandedTitles.Add(static_cast<std::uint16_t>(r->m_data));
  return state;
}

// Refills the list first, since the state can only be applied to existing rows, then looks for the
// saved row. Anything that has disappeared falls back one step: a missing chapter selects its
// title, a missing title the first row.
void CVtsTitlesView::SetViewState(const CVtsTitlesViewState& state) {
  Fill(state.expandedTitles);
  // With no titles the list holds just the placeholder, and there is nothing to select.
  if (!m_titles || m_titles->GetCount() == 0 || !m_list) return;
  CTreeListItem* first = m_list->GetFirstItem();
  if (state.level == 0) {
    m_list->SelectItem(first, 0, false, false);
    return;
  }
  CTreeListItem* titleRow = m_list->FindItemByData(static_cast<std::uintptr_t>(state.title), nullptr);
  if (!titleRow) {
    m_list->SelectItem(first, 0, false, false);
    m_list->ScrollItemToRow(first, state.row);
    return;
  }
  if (state.level == 1) {
    m_list->SelectItem(titleRow, 0, false, false);
    return;
  }
  CTreeListItem* row = m_list->FindItemByData(static_cast<std::uintptr_t>(state.chapter), titleRow);
  if (!row) row = titleRow;
  m_list->ExpandParents(row, 0);
  m_list->SelectItem(row, 0, false, false);
  m_list->ScrollItemToRow(row, state.row);
}

void CVtsTitlesView::SelectLocation(const CFieldRef& where) {
  // A reference is accepted only if its node is a direct child of the shown title list; others
  // change neither the selection nor the focus.
  if (!m_titles || !where.m_node || where.m_node->GetParent() != m_titles) return;
  const int t = m_titles->IndexOfChild(where.m_node);
  if (t < 0) return;
  CRowRef row{t, -1};
  // The title is selected first, even when a chapter is wanted. If the chapter index has no row,
  // the second SelectRow does nothing and the title stays selected.
  SelectRow(row);
  if (where.m_fieldId == TITLE_FIELD_CHAPTER) {
    row.chapter = static_cast<int>(where.m_index);
    SelectRow(row);
  }
  FocusList();
}

// ---------------------------------------------------------------------------------------------------
// Commands

CFieldRef CVtsTitlesView::GetDestination(const CRowRef& row) const {
  // An empty reference means that there is nothing to open. The menu uses this to disable its open
  // items and OnOpenDestination to return early. The reason for a failed resolve is dropped here,
  // as AddRows already shows it for chapters.
  if (!m_titles || row.title < 0) return CFieldRef();
  std::string ignored;
  if (row.chapter < 0) return m_titles->ResolveTitle(static_cast<std::uint32_t>(row.title), &ignored);
  const CTitle* title = m_titles->GetTitle(static_cast<std::uint32_t>(row.title));
  if (!title || static_cast<std::uint32_t>(row.chapter) >= title->GetChapterCount()) return CFieldRef();
  return title->ResolveChapter(static_cast<std::uint32_t>(row.chapter), &ignored);
}

// Enables the items from m_current, not from the list's selection, so m_current must be set before
// the call.
std::unique_ptr<QMenu> CVtsTitlesView::BuildContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const bool editable = IsEditable();
  const CTitle* title = CurrentTitle();
  const std::uint32_t chapters = title ? title->GetChapterCount() : 0;
  const bool onRow = title != nullptr;
  const bool onChapter = onRow && m_current.chapter >= 0;
  // The destination is resolved now, so the open items are offered only if the current row leads
  // to an existing node.
  const bool destination = GetDestination(m_current).m_node != nullptr;
  const bool rows = m_list && m_list->GetFirstItem();
  AddMenuItem(menu.get(), ID_ADD_TITLE, "Add &title", "T",
              editable && m_titles && m_titles->GetCount() < kMaxTitles, false);
  AddMenuItem(menu.get(), ID_DELETE_TITLE, "Delete &title", "", editable && onRow, false);
  AddMenuItem(menu.get(), ID_DELETE_TITLE_WITH_PGCS, "Delete title with PGCs", "", editable && onRow, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_ASSIGN_PGCS, "&Assign PGCs ...", "A", editable && onRow, false);
  AddMenuItem(menu.get(), ID_SET_ENTRY_PGC, "Set &Entry PGC ...", "E", editable && onRow, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_ADD_CHAPTERS, "Add &chapter(s)", "C", editable && onRow && chapters < kMaxChapters, false);
  AddMenuItem(menu.get(), ID_INSERT_CHAPTERS, "&Insert chapter(s)", "Ins",
              editable && onRow && chapters < kMaxChapters, false);
  AddMenuItem(menu.get(), ID_DELETE_CHAPTER, "&Delete chapter", "Del", editable && onRow && chapters > 1, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_EDIT_CHAPTER, "&Edit chapter", "Space", editable && onChapter, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_OPEN_DESTINATION, "&Open destination", "Ctrl+Space", destination, false);
  AddMenuItem(menu.get(), ID_OPEN_DESTINATION_NEW_WINDOW, "Open destination in new &window", "Ctrl+Shift+Space",
              destination, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_EXPAND_ALL, "&Expand all", "Shift+E", rows, false);
  AddMenuItem(menu.get(), ID_COLLAPSE_ALL, "&Collapse all", "Shift+C", rows, false);
  return menu;
}

void CVtsTitlesView::RunCommand(int id) {
  switch (id) {
    case ID_ADD_TITLE: OnAddTitle(); break;
    case ID_ADD_CHAPTERS: OnAddChapters(); break;
    case ID_EDIT_CHAPTER: OnEditChapter(); break;
    case ID_INSERT_CHAPTERS: OnInsertChapters(); break;
    case ID_OPEN_DESTINATION: OnOpenDestination(false); break;
    case ID_OPEN_DESTINATION_NEW_WINDOW: OnOpenDestination(true); break;
    case ID_DELETE_TITLE: OnDeleteTitle(false); break;
    case ID_DELETE_TITLE_WITH_PGCS: OnDeleteTitle(true); break;
    case ID_DELETE_CHAPTER: OnDeleteChapter(); break;
    case ID_EXPAND_ALL: ExpandAll(true); break;
    case ID_COLLAPSE_ALL: ExpandAll(false); break;
    case ID_ASSIGN_PGCS: OnAssignPgcs(); break;
    case ID_SET_ENTRY_PGC: OnSetEntryPgc(); break;
    default: break;
  }
}

// Replaces one chapter's PGC and program with a single pick. It does nothing on a title row, and
// cancelling the dialog changes nothing.
void CVtsTitlesView::OnEditChapter() {
  CTitle* title = CurrentTitle();
  if (!IsEditable() || !title || m_current.chapter < 0) return;
  const auto n = static_cast<std::uint32_t>(m_current.chapter);
  if (n >= title->GetChapterCount()) return;
  // Copied because Refill clears m_current; without the copy there would be no row left to select
  // afterwards.
  const CRowRef row = m_current;
  if (auto pick = PickPrograms(false, GetTitleSet(), ChapterPreselection(*title, n), this)) {
    EditChapter(*title, n, CChapter{pick->pgc, pick->programs[0]});
    Refill();
    SelectRow(row);
  }
  FocusList();
}

void CVtsTitlesView::OnInsertChapters() {
  CTitle* title = CurrentTitle();
  if (!IsEditable() || !title || m_current.chapter < 0) return;
  const auto n = static_cast<std::uint32_t>(m_current.chapter);
  if (n >= title->GetChapterCount() || title->GetChapterCount() >= kMaxChapters) return;
  const CRowRef row = m_current;
  // The picker allows several programs here, unlike when a chapter is edited. Afterwards the same
  // index n is selected again, whichever chapter stands there by then.
  if (auto pick = PickPrograms(true, GetTitleSet(), ChapterPreselection(*title, n), this)) {
    CEditNotes notes("insert chapter");
    InsertChapters(*title, n, pick->pgc, pick->programs, &notes);
    Refill();
    SelectRow(row);
  }
  FocusList();
}

void CVtsTitlesView::OnAddTitle() {
  // IsEditable is false without a title list, so m_titles can be used after this test.
  if (!IsEditable() || m_titles->GetCount() >= kMaxTitles) return;
  if (auto pick = PickPrograms(true, GetTitleSet(), std::nullopt, this)) {
    const int index = AddVtsTitle(*m_titles, pick->pgc, pick->programs);
    Refill();
    // A negative index from AddVtsTitle names no row, and nothing is selected then.
    if (index >= 0) SelectRow({index, -1});
  }
  FocusList();
}

void CVtsTitlesView::OnAddChapters() {
  CTitle* title = CurrentTitle();
  if (!IsEditable() || !title || title->GetChapterCount() >= kMaxChapters) return;
  // The picker starts one program after the title's last chapter: a last chapter at PGC 1, program
  // 3 gives PGC 1, program 4. A title without chapters gives no starting point.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> initial;
  if (const std::uint32_t count = title->GetChapterCount(); count > 0) {
    const CChapter& last = title->GetChapter(count - 1);
    initial = std::make_pair(last.pgc, static_cast<std::uint16_t>(last.program + 1));
  }
  const int t = m_current.title;
  if (auto pick = PickPrograms(true, GetTitleSet(), initial, this)) {
    CEditNotes notes("add chapter");
    const int last = AddChapters(*title, pick->pgc, pick->programs, &notes);
    Refill();
    // Selecting the title first leaves a sensible selection if AddChapters returns a negative
    // index; otherwise the last added chapter replaces it.
    SelectRow({t, -1});
    if (last >= 0) SelectRow({t, last});
  }
  FocusList();
}

// The menu offers "Delete chapter" only for a title of several chapters; the key asks the same, so
// no title is left without chapters.
void CVtsTitlesView::OnDeleteChapter() {
  CTitle* title = CurrentTitle();
  if (!IsEditable() || !title || m_current.chapter < 0) return;
  const auto n = static_cast<std::uint32_t>(m_current.chapter);
  const std::uint32_t count = title->GetChapterCount();
  if (count <= 1 || n >= count) return;
  const int t = m_current.title;
  {
    CEditNotes notes("delete chapter");
    DeleteChapter(*title, n, &notes);
  }
  Refill();
  // count is the number before the deletion. The chapter that moved into the gap is selected, or
  // the new last one: of 5 chapters, deleting n = 2 selects index 2, deleting n = 4 selects index
  // 3.
  SelectRow({t, static_cast<int>(n + 1 < count ? n : n - 1)});
  FocusList();
}

void CVtsTitlesView::OnDeleteTitle(bool withPgcs) {
  CTitle* title = CurrentTitle();
  if (!IsEditable() || !title) return;
  if (!m_titles->GetRoot()) return;
  const auto t = static_cast<std::uint32_t>(m_current.title);
  // A refused delete (the last title of a title set with its PGCs) says why in the box.
  CEditNotes notes(withPgcs ? "delete VTS title with PGCs" : "delete VTS title");
  DeleteVtsTitle(*m_titles, t, withPgcs, &notes);
  Refill();
  const std::uint32_t count = m_titles->GetCount();
  // Here count is read after the deletion. Deleting t = 2 of 3 titles leaves 2 and selects index
  // 1; after a refused delete t is still below count, so the same title is selected again.
  if (count > 0) SelectRow({static_cast<int>(t < count ? t : count - 1), -1});
  FocusList();
}

void CVtsTitlesView::OnAssignPgcs() {
  CTitle* title = CurrentTitle();
  CPgcList* pgcs = m_titles ? m_titles->GetPgcList() : nullptr;
  if (!IsEditable() || !title || !pgcs) return;
  const auto t = static_cast<std::uint32_t>(m_current.title);
  CTtlPgcSelDlg dialog(title, this);
  // Accepting the dialog with no PGC picked counts as cancelling, so this command never assigns an
  // empty set.
  if (dialog.exec() == QDialog::Accepted && dialog.GetPgcs().GetCount() > 0) {
    AssignPgcsToTitle(*pgcs, t, dialog.GetPgcs(), dialog.GetEntry());
    Refill();
    SelectRow({static_cast<int>(t), -1});
  }
  FocusList();
}

void CVtsTitlesView::OnSetEntryPgc() {
  CPgcList* pgcs = m_titles ? m_titles->GetPgcList() : nullptr;
  if (!IsEditable() || !CurrentTitle() || !pgcs) return;
  const auto t = static_cast<std::uint32_t>(m_current.title);
  CEntryPgcSelDlg dialog(t, pgcs, this);
  if (dialog.exec() == QDialog::Accepted) {
    // The dialog returns a PGC index; if the list has no PGC there, the entry PGC stays as it was.
    if (CPgc* pgc = pgcs->GetPgc(dialog.GetPgc())) {
      SetTitleEntryPgc(*pgcs, *pgc, t);
      Refill();
      SelectRow({static_cast<int>(t), -1});
    }
  }
  FocusList();
}

void CVtsTitlesView::OnOpenDestination(bool newWindow) {
  const CFieldRef destination = GetDestination(m_current);
  if (!destination.m_node) return;
  OpenDestination(destination, newWindow);
}

// Goes through the top-level rows and applies the change to each with its children. The title list
// itself is not touched, so this also works when it is not editable.
void CVtsTitlesView::ExpandAll(bool expand) {
  if (!m_list) return;
  for (CTreeListItem* row = m_list->GetFirstItem(); row; row = row->GetNextSibling())
    m_list->ExpandAll(row, expand ? 0 : 1);
}

// ---------------------------------------------------------------------------------------------------
// Notices and keys

std::intptr_t CVtsTitlesView::OnNotify(std::uintptr_t id, NMHDR* header) {
  // Only notices of the view's own list are handled. This check also has to come before the cast,
  // which is valid only for a tree list's notices.
  if (id != kListId || !header) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  switch (header->code) {
    case TLN_DBLCLK: {
      // The clicked item decides, not the selection. With Ctrl the double click opens the
      // destination, in a new window if Shift is held too; without Ctrl it edits a chapter and
      // does nothing on a title row.
      m_current = RowOf(notice->item);
      const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
      if (modifiers & Qt::ControlModifier)
        OnOpenDestination(modifiers & Qt::ShiftModifier);
      else if (m_current.chapter >= 0)
        OnEditChapter();
      break;
    }
    case TLN_RCLICK: {
      // Has to be set before the menu is built, because both the enabled state of the items and
      // the command chosen from them depend on it.
      m_current = RowOf(notice->item);
      RunPopupMenu(*BuildContextMenu(), QPoint(notice->value1, notice->value2), [this](int id) { RunCommand(id); });
      break;
    }
    case TLN_COLUMNRESIZED: SaveColumnWidth(*m_list, kWidthSettings, std::size(kColumns), notice->column); break;
    default:
      break;
  }
  return 0;
}

bool CVtsTitlesView::eventFilter(QObject* watched, QEvent* event) {
  // Tells which keys the view wants. A letter with Ctrl alone is left to others, so Ctrl+C or
  // Ctrl+A is not taken here; with Shift held the letter is accepted, as Shift+E and Shift+C are
  // commands.
  auto handles = [](const QKeyEvent& k) {
    switch (k.key()) {
      case Qt::Key_Insert:
      case Qt::Key_Delete:
      case Qt::Key_Space:
        return true;
      case Qt::Key_A:
      case Qt::Key_C:
      case Qt::Key_E:
      case Qt::Key_T:
        return !(k.modifiers() & Qt::ControlModifier) || (k.modifiers() & Qt::ShiftModifier);
      default:
        return false;
    }
  };
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, handles);
  if (!key) return QWidget::eventFilter(watched, event);
  // Keys act on the selected row, so any row remembered from an earlier click is replaced first.
  TakeSelectedAsCurrent();
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
  if (key->type() == QEvent::KeyPress) {
    switch (key->key()) {
      case Qt::Key_Insert: OnInsertChapters(); return true;
      case Qt::Key_A:
        if (ctrl || shift) return false;
        OnAssignPgcs();
        return true;
      case Qt::Key_C:
        // Shift is tested before Ctrl, so Ctrl+Shift+C collapses as well; Ctrl alone is passed on.
        // Key_E below follows the same order.
        if (shift) {
          ExpandAll(false);
          return true;
        }
        if (ctrl) return false;
        OnAddChapters();
        return true;
      case Qt::Key_E:
        if (shift) {
          ExpandAll(true);
          return true;
        }
        if (ctrl) return false;
        OnSetEntryPgc();
        return true;
      case Qt::Key_T:
        if (ctrl || shift) return false;
        OnAddTitle();
        return true;
      case Qt::Key_Delete: OnDeleteChapter(); return true;
      case Qt::Key_Space: return true;  // acted on when released
      default: return false;
    }
  }
  // Only key releases get this far, and Space is the one that acts on release.
  if (key->key() != Qt::Key_Space) return false;
  // A held key can produce repeated release events in Qt. They are swallowed, so the command runs
  // once, when the key is really let go.
  if (key->isAutoRepeat()) return true;
  // The modifiers are those of the release event. Ctrl opens the destination, Ctrl+Shift in a new
  // window; without Ctrl the chapter is edited.
  if (ctrl)
    OnOpenDestination(shift);
  else
    OnEditChapter();
  return true;
}
