/*
 * Shows the blocks of one program chain as rows of a list and turns keys, the pop-up menu and
 * double clicks into edits of that chain. Fill makes a row per block and stores the block index in
 * it, and this index is how selection, commands and notices refer to the model. Menu and key
 * commands first set m_current from the selection, then RunCommand tests IsCommandEnabled and
 * calls a handler. The handlers that change the structure let an edit function do the work and
 * call Reshow, because block indices may have shifted. While m_quiet is set, the owner hears
 * nothing of selection changes.
 */
#include "DvdGui/structure/PgcProgramsView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <set>

#include "DVD/edit/Clipboard.h"
#include "DVD/edit/PgcBlockOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/CommandDomain.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/mediaviews/AngleBlockSelectDlg.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/structure/ListColumnWidths.h"
#include "DvdGui/structure/PgcCellAttributesDlg.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

namespace {

constexpr std::uint32_t kListStyle = TLS_MULTISELECT | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT | TLS_HEADER |
                                     TLS_VGRID | TLS_IMAGES | TLS_HEADERFLAG8;
constexpr std::uint32_t kListExStyle = TLXS_STRETCHLAST | TLXS_PAINTEMPTY;
constexpr std::uint32_t kTextColumnFormat = 0x100101;
// The columns whose widths are kept in the settings. The list has one more, without a caption,
// which takes the stretch of the last column and so has no width worth storing.
constexpr int kWidthColumns = 6;
constexpr int kDefaultWidth = 40;
constexpr int kMinimumWidth = 20;
// Marks of a row: a block with menu buttons, a block with a breakpoint, both.
constexpr int kButtonsMark = 1;
// The marks are added up and the sum is the image index: 1 + 8 = 9 shows both. The strip
// MarkImages draws has 16 images, so the sum must stay below 16.
constexpr int kBreakpointMark = 8;

const char* const kCaptions[] = {"Program", "Cells", "Still time", "Command id", "Seamless", "Restricted", ""};

// Gives "PCV_B_CW2" for column 2. Create, Fill and OnNotify must use the same name, or a width the
// user sets would not be found again.
std::string WidthSetting(int column) { return "PCV_B_CW" + std::to_string(column); }

// The format must take exactly one int. Text beyond 127 characters is cut off.
std::string Format(const char* format, int value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The 16 marks of the pane, 16 x 16 each on magenta: blank, a button at 1, a breakpoint at 8, both at 9.
QImage MarkImages() {
  // Image n begins at x = 16 * n, so the button lies at 16, the breakpoint at 128 and the pair at
  // 144. The fill colour must equal the mask colour Create passes with the strip. QPainter does
  // not smooth edges by default, so no half-magenta pixels arise that the mask would miss.
  QImage strip(16 * 16, 16, QImage::Format_ARGB32);
  strip.fill(QColor(255, 0, 255));
  QPainter painter(&strip);
  auto button = [&](int x) {
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(QColor(180, 200, 240));
    painter.drawRoundedRect(x + 2, 4, 11, 8, 2, 2);
  };
  auto breakpoint = [&](int x) {
    painter.setPen(QColor(120, 0, 0));
    painter.setBrush(QColor(210, 0, 0));
    painter.drawEllipse(x + 4, 4, 8, 8);
  };
  button(16 * kButtonsMark);
  breakpoint(16 * kBreakpointMark);
  // In the combined image the breakpoint is drawn last and lies over the button.
  button(16 * (kButtonsMark + kBreakpointMark));
  breakpoint(16 * (kButtonsMark + kBreakpointMark));
  return strip;
}

// The key text is only what the menu is given; the keys the pane acts on are decided in
// KeyCommand. A changed key has to be changed in both places.
struct MenuEntry {
  int id;
  const char* text;
  const char* key;
  bool separatorAfter;
};
const MenuEntry kMenu[] = {
    {CPgcProgramsView::ID_HIDE_BLOCK, "&Hide block", "Ctrl+H", false},
    {CPgcProgramsView::ID_HIDE_BEFORE, "Hide blocks &before this", "Ctrl+Shift+<", false},
    {CPgcProgramsView::ID_HIDE_AFTER, "Hide blocks &after this", "Ctrl+Shift+>", false},
    {CPgcProgramsView::ID_RESTORE_BLOCK, "Rest&ore block", "Ctrl+Shift+Z", true},
    {CPgcProgramsView::ID_REPLACE_BLOCK, "&Replace block ...", "Ctrl+R", false},
    {CPgcProgramsView::ID_SUBSTITUTE_BLOCK, "&Substitute block ...", "", true},
    {CPgcProgramsView::ID_INSERT_BLOCK, "Insert block", "Ins", false},
    {CPgcProgramsView::ID_INSERT_PROGRAM, "Insert program", "Ctrl+Ins", true},
    {CPgcProgramsView::ID_DELETE_BLOCK, "Delete block", "Del", false},
    {CPgcProgramsView::ID_DELETE_PROGRAM, "Delete program", "Ctrl+Del", false},
    {CPgcProgramsView::ID_DELETE_PROGRAM_AND_BLOCKS, "Delete program and block(s)", "Ctrl+Shift+Del", true},
    {CPgcProgramsView::ID_MOVE_PROGRAM_UP, "Move program &up", "", false},
    {CPgcProgramsView::ID_MOVE_PROGRAM_DOWN, "Move program &down", "", true},
    {CPgcProgramsView::ID_ADD_BLOCK, "Add &block", "B", false},
    {CPgcProgramsView::ID_ADD_PROGRAM, "Add &program", "P", false},
    {CPgcProgramsView::ID_APPEND_PGC, "A&ppend copied PGC", "", true},
    {CPgcProgramsView::ID_EDIT_ATTRIBUTES, "&Edit block attributes ...", "Space", true},
    {CPgcProgramsView::ID_TOGGLE_BREAKPOINT, "&Breakpoint On/Off", "F9", false},
    {CPgcProgramsView::ID_REMOVE_BREAKPOINTS, "&Remove Breakpoints", "Ctrl+Shift+F9", true},
    {CPgcProgramsView::ID_SELECT_ALL, "Select &All", "Ctrl+A", false},
};

}  // namespace

// The image size must match the 16 x 16 marks of MarkImages.
CPgcProgramsView::CPgcProgramsView() : m_images(16, 16) { setObjectName("Programs"); }

CPgcProgramsView::~CPgcProgramsView() = default;

bool CPgcProgramsView::Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner) {
  // A further call on a pane that has its list changes nothing, not even the owner.
  if (m_list) return true;
  if (!CreateChildWindow(this, name, 0x10000000u, QRect(), parent, id)) return false;
  m_owner = owner ? owner : parent;
  if (m_images.Add(MarkImages(), qRgb(255, 0, 255)) < 0) return false;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetExStyle(kListExStyle);
  m_list->SetFont(nullptr);
  m_list->SetImageList(&m_images);
  // This loop includes the captionless last column, the next one leaves it out because it has no
  // stored width.
  for (int c = 0; c <= kWidthColumns; ++c) m_list->InsertColumn(kCaptions[c], kTextColumnFormat, kDefaultWidth);
  for (int c = 0; c < kWidthColumns; ++c) RestoreColumnWidth(*m_list, c, WidthSetting(c), kDefaultWidth, kMinimumWidth);
  // Both the list and its viewport are watched, so eventFilter gets the keys whichever of the two
  // receives them.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  return true;
}

void CPgcProgramsView::SetListFont(const QFont* font) {
  if (m_list) m_list->SetFont(font);
}

void CPgcProgramsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The list fills the pane. A resize may arrive before Create has made the list.
  if (m_list) m_list->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------------------
// Content

void CPgcProgramsView::SetNode(CPgc* pgc, const CProgramsViewState* state) {
  m_pgc = pgc;
  // An index into the former PGC means nothing in the new one. The rows must be filled before the
  // state is set, since the selection is restored on rows.
  m_current = -1;
  Fill();
  m_root = pgc ? pgc->GetRoot() : nullptr;
  SetViewState(state ? *state : CProgramsViewState{}, false);
}

void CPgcProgramsView::Fill() {
  if (!m_list) return;
  // Deleting and inserting rows can change the selection, which must not reach the owner. The
  // former value is put back at the end, rather than false, so that a caller that was already
  // quiet stays quiet.
  const bool quiet = m_quiet;
  m_quiet = true;
  m_list->SetRedraw(false);
  m_list->DeleteAllItems();
  if (m_pgc) {
    const CDynArray<std::uint8_t>& map = m_pgc->GetProgramMap();
    const auto programs = static_cast<int>(map.GetCount());
    const std::uint32_t blocks = m_pgc->GetBlockCount();
    // Cells are counted from 1 through the whole PGC, one for each angle of a block. A block with
    // one angle followed by a block with three shows "1" and then "2, 3, 4".
    std::uint32_t cell = 0;
    // Slot -1 holds the blocks before the first program.
    std::uint32_t start = 0;
    // The map holds the index of each program's first block. With the map {0, 2} and 3 blocks,
    // slot -1 is empty, slot 0 covers blocks 0 and 1, and slot 1 covers block 2. Without programs,
    // slot -1 takes all blocks and no row gets a number.
    for (int slot = -1; slot < programs; ++slot) {
      std::uint32_t end = slot + 1 < programs ? map[static_cast<std::uint32_t>(slot + 1)] : blocks;
      // An entry that lies before the previous start or past the last block gives an empty or
      // shortened range, so no block is listed twice or read out of range. As start never passes
      // blocks, the bounds of the clamp stay in order.
      end = std::clamp(end, start, blocks);
      for (std::uint32_t b = start; b < end; ++b) {
        // Only the first row of a program carries its number, counted from 1.
        CTreeListItem* row = m_list->InsertItem(b == start && slot >= 0 ? Format("%d", slot + 1) : std::string());
        // The index is the row's one link to the model, so the rows must be filled again after an
        // edit that moves, adds or removes blocks.
        row->m_data = b;
        std::string cells;
        for (std::uint32_t a = 0; a < m_pgc->GetBlock(b)->GetAngles().GetCount(); ++a)
          cells += Format(cells.empty() ? "%d" : ", %d", static_cast<int>(++cell));
        row->SetText(cells, 1);
        FillBlockColumns(row);
      }
      start = end;
    }
  }
  for (int c = 0; c < kWidthColumns; ++c) FitUnsavedColumnWidth(*m_list, c, WidthSetting(c), kDefaultWidth, kMinimumWidth);
  m_list->SetRedraw(true);
  m_quiet = quiet;
}

// Sets what depends on the block alone. The program and cell columns depend on the blocks before
// it and are set by Fill. A row without a block in the model is left as it is.
void CPgcProgramsView::FillBlockColumns(CTreeListItem* row) {
  const CPgcBlock* block = m_pgc ? m_pgc->GetBlock(static_cast<std::uint32_t>(row->m_data)) : nullptr;
  if (!block) return;
  row->SetText(block->GetStillTime() == kInfiniteStill ? std::string("inf") : Format("%d sec", block->GetStillTime()),
               2);
  row->SetText(Format("%d", block->GetCommandNumber()), 3);
  // A blocked seamless state goes before the flag: the row then reads "no auto" even if the flag
  // is set.
  row->SetText(block->IsSeamlessBlocked() ? "no auto" : block->GetSeamless() ? "yes" : "no", 4);
  row->SetText(block->GetRestricted() ? "yes" : "no", 5);
  const int mark = (block->HasButtons() ? kButtonsMark : 0) + (block->HasBreakpoint() ? kBreakpointMark : 0);
  row->SetImages(mark, mark, mark, mark);
  row->ShowImage(true);
}

void CPgcProgramsView::RefreshBreakpoints() {
  if (!m_list) return;
  // The rows are rewritten in place, which keeps selection and scroll position. This holds only
  // while the blocks keep their number and order; otherwise Reshow is needed.
  for (CTreeListItem* row = m_list->GetFirstItem(); row; row = row->GetNextSibling()) FillBlockColumns(row);
  m_list->viewport()->update();
}

CProgramsViewState CPgcProgramsView::GetViewState() const {
  CProgramsViewState state;
  if (!m_list) return state;
  m_list->SaveSelection(state.selection);
  // The screen row of the first selected item lets SetViewState bring it back to the same height
  // in the window.
  if (CTreeListItem* row = m_list->GetFirstSelectedItem()) state.row = m_list->GetItemScreenRow(row);
  return state;
}

void CPgcProgramsView::SetViewState(const CProgramsViewState& state, bool notify) {
  if (!m_list) return;
  const bool quiet = m_quiet;
  // With notify set this also lifts the quiet of an outer caller until the end of the call.
  m_quiet = !notify;
  // Rows selected so far must not stay selected beside the restored ones.
  for (CTreeListItem* row = m_list->GetFirstItem(); row; row = row->GetNextSibling()) row->Select(false);
  m_list->RestoreSelection(state.selection);
  CTreeListItem* first = m_list->GetFirstSelectedItem();
  if (!first) {
    // An empty PGC has no row for block 0; then nothing is selected or scrolled.
    if (CTreeListItem* zero = m_list->FindItemByData(0, nullptr)) {
      m_list->SelectItem(zero, 0, false, false);
      first = zero;
    }
  } else if (notify) {
    // The owner is told the first selected block, the same value OnNotify reports for a selection
    // of several rows.
    NotifyOwner(static_cast<std::int32_t>(first->m_data));
  }
  if (first) m_list->ScrollItemToRow(first, state.row);
  m_list->viewport()->update();
  m_quiet = quiet;
}

void CPgcProgramsView::SelectBlock(int index, bool notify) {
  // A negative index, or one without a row, is ignored, so callers can hand on a failed result.
  if (!m_list || index < 0) return;
  CTreeListItem* row = m_list->FindItemByData(static_cast<std::uintptr_t>(index), nullptr);
  if (!row) return;
  const bool quiet = m_quiet;
  m_quiet = !notify;
  m_list->SelectItem(row, 0, false, false);
  m_quiet = quiet;
}

// A place outside the shown PGC is ignored. A block that is found is selected with a notice, so
// the owner follows the jump.
void CPgcProgramsView::SelectLocation(const CFieldRef& where) {
  if (!m_pgc || !where.IsWithin(m_pgc)) return;
  int block = -1;
  // For a program the map gives the block to select: with the map {0, 2}, index 1 selects block 2.
  if (where.m_node == m_pgc && where.m_fieldId == PGC_FIELD_PROGRAM) {
    if (where.m_index < m_pgc->GetProgramCount()) block = m_pgc->GetProgramMap()[static_cast<std::uint32_t>(where.m_index)];
  } else if (NodeOfClass<CPgcBlock>(where.m_node) && where.m_fieldId <= PGC_BLOCK_FIELD_VOBU) {
    block = m_pgc->IndexOfChild(where.m_node);
  }
  if (block < 0) return;
  SelectBlock(block, true);
  if (parentWidget()) parentWidget()->setFocus();
  m_list->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// Selection and state of the commands

void CPgcProgramsView::NotifyOwner(std::int32_t value) {
  // Nothing is sent while the pane is quiet or when the owner cannot receive notices.
  auto* owner = dynamic_cast<CNotifyReceiver*>(m_owner);
  if (!owner || m_quiet) return;
  CPgcPaneNotify notice;
  notice.hdr.window = this;
  notice.hdr.id = CNotifyReceiver::GetControlId(this);
  notice.hdr.code = TLN_SELCHANGED;
  notice.value = value;
  // The notice lives on the stack, so the owner must read it during the call and not keep the
  // pointer. The header must stay the first member of CPgcPaneNotify for a receiver that casts the
  // pointer back to reach the value.
  owner->OnNotify(notice.hdr.id, &notice.hdr);
}

void CPgcProgramsView::SetCurrentToFirstSelected() {
  CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr;
  m_current = row ? static_cast<int>(row->m_data) : -1;
}

int CPgcProgramsView::CurrentBlock() const {
  // m_current can outlast an edit that removes blocks, so it is checked against the present count:
  // with 3 blocks left, a current row of 4 counts as none.
  return m_pgc && m_current >= 0 && static_cast<std::uint32_t>(m_current) < m_pgc->GetBlockCount() ? m_current : -1;
}

std::vector<std::uint32_t> CPgcProgramsView::SelectedBlocks() const {
  std::vector<std::uint32_t> blocks;
  if (!m_list || CurrentBlock() < 0) return blocks;
  // The current block comes first whether or not its row is still selected; after it come the
  // selected rows below. The result is the whole selection only when the current row is the first
  // selected one, as SetCurrentToFirstSelected makes it.
  blocks.push_back(static_cast<std::uint32_t>(m_current));
  CTreeListItem* current = m_list->FindItemByData(static_cast<std::uintptr_t>(m_current), nullptr);
  for (CTreeListItem* row = current ? m_list->GetNextSelectedItem(current) : nullptr; row;
       row = m_list->GetNextSelectedItem(row))
    blocks.push_back(static_cast<std::uint32_t>(row->m_data));
  return blocks;
}

int CPgcProgramsView::SelectedCount() const {
  // Counts from the top of the list without regard to m_current, unlike SelectedBlocks.
  int count = 0;
  for (CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr; row; row = m_list->GetNextSelectedItem(row))
    ++count;
  return count;
}

bool CPgcProgramsView::IsEditable() const { return m_pgc && m_pgc->IsEditable(); }

bool CPgcProgramsView::IsFirstPlay() const { return m_pgc && (m_pgc->GetDomain() & DOMAIN_FP); }

bool CPgcProgramsView::StartsProgram(std::uint32_t block) const {
  // A block before the first program belongs to none and gives false. With the map {0, 2}, block 2
  // starts program 1, while block 3 only belongs to it. A PGC must be set.
  const int p = m_pgc->GetProgramOfBlock(block);
  return p >= 0 && m_pgc->GetProgramMap()[static_cast<std::uint32_t>(p)] == block;
}

bool CPgcProgramsView::CanMoveProgram(bool up) const {
  const int c = CurrentBlock();
  // The current block must start a program other than the first.
  if (c <= 0 || !StartsProgram(static_cast<std::uint32_t>(c))) return false;
  const int p = m_pgc->GetProgramOfBlock(static_cast<std::uint32_t>(c));
  if (p <= 0) return false;
  // Up is refused when the previous program starts on the block just before, down when no block
  // follows or the next one starts a program. With the map {0, 2, 3} and 5 blocks, the program at
  // block 2 may go up but not down.
  if (up) return m_pgc->GetProgramMap()[static_cast<std::uint32_t>(p - 1)] != static_cast<std::uint32_t>(c - 1);
  return static_cast<std::uint32_t>(c + 1) < m_pgc->GetBlockCount() && !StartsProgram(static_cast<std::uint32_t>(c + 1));
}

bool CPgcProgramsView::CanInsertProgram() const {
  // One suitable block is enough, even if other selected blocks already start a program. Blocks
  // before the first program do not count.
  for (std::uint32_t b : SelectedBlocks())
    if (m_pgc->GetProgramOfBlock(b) >= 0 && !StartsProgram(b)) return true;
  return false;
}

bool CPgcProgramsView::CanDeleteProgram() const {
  // The first program does not count, so a selection that starts no other program leaves the
  // command disabled.
  for (std::uint32_t b : SelectedBlocks())
    if (StartsProgram(b) && m_pgc->GetProgramOfBlock(b) > 0) return true;
  return false;
}

bool CPgcProgramsView::CanRestore() const {
  // Blocks without an angle block are passed over; one that can be restored enables the command.
  for (std::uint32_t b : SelectedBlocks())
    if (const CAngleBlock* block = m_pgc->GetBlock(b)->GetAngleBlock(); block && block->CanRestore()) return true;
  return false;
}

bool CPgcProgramsView::IsCommandEnabled(int id) const {
  if (!m_pgc) return false;
  // Breakpoints are tested before editability, so they can be set on a PGC that may not be edited.
  // The later tests read the current block, so m_current must be set before the call.
  if (id == ID_TOGGLE_BREAKPOINT || id == ID_REMOVE_BREAKPOINTS) return true;
  if (!IsEditable()) return false;
  const int selected = SelectedCount();
  switch (id) {
    case ID_HIDE_BLOCK:
    case ID_EDIT_ATTRIBUTES: return selected > 0 && CurrentBlock() >= 0;
    case ID_DELETE_BLOCK: return CurrentBlock() >= 0 && CanDeletePgcBlocks(*m_pgc, SelectedBlocks());
    case ID_HIDE_BEFORE:
    case ID_HIDE_AFTER: return selected == 1 && CurrentBlock() >= 0;
    case ID_REPLACE_BLOCK:
    case ID_SUBSTITUTE_BLOCK: return selected == 1 && CurrentBlock() >= 0;
    case ID_INSERT_BLOCK: return selected == 1 && CurrentBlock() >= 0 && m_pgc->CanAddBlankBlock();
    case ID_ADD_BLOCK: return m_pgc->GetProgramCount() > 0 && !IsFirstPlay() && m_pgc->CanAddBlankBlock();
    case ID_ADD_PROGRAM:
      return !IsFirstPlay() && m_pgc->GetProgramCount() < CPgcGeneralInfo::kMaxPrograms && m_pgc->CanAddBlankBlock();
    // The program starts on a block that is already there, so room for a blank block is not asked
    // for, unlike with the other insertions.
    case ID_INSERT_PROGRAM: return m_pgc->GetProgramCount() < CPgcGeneralInfo::kMaxPrograms && CanInsertProgram();
    case ID_MOVE_PROGRAM_UP: return selected == 1 && CanMoveProgram(true);
    case ID_MOVE_PROGRAM_DOWN: return selected == 1 && CanMoveProgram(false);
    case ID_RESTORE_BLOCK: return CanRestore();
    case ID_DELETE_PROGRAM: return CanDeleteProgram();
    case ID_DELETE_PROGRAM_AND_BLOCKS: return CanDeleteProgramsAndBlocks(*m_pgc, SelectedBlocks());
    case ID_APPEND_PGC: return CanAppendCopiedPgc(*m_pgc);
    case ID_SELECT_ALL: return true;
    default: return false;
  }
}

std::unique_ptr<QMenu> CPgcProgramsView::BuildContextMenu() {
  SetCurrentToFirstSelected();
  auto menu = std::make_unique<QMenu>(this);
  for (const MenuEntry& entry : kMenu) {
    AddMenuItem(menu.get(), entry.id, entry.text, entry.key, IsCommandEnabled(entry.id), false);
    if (entry.separatorAfter) AddMenuSeparator(menu.get());
  }
  return menu;
}

void CPgcProgramsView::ShowMenu(const QPoint& point) {
  if (!m_pgc) return;
  std::unique_ptr<QMenu> menu = BuildContextMenu();
  // QMenu takes the point in screen coordinates and returns null when the user dismisses it. The
  // menu lives until the command has run, so the chosen action is still valid when its id is read.
  if (QAction* chosen = menu->exec(point)) RunCommand(GetMenuCommandId(chosen));
}

void CPgcProgramsView::OnCommand(int id) {
  // The current row is taken anew from the selection on each call, so a row set earlier by a
  // double click does not carry over.
  SetCurrentToFirstSelected();
  RunCommand(id);
}

void CPgcProgramsView::RunCommand(int id) {
  // Keys and the pop-up test the same conditions.
  if (!IsCommandEnabled(id)) {
    ExplainRefusal(id);
    return;
  }
  // Several handlers use m_pgc and the current block without testing them again, so they rely on
  // the check above.
  switch (id) {
    case ID_HIDE_BLOCK:
    case ID_HIDE_BEFORE:
    case ID_HIDE_AFTER: OnHide(id); break;
    case ID_RESTORE_BLOCK: OnRestore(); break;
    case ID_REPLACE_BLOCK: OnReplace(); break;
    case ID_SUBSTITUTE_BLOCK: OnSubstitute(); break;
    case ID_INSERT_BLOCK: OnInsertBlock(); break;
    case ID_INSERT_PROGRAM: OnInsertProgram(); break;
    case ID_DELETE_BLOCK: OnDeleteBlocks(); break;
    case ID_DELETE_PROGRAM: OnDeletePrograms(); break;
    case ID_DELETE_PROGRAM_AND_BLOCKS: OnDeleteProgramsAndBlocks(); break;
    case ID_MOVE_PROGRAM_UP: OnMoveProgram(true); break;
    case ID_MOVE_PROGRAM_DOWN: OnMoveProgram(false); break;
    case ID_ADD_BLOCK: OnAddBlock(); break;
    case ID_ADD_PROGRAM: OnAddProgram(); break;
    case ID_APPEND_PGC: OnAppendPgc(); break;
    case ID_EDIT_ATTRIBUTES: OnEditAttributes(false); break;
    case ID_TOGGLE_BREAKPOINT: OnToggleBreakpoint(); break;
    case ID_REMOVE_BREAKPOINTS: OnRemoveBreakpoints(); break;
    case ID_SELECT_ALL:
      m_list->SelectAll(nullptr);
      break;
    default: break;
  }
  // Gives the keys back to the list after a dialog or a menu had the focus.
  if (m_list) m_list->setFocus();
}

void CPgcProgramsView::ExplainRefusal(int id) {
  // Asks the edit's own rule again, this time for its reason. Without a PGC, on one that may not
  // be edited, and for commands not listed here, the refusal is silent.
  if (!m_pgc || !IsEditable()) return;
  // The reason goes under the name of the step the edit would have made.
  std::string why;
  const char* edit = nullptr;
  switch (id) {
    case ID_DELETE_BLOCK:
      CanDeletePgcBlocks(*m_pgc, SelectedBlocks(), &why);
      edit = "delete selected blocks";
      break;
    case ID_DELETE_PROGRAM_AND_BLOCKS:
      CanDeleteProgramsAndBlocks(*m_pgc, SelectedBlocks(), &why);
      edit = "delete selected programs and blocks";
      break;
    case ID_INSERT_BLOCK:
    case ID_ADD_BLOCK:
    case ID_ADD_PROGRAM:
      m_pgc->CanAddBlankBlock(&why);
      edit = id == ID_INSERT_BLOCK ? "insert block" : id == ID_ADD_BLOCK ? "add cell" : "add program";
      break;
    case ID_APPEND_PGC:
      CanAppendCopiedPgc(*m_pgc, &why);
      edit = "append copied PGC";
      break;
    default: return;
  }
  // The reason stays empty when the command was refused on other grounds, such as Insert with two
  // rows selected while a blank block could be added. Then nothing is logged.
  if (!why.empty()) AppServices().LogWarningAndFinish(edit, why);
}

// ---------------------------------------------------------------------------------------------------
// Edits

void CPgcProgramsView::Reshow(int select) {
  // The state must be read before Fill deletes the rows it comes from. With -1 the selection is
  // restored without a notice; an index within the blocks is selected afterwards with one.
  const CProgramsViewState state = GetViewState();
  Fill();
  SetViewState(state, false);
  if (select >= 0 && m_pgc && static_cast<std::uint32_t>(select) < m_pgc->GetBlockCount()) SelectBlock(select, true);
}

void CPgcProgramsView::OnHide(int id) {
  const int current = CurrentBlock();
  CEditNotes notes(id == ID_HIDE_BLOCK    ? "hide selected block(s)"
                   : id == ID_HIDE_BEFORE ? "hide blocks before"
                                          : "hide blocks after");
  if (id == ID_HIDE_BLOCK && HidePgcBlocks(*m_pgc, SelectedBlocks(), &notes)) Reshow(-1);
  // Before block 0 and after the last block there is nothing to hide, so the edit is not called.
  // The rows are filled again only when an edit reports success.
  if (id == ID_HIDE_BEFORE && current > 0 && HidePgcBlocksBefore(*m_pgc, static_cast<std::uint32_t>(current), &notes))
    Reshow(-1);
  if (id == ID_HIDE_AFTER && current >= 0 && static_cast<std::uint32_t>(current) + 1 < m_pgc->GetBlockCount() &&
      HidePgcBlocksAfter(*m_pgc, static_cast<std::uint32_t>(current), &notes))
    Reshow(-1);
}

void CPgcProgramsView::OnRestore() {
  RestorePgcBlocks(*m_pgc, SelectedBlocks());
  Reshow(-1);
}

const CAngleBlock* CPgcProgramsView::PickReplacement(std::uint8_t flags) {
  return CDataPoolView::PickBlock(flags, this);
}

CAngleBlock* CPgcProgramsView::PickSubstitute(const CDynArray<CAngleBlock*>& blocks) {
  CAngleBlockSelectDlg dialog(blocks, this, "Select block");
  return dialog.DoModal() == CPopupDialogWnd::kOk ? dialog.GetSelectedBlock() : nullptr;
}

void CPgcProgramsView::OnReplace() {
  const int current = CurrentBlock();
  CPgcBlock* block = m_pgc->GetBlock(static_cast<std::uint32_t>(current));
  CAngleBlock* played = block->GetAngleBlock();
  // A block that plays nothing has no list of its own, so the domain's list is used.
  CAngleBlockList* list = played ? played->GetList() : m_pgc->GetDomainBlocks();
  // The picker offers material of the standard of the domain's other blocks, or of either standard
  // when they do not tell.
  std::uint8_t flags = CDataPoolView::kPal | CDataPoolView::kNtsc;
  if (list) {
    // Works on a copy of the stream set. The choice is narrowed to one standard only if both calls
    // succeed; otherwise both flags stay set.
    CStreamSet found(list->GetStreamSet());
    if (list->GetStreamSetFromBlocks(found, played) && list->GetFirstSourceStreamSet(found, played))
      flags = found.m_video.IsPal() ? CDataPoolView::kPal : CDataPoolView::kNtsc;
  }
  const CAngleBlock* picked = PickReplacement(flags);
  // Leaves before the notes are made, so a cancelled choice starts no edit.
  if (!picked) return;
  // The streams can be compared only if the block played something. The answer is not waited for:
  // the replacement goes ahead after the warning.
  if (played)
    CDataPoolView::WarnDifferentStreams(*picked, *played, "replace block", "Replace block (PGC) >> different streams");
  CEditNotes notes("replace block");
  ReplacePgcBlock(*m_pgc, static_cast<std::uint32_t>(current), *picked, &notes);
  Reshow(-1);
}

void CPgcProgramsView::OnSubstitute() {
  const int current = CurrentBlock();
  // The choice is among blocks the domain already has, while OnReplace offers material through the
  // data-pool picker.
  CAngleBlockList* list = m_pgc->GetDomainBlocks();
  if (!list) return;
  CDynArray<CAngleBlock*> blocks;
  list->GetBlocks(blocks);
  CAngleBlock* chosen = PickSubstitute(blocks);
  if (!chosen) return;
  SubstitutePgcBlock(*m_pgc, static_cast<std::uint32_t>(current), *chosen);
  Reshow(-1);
}

void CPgcProgramsView::OnInsertBlock() {
  const int current = CurrentBlock();
  if (current < 0) return;
  CEditNotes notes("insert block");
  // The edit's result is the block to select; a negative one leaves the restored selection.
  Reshow(InsertPgcBlock(*m_pgc, static_cast<std::uint32_t>(current), &notes));
}

void CPgcProgramsView::OnInsertProgram() {
  {
    // The log's operation ends on the limit's warning or a refusal, which shows the problems box.
    CEditNotes notes("assign program to selected blocks");
    StartProgramsAt(*m_pgc, SelectedBlocks(), &notes);
  }
  // The notes have ended with their scope before the rows are filled again.
  Reshow(-1);
}

void CPgcProgramsView::OnDeleteBlocks() {
  CEditNotes notes("delete selected blocks");
  // Selects the row before the returned index: 3 selects block 2. A result of 0 becomes -1, which
  // Reshow takes as no block to select.
  Reshow(DeletePgcBlocks(*m_pgc, SelectedBlocks(), &notes) - 1);
}

void CPgcProgramsView::OnDeletePrograms() {
  {
    // The inner scope ends the notes before Reshow, as in OnInsertProgram.
    CEditNotes notes("delete selected programs");
    DeleteProgramsStartedAt(*m_pgc, SelectedBlocks(), &notes);
  }
  Reshow(-1);
}

void CPgcProgramsView::OnDeleteProgramsAndBlocks() {
  const std::vector<std::uint32_t> blocks = SelectedBlocks();
  if (blocks.empty()) return;
  CEditNotes notes("delete selected programs and blocks");
  Reshow(DeleteProgramsAndBlocks(*m_pgc, blocks, &notes));
}

void CPgcProgramsView::OnMoveProgram(bool up) {
  const int p = m_pgc->GetProgramOfBlock(static_cast<std::uint32_t>(CurrentBlock()));
  if (p < 0 || !MoveProgram(*m_pgc, static_cast<std::uint32_t>(p), up)) return;
  // The map is read again after the move, because the entry of program p now names a different
  // first block, and that row is to be selected.
  Reshow(static_cast<int>(m_pgc->GetProgramMap()[static_cast<std::uint32_t>(p)]));
}

void CPgcProgramsView::OnAddBlock() {
  CEditNotes notes("add cell");
  Reshow(AddPgcBlock(*m_pgc, &notes));
}

void CPgcProgramsView::OnAddProgram() {
  CEditNotes notes("add program");
  const int program = AddPgcProgram(*m_pgc, &notes);
  // The edit returns a program number, which the map turns into a block index. The byte from the
  // map and -1 meet in the type int, so -1 stays negative and selects nothing.
  Reshow(program >= 0 && static_cast<std::uint32_t>(program) < m_pgc->GetProgramCount()
             ? m_pgc->GetProgramMap()[static_cast<std::uint32_t>(program)]
             : -1);
}

void CPgcProgramsView::OnAppendPgc() {
  // Without success the rows still match the model and are left alone.
  if (AppendCopiedPgc(*m_pgc)) Reshow(-1);
}

void CPgcProgramsView::OnEditAttributes(bool clickedRowOnly) {
  const int current = CurrentBlock();
  if (current < 0) return;
  CPgcBlock* block = m_pgc->GetBlock(static_cast<std::uint32_t>(current));
  // The dialog starts with the values of the current block, even when several are selected.
  CPgcCellAttributesDlg dialog(&m_pgc->GetCellCommands(), block->GetCommandNumber(), block->GetStillTime(),
                               block->GetRestricted(), block->GetSeamless(), this);
  if (dialog.exec() == QDialog::Accepted) {
    std::vector<std::uint32_t> blocks = SelectedBlocks();
    if (clickedRowOnly) blocks.assign(1, static_cast<std::uint32_t>(current));
    CPgcBlockAttributes changes;
    // Only the fields the user changed are passed on, so the other selected blocks are not given
    // the rest of the current block's values. If three blocks differ in still time and only the
    // restricted flag is changed, no still time is handed over.
    if (dialog.CommandNumberChanged()) changes.commandNumber = dialog.m_commandNumber;
    if (dialog.StillTimeChanged()) changes.stillTime = dialog.m_stillTime;
    if (dialog.RestrictedChanged()) changes.restricted = dialog.m_restricted;
    if (dialog.SeamlessChanged()) changes.seamless = dialog.m_seamless;
    EditPgcBlockAttributes(*m_pgc, blocks, changes);
    Reshow(-1);
  }
  // The double click does not come through RunCommand, so the focus is returned here too, also
  // after a cancel.
  if (m_list) m_list->setFocus();
}

void CPgcProgramsView::OnToggleBreakpoint() {
  // Acts on the current block alone, however many rows are selected.
  CPgcBlock* block = CurrentBlock() >= 0 ? m_pgc->GetBlock(static_cast<std::uint32_t>(m_current)) : nullptr;
  if (!block) return;
  // The exclusive or flips the breakpoint bit and leaves the other flags as they are.
  block->SetFlags(static_cast<std::uint8_t>(block->GetFlags() ^ NODE_FLAG_BREAKPOINT));
  block->NotifyChanged();
  RefreshBreakpoints();
}

void CPgcProgramsView::OnRemoveBreakpoints() {
  bool removed = false;
  for (std::uint32_t b = 0; b < m_pgc->GetBlockCount(); ++b) {
    CPgcBlock* block = m_pgc->GetBlock(b);
    if (!block->HasBreakpoint()) continue;
    block->SetFlags(static_cast<std::uint8_t>(block->GetFlags() & ~NODE_FLAG_BREAKPOINT));
    removed = true;
  }
  // One notice for the PGC covers all its blocks, and none is sent if no breakpoint was set.
  if (removed) m_pgc->NotifyChanged();
  RefreshBreakpoints();
}

// ---------------------------------------------------------------------------------------------------
// Input

std::intptr_t CPgcProgramsView::OnNotify(std::uintptr_t id, NMHDR* header) {
  // The id is tested first because the cast below holds only for notices of the list, whose header
  // begins a NMTREELIST.
  if (id != kListId || !header) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  switch (header->code) {
    case TLN_DBLCLK:
      // The clicked row alone is edited, whatever else is selected.
      if (notice->item && IsCommandEnabled(ID_EDIT_ATTRIBUTES)) {
        // OnEditAttributes works on m_current, so the clicked row is set here instead of the first
        // selected one.
        m_current = static_cast<int>(notice->item->m_data);
        OnEditAttributes(true);
      }
      break;
    case TLN_RCLICK: ShowMenu(QPoint(notice->value1, notice->value2)); break;
    case TLN_COLUMNRESIZED:
      // Leaves out the stretched last column, whose width follows from the window.
      if (notice->column >= 0 && notice->column < kWidthColumns)
        platform::WriteProfileInt("Settings", WidthSetting(notice->column), m_list->GetColumnWidth(notice->column));
      break;
    case TLN_SELCHANGED: {
      // Reads the selection from the list, so with several rows selected the owner hears of the
      // first one. m_current is not touched; the next command sets it.
      CTreeListItem* row = m_list->GetFirstSelectedItem();
      NotifyOwner(row ? static_cast<std::int32_t>(row->m_data) : -1);
      break;
    }
    default: break;
  }
  return 0;
}

namespace {

// The command a key stands for; 0 for none. Down: the key was pressed (else released).
int KeyCommand(const QKeyEvent& key, bool down) {
  // Space and Delete act on release, the other keys on press. A key must stand in only one of the
  // two groups, or one stroke would run its command twice.
  const bool ctrl = key.modifiers() & Qt::ControlModifier;
  const bool shift = key.modifiers() & Qt::ShiftModifier;
  const bool other = key.modifiers() & (Qt::AltModifier | Qt::MetaModifier);
  // With Alt or Meta held no key is a command here.
  if (other) return 0;
  if (!down) {
    if (key.key() == Qt::Key_Space) return CPgcProgramsView::ID_EDIT_ATTRIBUTES;
    if (key.key() == Qt::Key_Delete)
      return ctrl && shift ? CPgcProgramsView::ID_DELETE_PROGRAM_AND_BLOCKS
             : ctrl       ? CPgcProgramsView::ID_DELETE_PROGRAM
             : shift      ? 0
                          : CPgcProgramsView::ID_DELETE_BLOCK;
    return 0;
  }
  switch (key.key()) {
    case Qt::Key_Insert:
      return shift ? 0 : ctrl ? CPgcProgramsView::ID_INSERT_PROGRAM : CPgcProgramsView::ID_INSERT_BLOCK;
    case Qt::Key_A: return ctrl && !shift ? CPgcProgramsView::ID_SELECT_ALL : 0;
    case Qt::Key_B: return !ctrl && !shift ? CPgcProgramsView::ID_ADD_BLOCK : 0;
    case Qt::Key_P: return !ctrl && !shift ? CPgcProgramsView::ID_ADD_PROGRAM : 0;
    // Shift is not looked at for H and R, so Ctrl+Shift+H hides blocks as well.
    case Qt::Key_H: return ctrl ? CPgcProgramsView::ID_HIDE_BLOCK : 0;
    case Qt::Key_R: return ctrl ? CPgcProgramsView::ID_REPLACE_BLOCK : 0;
    case Qt::Key_Z: return ctrl && shift ? CPgcProgramsView::ID_RESTORE_BLOCK : 0;
    // The comma and period keys, and what a layout makes of them with Shift.
    case Qt::Key_Comma:
    case Qt::Key_Less: return ctrl && shift ? CPgcProgramsView::ID_HIDE_BEFORE : 0;
    case Qt::Key_Period:
    case Qt::Key_Greater: return ctrl && shift ? CPgcProgramsView::ID_HIDE_AFTER : 0;
    case Qt::Key_F9:
      return !ctrl && !shift ? CPgcProgramsView::ID_TOGGLE_BREAKPOINT
             : ctrl && shift ? CPgcProgramsView::ID_REMOVE_BREAKPOINTS
                             : 0;
    default: return 0;
  }
}

}  // namespace

bool CPgcProgramsView::eventFilter(QObject* watched, QEvent* event) {
  // Accepts a key that is a command in either phase, so that the press of a key acting on release
  // is caught too. Other events go on to the base class.
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, [](const QKeyEvent& k) {
    return KeyCommand(k, true) != 0 || KeyCommand(k, false) != 0;
  });
  if (!key) return QWidget::eventFilter(watched, event);
  const bool down = key->type() == QEvent::KeyPress;
  const int id = KeyCommand(*key, down);
  if (id == 0) {
    // The press of a key that acts on its release is the pane's too.
    return down && KeyCommand(*key, false) != 0;
  }
  // Qt sends repeated releases while a key is held. They are swallowed, or holding Del would
  // delete one block after another. Repeated presses do run, so holding Ins keeps inserting.
  if (key->isAutoRepeat() && !down) return true;
  OnCommand(id);
  return true;
}
