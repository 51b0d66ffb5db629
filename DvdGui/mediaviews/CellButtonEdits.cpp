// The cell view's menu editing: the button pop-up and the tabs' import and export pop-up, and the
// button commands behind them, the keys and the buttons list. Each edit is one undoable change.
#include "DvdGui/mediaviews/CellButtonEdits.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "DVD/check/DvdChecker.h"
#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/ButtonOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/FileNamePrompt.h"
#include "DvdGui/common/OpenDestination.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/CmdEditDlg.h"
#include "DvdGui/mediaviews/BtnDlg.h"
#include "DvdGui/mediaviews/BtnExpDlg.h"
#include "DvdGui/mediaviews/ButtonSetAttributesDlg.h"
#include "DvdGui/mediaviews/CellButtonOverlay.h"
#include "DvdGui/mediaviews/CellPlayback.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/ColorSchemeDlg.h"
#include "Shared/MessageSink.h"
#include "Shared/PassOnSink.h"
#include "controls/MessageBox.h"

namespace {

// Each filter is a run of "description|pattern" pairs closed by a double bar. The export filter
// also offers bitmaps, while the import filter below leaves them out, since importing reads layout
// files only.
constexpr const char* kLayoutFilter = "DVD menu button layout files (*.mbl)|*.mbl|Bitmap files (*.bmp)|*.bmp||";
constexpr const char* kLayoutOpenFilter = "DVD menu button layout files (*.mbl)|*.mbl||";


// Messages of a model operation go to the log (when there is one).
void ToLog(const CMessageSink& sink) {
  if (CMessageSink* log = AppServices().logSink) ForwardMessages(sink, *log);
}

}  // namespace

// Checks the overlay's target index against the current set on every call, so an index beyond the
// set gives null: with 3 buttons, targets 0 to 2 give a button, while -1 and 3 do not. The
// handlers below rely on this, and a non-null result also proves that there is a current set.
CMenuButton* CCellButtonEdits::GetTargetButton() const {
  const CButtonSet* set = m_view.Overlay().GetCurrentButtonSet();
  const int target = m_view.Overlay().GetCommandTarget();
  if (!set || target < 0 || static_cast<std::uint32_t>(target) >= set->GetButtonCount()) return nullptr;
  return set->GetButton(static_cast<std::uint32_t>(target));
}

// ---------------------------------------------------------------------------------------------------
// Pop-ups

bool CCellButtonEdits::CanBypassMenu() const {
  // Decides whether the menu entry for bypassing is enabled, by trying three grounds in turn: the
  // command can take a button number, the set has a single button, or the command differs from
  // that of a neighbouring button.
  const CCellButtonOverlay& overlay = m_view.Overlay();
  const CButtonSet* set = overlay.GetCurrentButtonSet();
  const CMenuButton* button = GetTargetButton();
  const int group = overlay.GetDisplayGroup();
  if (!set || !button || group < 0 || group >= button->GetGroupCount()) return false;
  const CCommandBytes& command = button->GetGroup(group).command;
  // The attempt to set a highlight button is made on a local copy, so merely opening the pop-up
  // leaves the button's own command unchanged.
  CNavCommand copy(set->GetCommandDomain(), command);
  if (copy.Instruction().SetHighlightButton(1)) return true;
  if (set->GetButtonCount() < 2) return true;
  const int target = overlay.GetCommandTarget();
  // The neighbour is the previous button, or button 1 for the first one: target 3 is compared with
  // button 2, target 0 with button 1. The count test above guarantees that button 1 exists.
  const CMenuButton* other = set->GetButton(target == 0 ? 1 : static_cast<std::uint32_t>(target) - 1);
  // The other button may have fewer groups than the target; its group 0 then stands in, so the
  // index stays in range.
  const int otherGroup = group < other->GetGroupCount() ? group : 0;
  return !SameCommandBytes(command, other->GetGroup(otherGroup).command);
}

// The count is tested before the domain check, which looks at clipboard entry 0.
// OnPasteButtonCommand depends on a true result here when it dereferences that same entry.
bool CCellButtonEdits::CanPasteButtonCommand() const {
  const CMenuButton* button = GetTargetButton();
  return button && GetCopiedCommandCount() > 0 && CanPasteCommand(0, button->GetCommandDomain());
}

void CCellButtonEdits::FillButtonMenu(QMenu* menu) {
  const bool editable = m_view.IsCellEditable();
  // An empty reference has a null node, so both "Open destination" entries are disabled when the
  // command leads nowhere in the display group.
  const bool hasTarget = GetButtonCommandTarget(m_view.Overlay().GetCommandTarget()).m_node != nullptr;
  AddMenuItem(menu, CCellView::kHideButtonId, "&Hide button", "", editable, false);
  AddMenuItem(menu, CCellView::kDeleteButtonId, "&Delete button", "", editable, false);
  AddMenuItem(menu, CCellView::kBypassMenuId, "Bypass &menu (auto select button)", "", editable && CanBypassMenu(),
              false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, CCellView::kEditButtonId, "&Edit button...", "Space", editable, false);
  AddMenuItem(menu, CCellView::kEditButtonCommandId, "&Edit button command...", "Shift+Space", editable, false);
  AddMenuSeparator(menu);
  // Copying changes nothing in the cell, so this entry stays enabled even when the cell can't be
  // edited.
  AddMenuItem(menu, CCellView::kCopyButtonCommandId, "&Copy button command", "Ctrl+C", true, false);
  AddMenuItem(menu, CCellView::kPasteButtonCommandId, "&Paste button command", "Ctrl+V",
              editable && CanPasteButtonCommand(), false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, CCellView::kOpenDestinationId, "&Open destination", "Ctrl+DblClick", hasTarget, false);
  AddMenuItem(menu, CCellView::kOpenDestinationInNewWindowId, "Open destination in new &window",
              "Ctrl+Shift+DblClick", hasTarget, false);
}

void CCellButtonEdits::FillTabMenu(QMenu* menu) {
  AddMenuItem(menu, CCellView::kImportButtonsId, "&Import...", "", m_view.IsCellEditable(), false);
  // Export only reads the set and is therefore offered for a cell that can't be edited, unlike
  // import.
  AddMenuItem(menu, CCellView::kExportButtonsId, "&Export...", "", true, false);
}

void CCellButtonEdits::ShowButtonMenu(const QPoint& screenPoint) {
  if (m_view.IsPreviewOnly() || !m_view.GetCell()) return;
  m_view.PausePreview();
  // The target has to be set before the menu is filled: CanBypassMenu, CanPasteButtonCommand and
  // the destination test all read it, and so does the handler of the chosen command afterwards.
  m_view.Overlay().SetCommandTarget(m_view.Overlay().GetSelectedButton());
  // Without a parent: the window may go while the menu runs its loop.
  QMenu menu;
  FillButtonMenu(&menu);
  // This object holds the view by reference, so if the view is destroyed during the menu's loop,
  // m_view must not be touched again. The guarded pointer turns null in that case and is tested
  // before the command is sent.
  const QPointer<CCellView> alive(&m_view);
  QAction* chosen = menu.exec(screenPoint);
  // A dismissed menu gives a null action and nothing happens. A chosen command goes through the
  // view's own OnCommand instead of straight to the handler here.
  if (chosen && alive) m_view.OnCommand(GetMenuCommandId(chosen));
}

void CCellButtonEdits::ShowTabMenu(const QPoint& screenPoint) {
  if (m_view.IsPreviewOnly() || !m_view.GetCell()) return;
  // The command target is left as it is, unlike in ShowButtonMenu, because import and export work
  // on the whole set.
  m_view.PausePreview();
  QMenu menu;
  FillTabMenu(&menu);
  const QPointer<CCellView> alive(&m_view);
  QAction* chosen = menu.exec(screenPoint);
  if (chosen && alive) m_view.OnCommand(GetMenuCommandId(chosen));
}

// True means that the id belongs to this class, not that an edit took place: a handler may return
// without a change, for example when the cell can't be edited or the dialog is cancelled.
bool CCellButtonEdits::OnCommand(int id) {
  switch (id) {
    case CCellView::kImportButtonsId: OnImportButtons(); return true;
    case CCellView::kExportButtonsId: OnExportButtons(); return true;
    case CCellView::kAddButtonId: OnAddButton(); return true;
    case CCellView::kEditColorSchemesId: OnEditColorSchemes(); return true;
    case CCellView::kEditButtonId: OnEditButton(); return true;
    case CCellView::kDeleteButtonId: OnDeleteButton(); return true;
    case CCellView::kHideButtonId: OnHideButton(); return true;
    case CCellView::kCopyButtonCommandId: OnCopyButtonCommand(); return true;
    case CCellView::kPasteButtonCommandId: OnPasteButtonCommand(); return true;
    case CCellView::kOpenDestinationId: OnOpenDestination(); return true;
    case CCellView::kOpenDestinationInNewWindowId: OnOpenDestinationInNewWindow(); return true;
    case CCellView::kBypassMenuId: OnBypassMenu(); return true;
    case CCellView::kEditButtonSetAttributesId: OnEditButtonSetAttributes(); return true;
    case CCellView::kEditButtonCommandId: OnEditButtonCommand(); return true;
    default: return false;
  }
}

void CCellButtonEdits::RunButtonAction(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  // Both modifiers together must be tested first; otherwise the Ctrl branch would catch Ctrl+Shift
  // and open the destination in the same window.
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

void CCellButtonEdits::OnAddButton() {
  CCellButtonOverlay& overlay = m_view.Overlay();
  CButtonSet* set = overlay.GetCurrentButtonSet();
  if (!set || !m_view.IsCellEditable()) return;
  CEditNotes notes("add button");
  if (std::string why; !set->CanAddButton(&why)) {
    notes.Warning(why);
    return;
  }
  // The count before the insertion is also the zero-based index of the new button: in a set of 3
  // it becomes button 3.
  const int n = static_cast<int>(set->GetButtonCount());
  // The first button serves as the pattern for the number of groups and their ids, so the new
  // button matches the set. An empty set gives one group with id 0.
  const CMenuButton* first = n > 0 ? set->GetButton(0) : nullptr;
  const int groups = first ? first->GetGroupCount() : 1;
  auto button = std::make_unique<CMenuButton>(set);
  button->SetGroupCount(groups);
  // 50 x 50 at the click point, every link to itself.
  const QSize picture = overlay.GetButtonPictureSize();
  const QPoint click = overlay.GetLastRightClick();
  // A click outside the picture is moved to its edge: in a picture 720 wide, x = -5 becomes 0 and
  // x = 800 becomes 719. The inner max keeps the upper bound from falling below 0 for an empty
  // picture, as std::clamp requires ordered bounds.
  const int x0 = std::clamp(overlay.ScreenToPictureX(click.x()), 0, std::max(0, picture.width() - 1));
  const int y0 = std::clamp(overlay.ScreenToPictureY(click.y()), 0, std::max(0, picture.height() - 1));
  for (int g = 0; g < groups; ++g) {
    CButtonGroup& group = button->GetGroup(g);
    group.groupId = first ? first->GetGroup(g).groupId : 0;
    group.x1 = x0;
    group.y1 = y0;
    group.x2 = x0 + 50;
    group.y2 = y0 + 50;
    for (std::int32_t& link : group.links) link = n;
  }
  // The button isn't in the set yet, so the dialog is given n + 1 as the count, with the new one
  // included. EditButton passes the plain count, because its button is already there.
  CBtnDlg dialog(4, n, n + 1, *button, &m_view, picture);
  if (dialog.exec() != QDialog::Accepted) return;
  // What enters the set is the dialog's button, not the local draft, which is released on return.
  // A negative index means that nothing was added, so hover and display stay as they were.
  const int added = AddMenuButton(*set, dialog.GetButton(), &notes);
  if (added < 0) return;
  overlay.SetHoveredButton(added);
  overlay.RefreshButtons(added);
}

void CCellButtonEdits::OnEditButton() { EditButton(4); }

void CCellButtonEdits::EditButton(int initialMode) {
  CCellButtonOverlay& overlay = m_view.Overlay();
  CButtonSet* set = overlay.GetCurrentButtonSet();
  CMenuButton* button = GetTargetButton();
  if (!set || !button || !m_view.IsCellEditable()) return;
  // The index is taken before the dialog runs, so the refresh afterwards names the button that was
  // edited even if the overlay's target has moved meanwhile.
  const int target = overlay.GetCommandTarget();
  CBtnDlg dialog(initialMode, target, static_cast<int>(set->GetButtonCount()), *button, &m_view,
                 overlay.GetButtonPictureSize());
  if (dialog.exec() != QDialog::Accepted) return;
  EditMenuButton(*button, dialog.GetButton());
  overlay.RefreshButtons(target);
}

void CCellButtonEdits::OnEditButtonCommand() {
  EditButtonCommand(m_view.Overlay().GetCommandTarget(), m_view.Overlay().GetDisplayGroup(), false);
}

void CCellButtonEdits::EditButtonCommand(int index, int group, bool singleGroupOnly) {
  CButtonSet* set = m_view.Overlay().GetCurrentButtonSet();
  // The index comes from the caller and need not be the overlay's command target, so it is checked
  // here instead of through GetTargetButton.
  if (!m_view.GetCell() || !set || index < 0 || static_cast<std::uint32_t>(index) >= set->GetButtonCount() ||
      !m_view.IsCellEditable())
    return;
  CMenuButton* button = set->GetButton(static_cast<std::uint32_t>(index));
  const int groups = button->GetGroupCount();
  // A group the button doesn't have, including a negative one, shows the command of group 0: group
  // 2 of a button with one group opens with group 0.
  const int shown = group >= 0 && group < groups ? group : 0;
  const CNavCommand command(button->GetCommandDomain(), button->GetGroup(shown).command);
  const CDvdRootBase* root = m_view.GetRoot();
  // Without a root no registers are reported as used, and the mask is 0.
  CCmdEditDlg dialog(command, root ? root->GetUsedRegisterMask() : 0, &m_view);
  // The call below needs its leading "::", as this member function hides the free function of the
  // same name. It gets the group number for a single-group edit and -1 otherwise.
  if (dialog.exec() != QDialog::Accepted) return;
  ::EditButtonCommand(*button, singleGroupOnly ? group : -1, dialog.GetCommand().Encode());
  m_view.Overlay().RefreshButtons(index);
}

void CCellButtonEdits::OnDeleteButton() {
  CCellButtonOverlay& overlay = m_view.Overlay();
  CButtonSet* set = overlay.GetCurrentButtonSet();
  // A target button exists only within a current set, so this test also covers the dereference of
  // the set below.
  if (!GetTargetButton() || !m_view.IsCellEditable()) return;
  const int target = overlay.GetCommandTarget();
  DeleteMenuButton(*set, target);
  // After the deletion the old index stands for the following button or for none, so the hover is
  // cleared before the refresh.
  overlay.SetHoveredButton(-1);
  overlay.RefreshButtons(target);
}

void CCellButtonEdits::OnHideButton() {
  CCellButtonOverlay& overlay = m_view.Overlay();
  CButtonSet* set = overlay.GetCurrentButtonSet();
  if (!GetTargetButton() || !m_view.IsCellEditable()) return;
  const int target = overlay.GetCommandTarget();
  HideMenuButton(*set, target);
  overlay.RefreshButtons(target);
}

void CCellButtonEdits::OnCopyButtonCommand() {
  const CMenuButton* button = GetTargetButton();
  const int displayGroup = m_view.Overlay().GetDisplayGroup();
  if (!m_view.GetCell() || !button || displayGroup < 0) return;
  // Copying falls back to group 0 when the button lacks the display group, whereas
  // GetButtonCommandTarget gives an empty reference in that case.
  const int group = displayGroup < button->GetGroupCount() ? displayGroup : 0;
  CopyCommand(CNavCommand(button->GetCommandDomain(), button->GetGroup(group).command));
}

void CCellButtonEdits::OnPasteButtonCommand() {
  CCellButtonOverlay& overlay = m_view.Overlay();
  CMenuButton* button = GetTargetButton();
  // The paste test is repeated here because the command can also arrive by key, without the menu's
  // disabled entry in between. It also ensures that clipboard entry 0 exists.
  if (!button || !m_view.IsCellEditable() || !CanPasteButtonCommand()) return;
  const int target = overlay.GetCommandTarget();
  PasteButtonCommand(*button, GetCopiedCommand(0)->Encode());
  overlay.RefreshButtons(target);
}

CFieldRef CCellButtonEdits::GetButtonCommandTarget(int index) const {
  const CButtonSet* set = m_view.Overlay().GetCurrentButtonSet();
  const int group = m_view.Overlay().GetDisplayGroup();
  if (!m_view.GetCell() || !set || index < 0 || static_cast<std::uint32_t>(index) >= set->GetButtonCount() ||
      group < 0)
    return CFieldRef();
  CMenuButton* button = set->GetButton(static_cast<std::uint32_t>(index));
  if (group >= button->GetGroupCount()) return CFieldRef();
  // The command is resolved together with a reference to its own field, made of button, field and
  // group, which tells the resolver where the command stands.
  return button->GetGroup(group).command.ResolveTarget(
      CFieldRef::OfButton(button, BUTTON_FIELD_COMMAND, static_cast<std::uint32_t>(group)), nullptr);
}

void CCellButtonEdits::OnOpenDestination() {
  OpenDestination(GetButtonCommandTarget(m_view.Overlay().GetCommandTarget()));
}

void CCellButtonEdits::OnOpenDestinationInNewWindow() {
  OpenDestinationInNewWindow(GetButtonCommandTarget(m_view.Overlay().GetCommandTarget()));
}

void CCellButtonEdits::OnBypassMenu() {
  CVobCell* cell = m_view.GetCell();
  const CMenuButton* button = GetTargetButton();
  const int group = m_view.Overlay().GetDisplayGroup();
  // The block is null when there is no cell, so the single test of the block below also allows the
  // later use of the cell.
  auto* block = cell ? cell->GetAngleBlock() : nullptr;
  if (!button || !block || group < 0 || group >= button->GetGroupCount() || !m_view.IsCellEditable()) return;
  if (!cell->GetDomainOwner()) return;
  // The command is copied by value, unlike in CanBypassMenu, because the edit replaces the cells
  // and a reference into the button might not outlive that.
  const CCommandBytes command = button->GetGroup(group).command;
  // The block's cells are replaced: the player lets go of the shown one first.
  m_view.Playback().ReleaseCell();
  CEditNotes notes("bypass menu");
  BypassMenu(*block, *cell, command, static_cast<std::uint16_t>(m_view.Overlay().GetCommandTarget()), &notes);
  // The view is pointed at the block's cell 0 through the block, since the cell pointer taken
  // above may no longer be valid.
  m_view.ShowBlockCellAfterEdit(block, 0);
}

// ---------------------------------------------------------------------------------------------------
// Layout files

void CCellButtonEdits::OnExportButtons() {
  const CButtonSet* set = m_view.Overlay().GetCurrentButtonSet();
  if (!m_view.GetCell() || !set) return;
  const std::string path = PromptFileName(&m_view, "Export", kLayoutFilter, "mbl", false);
  if (path.empty()) return;
  std::string extension = std::filesystem::path(path).extension().string();
  // Lower case makes ".BMP" count as a bitmap too; every other extension is written as a layout
  // file. The lambda takes unsigned char because tolower is undefined for negative character
  // values.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".bmp") {
    ExportButtonBitmap(path);
    return;
  }
  // The export's message, with the reason when the file could not be written.
  CPassOnSink sink(nullptr);
  if (!ExportButtonLayoutFile(path, set->GetButtons(), sink)) CMessageBox::Show(sink.GetFirstError());
}

void CCellButtonEdits::ExportButtonBitmap(const std::string& path) {
  const CCellButtonOverlay& overlay = m_view.Overlay();
  CButtonSet* set = overlay.GetCurrentButtonSet();
  if (!set) return;
  // A negative display group means none is shown; the dialog then starts with group 0.
  CBtnExpDlg dialog(path, std::max(0, overlay.GetDisplayGroup()), set->GetButtons(),
                    overlay.GetButtonPictureSize().width(), overlay.GetButtonPictureSize().height(), &m_view);
  dialog.exec();
}

void CCellButtonEdits::OnImportButtons() {
  CButtonSet* set = m_view.Overlay().GetCurrentButtonSet();
  if (!set || !m_view.IsCellEditable()) return;
  const std::string path = PromptFileName(&m_view, "Import", kLayoutOpenFilter, "mbl", true);
  if (path.empty()) return;
  // One sink gathers the messages of reading, importing and checking, and each path that forwards
  // it to the log does so once, at its end.
  CMessageSink sink;
  // The buttons read from the file are held here first, so a failed read has not touched the set.
  COwningArray<CMenuButton> buttons;
  // A file without one good block, with more buttons than a menu holds, or with links outside it is
  // refused and the set stays as it was.
  if (!ImportButtonLayoutFile(path, set, buttons, sink)) {
    ToLog(sink);
    CMessageBox::Show("Error loading buttons layout from file!");
    return;
  }
  // The import's notes: refused where its step closes, it says why in the box, and the buttons it
  // did not import are not checked.
  CEditNotes notes("import buttons");
  if (!ImportMenuButtons(*set, buttons, sink)) {
    ToLog(sink);
    CMessageBox::Show("Error loading buttons layout from file!");
    return;
  }
  if (notes.Refused()) return;
  // What the structure checker finds in the imported buttons is logged as warnings.
  CDvdChecker checker;
  CProblemList problems;
  // The checker runs after the import, on the set as it now stands. Its findings don't undo the
  // import; they only become warnings made of the field's text, " >> " and the finding.
  set->Accept(checker, &problems);
  for (std::uint32_t i = 0; i < problems.GetCount(); ++i) {
    const CCheckItem* item = problems.GetItem(i);
    sink.Warning(item->GetField().GetText() + " >> " + item->GetText());
  }
  ToLog(sink);
  m_view.Overlay().RefreshButtons(0);
}

// ---------------------------------------------------------------------------------------------------
// Colour schemes and set attributes

void CCellButtonEdits::OnEditColorSchemes() {
  CCellButtonOverlay& overlay = m_view.Overlay();
  CButtonSet* set = overlay.GetCurrentButtonSet();
  if (!set || !m_view.IsCellEditable()) return;
  CColorSchemeDlg dialog(set->GetColorTable(), &m_view);
  if (dialog.exec() != QDialog::Accepted) return;
  EditMenuColorTable(*set, dialog.GetTable());
  // The table belongs to the whole set, so the selection is kept and just the display is
  // refreshed.
  overlay.RefreshButtons(overlay.GetSelectedButton());
}

void CCellButtonEdits::OnEditButtonSetAttributes() {
  CCellButtonOverlay& overlay = m_view.Overlay();
  CButtonSet* set = overlay.GetCurrentButtonSet();
  if (!set || !m_view.IsCellEditable()) return;
  const CVobCell* cell = m_view.GetCell();
  // The playback time of the set's VOBUs, at the cell's frame rate.
  const int first = std::max(0, set->GetFirstVobu());
  // The last VOBU is inclusive: first 10 with a count of 5 gives 14. With a count of 0 the max
  // gives 10 again, so the range never runs backwards.
  const int last = std::max(first, first + set->GetVobuCount() - 1);
  const std::uint32_t start = cell->ReadPci(first).GetVobuStartPtm();
  const std::uint32_t end = cell->ReadPci(last).GetVobuEndPtm();
  const bool pal = cell->GetFirstPci().GetCellElapsedTime().IsPal();
  CTimeCode duration;
  // Presentation times count at 90 kHz: a start of 180000 and an end of 630000 give 450000 ticks,
  // or 5 seconds. The unsigned subtraction still gives the right length if the 32-bit counter
  // wraps once in between.
  duration.FromPts(end - start, CTimeCode::WholeFrameRate(pal));
  CButtonSetAttributesDlg dialog(*set, duration, &m_view);
  if (dialog.exec() != QDialog::Accepted) return;
  // All five values are handed over in one call, which keeps the dialog's result a single undoable
  // change.
  EditButtonSetAttributes(*set, {dialog.GetHighlightStart(), dialog.GetHighlightEnd(), dialog.GetAutoSelectButton(),
                                 dialog.GetAutoActivateButton(), dialog.GetAfterTime()});
  overlay.RefreshButtons(overlay.GetSelectedButton());
}
