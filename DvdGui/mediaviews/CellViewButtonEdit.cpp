// The cell view's menu editing: the button pop-up and the tabs' import and export pop-up, and the
// button commands behind them, the keys and the buttons list. Each edit is one undoable change.
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "DVD/check/DvdChecker.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/node/ProblemList.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/mediaviews/BtnDlg.h"
#include "DvdGui/mediaviews/ButtonSetAttributesDlg.h"
#include "DvdGui/mediaviews/ColorSchemeDlg.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/shell/InterfaceUtils.h"
#include "DvdGui/structure/CmdEditDlg.h"
#include "Shared/LogCtrl.h"
#include "Shared/MessageSink.h"
#include "controls/FolderTabBar.h"
#include "controls/MessageBox.h"

namespace {

// Each filter entry is a description and its pattern parted by a bar, and a double bar ends the
// list. The chosen entry is not handed back: OnExportButtons picks the format from the extension
// of the returned path.
constexpr const char* kLayoutFilter = "DVD menu button layout files (*.mbl)|*.mbl|Bitmap files (*.bmp)|*.bmp||";
// Import offers only the layout format, since a bitmap can be written here but not read back.
constexpr const char* kLayoutOpenFilter = "DVD menu button layout files (*.mbl)|*.mbl||";

// A change begun on the root for a node other than the one named by the place.
class CRootChange {
public:
  // Opens the change on the node's root at construction and closes it at destruction, so the
  // braces around an edit set its extent. A node without a root makes both ends do nothing. The
  // place is a plain path string, which lets it name a node that the edit itself replaces.
  CRootChange(CDvdNode* node, const char* name, const std::string& place) : m_node(node) {
    if (CDvdRootBase* root = node->GetRoot()) root->BeginChange(node, name, place);
  }
  // The root is asked for again through the node, so the node must outlive this object. Pass one
  // that the edit does not replace, as OnBypassMenu does with the cell's domain owner.
  ~CRootChange() {
    if (CDvdRootBase* root = m_node->GetRoot()) root->EndChange(m_node);
  }
  // A copy would call EndChange a second time for one BeginChange.
  CRootChange(const CRootChange&) = delete;
  CRootChange& operator=(const CRootChange&) = delete;

private:
  CDvdNode* m_node;
};

// Messages of a model operation go to the log (when there is one).
void ToLog(const CMessageSink& sink) {
  // Without a log sink the messages are dropped.
  if (g_logSink) ForwardMessages(sink, *g_logSink);
}

}  // namespace

// True also means that m_cell is not null; callers such as OnEditButtonSetAttributes use the cell
// after this test alone.
bool CCellView::IsCellEditable() const { return m_cell && m_cell->IsEditable(); }

// Gives the button that the commands act on, which is m_commandTarget and not the selected or
// hovered one. A result that is not null also proves that there is a current set, so callers may
// test the button alone.
CMenuButton* CCellView::GetTargetButton() const {
  const CButtonSet* set = GetCurrentButtonSet();
  // The index can be left over from a larger set, so it is checked on each call. With 3 buttons 0
  // to 2 pass, while -1 and 3 give null.
  if (!set || m_commandTarget < 0 || static_cast<std::uint32_t>(m_commandTarget) >= set->GetButtonCount())
    return nullptr;
  return set->GetButton(static_cast<std::uint32_t>(m_commandTarget));
}

QSize CCellView::GetButtonPictureSize() const {
  // In wide mode the width is taken back to three quarters, so 960 becomes 720. Without a usable
  // picture size the dialogs get 720 x 576.
  const int width = m_wide ? m_pictureWidth * 3 / 4 : m_pictureWidth;
  return width > 0 && m_pictureHeight > 0 ? QSize(width, m_pictureHeight) : QSize(720, 576);
}

// Brings tabs, buttons list, selection and picture into line with the model. The edits call it
// after their change has closed, with the index that should be selected; that index may lie past
// the end.
void CCellView::RefreshButtons(int selected) {
  if (!m_cell || !m_tabs) return;
  const auto& sets = m_cell->GetButtonSets();
  // Both counts bound the loop, because the tabs may not yet match the cell's sets.
  for (std::uint32_t i = 0; i < sets.GetCount() && static_cast<int>(i) < m_tabs->GetTabCount(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "set %d (%d buttons)", static_cast<int>(i) + 1,
                  static_cast<int>(sets[i]->GetButtonCount()));
    m_tabs->GetTab(static_cast<int>(i))->SetText(text);
  }
  m_tabs->update();
  CButtonSet* set = GetCurrentButtonSet();
  if (m_buttonsView && set) {
    // Starts from the list's present state and replaces only the button, so the rest of that state
    // carries over the refill.
    CButtonsViewState state = m_buttonsView->GetViewState();
    state.button = selected;
    m_buttonsView->SetButtonSet(set, &state);
  }
  const int count = set ? static_cast<int>(set->GetButtonCount()) : 0;
  // After the last of 3 buttons is deleted, 2 is asked for and the clamp gives 1. An empty set
  // gives 0, so m_selectedButton alone does not prove that a button exists.
  m_selectedButton = std::clamp(selected, 0, std::max(0, count - 1));
  if (m_hoveredButton >= count) m_hoveredButton = -1;
  SelectButton(m_selectedButton, false);
  Redraw();
}

// ---------------------------------------------------------------------------------------------------
// Pop-ups

bool CCellView::CanBypassMenu() const {
  // Says whether bypassing the menu with the target button can be offered. It needs a displayed
  // group that the button really has, since that group's command is the one examined.
  const CButtonSet* set = GetCurrentButtonSet();
  const CMenuButton* button = GetTargetButton();
  if (!set || !button || m_displayGroup < 0 || m_displayGroup >= button->GetGroupCount()) return false;
  const CCommandBytes& command = button->GetGroup(m_displayGroup).command;
  // SetHighlightButton is tried on a copy, as the test must leave the button's own command
  // unchanged.
  CNavCommand copy(set->GetCommandDomain(), command);
  if (copy.Instruction().SetHighlightButton(1)) return true;
  if (set->GetButtonCount() < 2) return true;
  // Compares with one neighbour only: the previous button, or button 1 when the target is 0.
  // Target 3 is compared with 2. If both carry the same command bytes, the bypass is not offered.
  const CMenuButton* other = set->GetButton(m_commandTarget == 0 ? 1 : static_cast<std::uint32_t>(m_commandTarget) - 1);
  // The neighbour may have fewer groups than the target, in which case its group 0 is compared.
  const int group = m_displayGroup < other->GetGroupCount() ? m_displayGroup : 0;
  return !SameCommandBytes(command, other->GetGroup(group).command);
}

bool CCellView::CanPasteButtonCommand() const {
  const CMenuButton* button = GetTargetButton();
  // Only the first copied command is tested, as it is the only one that OnPasteButtonCommand uses.
  return button && GetCopiedCommandCount() > 0 && CanPasteCommand(0, button->GetCommandDomain());
}

void CCellView::FillButtonMenu(QMenu* menu) {
  const bool editable = IsCellEditable();
  // The entries are worked out from m_commandTarget and m_displayGroup, so the target must be set
  // before the menu is filled.
  const bool hasTarget = GetButtonCommandTarget(m_commandTarget).m_node != nullptr;
  AddMenuItem(menu, kHideButtonId, "&Hide button", "", editable, false);
  AddMenuItem(menu, kDeleteButtonId, "&Delete button", "", editable, false);
  AddMenuItem(menu, kBypassMenuId, "Bypass &menu (auto select button)", "", editable && CanBypassMenu(), false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, kEditButtonId, "&Edit button...", "Space", editable, false);
  AddMenuItem(menu, kEditButtonCommandId, "&Edit button command...", "Shift+Space", editable, false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, kCopyButtonCommandId, "&Copy button command", "Ctrl+C", true, false);
  AddMenuItem(menu, kPasteButtonCommandId, "&Paste button command", "Ctrl+V", editable && CanPasteButtonCommand(),
              false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, kOpenDestinationId, "&Open destination", "Ctrl+DblClick", hasTarget, false);
  AddMenuItem(menu, kOpenDestinationInNewWindowId, "Open destination in new &window", "Ctrl+Shift+DblClick",
              hasTarget, false);
}

void CCellView::FillTabMenu(QMenu* menu) {
  AddMenuItem(menu, kImportButtonsId, "&Import...", "", IsCellEditable(), false);
  AddMenuItem(menu, kExportButtonsId, "&Export...", "", true, false);
}

void CCellView::ShowButtonMenu(const QPoint& screenPoint) {
  if (m_previewOnly || !m_cell) return;
  PausePreview();
  // Must come before FillButtonMenu, and the chosen command later reads the same target.
  m_commandTarget = m_selectedButton;
  // Without a parent: the window may go while the menu runs its loop.
  QMenu menu;
  FillButtonMenu(&menu);
  // The pointer turns null if the view is destroyed during exec, so it is tested before any member
  // is touched.
  const QPointer<CCellView> alive(this);
  QAction* chosen = menu.exec(screenPoint);
  if (chosen && alive) OnCommand(GetMenuCommandId(chosen));
}

void CCellView::ShowTabMenu(const QPoint& screenPoint) {
  if (m_previewOnly || !m_cell) return;
  PausePreview();
  QMenu menu;
  FillTabMenu(&menu);
  const QPointer<CCellView> alive(this);
  QAction* chosen = menu.exec(screenPoint);
  if (chosen && alive) OnCommand(GetMenuCommandId(chosen));
}

void CCellView::RunButtonAction(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  // Both keys together must be tested first, or the Ctrl branch would take Ctrl+Shift as well.
  if (ctrl && shift)
    OnOpenDestinationInNewWindow();
  else if (ctrl)
    OnOpenDestination();
  else if (shift)
    OnEditButtonCommand();
  else
    OnEditButton();
}

// ---------------------------------------------------------------------------------------------------
// Button commands

void CCellView::OnAddButton() {
  CButtonSet* set = GetCurrentButtonSet();
  if (!set || !IsCellEditable()) return;
  const int n = static_cast<int>(set->GetButtonCount());
  const CMenuButton* first = n > 0 ? set->GetButton(0) : nullptr;
  // The new button takes its group count and group ids from button 0, so that it matches the rest
  // of the set. In an empty set it gets one group with id 0.
  const int groups = first ? first->GetGroupCount() : 1;
  auto button = std::make_unique<CMenuButton>(set);
  button->SetGroupCount(groups);
  // 50 x 50 at the click point, every link to itself.
  const QSize picture = GetButtonPictureSize();
  // A click beside the picture is moved to its edge: for a width of 720 the result lies in 0 to
  // 719. The inner max keeps the upper bound from falling below 0, which std::clamp does not
  // allow.
  const int x0 = std::clamp(ScreenToPictureX(m_lastRightClick.x()), 0, std::max(0, picture.width() - 1));
  const int y0 = std::clamp(ScreenToPictureY(m_lastRightClick.y()), 0, std::max(0, picture.height() - 1));
  for (int g = 0; g < groups; ++g) {
    CButtonGroup& group = button->GetGroup(g);
    group.groupId = first ? first->GetGroup(g).groupId : 0;
    group.x1 = x0;
    group.y1 = y0;
    group.x2 = x0 + 50;
    group.y2 = y0 + 50;
    // n is the old button count and so the index expected for the new button: with 3 buttons
    // present, the links get 3.
    for (std::int32_t& link : group.links) link = n;
  }
  // The dialog is told n + 1 buttons, counting the one not yet added, so that links to n lie
  // within the range. Cancelling leaves the set untouched, as the button is still separate from
  // it.
  CBtnDlg dialog(4, n, n + 1, *button, this, picture);
  if (dialog.exec() != QDialog::Accepted) return;
  int added;
  {
    CScopedChange change(set, "add button");
    // Only the first button of an empty set resets these times; a set that already has buttons
    // keeps its own.
    if (n == 0) {
      set->SetHighlightStart(0);
      set->SetHighlightEnd(-1);
      set->SetSelectEnd(-1);
    }
    // The set gets a fresh copy of the dialog's result, while the working button is freed with its
    // unique_ptr.
    added = set->AddButton(new CMenuButton(dialog.GetButton(), set));
    set->SetModified();
  }
  m_hoveredButton = added;
  RefreshButtons(added);
}

void CCellView::OnEditButton() { EditButton(4); }

void CCellView::EditButton(int initialMode) {
  CButtonSet* set = GetCurrentButtonSet();
  CMenuButton* button = GetTargetButton();
  if (!set || !button || !IsCellEditable()) return;
  // The index is kept in a local because the dialog runs its own event loop, in which
  // m_commandTarget may change.
  const int target = m_commandTarget;
  CBtnDlg dialog(initialMode, target, static_cast<int>(set->GetButtonCount()), *button, this, GetButtonPictureSize());
  if (dialog.exec() != QDialog::Accepted) return;
  {
    CScopedChange change(button, "edit button");
    set->SetModified();
    const CMenuButton& edited = dialog.GetButton();
    button->SetGroupCount(edited.GetGroupCount());
    // Copies all kMaxGroups slots, including those past the group count, so that none keeps old
    // contents.
    for (int g = 0; g < CMenuButton::kMaxGroups; ++g) button->GetGroup(g) = edited.GetGroup(g);
  }
  RefreshButtons(target);
}

void CCellView::OnEditButtonCommand() { EditButtonCommand(m_commandTarget, m_displayGroup, false); }

// Edits one button's command in one group or in all. An unusable group does not stop it: the
// dialog then shows group 0 and the result goes to all groups, even with singleGroupOnly set.
void CCellView::EditButtonCommand(int index, int group, bool singleGroupOnly) {
  CButtonSet* set = GetCurrentButtonSet();
  if (!m_cell || !set || index < 0 || static_cast<std::uint32_t>(index) >= set->GetButtonCount() ||
      !IsCellEditable())
    return;
  CMenuButton* button = set->GetButton(static_cast<std::uint32_t>(index));
  const int groups = button->GetGroupCount();
  const int shown = group >= 0 && group < groups ? group : 0;
  const CNavCommand command(button->GetCommandDomain(), button->GetGroup(shown).command);
  CCmdEditDlg dialog(command, m_root ? m_root->GetUsedRegisterMask() : 0, this);
  if (dialog.exec() != QDialog::Accepted) return;
  {
    CScopedChange change(button, "edit command");
    const bool one = singleGroupOnly && group >= 0 && group < groups;
    // The group count itself, one past the last index, stands for all groups. With 3 groups and
    // group 1 wanted alone the call gets 1, otherwise 3.
    button->SetCommand(one ? group : groups, dialog.GetCommand().Encode());
    set->SetModified();
  }
  RefreshButtons(index);
}

void CCellView::OnDeleteButton() {
  CButtonSet* set = GetCurrentButtonSet();
  if (!GetTargetButton() || !IsCellEditable()) return;
  const int target = m_commandTarget;
  {
    CScopedChange change(set, "delete button");
    set->RemoveButton(target, false);
    set->SetModified();
  }
  // Indexes behind the removed button move down, so the old hover could point at a different
  // button.
  m_hoveredButton = -1;
  // The same index now means the following button: after deleting 1 of 4, the former button 2 is
  // selected. After deleting the last one, RefreshButtons clamps to the new last.
  RefreshButtons(target);
}

void CCellView::OnHideButton() {
  CButtonSet* set = GetCurrentButtonSet();
  if (!GetTargetButton() || !IsCellEditable()) return;
  const int target = m_commandTarget;
  {
    CScopedChange change(set, "hide button");
    set->RemoveButton(target, true);
    set->SetModified();
  }
  RefreshButtons(target);
}

void CCellView::OnCopyButtonCommand() {
  const CMenuButton* button = GetTargetButton();
  // There is no test for an editable cell, because copying changes nothing in it.
  if (!m_cell || !button || m_displayGroup < 0) return;
  const int group = m_displayGroup < button->GetGroupCount() ? m_displayGroup : 0;
  CopyCommand(CNavCommand(button->GetCommandDomain(), button->GetGroup(group).command));
}

void CCellView::OnPasteButtonCommand() {
  CButtonSet* set = GetCurrentButtonSet();
  CMenuButton* button = GetTargetButton();
  if (!button || !IsCellEditable() || !CanPasteButtonCommand()) return;
  const int target = m_commandTarget;
  {
    CScopedChange change(button, "change button command");
    // The command is set in a copy of the button, for all its groups, and the finished groups are
    // then written back to the real one.
    CMenuButton copy(*button, set);
    copy.SetCommand(copy.GetGroupCount(), GetCopiedCommand(0)->Encode());
    set->SetModified();
    for (int g = 0; g < CMenuButton::kMaxGroups; ++g) button->GetGroup(g) = copy.GetGroup(g);
  }
  RefreshButtons(target);
}

// Resolves the command of the displayed group to the node it leads to. An empty reference means no
// button or no such group; unlike copying, it does not fall back to group 0.
CFieldRef CCellView::GetButtonCommandTarget(int index) const {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_cell || !set || index < 0 || static_cast<std::uint32_t>(index) >= set->GetButtonCount() ||
      m_displayGroup < 0)
    return CFieldRef();
  CMenuButton* button = set->GetButton(static_cast<std::uint32_t>(index));
  if (m_displayGroup >= button->GetGroupCount()) return CFieldRef();
  return button->GetGroup(m_displayGroup).command.ResolveTarget(
      CFieldRef(button, BUTTON_FIELD_COMMAND, static_cast<std::uint32_t>(m_displayGroup)), nullptr);
}

void CCellView::OnOpenDestination() { OpenDestination(GetButtonCommandTarget(m_commandTarget)); }

void CCellView::OnOpenDestinationInNewWindow() {
  OpenDestinationInNewWindow(GetButtonCommandTarget(m_commandTarget));
}

void CCellView::OnBypassMenu() {
  const CMenuButton* button = GetTargetButton();
  auto* block = m_cell ? dynamic_cast<CAngleBlock*>(m_cell->GetParent()) : nullptr;
  if (!button || !block || m_displayGroup < 0 || m_displayGroup >= button->GetGroupCount() || !IsCellEditable())
    return;
  CDvdNode* owner = m_cell->GetDomainOwner();
  if (!owner) return;
  // Taken by value, along with the index and the path, since the button and its cell may be gone
  // once the block is rebuilt.
  const CCommandBytes command = button->GetGroup(m_displayGroup).command;
  const auto index = static_cast<std::uint16_t>(m_commandTarget);
  const std::string place = m_cell->GetPath();
  // The block's cells are replaced: the player lets go of the shown one first.
  ClosePlayer();
  // The stream must also drop the cell before BypassMenu replaces it, or it would go on reading
  // from a freed node.
  m_stream.Open(nullptr, false);
  {
    // The change is recorded on the domain owner, which stays while the cells below it are
    // replaced. It closes before the view looks for a cell to show.
    CRootChange change(owner, "bypass menu", place);
    block->BypassMenu(command, index);
  }
  ShowBlockCellAfterEdit(block, 0);
}

void CCellView::ShowBlockCellAfterEdit(CAngleBlock* block, int vobu) {
  // The project's refresh after the change may have shown a cell already.
  if (m_cell && block->IndexOfChild(m_cell) >= 0 && m_previewOpen) return;
  CCellViewState state;
  state.vobu = vobu;
  SetCell(block->GetCell(0), &state);
}

// ---------------------------------------------------------------------------------------------------
// Layout files

void CCellView::OnExportButtons() {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_cell || !set) return;
  const std::string path = PromptFileName(this, "Export", kLayoutFilter, "mbl", false);
  if (path.empty()) return;
  std::string extension = std::filesystem::path(path).extension().string();
  // Lower case lets ".BMP" count as a bitmap. The lambda takes an unsigned char because tolower is
  // undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".bmp") {
    ExportButtonBitmap(path);
    return;
  }
  CMessageSink sink;
  if (!ExportButtonLayoutFile(path, set->GetButtons(), sink)) CMessageBox::Show("Error saving buttons layout into file!");
}

void CCellView::OnImportButtons() {
  CButtonSet* set = GetCurrentButtonSet();
  if (!set || !IsCellEditable()) return;
  const std::string path = PromptFileName(this, "Import", kLayoutOpenFilter, "mbl", true);
  if (path.empty()) return;
  CMessageSink sink;
  // The file is read into a separate array, so a failed read never reaches the set or opens a
  // change.
  COwningArray<CMenuButton> buttons;
  // A file without one good block, with more buttons than a menu holds, or with links outside it is
  // refused and the set stays as it was.
  if (!ImportButtonLayoutFile(path, set, buttons, sink)) {
    ToLog(sink);
    CMessageBox::Show("Error loading buttons layout from file!");
    return;
  }
  {
    CScopedChange change(set, "import buttons");
    // Leaving here still closes the change through its destructor, but skips SetModified.
    if (!set->SetButtons(buttons, sink)) {
      ToLog(sink);
      CMessageBox::Show("Error loading buttons layout from file!");
      return;
    }
    set->SetModified();
  }
  // What the structure checker finds in the imported buttons is logged as warnings.
  CDvdChecker checker;
  CProblemList problems;
  // The checker runs on the set after the change has closed; its findings are only reported and do
  // not undo the import.
  set->Accept(checker, &problems);
  for (std::uint32_t i = 0; i < problems.GetCount(); ++i) {
    const CCheckItem* item = problems.GetItem(i);
    sink.Warning(item->GetField().GetText() + " >> " + item->GetText());
  }
  ToLog(sink);
  // Old indexes mean nothing among the imported buttons, so the selection starts again at 0.
  RefreshButtons(0);
}

// ---------------------------------------------------------------------------------------------------
// Colour schemes and set attributes

void CCellView::OnEditColorSchemes() {
  CButtonSet* set = GetCurrentButtonSet();
  if (!set || !IsCellEditable()) return;
  CColorSchemeDlg dialog(set->GetColorTable(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  {
    CScopedChange change(set, "Edit menu color table");
    // The table is written only after the dialog is accepted, so cancelling leaves neither a
    // change nor an undo step.
    set->SetColorTable(dialog.GetTable());
    set->SetModified();
  }
  RefreshButtons(m_selectedButton);
}

void CCellView::OnEditButtonSetAttributes() {
  CButtonSet* set = GetCurrentButtonSet();
  if (!set || !IsCellEditable()) return;
  // The playback time of the set's VOBUs, at the cell's frame rate.
  const int first = std::max(0, set->GetFirstVobu());
  // The last VOBU is inclusive: first 4 with 3 VOBUs gives 6. A count of 0 gives 4 again, so
  // ReadPci is not asked for one before the first.
  const int last = std::max(first, first + set->GetVobuCount() - 1);
  const std::uint32_t start = m_cell->ReadPci(first).GetVobuStartPtm();
  const std::uint32_t end = m_cell->ReadPci(last).GetVobuEndPtm();
  const bool pal = m_cell->GetFirstPci().GetCellElapsedTime().IsPal();
  CTimeCode duration;
  // The times are unsigned 32-bit ticks of the 90 kHz DVD clock, so the difference stays right
  // even if the counter wraps between start and end. 900000 ticks are 10 seconds.
  duration.FromPts(end - start, pal ? 25.0 : 30.0);
  CButtonSetAttributesDlg dialog(*set, duration, this);
  if (dialog.exec() != QDialog::Accepted) return;
  {
    CScopedChange change(set, "edit button set attributes");
    set->SetHighlightStart(dialog.GetHighlightStart());
    set->SetHighlightEnd(dialog.GetHighlightEnd());
    set->SetForcedSelect(dialog.GetAutoSelectButton());
    set->SetForcedAction(dialog.GetAutoActivateButton());
    // The time is stored only when a button is to be activated; with a negative button number the
    // set keeps its earlier select end.
    if (dialog.GetAutoActivateButton() >= 0) set->SetSelectEnd(dialog.GetAfterTime());
    set->SetModified();
  }
  RefreshButtons(m_selectedButton);
}
