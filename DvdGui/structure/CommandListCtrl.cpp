/*
 * Shows the commands of one CCommandGroup as numbered rows and turns keys, double clicks and menu
 * choices into edits of that group. Create has to succeed before commands are set or read, since
 * it makes the list. A row's m_data holds the zero-based line, and that number ties rows,
 * selection and group together. Menu choices and the keys other than Space run through RunCommand,
 * which first takes the context line from the selection; the editing handlers then check their
 * conditions, change the group and rebuild the rows through Refill. Breakpoint changes only redraw
 * the marks.
 */
#include "DvdGui/structure/CommandListCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <set>

#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/CommandOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/VisitNode.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/OpenDestination.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/CmdEditDlg.h"
#include "Shared/StringHelpers.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListImages.h"

namespace {

constexpr int kLineColumn = 0;
constexpr int kCommandColumn = 1;
constexpr std::uint32_t kListStyle = TLS_TREE | TLS_ZEBRA | TLS_MULTISELECT | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT |
                                     TLS_HEADER | TLS_HGRID | TLS_VGRID | TLS_HGRIDEMPTY | TLS_VGRIDEMPTY | TLS_IMAGES |
                                     TLS_HEADERFLAG8;
constexpr std::uint32_t kListExStyle = TLXS_STRETCHLAST | TLXS_PAINTEMPTY;
constexpr std::uint32_t kLineColumnFormat = 0x20100201;
constexpr std::uint32_t kCommandColumnFormat = 0x100101;

// The shortcut is only text here: HandleKey decodes the keys by itself, so a changed key has to be
// changed in both places.
struct MenuItem {
  int id;
  const char* text;
  const char* shortcut;
};

const MenuItem kMenuItems[] = {
    {CCommandListCtrl::ID_ADD_COMMAND, "Add &Command ...", "C"},
    {CCommandListCtrl::ID_INSERT_COMMAND, "&Insert Command ...", "Ins"},
    {CCommandListCtrl::ID_EDIT_COMMAND, "&Edit Command ...", "Space"},
    {CCommandListCtrl::ID_DELETE_COMMAND, "&Delete Command", "Del"},
    {CCommandListCtrl::ID_COPY, "&Copy", "Ctrl+C"},
    {CCommandListCtrl::ID_PASTE, "&Paste", "Ctrl+V"},
    {CCommandListCtrl::ID_ADD_COPIED, "A&dd Copied", "Ctrl+Shift+A"},
    {CCommandListCtrl::ID_INSERT_COPIED, "I&nsert Copied", "Ctrl+Shift+Ins"},
    {CCommandListCtrl::ID_OPEN_DESTINATION, "&Open destination", "Ctrl+Space"},
    {CCommandListCtrl::ID_OPEN_DESTINATION_NEW_WINDOW, "Open destination in new &window", "Ctrl+Shift+Space"},
    {CCommandListCtrl::ID_SELECT_ALL, "Select &All", "Ctrl+A"},
    {CCommandListCtrl::ID_TOGGLE_BREAKPOINT, "&Breakpoint On/Off", "F9"},
    {CCommandListCtrl::ID_REMOVE_BREAKPOINTS, "&Remove Breakpoints", "Ctrl+Shift+F9"},
};

void AddItem(QMenu* menu, int id, bool enabled) {
  for (const MenuItem& item : kMenuItems)
    if (item.id == id) AddMenuItem(menu, id, item.text, item.shortcut, enabled, false);
}

}  // namespace

// Debug mode drops the editing entries from the menu, ignores double clicks and colours the
// executed line in place of the goto target.
CCommandListCtrl::CCommandListCtrl(bool debugMode) : m_debugMode(debugMode), m_images(16, 16) {}

CCommandListCtrl::~CCommandListCtrl() = default;

// Second half of construction: m_list exists only from here on, and false means the list or its
// marks could not be made. Without a notifyTarget the parent takes that role.
bool CCommandListCtrl::Create(const std::string& windowName, QWidget* parent, QWidget* notifyTarget,
                              std::uintptr_t id) {
  setParent(parent);
  setObjectName(QString::fromStdString(windowName));
  CNotifyReceiver::SetControlId(this, id);
  m_notifyTarget = notifyTarget ? notifyTarget : parent;

  m_list = new CTreeListCtrl();
  if (!m_list->Create(0, rect(), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetExStyle(kListExStyle);
  m_list->SetFont(nullptr);
  // The breakpoint marks: an empty box (0) and a checked one (1).
  if (m_images.Add(treelistimages::CheckBoxes().copy(0, 0, 32, 16), treelistimages::kMagenta) < 0) return false;
  m_list->SetImageList(&m_images);
  m_list->InsertColumn("Line  ", kLineColumnFormat, 40);
  m_list->InsertColumn("Command", kCommandColumnFormat, 150);
  m_list->SetColumnWidth(kCommandColumn, 150, 100);
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  return true;
}

// A resize can come before Create has made the list, hence the test.
void CCommandListCtrl::resizeEvent(QResizeEvent*) {
  if (m_list) m_list->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------------------
// Content

void CCommandListCtrl::SetCommands(CCommandGroup* group, const CCommandListState* state) {
  // Rebuilds every row, so the old selection and scroll position are lost unless the caller passes
  // them in state. A null group leaves the list empty.
  m_group = group;
  // The coloured row goes with the old rows; a kept number would make SelectLocation clear the
  // colour of an unrelated new one.
  m_executedLine = -1;
  m_list->SetRedraw(false);
  m_list->DeleteAllItems();
  if (group) {
    const std::uint32_t domain = group->GetCommandDomain();
    for (std::uint32_t i = 0; i < group->GetCount(); ++i) {
      CTreeListItem* row = m_list->InsertItem(FormatText(" %u  ", i + 1));
      row->m_data = i;
      const int mark = group->GetBreakpoint(i) ? 1 : 0;
      row->SetImages(mark, mark, mark, mark);
      row->ShowImage(true);
      row->SetText(CNavCommand(domain, group->GetCommand(i)).GetText(), kCommandColumn);
      std::string message;
      // The resolved target is dropped here; only the message counts, and a line that has one is
      // coloured and gets it as its tip.
      group->GetCommand(i).ResolveTarget(group->MakeCommandRef(i), &message);
      if (!message.empty()) {
        row->SetTextColor(kProblemColor, -1);
        row->SetTip(message, -1);
      }
    }
  }
  m_list->SetRedraw(true);
  SetViewState(state ? *state : CCommandListState{});
  // Fitted to the line numbers, and never narrower than its caption: an empty group keeps "Line".
  m_list->SetColumnWidth(kLineColumn, -2);
}

// Records only the first selected row, so a selection of several lines shrinks to one when Refill
// restores it. With nothing selected, line and scrollRow keep their defaults.
CCommandListState CCommandListCtrl::GetViewState() const {
  CCommandListState state;
  if (CTreeListItem* selected = m_list->GetFirstSelectedItem()) {
    state.line = static_cast<int>(selected->m_data);
    state.scrollRow = m_list->GetItemScreenRow(selected);
  }
  state.focus = m_list->hasFocus();
  return state;
}

// A line that matches no row skips the scrolling; a negative one turns into a huge number, which
// no row carries. Focus is only given here, not taken away.
void CCommandListCtrl::SetViewState(const CCommandListState& state) {
  if (CTreeListItem* row = m_list->SelectItemByData(static_cast<std::uintptr_t>(state.line), nullptr))
    m_list->ScrollItemToRow(row, state.scrollRow);
  if (state.focus) FocusList();
  m_list->viewport()->update();
}

// Changes the marks in place, so selection and scroll position survive, unlike with SetCommands.
// Rows past the group's present count are skipped, since the group may have shrunk after the rows
// were made.
void CCommandListCtrl::RefreshBreakpoints() {
  if (!m_group) return;
  for (CTreeListItem* row = m_list->GetFirstItem(); row; row = row->GetNextSibling()) {
    if (row->m_data >= m_group->GetCount()) continue;
    const int mark = m_group->GetBreakpoint(static_cast<std::uint32_t>(row->m_data)) ? 1 : 0;
    row->SetImages(mark, mark, mark, mark);
  }
  m_list->viewport()->update();
}

CFieldRef CCommandListCtrl::GetItemDestination(int line) const {
  if (!IsLineInGroup(line)) return CFieldRef();
  std::string message;
  return m_group->GetCommand(static_cast<std::uint32_t>(line)).ResolveTarget(m_group->MakeCommandRef(line), &message);
}

// Accepts two kinds of location: a cell command number inside this group's parent, or a line of
// the group itself. Others leave the list as it is. The last executed row loses its colour before
// the new one is marked, so at most one is coloured.
void CCommandListCtrl::SelectLocation(const CFieldRef& location, bool focus) {
  if (!m_group) return;
  int line = -1;
  if (NodeOfClass<CPgcBlock>(location.m_node) && location.m_fieldId == PGC_BLOCK_FIELD_CELL_COMMAND) {
    // A block's cell command, as the player's location names it.
    const std::uint32_t n = location.m_node->GetCellCommandNumber();
    if (m_group->GetCommandGroupKind() == COMMANDS_CELL && m_group->GetParent() &&
        location.IsWithin(m_group->GetParent()) && n >= 1 && n <= m_group->GetCount())
      line = static_cast<int>(n - 1);
  } else if (location.m_node == m_group) {
    line = static_cast<int>(location.m_index);
  }
  if (line < 0) return;
  if (m_debugMode && m_executedLine >= 0)
    if (CTreeListItem* previous = m_list->FindItemByData(static_cast<std::uintptr_t>(m_executedLine), nullptr))
      previous->SetBkColor(kNoColor, -1);
  CTreeListItem* row = m_list->SelectItemByData(static_cast<std::uintptr_t>(line), nullptr);
  if (!row) return;
  m_list->EnsureVisible(row, 0);
  m_executedLine = line;
  if (m_debugMode) row->SetBkColor(kExecutedColor, -1);
  if (focus) FocusList();
  m_list->viewport()->update();
}

// ---------------------------------------------------------------------------------------------------
// State of the selection and of the group

std::vector<int> CCommandListCtrl::SelectedLines() const {
  // The walk follows the rows, so the lines come out rising; EditLine, OnDeleteCommand and OnCopy
  // depend on that order.
  std::vector<int> lines;
  for (CTreeListItem* row = m_list->GetFirstSelectedItem(); row; row = m_list->GetNextSelectedItem(row))
    lines.push_back(static_cast<int>(row->m_data));
  return lines;
}

// Keeps the first selected line for the handlers, or -1 when nothing is selected. It has to run
// before a handler that reads m_contextLine, which would otherwise act on an earlier choice.
void CCommandListCtrl::TakeContext() {
  CTreeListItem* first = m_list->GetFirstSelectedItem();
  m_contextLine = first ? static_cast<int>(first->m_data) : -1;
}

bool CCommandListCtrl::HasSeveralSelected() const {
  CTreeListItem* first = m_list->GetFirstSelectedItem();
  return first && m_list->GetNextSelectedItem(first);
}

bool CCommandListCtrl::IsEditable() const { return m_group && m_group->IsEditable(); }

bool CCommandListCtrl::IsLineInGroup(int line) const {
  return m_group && line >= 0 && static_cast<std::uint32_t>(line) < m_group->GetCount();
}

std::uint32_t CCommandListCtrl::GetDomain() const { return m_group ? m_group->GetCommandDomain() : std::uint32_t{DOMAIN_ANY}; }

std::uint32_t CCommandListCtrl::GetPgcCommandCount() const { return m_group ? m_group->GetPgcCommandCount() : 0; }

// Only the first copied command is pasted, so only it has to be allowed where it goes.
bool CCommandListCtrl::IsFirstCopyAllowed() const {
  return GetCopiedCommandCount() > 0 && CanPasteCommand(0, GetDomain());
}

bool CCommandListCtrl::AreCopiesAllowed() const { return GetCopiedCommandCount() > 0 && CanPasteCommands(GetDomain()); }

// ---------------------------------------------------------------------------------------------------
// Edits

bool CCommandListCtrl::RunEditDialog(const CNavCommand& command, std::uint8_t (&bytes)[8]) {
  CCmdEditDlg dialog(command, m_group->GetRoot() ? m_group->GetRoot()->GetUsedRegisterMask() : 0, this);
  // The "Command Edit" dialog runs modally, unless the services answer it (tests).
  const CAppServices::EditDialogRunner& runner = AppServices().editDialogRunner;
  const int result = runner ? runner(dialog) : dialog.exec();
  // On cancel bytes stays unwritten; the callers pass an uninitialised array and may read it only
  // after true.
  if (result != QDialog::Accepted) return false;
  const CCommandBytes encoded = dialog.GetCommand().Encode();
  std::copy(std::begin(encoded.m_bytes), std::end(encoded.m_bytes), bytes);
  return true;
}

void CCommandListCtrl::EditLine(int line) {
  if (!IsEditable() || !IsLineInGroup(line)) return;
  const std::vector<int> selected = SelectedLines();
  const auto at = std::find(selected.begin(), selected.end(), line);
  if (at != selected.end() && at + 1 != selected.end()) return;  // a selected row follows it
  std::uint8_t bytes[8];
  if (RunEditDialog(CNavCommand(GetDomain(), m_group->GetCommand(static_cast<std::uint32_t>(line))), bytes)) {
    EditCommand(*m_group, static_cast<std::uint32_t>(line), CCommandBytes(bytes));
    Refill(line);
  }
  FocusList();
}

void CCommandListCtrl::OnEditCommand() { EditLine(m_contextLine); }

// The room test comes before the dialog, so nobody fills it in for a full PGC. A negative result
// from AddCommand means there is no new line to select, and the rows then stay as they are.
void CCommandListCtrl::OnAddCommand() {
  if (!IsEditable() || GetPgcCommandCount() >= kMaxPgcCommands) return;
  std::uint8_t bytes[8];
  if (RunEditDialog(CNavCommand(GetDomain(), CCommandBytes()), bytes)) {
    const int line = AddCommand(*m_group, CCommandBytes(bytes));
    if (line >= 0) Refill(line);
  }
  FocusList();
}

void CCommandListCtrl::OnInsertCommand() {
  const int line = m_contextLine;
  if (!IsEditable() || line < 0 || HasSeveralSelected() || GetPgcCommandCount() >= kMaxPgcCommands ||
      !IsLineInGroup(line))
    return;
  std::uint8_t bytes[8];
  if (RunEditDialog(CNavCommand(GetDomain(), CCommandBytes()), bytes)) {
    InsertCommand(*m_group, static_cast<std::uint32_t>(line), CCommandBytes(bytes));
    Refill(line);
  }
  FocusList();
}

void CCommandListCtrl::OnDeleteCommand() {
  if (!IsEditable() || m_contextLine < 0) return;
  // The selected lines from the context line on; each deletion moves the later lines up by one.
  std::vector<int> lines = SelectedLines();
  // TakeContext picks the first selected line, so normally nothing is cut. A context line outside
  // the selection would empty the list, and nothing would be named for deletion.
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), m_contextLine));
  const int position = DeleteCommands(*m_group, lines);
  const int count = static_cast<int>(m_group->GetCount());
  Refill(std::min(position, count - 1));
  FocusList();
}

void CCommandListCtrl::OnCopy() {
  if (!m_group || m_contextLine < 0) return;
  // A scratch copy loses every line that is not copied, so that the goto targets among the copied
  // lines count from the first of them, as if they stood alone. It belongs to no PGC, so no block's
  // cell command follows its deletions.
  std::set<std::uint32_t> copied;
  for (int line : SelectedLines()) {
    // The lines rise, so once one lies past the group the rest do as well.
    if (!IsLineInGroup(line)) break;
    copied.insert(static_cast<std::uint32_t>(line));
  }
  CCommandGroup scratch(COMMANDS_PRE, nullptr);
  scratch.CopyFrom(*m_group);
  // Going down from the end keeps the indexes still to be visited valid: of four lines with 1 and
  // 3 copied, 2 goes first and then 0. Testing before the decrement ends the unsigned count
  // without wrapping.
  for (std::uint32_t i = scratch.GetCount(); i-- > 0;)
    if (!copied.count(i)) scratch.Delete(i);
  ClearCopiedCommands();
  const std::uint32_t domain = GetDomain();
  for (std::uint32_t i = 0; i < scratch.GetCount(); ++i) AddCopiedCommand(CNavCommand(domain, scratch.GetCommand(i)));
}

void CCommandListCtrl::OnPaste() {
  const int line = m_contextLine;
  if (!IsEditable() || !IsFirstCopyAllowed() || line < 0 || HasSeveralSelected() || !IsLineInGroup(line)) return;
  PasteCommand(*m_group, static_cast<std::uint32_t>(line));
  Refill(line);
  FocusList();
}

void CCommandListCtrl::OnAddCopied() {
  const std::uint32_t copies = GetCopiedCommandCount();
  if (!IsEditable() || !AreCopiesAllowed() || GetPgcCommandCount() + copies > kMaxPgcCommands) return;
  const std::uint32_t first = m_group->GetCount();
  AddCopiedCommands(*m_group);
  Refill(static_cast<int>(first));
  FocusList();
}

void CCommandListCtrl::OnInsertCopied() {
  const int line = m_contextLine;
  const std::uint32_t copies = GetCopiedCommandCount();
  if (!IsEditable() || !AreCopiesAllowed() || GetPgcCommandCount() + copies > kMaxPgcCommands || line < 0 ||
      HasSeveralSelected() || !IsLineInGroup(line))
    return;
  InsertCopiedCommands(*m_group, static_cast<std::uint32_t>(line));
  Refill(line);
  FocusList();
}

// The menu, Ctrl+Space and a Ctrl double click all end here. The target is resolved again at this
// moment, so it follows edits made since the rows were filled.
void CCommandListCtrl::OpenLineDestination(bool newWindow) {
  if (m_contextLine < 0 || HasSeveralSelected()) return;
  const CFieldRef destination = GetItemDestination(m_contextLine);
  newWindow ? OpenDestinationInNewWindow(destination) : OpenDestination(destination);
}

void CCommandListCtrl::OnOpenDestination() { OpenLineDestination(false); }
void CCommandListCtrl::OnOpenDestinationInNewWindow() { OpenLineDestination(true); }

void CCommandListCtrl::OnSelectAll() { m_list->SelectAll(nullptr); }

void CCommandListCtrl::OnToggleBreakpoint() {
  // There is no IsEditable test: breakpoints can be switched in a group that cannot be edited.
  // Only the context line changes, even when several lines are selected.
  if (!IsLineInGroup(m_contextLine)) return;
  const auto line = static_cast<std::uint32_t>(m_contextLine);
  m_group->SetBreakpoint(line, m_group->GetBreakpoint(line) ? 0 : 1);
  m_group->NotifyChanged();
  RefreshBreakpoints();
}

void CCommandListCtrl::OnRemoveBreakpoints() {
  if (!m_group) return;
  bool any = false;
  for (std::uint32_t i = 0; i < m_group->GetCount(); ++i) {
    // Read before it is cleared on the next line, so that a group without breakpoints sends no
    // change notice.
    any = any || m_group->GetBreakpoint(i);
    m_group->SetBreakpoint(i, 0);
  }
  if (!any) return;
  m_group->NotifyChanged();
  RefreshBreakpoints();
}

void CCommandListCtrl::Refill(int selectLine) {
  // Taken before SetCommands deletes the rows it is read from. A negative selectLine keeps the
  // line selected until now.
  CCommandListState state = GetViewState();
  if (selectLine >= 0) state.line = selectLine;
  SetCommands(m_group, &state);
}

void CCommandListCtrl::SelectLine(int line) { m_list->SelectItemByData(static_cast<std::uintptr_t>(line), nullptr); }

void CCommandListCtrl::FocusList() {
  // The order matters, as the last setFocus wins and the list has to end up with the keys.
  if (parentWidget()) parentWidget()->setFocus();
  m_list->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// Menu, keys and the list's notices

std::unique_ptr<QMenu> CCommandListCtrl::BuildContextMenu() {
  TakeContext();
  // The flags follow the tests of the handlers, which test again because keys reach them without
  // this menu; a changed condition belongs in both.
  const bool editable = IsEditable();
  const std::uint32_t total = GetPgcCommandCount();
  const std::uint32_t copies = GetCopiedCommandCount();
  const bool room = total + 1 <= kMaxPgcCommands;
  const bool roomForCopies = total + copies <= kMaxPgcCommands;
  const bool copiesAllowed = AreCopiesAllowed();
  const bool firstCopyAllowed = IsFirstCopyAllowed();
  const bool selected = m_contextLine >= 0;
  const bool several = HasSeveralSelected();
  auto menu = std::make_unique<QMenu>(this);
  if (!m_debugMode) {
    AddItem(menu.get(), ID_ADD_COMMAND, room && editable);
    AddItem(menu.get(), ID_INSERT_COMMAND, room && selected && !several && editable);
    AddItem(menu.get(), ID_DELETE_COMMAND, selected && editable);
    AddMenuSeparator(menu.get());
  }
  AddItem(menu.get(), ID_COPY, selected);
  if (!m_debugMode) {
    AddItem(menu.get(), ID_PASTE, selected && firstCopyAllowed && !several && editable);
    AddMenuSeparator(menu.get());
    AddItem(menu.get(), ID_ADD_COPIED, roomForCopies && copiesAllowed && editable);
    AddItem(menu.get(), ID_INSERT_COPIED, roomForCopies && selected && copiesAllowed && !several && editable);
    AddMenuSeparator(menu.get());
    AddItem(menu.get(), ID_EDIT_COMMAND, selected && !several && editable);
    AddMenuSeparator(menu.get());
    // The target is resolved only for a single selected line, and the two entries are enabled when
    // it names a node.
    const bool destination = !several && selected && GetItemDestination(m_contextLine).m_node;
    AddItem(menu.get(), ID_OPEN_DESTINATION, destination);
    AddItem(menu.get(), ID_OPEN_DESTINATION_NEW_WINDOW, destination);
  }
  AddMenuSeparator(menu.get());
  AddItem(menu.get(), ID_TOGGLE_BREAKPOINT, true);
  AddItem(menu.get(), ID_REMOVE_BREAKPOINTS, true);
  AddMenuSeparator(menu.get());
  AddItem(menu.get(), ID_SELECT_ALL, true);
  return menu;
}

void CCommandListCtrl::RunCommand(int id) {
  TakeContext();
  switch (id) {
    case ID_ADD_COMMAND: OnAddCommand(); break;
    case ID_INSERT_COMMAND: OnInsertCommand(); break;
    case ID_EDIT_COMMAND: OnEditCommand(); break;
    case ID_DELETE_COMMAND: OnDeleteCommand(); break;
    case ID_COPY: OnCopy(); break;
    case ID_PASTE: OnPaste(); break;
    case ID_ADD_COPIED: OnAddCopied(); break;
    case ID_INSERT_COPIED: OnInsertCopied(); break;
    case ID_OPEN_DESTINATION: OnOpenDestination(); break;
    case ID_OPEN_DESTINATION_NEW_WINDOW: OnOpenDestinationInNewWindow(); break;
    case ID_SELECT_ALL: OnSelectAll(); break;
    case ID_TOGGLE_BREAKPOINT: OnToggleBreakpoint(); break;
    case ID_REMOVE_BREAKPOINTS: OnRemoveBreakpoints(); break;
    default: break;
  }
}

// Returns true when the key is used up and must not reach the list. Space is handled on release
// and the others on press, whose releases pass on to the list.
bool CCommandListCtrl::HandleKey(int key, Qt::KeyboardModifiers modifiers, bool release) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool alone = !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
  if (key == Qt::Key_Space) {
    // Space acts when it is let go; its press is kept from the list.
    if (!release) return true;
    if (m_debugMode) return true;
    TakeContext();
    if (alone) OnEditCommand();
    else if (ctrl && shift) OnOpenDestinationInNewWindow();
    else if (ctrl) OnOpenDestination();
    return true;
  }
  if (release) return false;
  int id = 0;
  if (key == Qt::Key_Insert) id = ctrl && shift ? ID_INSERT_COPIED : ID_INSERT_COMMAND;
  else if (key == Qt::Key_Delete) id = ID_DELETE_COMMAND;
  else if (key == Qt::Key_C && alone) id = ID_ADD_COMMAND;
  else if (key == Qt::Key_C && ctrl && !shift) id = ID_COPY;
  else if (key == Qt::Key_V && ctrl && !shift) id = ID_PASTE;
  else if (key == Qt::Key_A && ctrl) id = shift ? ID_ADD_COPIED : ID_SELECT_ALL;
  else if (key == Qt::Key_F9 && alone) id = ID_TOGGLE_BREAKPOINT;
  else if (key == Qt::Key_F9 && ctrl && shift) id = ID_REMOVE_BREAKPOINTS;
  if (!id) return false;
  RunCommand(id);
  return true;
}

bool CCommandListCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_list && watched != m_list->viewport()) return QWidget::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (IsMenuKey(*key)) return QWidget::eventFilter(watched, event);
  if (type == QEvent::ShortcutOverride) {
    // The pane's keys reach the pane before any shortcut of the windows around it.
    const bool ours = key->key() == Qt::Key_Space || key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete ||
                      key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_A ||
                      key->key() == Qt::Key_F9;
    // Accepting the override makes Qt send the key as an ordinary press, which comes back through
    // this filter and reaches HandleKey.
    if (ours) event->accept();
    return false;
  }
  // A held Space can repeat its releases as well; without this each of them would run the action
  // again.
  if (key->isAutoRepeat() && key->key() == Qt::Key_Space) return true;
  return HandleKey(key->key(), key->modifiers(), type == QEvent::KeyRelease);
}

// Clears the mark on every row first, so a selection without a target in this group leaves none
// behind. Only the first selected line is followed.
void CCommandListCtrl::MarkGotoTarget() {
  for (CTreeListItem* row = m_list->GetFirstItem(); row; row = row->GetNextSibling())
    row->SetBkColor(kNoColor, kLineColumn);
  CTreeListItem* selected = m_list->GetFirstSelectedItem();
  if (!selected) return;
  const CFieldRef destination = GetItemDestination(static_cast<int>(selected->m_data));
  // Targets elsewhere, or without a field id, name no line of this list; m_index is a zero-based
  // line like m_data.
  if (destination.m_node != m_group || destination.m_fieldId == 0) return;
  if (CTreeListItem* target = m_list->FindItemByData(static_cast<std::uintptr_t>(destination.m_index), nullptr))
    target->SetBkColor(kTargetColor, kLineColumn);
  m_list->viewport()->update();
}

std::intptr_t CCommandListCtrl::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != kListId || !header) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  switch (header->code) {
    case TLN_DBLCLK: {
      if (m_debugMode || !notice->item) break;
      const int line = static_cast<int>(notice->item->m_data);
      const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
      if (modifiers & Qt::ControlModifier) {
        // OpenLineDestination reads m_contextLine, so the clicked row has to be stored first;
        // EditLine gets its line as an argument.
        m_contextLine = line;
        OpenLineDestination((modifiers & Qt::ShiftModifier) != 0);
      } else {
        EditLine(line);
      }
      break;
    }
    case TLN_RCLICK: {
      std::unique_ptr<QMenu> menu = BuildContextMenu();
      QAction* chosen = menu->exec(QPoint(notice->value1, notice->value2));
      if (chosen) RunCommand(GetMenuCommandId(chosen));
      break;
    }
    case TLN_SELCHANGED:
      // In debug mode the row background marks the executed line, so goto targets are left
      // unmarked.
      if (!m_debugMode) MarkGotoTarget();
      break;
    default:
      break;
  }
  return 0;
}
