// The disc tree's pop-up entries per node class and the commands behind them. Every command that
// changes the model is one undo step: the node must be editable (not while the debugger runs), the
// change begins on the node, its domain owner or the disc with the node's path as its place, one
// model operation runs, the change ends, and the tree selects what the command made.
#include <QApplication>
#include <QMenu>

#include <cctype>
#include <memory>
#include <string>

#include "DVD/edit/Clipboard.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/shell/DvdTreeView.h"
#include "DvdGui/shell/InterfaceUtils.h"
#include "DvdGui/mediaviews/AngleSelectDlg.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/structure/PasteAttributesDlg.h"
#include "DvdGui/structure/ProhibitedOpsDlg.h"
#include "DvdGui/structure/TitleSelDlg.h"
#include "Shared/ByteOrder.h"
#include "Shared/LogCtrl.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "controls/TreeListCtrl.h"

namespace {

// The change of a domain-wide edit: on the node's domain owner, placed at the node.
struct CDomainChange : CScopedChange {
  // The change lasts as long as the object, so the braces around it in the commands decide where
  // the undo step ends. The owner receives the change, while the path still names the node the
  // user picked.
  CDomainChange(CDvdNode* node, const char* label) : CScopedChange(node->GetDomainOwner(), label, node->GetPath()) {}
};
// The change of an edit of the node itself.
using CNodeChange = CScopedChange;

// A warning of a multi-item command to the log; the log's operation then ends, which shows the
// problems box.
void LogWarningAndFinish(const std::string& text, std::source_location where = std::source_location::current()) {
  // The default argument is evaluated at the call, so the log gets the location of the command,
  // not of this helper. The warning has to be written before Reset, which closes the operation it
  // belongs to.
  if (!g_logSink) return;
  g_logSink->Warning(text, where);
  g_logSink->Reset();
}

// The unit's language code as two letters, empty when it is not two letters.
std::string TwoLetterCode(std::uint16_t code) {
  // The first letter is the high byte: 0x656E gives 'e' and 'n', so "en", while 0 gives the empty
  // string. The casts to unsigned char are needed because isalpha is undefined for negative
  // values.
  const char first = static_cast<char>(code >> 8);
  const char second = static_cast<char>(code & 0xFF);
  if (!std::isalpha(static_cast<unsigned char>(first)) || !std::isalpha(static_cast<unsigned char>(second))) return {};
  return std::string{first, second};
}

// The language menu's id of a code: 3025 + table index, 3024 for a code not in the table.
std::uint32_t LanguageCommandOf(std::uint16_t code) {
  // Table index 5 gives 3030. OnSetLanguageCode does the reverse by subtracting 3025, so both must
  // change together.
  const char letters[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  const int index = FindLanguage(letters);
  return static_cast<std::uint32_t>(kLanguageMenuUndefined + 1 + (index < 0 ? -1 : index));
}

std::uint32_t CountOf(const CVmg& vmg) { return vmg.GetLanguageUnits().GetCount(); }
std::uint32_t CountOf(const CVts& vts) { return vts.GetLanguageUnits().GetCount(); }

// An entry several builders offer: its command, text and shortcut.
struct CTreeItem {
  std::uint32_t id;
  const char* text;
  const char* keys;
};
constexpr CTreeItem kHideAllBlocks{CDvdTreeView::ID_HIDE_ALL_BLOCKS, "&Hide all blocks", "Ctrl+H"};
constexpr CTreeItem kRestoreAllBlocks{CDvdTreeView::ID_RESTORE_ALL_BLOCKS, "Rest&ore all blocks", "Ctrl+Shift+Z"};
constexpr CTreeItem kHideTransitions{CDvdTreeView::ID_HIDE_TRANSITIONS, "Hide menu &transitions", ""};
constexpr CTreeItem kConvertMenusToStill{CDvdTreeView::ID_CONVERT_MENUS_TO_STILL, "Convert menus to &still", ""};
constexpr CTreeItem kRemoveNavigation{CDvdTreeView::ID_REMOVE_NAVIGATION, "Remove &navigation", ""};
constexpr CTreeItem kRemoveParental{CDvdTreeView::ID_REMOVE_PARENTAL_MANAGEMENT, "&Remove Parental Management", ""};
constexpr CTreeItem kEnableAllOperations{CDvdTreeView::ID_ENABLE_ALL_OPERATIONS, "&Enable all operations",
                                         "Ctrl+Shift+O"};
constexpr CTreeItem kAddLanguageUnit{CDvdTreeView::ID_ADD_LANGUAGE_UNIT, "&Add Language Unit", ""};
constexpr CTreeItem kAddPgc{CDvdTreeView::ID_ADD_PGC, "&Add PGC", ""};
constexpr CTreeItem kDuplicate{CDvdTreeView::ID_DUPLICATE, "&Duplicate", ""};

void AddItem(QMenu* menu, const CTreeItem& item, bool enabled) {
  // The final false leaves the entry without a check mark.
  AddMenuItem(menu, static_cast<int>(item.id), item.text, item.keys, enabled, false);
}

// "Hide all blocks" and "Restore all blocks" (when a block is hidden), then a separator.
void AddBlockItems(QMenu* menu, bool enabled, bool hidden) {
  AddItem(menu, kHideAllBlocks, enabled);
  AddItem(menu, kRestoreAllBlocks, enabled && hidden);
  AddMenuSeparator(menu);
}

// The edits of all menus of an owner (when it has menus), then a separator.
void AddMenuEditItems(QMenu* menu, bool enabled) {
  AddItem(menu, kHideTransitions, enabled);
  AddItem(menu, kConvertMenusToStill, enabled);
  AddMenuSeparator(menu);
}

// The last entries of the disc, the VMG and a title set.
void AddOperationItems(QMenu* menu, bool enabled, bool parental) {
  AddItem(menu, kRemoveParental, enabled && parental);
  AddItem(menu, kEnableAllOperations, enabled);
}

// Enabled by the clipboard alone, because both builders that call it have already returned for a
// list that is not editable.
void AddAddCopiedPgcsItem(QMenu* menu) {
  AddMenuItem(menu, CDvdTreeView::ID_ADD_COPIED_PGCS, "A&dd copied PGCs", "", GetCopiedPgcCount() > 0, false);
}

// Runs the edit that takes the node's class as one undo step (Change: CDomainChange or CNodeChange);
// false, and no step, when no edit takes it.
template <typename Change, typename... F>
bool EditByClass(CDvdNode& node, const char* label, const F&... edits) {
  // The class is tested before the Change object exists, since constructing it already begins an
  // undo step; a node that no edit takes must not leave an empty step behind. The edit itself runs
  // inside the lifetime of change, which ends on return.
  const COverloads<F...> set{edits...};
  if (!NodeFits(node, set)) return false;
  Change change(&node, label);
  VisitNode(node, set);
  return true;
}

// Null when nothing has been copied. The count is tested first because count - 1 would wrap around
// at 0.
const CPgc* LastCopiedPgc() {
  const std::uint16_t count = GetCopiedPgcCount();
  return count > 0 ? GetCopiedPgc(count - 1u) : nullptr;
}

// The differing track indexes as "(track %d" or "(tracks: %d, %d ...", then ")".
std::string TrackListText(const char* what, const std::vector<int>& tracks) {
  // The list must not be empty, as tracks[0] is read unconditionally; the caller checks that. {1}
  // ends as "(track 1)" and {0, 2} as "(tracks: 0, 2)", with the track numbers counted from 0.
  std::string text = std::string("Append copied PGC >> Different ") + what + " streams to tracks assignment ";
  text += tracks.size() == 1 ? FormatText("(track %d", tracks[0]) : FormatText("(tracks: %d", tracks[0]);
  for (std::size_t i = 1; i < tracks.size(); ++i) text += FormatText(", %d", tracks[i]);
  return text + ")";
}

}  // namespace

// Ties the command ids to their handlers. None of the handlers is given a node: they look up
// m_commandItem when they run, so that item must be set before a command is sent. The language and
// menu type ranges pass the id on, because the choice is coded in it.
void CDvdTreeView::RegisterPopupCommands() {
  const std::pair<std::uint32_t, void (CDvdTreeView::*)()> commands[] = {
      {ID_ENABLE_ALL_OPERATIONS, &CDvdTreeView::OnEnableAllOperations},
      {ID_HIDE_ALL_BLOCKS, &CDvdTreeView::OnHideAllBlocks},
      {ID_ADD_PGC, &CDvdTreeView::OnAddPgc},
      {ID_ADD_COPIED_PGCS, &CDvdTreeView::OnAddCopiedPgcs},
      {ID_COPY_PGC, &CDvdTreeView::OnCopyPgc},
      {ID_STRIP_ANGLES, &CDvdTreeView::OnStripAngles},
      {ID_HIDE_TRANSITIONS, &CDvdTreeView::OnHideTransitions},
      {ID_DELETE_LANGUAGE_UNIT, &CDvdTreeView::OnDeleteLanguageUnit},
      {ID_ADD_POST_TO_PRE_COMMANDS, &CDvdTreeView::OnAddPostToPreCommands},
      {ID_RESTORE_ALL_BLOCKS, &CDvdTreeView::OnRestoreAllBlocks},
      {ID_DELETE_PGC, &CDvdTreeView::OnDeletePgc},
      {ID_ADD_COPIED_VTS, &CDvdTreeView::OnAddCopiedVts},
      {ID_COPY_VTS, &CDvdTreeView::OnCopyVts},
      {ID_ADD_VTS, &CDvdTreeView::OnAddVts},
      {ID_APPEND_COPIED_PGC, &CDvdTreeView::OnAppendCopiedPgc},
      {ID_SET_PROHIBITED_OPERATIONS, &CDvdTreeView::OnSetProhibitedOperations},
      {ID_BULK_REPLACE, &CDvdTreeView::OnBulkReplace},
      {ID_MOVE_LANGUAGE_UNIT_UP, &CDvdTreeView::OnMoveLanguageUnitUp},
      {ID_MOVE_LANGUAGE_UNIT_DOWN, &CDvdTreeView::OnMoveLanguageUnitDown},
      {ID_DELETE_VTS, &CDvdTreeView::OnDeleteVts},
      {ID_REMOVE_PARENTAL_MANAGEMENT, &CDvdTreeView::OnRemoveParentalManagement},
      {ID_ADD_LANGUAGE_UNIT, &CDvdTreeView::OnAddLanguageUnit},
      {ID_CONVERT_MENUS_TO_STILL, &CDvdTreeView::OnConvertMenusToStill},
      {ID_DELETE_ALL_PGCS, &CDvdTreeView::OnDeleteAllPgcs},
      {ID_DUPLICATE, &CDvdTreeView::OnDuplicatePgc},
      {ID_ASSIGN_TO_TITLE, &CDvdTreeView::OnAssignToTitle},
      {ID_PASTE_ATTRIBUTES, &CDvdTreeView::OnPasteAttributes},
      {ID_REMOVE_NAVIGATION, &CDvdTreeView::OnRemoveNavigation},
  };
  // The table is a local variable, so the lambda keeps its own copy of the member pointer.
  for (const auto& [id, handler] : commands) OnCommand(id, [this, handler] { (this->*handler)(); });
  OnCommandRange(ID_LANGUAGE_CODE_FIRST, ID_LANGUAGE_CODE_LAST, [this](std::uint32_t id) { OnSetLanguageCode(id); });
  OnCommandRange(ID_MENU_TYPE_FIRST, ID_MENU_TYPE_LAST, [this](std::uint32_t id) { OnSetMenuType(id); });
}

// ---- Menus -----------------------------------------------------------------------------------------

bool CDvdTreeView::BuildContextMenu(QMenu* menu, CDvdNode* node) {
  // The node's class picks the builder. A language unit is a PGC list as well, but the overload
  // for its own class fits better and wins. A builder may still add nothing, for instance when the
  // disc is not editable.
  if (!node || !menu) return false;
  return VisitNode(*node, [&](CDvd& disc) { BuildDvdMenu(menu, disc); }, [&](CVmg& vmg) { BuildVmgMenu(menu, vmg); },
                   [&](CVts& vts) { BuildVtsMenu(menu, vts); },
                   [&](CLanguageUnit& unit) { BuildLanguageUnitMenu(menu, unit); },
                   [&](CPgcList& list) { BuildPgcListMenu(menu, list); }, [&](CPgc& pgc) { BuildPgcMenu(menu, pgc); });
}

void CDvdTreeView::BuildDvdMenu(QMenu* menu, CDvd& disc) {
  // Every entry of this menu edits the disc, so a read-only disc gets no entries at all. The menus
  // of a title set and a PGC are built even then, because copying remains possible.
  if (!disc.IsEditable()) return;
  AddMenuEditItems(menu, true);
  if (m_mode == 1) {
    // Both ways of adding a title set need a free place. OnAddVts and OnAddCopiedVts test the
    // limit again before they change anything.
    const bool room = disc.GetVtsCount() < kMaxTitleSets;
    AddMenuItem(menu, ID_ADD_VTS, "Add VTS", "", room, false);
    AddMenuItem(menu, ID_ADD_COPIED_VTS, "&Add copied VTS", "", room && GetCopiedTitleSetCount() > 0, false);
    AddMenuSeparator(menu);
    AddItem(menu, kRemoveNavigation, true);
  }
  AddOperationItems(menu, true, disc.HasParentalManagement());
}

void CDvdTreeView::BuildVmgMenu(QMenu* menu, CVmg& vmg) {
  if (!vmg.IsEditable()) return;
  AddBlockItems(menu, true, vmg.HasHiddenMenuBlocks());
  // The menus live in language units, so without a unit there is nothing for these edits to work
  // on.
  AddMenuEditItems(menu, CountOf(vmg) > 0);
  if (m_mode == 1) {
    // A VMG holds at most one First Play PGC, so the entry is offered only while there is none;
    // OnAddPgc applies the same test.
    AddMenuItem(menu, ID_ADD_PGC, "&Add First Play PGC", "", !vmg.GetFirstPlayPgc(), false);
    AddItem(menu, kAddLanguageUnit, true);
    AddMenuSeparator(menu);
    AddItem(menu, kRemoveNavigation, true);
  }
  AddOperationItems(menu, true, vmg.HasParentalManagement());
}

// For a title set that is not editable the menu still appears, but with Copy VTS as its one
// enabled entry, and that entry exists in advanced mode only.
void CDvdTreeView::BuildVtsMenu(QMenu* menu, CVts& vts) {
  const bool editable = vts.IsEditable();
  AddBlockItems(menu, editable, vts.HasHiddenTitleBlocks());
  AddMenuEditItems(menu, editable && CountOf(vts) > 0);
  AddMenuItem(menu, ID_STRIP_ANGLES, "Strip angles ...", "", editable && vts.GetMinMultiAngleCount() >= 2, false);
  if (m_mode == 1) {
    // OnBulkReplace refuses title blocks with more than one angle, so the entry is disabled by the
    // same limit.
    AddMenuItem(menu, ID_BULK_REPLACE, "Bulk replace...", "", editable && vts.GetTitleBlocks().GetMaxAngleCount() <= 1,
                false);
    AddItem(menu, kAddLanguageUnit, editable);
    AddMenuSeparator(menu);
    AddMenuItem(menu, ID_DELETE_VTS, "Delete VTS", "Del", editable, false);
    AddMenuItem(menu, ID_COPY_VTS, "Copy VTS", "Ctrl+C", true, false);
  }
  AddMenuSeparator(menu);
  if (m_mode == 1) AddItem(menu, kRemoveNavigation, editable);
  AddOperationItems(menu, editable, vts.HasParentalManagement());
}

void CDvdTreeView::BuildLanguageUnitMenu(QMenu* menu, CLanguageUnit& unit) {
  if (!unit.IsEditable()) return;
  const CLanguageUnitList* list = unit.GetList();
  // A unit without a list is treated as the only one, at index 0: both moves are then disabled,
  // and so is deleting in easy mode.
  const std::uint32_t units = list ? list->GetCount() : 1;
  const int index = list ? list->IndexOfChild(&unit) : 0;
  AddBlockItems(menu, true, unit.HasHiddenBlocks());
  AddMenuEditItems(menu, unit.GetCount() > 0);
  AddMenuItem(menu, ID_DELETE_LANGUAGE_UNIT, "&Delete " + TwoLetterCode(unit.GetLanguageCode()) + " menus", "Del",
              m_mode == 1 || units > 1, false);
  if (m_mode == 1) AddItem(menu, kDuplicate, true);
  AddMenuSeparator(menu);
  if (m_mode == 1) {
    AddMenuItem(menu, ID_MOVE_LANGUAGE_UNIT_UP, "Move &Up", "", index > 0, false);
    // The negative index must be caught before the cast. As an unsigned number -1 is 4294967295,
    // adding 1 wraps to 0, and 0 >= units would be false, which would enable Move Down for a unit
    // that is not in the list.
    const bool last = index < 0 || static_cast<std::uint32_t>(index) + 1 >= units;
    AddMenuItem(menu, ID_MOVE_LANGUAGE_UNIT_DOWN, "Move &Down", "", !last, false);
    AddMenuSeparator(menu);
    const std::uint16_t code = unit.GetLanguageCode();
    const char letters[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::unique_ptr<QMenu> languages = CreateLanguageMenu(menu, letters);
    languages->setTitle("Set language code");
    // QMenu::addMenu takes no ownership of a submenu, so after the release its lifetime hangs on
    // the parent menu handed to CreateLanguageMenu.
    menu->addMenu(languages.release());
    AddMenuSeparator(menu);
    AddItem(menu, kAddPgc, true);
    AddAddCopiedPgcsItem(menu);
    AddMenuSeparator(menu);
    AddItem(menu, kRemoveNavigation, true);
  }
  AddItem(menu, kEnableAllOperations, true);
}

// Language units have a builder of their own, so what arrives here is the title PGC list of a
// title set. Its "Delete all PGCs" has no counterpart in the language unit menu.
void CDvdTreeView::BuildPgcListMenu(QMenu* menu, CPgcList& list) {
  if (!list.IsEditable()) return;
  AddBlockItems(menu, true, list.HasHiddenBlocks());
  if (m_mode == 1) {
    AddMenuItem(menu, ID_DELETE_ALL_PGCS, "Delete all PGCs", "Del", list.GetCount() > 0, false);
    AddItem(menu, kRemoveNavigation, true);
    AddItem(menu, kAddPgc, true);
    AddAddCopiedPgcsItem(menu);
    AddMenuSeparator(menu);
  }
  AddItem(menu, kEnableAllOperations, true);
}

// No entry depends on the mode, since easy mode shows no PGC items. When the PGC is not editable,
// Copy PGC is the one entry left enabled.
void CDvdTreeView::BuildPgcMenu(QMenu* menu, CPgc& pgc) {
  const bool editable = pgc.IsEditable();
  const CPgc* copied = LastCopiedPgc();
  AddBlockItems(menu, editable, pgc.HasHiddenBlocks());
  AddMenuItem(menu, ID_DELETE_PGC, "&Delete PGC", "Del", editable, false);
  AddMenuItem(menu, ID_COPY_PGC, "&Copy PGC", "Ctrl+C", true, false);
  // The First Play PGC (under the VMG) has no list to hold a duplicate.
  if (!pgc.IsFirstPlay()) AddItem(menu, kDuplicate, editable);
  AddMenuSeparator(menu);
  // The order matters: copied is null when the clipboard holds no PGC and must be tested before it
  // is dereferenced.
  const bool appendable = editable && copied && pgc.CanAppend(*copied);
  AddMenuItem(menu, ID_APPEND_COPIED_PGC, "A&ppend copied PGC", "", appendable, false);
  AddMenuItem(menu, ID_ADD_POST_TO_PRE_COMMANDS, "Add &post to pre commands", "", editable, false);
  AddMenuItem(menu, ID_PASTE_ATTRIBUTES, "&Paste attributes...", "", editable && copied, false);
  AddItem(menu, kRemoveNavigation, editable);
  const std::uint8_t domain = pgc.GetDomain();
  AddMenuSeparator(menu);
  // The domain is a bit mask. A menu PGC gets the category submenu, while a PGC outside the menu
  // domains can be assigned to a title instead.
  if (domain & kMenuDomains) {
    QMenu* categories = menu->addMenu("Set menu category");
    struct Category {
      std::uint32_t id;
      const char* text;
    };
    static constexpr Category kVmgCategories[] = {{4775, "&Title menu"}};
    static constexpr Category kVtsCategories[] = {
        {4776, "&Root menu"}, {4777, "&Sub-picture menu"}, {4778, "&Audio menu"}, {4779, "&Angle menu"}, {4780, "&Chapters menu"}};
    // The menu type is the command id minus ID_MENU_TYPE_FIRST, and OnSetMenuType subtracts the
    // same base. The ids in the tables therefore have to stay in step with the type values, or an
    // entry would check and set the wrong type.
    auto add = [&](const auto& items) {
      for (const Category& c : items)
        AddMenuItem(categories, static_cast<int>(c.id), c.text, "", editable,
                    pgc.GetMenuType() == c.id - ID_MENU_TYPE_FIRST);
    };
    if (domain & kVmgMenu)
      add(kVmgCategories);
    else
      add(kVtsCategories);
    AddMenuSeparator(menu);
  } else {
    AddMenuItem(menu, ID_ASSIGN_TO_TITLE, "&Assign to title ...", "", editable && CanAssignToTitle(pgc), false);
    AddMenuSeparator(menu);
  }
  AddItem(menu, kEnableAllOperations, editable);
  AddMenuItem(menu, ID_SET_PROHIBITED_OPERATIONS, "&Set prohibited operations...", "", editable, false);
}

// Serves both as the enabling rule of the menu entry and as the check in OnAssignToTitle. The PGC
// needs a list and at least one title to be assigned to.
bool CDvdTreeView::CanAssignToTitle(const CPgc& pgc) {
  const CTitleList* titles = pgc.FindTitleList();
  const CPgcList* list = pgc.GetList();
  if (!titles || !list || titles->GetCount() == 0) return false;
  const std::uint8_t number = pgc.GetTitleNumber();
  // Title numbers count from 1. With two titles, a PGC with number 0 or 3 belongs to no existing
  // title and can be assigned at once; with 1 or 2 the search below decides.
  if (number == 0 || number > titles->GetCount()) return true;
  CDynArray<std::uint16_t> played;
  // The second argument is the title count, which is one past the last title's index.
  titles->CollectOtherTitlesPgcs(played, titles->GetCount());
  // The array holds list positions counted from 0. A PGC whose position is found in it must not be
  // given to another title.
  return played.Find(static_cast<std::uint16_t>(list->IndexOfChild(&pgc))) < 0;
}

// ---- Commands --------------------------------------------------------------------------------------

CDvdNode* CDvdTreeView::EditableCommandNode() const {
  // The gate of the editing commands: without an item, or while the node is read-only, it returns
  // null and the command ends silently. Shortcuts can reach a command whose menu entry is
  // disabled, so the test cannot be left to the menus. The copy commands bypass it because they
  // change nothing in the model.
  CDvdNode* node = NodeOfItem(m_commandItem);
  return node && node->IsEditable() ? node : nullptr;
}

template <typename T>
T* CDvdTreeView::EditableCommandNodeOf() const {
  // Joins the tests for editability and class, so a command needs a single null check.
  return NodeOfClass<T>(EditableCommandNode());
}

// To be called after the change has ended: the end notice refreshes the views, and a node that was
// just made can have an item only after that. With null the selection is left alone and just the
// keyboard focus returns to the tree, which a dialog may have taken.
void CDvdTreeView::AfterChange(const CDvdNode* select) {
  if (select) SelectNode(select);
  if (m_tree) m_tree->setFocus();
}

// An operations word of 0 prohibits nothing. On a title set the edit reaches the title PGCs alone,
// whereas the disc has a method of its own for the whole.
void CDvdTreeView::OnEnableAllOperations() {
  CDvdNode* node = EditableCommandNode();
  if (!node || !EditByClass<CDomainChange>(*node, "enable all operations",
                                           [](CDvd& disc) { disc.EnableAllOperations(); },
                                           [](CVmg& vmg) { vmg.SetProhibitedOperations(0); },
                                           // A title set's menus keep theirs.
                                           [](CVts& vts) { vts.GetPgcs().SetProhibitedOperations(0); },
                                           [](CPgcList& list) { list.SetProhibitedOperations(0); },
                                           [](CPgc& pgc) { pgc.SetProhibitedOperations(0); }))
    return;
  AfterChange(nullptr);
}

void CDvdTreeView::OnRemoveParentalManagement() {
  CDvdNode* node = EditableCommandNode();
  // One constrained lambda covers the three classes; for a node of another class EditByClass
  // returns false and no undo step is made.
  if (!node || !EditByClass<CDomainChange>(*node, "remove parental management",
                                           [](OneOf<CDvd, CVmg, CVts> auto& owner) { owner.RemoveParentalManagement(); }))
    return;
  AfterChange(nullptr);
}

void CDvdTreeView::OnRemoveNavigation() {
  CDvdNode* node = EditableCommandNode();
  // The change begins on the node itself here, not on its domain owner as in the neighbouring
  // commands.
  if (!node || !EditByClass<CNodeChange>(*node, "remove navigation",
                                         [](OneOf<CDvd, CVmg, CVts, CPgcList, CPgc> auto& holder) {
                                           // The holder is sent the notice directly, which lets
                                           // the same call serve all the classes named above.
                                           holder.Notify(nullptr, NOTIFY_REMOVE_COMMANDS, nullptr, nullptr);
                                         }))
    return;
  AfterChange(nullptr);
}

void CDvdTreeView::OnAddLanguageUnit() {
  CDvdNode* node = EditableCommandNode();
  CLanguageUnitList* units = nullptr;
  // The unit list is looked up before a change begins, so a node that is neither the VMG nor a
  // title set leaves no undo step.
  if (node) VisitNode(*node, [&units](OneOf<CVmg, CVts> auto& owner) { units = &owner.GetLanguageUnits(); });
  if (!units) return;
  CLanguageUnit* added = nullptr;
  {
    // The braces end the change before the new unit is selected.
    CDomainChange change(node, "add LU");
    added = units->AddLanguageUnit();
  }
  AfterChange(added);
}

void CDvdTreeView::OnSetProhibitedOperations() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc) return;
  // The PGC's word goes down to its cells, whose words may differ: even an unchanged word is set.
  std::uint32_t word = GetBigEndian32(pgc->Fields().userOperations);
  // The dialog edits word in place and is finished before the change begins, because a begin
  // notice can show the wait cursor and disable the window. Cancelling makes no undo step, but the
  // focus still goes back to the tree.
  if (CProhibitedOpsDlg::EditWord(word, this)) {
    CDomainChange change(pgc, "set operations");
    pgc->SetProhibitedOperations(word);
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnHideAllBlocks() { EditAllBlocks("hide all blocks", false); }

void CDvdTreeView::OnRestoreAllBlocks() { EditAllBlocks("restore all blocks", true); }

// The VMG acts on its menu blocks and a title set on its title blocks, the same sets whose hidden
// state enables "Restore all blocks" in their menus. The flag is captured by the lambdas, so
// hiding and restoring accept the same node classes.
void CDvdTreeView::EditAllBlocks(const char* label, bool restore) {
  CDvdNode* node = EditableCommandNode();
  if (!node || !EditByClass<CDomainChange>(
                   *node, label,
                   [restore](CVmg& vmg) { restore ? vmg.RestoreAllMenuBlocks() : vmg.HideAllMenuBlocks(); },
                   [restore](CVts& vts) { restore ? vts.RestoreAllTitleBlocks() : vts.HideAllTitleBlocks(); },
                   [restore](CPgc& pgc) { restore ? pgc.RestoreAllBlocks() : pgc.HideAllBlocks(true); },
                   [restore](CPgcList& list) { restore ? list.RestoreAllBlocks() : list.HideAllBlocks(); }))
    return;
  AfterChange(nullptr);
}

void CDvdTreeView::OnAddPgc() {
  CDvdNode* node = EditableCommandNode();
  if (!node) return;
  const CDvdNode* added = nullptr;
  // Tells "nothing was attempted" apart from "the addition returned null". In the first case the
  // command ends without touching selection or focus.
  bool done = false;
  VisitNode(
      *node,
      [&](CVmg& vmg) {
        // A VMG that has its First Play PGC already adds nothing.
        if (vmg.GetFirstPlayPgc()) return;
        done = true;
        CDomainChange change(node, "add pgc");
        vmg.AddFirstPlayPgc();
        added = vmg.GetFirstPlayPgc();
      },
      [&](CPgcList& list) {
        done = true;
        // Unlike the VMG branch, this one puts no change of its own around the call.
        added = AddPgc(list);
      });
  if (!done) return;
  AfterChange(added);
}

void CDvdTreeView::OnAddCopiedPgcs() {
  CPgcList* list = EditableCommandNodeOf<CPgcList>();
  if (!list) return;
  // A list without domain blocks has nowhere to put the blocks that the copied PGCs play, so the
  // command stops before anything is added.
  CAngleBlockList* blocks = list->GetDomainBlocks();
  if (GetCopiedPgcCount() == 0 || !blocks) return;
  bool streamsDiffer = false;
  const CPgc* last = AddCopiedPgcs(*list, streamsDiffer);
  // The warning does not undo anything: the PGCs have been added by now, and the last of them is
  // selected afterwards.
  if (streamsDiffer) LogWarningAndFinish("Copy PGC >> Destination streams are different from streams used by program chain");
  AfterChange(last);
}

// Compares the copied PGC with the one it is to be appended to and returns one line per kind of
// difference, or an empty text when there is none. It only informs; whether appending is possible
// is decided by CanAppend.
std::string CDvdTreeView::DescribeAppendDifferences(const CPgc& target, const CPgc& source,
                                                    const CAngleBlockList* sourceBlocks) {
  const CAngleBlockList* to = target.GetDomainBlocks();
  // A target domain without blocks has no streams yet that could differ.
  if (!to || to->GetBlockCount() == 0) return {};
  std::vector<std::string> lines;
  // The stream sets count only when the source has blocks and their list is known.
  if (source.GetBlockCount() > 0 && sourceBlocks && !sourceBlocks->GetStreamSet().Equals(to->GetStreamSet()))
    lines.push_back("Append copied PGC >> Destination streams are different from streams used by appended program chain");
  std::vector<int> audio;
  for (int t = 0; t < 8; ++t) {
    const CAudioControl& a = target.Fields().audio[t];
    const CAudioControl& b = source.Fields().audio[t];
    // Tracks that are unavailable on both sides are equal whatever their stream numbers are.
    // Available on both sides with streams 0 and 1 they differ, as they do when just one side is
    // available.
    if (a.available != b.available || (a.available && a.stream != b.stream)) audio.push_back(t);
  }
  if (!audio.empty()) lines.push_back(TrackListText("audio", audio));
  std::vector<int> subpictures;
  for (int t = 0; t < 32; ++t) {
    const CSubpictureControl& a = target.Fields().subpictures[t];
    const CSubpictureControl& b = source.Fields().subpictures[t];
    // The same rule as for audio, except that a sub-picture track has four stream numbers and all
    // of them must match.
    if (a.available != b.available || (a.available && !std::equal(a.streams, a.streams + 4, b.streams)))
      subpictures.push_back(t);
  }
  if (!subpictures.empty()) lines.push_back(TrackListText("sub-picture", subpictures));
  std::string text;
  // The line break goes in front of every line but the first, so the text does not end with one.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

void CDvdTreeView::OnAppendCopiedPgc() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc) return;
  const std::uint16_t count = GetCopiedPgcCount();
  CAngleBlockList* blocks = pgc->GetDomainBlocks();
  // The conditions of the menu entry are repeated here, and the count is tested before the index
  // count - 1 is formed.
  if (count == 0 || !blocks || !pgc->CanAppend(*GetCopiedPgc(count - 1u))) return;
  const CPgc& copied = *GetCopiedPgc(count - 1u);
  // The differences have to be read now, while the PGC is still as it was before the append.
  const std::string message = DescribeAppendDifferences(*pgc, copied, GetCopiedPgcBlocks(count - 1u));
  {
    CDomainChange change(pgc, "append copied pgc");
    // What the PGC appends is the copy playing fresh copies of its blocks in this PGC's domain.
    const std::unique_ptr<CPgc> source = InstantiateCopiedPgc(copied, *blocks, pgc->GetParent());
    // source was declared after change and is therefore destroyed first, so the temporary PGC is
    // gone by the time the change ends.
    pgc->Append(*source);
  }
  // Logged after the undo step is closed, because this ends the log's operation and brings up the
  // problems box.
  if (!message.empty()) LogWarningAndFinish(message);
  AfterChange(nullptr);
}

void CDvdTreeView::OnPasteAttributes() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc || !LastCopiedPgc()) return;
  CPasteAttributesDlg dialog(this);
  // Accepting the dialog with no attribute chosen counts as doing nothing.
  if (dialog.exec() == QDialog::Accepted && dialog.GetAttributes() != 0) {
    // The copied PGC is fetched again instead of keeping a pointer across the dialog, during which
    // the clipboard could have changed.
    if (const CPgc* source = LastCopiedPgc()) PastePgcAttributes(*pgc, *source, dialog.GetAttributes());
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnAssignToTitle() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc) return;
  if (!CanAssignToTitle(*pgc)) return;
  CTitleList* titles = pgc->FindTitleList();
  CPgcList* list = pgc->GetList();
  // The dialog counts titles from 0 and the PGC from 1, so a PGC without a title passes -1.
  CTitleSelDlg dialog(titles->GetCount(), static_cast<int>(pgc->GetTitleNumber()) - 1, this);
  // A cancelled dialog becomes -1 as well, which the range test below rejects.
  const int title = dialog.exec() == QDialog::Accepted ? dialog.GetTitle() : -1;
  if (title >= 0 && static_cast<std::uint32_t>(title) < titles->GetCount()) {
    const std::string label = FormatText("Assign to title %d", title + 1);
    CNodeChange change(pgc, label.c_str());
    // Back to counting from 1: choosing index 2 stores title number 3 and labels the step "Assign
    // to title 3", while SetTitleEntry takes the index 2.
    pgc->SetCategory(static_cast<std::uint8_t>((title + 1) & kTitleNumberMask));
    if (dialog.IsEntry()) list->SetTitleEntry(pgc, static_cast<std::uint32_t>(title));
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnSetMenuType(std::uint32_t id) {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  // The registered range starts at ID_MENU_TYPE_FIRST, but ids below the title menu's type are no
  // category and are refused.
  if (!pgc || id < ID_MENU_TYPE_FIRST + MENU_TITLE || id > ID_MENU_TYPE_LAST) return;
  CPgcList* list = pgc->GetList();
  if (!list || !(pgc->GetDomain() & kMenuDomains)) return;
  std::uint8_t type = static_cast<std::uint8_t>(id - ID_MENU_TYPE_FIRST);
  // The checked entry takes the type away.
  if (type == pgc->GetMenuType()) type = MENU_NONE;
  {
    // The change is on the list, since the list's SetMenuType makes the edit; the place is still
    // the PGC.
    CScopedChange change(list, "set menu type", pgc->GetPath());
    list->SetMenuType(pgc, type);
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnSetLanguageCode(std::uint32_t id) {
  CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>();
  if (!unit) return;
  // Id 3030 gives table index 5, and 3024 gives -1, which stands for the undefined code 0.
  const int index = static_cast<int>(id) - (kLanguageMenuUndefined + 1);
  // Choosing the code that the unit already has ends here, so it makes no undo step and raises no
  // warning about a duplicate.
  if (index < -1 || index >= GetLanguageCount() || id == LanguageCommandOf(unit->GetLanguageCode())) return;
  const std::uint16_t code = index < 0 ? 0 : GetLanguageCodeValue(index);
  // The undefined code goes through the same test, which is why the message needs a name for it.
  if (!IsLanguageCodeFree(*unit, code)) {
    const std::string name = code ? TwoLetterCode(code) : std::string("undefined");
    LogWarningAndFinish(FormatText("Set language code >> Another language unit of these menus already has the code "
                                   "'%s'; players would never reach one of the two. The code was not changed.",
                                   name.c_str()));
    AfterChange(nullptr);
    return;
  }
  SetLanguageCode(*unit, code);
  AfterChange(nullptr);
}

// One command id serves language units and PGCs. When the helper returns null, selection and focus
// stay as they are.
void CDvdTreeView::OnDuplicatePgc() {
  CDvdNode* node = EditableCommandNode();
  if (!node) return;
  const CDvdNode* added = nullptr;
  VisitNode(
      *node, [&](CLanguageUnit& unit) { added = DuplicateLanguageUnit(unit); },
      [&](CPgc& pgc) { added = DuplicatePgc(pgc); });
  if (!added) return;
  AfterChange(added);
}

void CDvdTreeView::OnDeletePgc() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc || !pgc->GetParent()) return;
  CDvdNode* parent = pgc->GetParent();
  const CDvdNode* select = nullptr;
  // A PGC whose parent is the VMG is the First Play PGC. It sits in no list, so there is no
  // neighbour to select after it.
  if (CVmg* vmg = NodeOfClass<CVmg>(parent)) {
    CDomainChange change(parent, "delete pgc");
    vmg->DeleteFirstPlayPgc();
  } else {
    CPgcList* list = pgc->GetList();
    // Looked up before the deletion, because pgc must not be used once the list has deleted it.
    // For the same reason the change below takes its place from the parent.
    const int index = list ? list->IndexOfChild(pgc) : -1;
    if (index < 0) return;
    {
      CDomainChange change(parent, "delete pgc");
      list->DeletePgc(static_cast<std::uint32_t>(index), true, true);
    }
    // The next PGC has moved into the freed position. Of three PGCs, deleting index 1 selects the
    // former index 2; deleting index 2 finds nothing there and falls back to index 1. An empty
    // list leaves the selection alone.
    select = list->GetPgc(static_cast<std::uint32_t>(index));
    if (!select && list->GetCount() > 0) select = list->GetPgc(list->GetCount() - 1);
  }
  AfterChange(select);
}

void CDvdTreeView::OnDeleteAllPgcs() {
  // The title PGC list of a title set (a language unit is a menu list of its own).
  CDvdNode* node = EditableCommandNode();
  CPgcList* list = nullptr;
  // The empty overload is there on purpose: without it a language unit, being a PGC list too,
  // would match the first one and lose its PGCs.
  if (node) VisitNode(*node, [&list](CPgcList& titles) { list = &titles; }, [](CLanguageUnit&) {});
  if (!list || !list->GetParent()) return;
  CDvdNode* titleSet = list->GetParent();
  {
    CScopedChange change(titleSet->GetDomainOwner(), "delete all pgcs in ", titleSet->GetPath());
    list->DeleteAll(true, true);
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnHideTransitions() { EditMenus("hide transitions", false); }

void CDvdTreeView::OnConvertMenusToStill() { EditMenus("convert menus to still", true); }

// Shared by both menu edits. The lambda accepts the four classes whose pop-up menus offer these
// entries, and for other nodes nothing happens.
void CDvdTreeView::EditMenus(const char* label, bool toStill) {
  CDvdNode* node = EditableCommandNode();
  if (!node || !EditByClass<CDomainChange>(*node, label, [toStill](OneOf<CDvd, CVmg, CVts, CLanguageUnit> auto& owner) {
        if (toStill)
          owner.ConvertMenusToStill();
        else
          owner.HideTransitions();
      }))
    return;
  AfterChange(nullptr);
}

void CDvdTreeView::OnDeleteLanguageUnit() {
  CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>();
  CLanguageUnitList* list = unit ? unit->GetList() : nullptr;
  const int index = list ? list->IndexOfChild(unit) : -1;
  // In easy mode the last unit stays.
  if (index < 0 || (m_mode == 0 && list->GetCount() < 2)) return;
  // Owner and path come from the list, as the unit itself does not survive the change.
  CDvdNode* owner = list->GetDomainOwner();
  {
    CScopedChange change(owner, "delete LU", list->GetPath());
    list->DeleteLanguageUnit(static_cast<std::uint32_t>(index));
    // Blocks that just the deleted unit used are removed within the same change, so one undo
    // brings back the unit together with its blocks.
    if (owner) VisitNode(*owner, [](OneOf<CVmg, CVts> auto& menus) { menus.RemoveUnusedMenuBlocks(); });
  }
  // Selects as OnDeletePgc does: the unit that moved up into the position, otherwise the last one
  // left.
  const CDvdNode* select = list->GetUnit(static_cast<std::uint32_t>(index));
  if (!select && list->GetCount() > 0) select = list->GetUnit(list->GetCount() - 1);
  AfterChange(select);
}

void CDvdTreeView::OnAddPostToPreCommands() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc) return;
  {
    // The item adds the post commands to the pre commands; the label says so.
    CNodeChange change(pgc, "add post to pre commands");
    pgc->AddPostToPreCommands(false);
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnMoveLanguageUnitUp() {
  CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>();
  CLanguageUnitList* list = unit ? unit->GetList() : nullptr;
  const int index = list ? list->IndexOfChild(unit) : -1;
  // Covers both a unit that is not in a list (-1) and the first unit (0), which cannot move
  // further up.
  if (index <= 0) return;
  {
    CScopedChange change(list, "move LU up", list->GetPath());
    list->MoveLanguageUnit(static_cast<std::uint32_t>(index), -1);
  }
  AfterChange(unit);
}

void CDvdTreeView::OnMoveLanguageUnitDown() {
  CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>();
  CLanguageUnitList* list = unit ? unit->GetList() : nullptr;
  const int index = list ? list->IndexOfChild(unit) : -1;
  // The test for -1 has to stand first here too, since the unsigned sum would wrap to 0 and pass
  // the comparison.
  if (index < 0 || static_cast<std::uint32_t>(index) + 1 >= list->GetCount()) return;
  {
    CScopedChange change(list, "move LU down", list->GetPath());
    list->MoveLanguageUnit(static_cast<std::uint32_t>(index), +1);
  }
  AfterChange(unit);
}

void CDvdTreeView::OnAddVts() {
  CDvd* disc = EditableCommandNodeOf<CDvd>();
  if (!disc) return;
  if (disc->GetVtsCount() >= kMaxTitleSets) return;
  const CDvdNode* added = nullptr;
  {
    CScopedChange change(disc, "add VTS", disc->GetPath());
    // An empty title set without a parent serves as the pattern. The node to select is the one
    // AddVtsCopy returns, because the pattern is destroyed at the closing brace.
    const CVts empty(nullptr);
    added = disc->AddVtsCopy(empty);
  }
  AfterChange(added);
}

void CDvdTreeView::OnAddCopiedVts() {
  CDvd* disc = EditableCommandNodeOf<CDvd>();
  if (!disc) return;
  if (disc->GetVtsCount() >= kMaxTitleSets || GetCopiedTitleSetCount() == 0) return;
  const CDvdNode* added = nullptr;
  {
    CScopedChange change(disc, "add copied VTS", disc->GetPath());
    // The disc's count is read again on every pass because it grows with each copy. With one place
    // left and three copied title sets, the first is added and the loop stops. All additions form
    // a single undo step.
    for (std::uint32_t i = 0; i < GetCopiedTitleSetCount() && disc->GetVtsCount() < kMaxTitleSets; ++i)
      added = disc->AddVtsCopy(*GetCopiedTitleSet(i));
  }
  AfterChange(added);
}

void CDvdTreeView::OnDeleteVts() {
  CVts* vts = EditableCommandNodeOf<CVts>();
  // The disc is reached through the parent, so a title set without one gives index -1 and is not
  // deleted.
  CDvd* disc = vts ? NodeOfClass<CDvd>(vts->GetParent()) : nullptr;
  const int index = disc ? disc->IndexOfChild(vts) : -1;
  // A disc keeps at least one title set (players refuse one without).
  if (index < 0 || disc->GetVtsCount() < 2) return;
  {
    CScopedChange change(disc, "delete VTS", disc->GetPath());
    disc->DeleteVts(static_cast<std::uint32_t>(index));
  }
  const CDvdNode* select = disc->GetVts(static_cast<std::uint32_t>(index));
  // There were at least two title sets before, so the count is at least 1 here and the subtraction
  // cannot wrap.
  if (!select) select = disc->GetVts(disc->GetVtsCount() - 1);
  AfterChange(select);
}

void CDvdTreeView::OnCopyPgc() {
  // Takes the item's node without the test for editability, so a PGC can be copied while the
  // debugger keeps the model read-only. No change begins, as the model is only read.
  const CPgc* pgc = NodeOfClass<CPgc>(NodeOfItem(m_commandItem));
  if (!pgc) return;
  // Shift adds the PGC to those already copied, which is how several come together for "Add copied
  // PGCs".
  if (ShiftHeld())
    AddCopiedPgc(*pgc);
  else
    CopyPgc(*pgc);
}

void CDvdTreeView::OnCopyVts() {
  // Follows OnCopyPgc: no editability needed, and Shift collects several title sets for "Add
  // copied VTS".
  const CVts* vts = NodeOfClass<CVts>(NodeOfItem(m_commandItem));
  if (!vts) return;
  if (ShiftHeld())
    AddCopiedTitleSet(*vts);
  else
    CopyTitleSet(*vts);
}

void CDvdTreeView::OnStripAngles() {
  CVts* vts = EditableCommandNodeOf<CVts>();
  if (!vts) return;
  CDynArray<CAngleBlock*> blocks;
  COwningArray<CDynArray<std::uint8_t>> angles;
  // Fills both arrays in one call. They belong together and go to the dialog and to StripAngles
  // unchanged, because the dialog's answer is an index into angles.
  vts->CollectMultiAngleBlocks(blocks, angles);
  if (blocks.GetCount() == 0 || angles.GetCount() == 0) return;
  CAngleSelectDlg dialog(blocks, angles, this);
  if (dialog.DoModal() == 1) {
    const int angle = dialog.GetSelectedAngle();
    if (angle >= 0 && static_cast<std::uint32_t>(angle) < angles.GetCount()) {
      // The block pointers were collected before the change and stay usable: the begin notice
      // stores a copy of the model as the old revision, while the current model is edited in
      // place.
      CNodeChange change(vts, "strip angles");
      vts->StripAngles(blocks, angles, static_cast<std::uint32_t>(angle));
    }
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnBulkReplace() {
  CVts* vts = EditableCommandNodeOf<CVts>();
  if (!vts) return;
  CAngleBlockList& titleBlocks = vts->GetTitleBlocks();
  if (titleBlocks.GetMaxAngleCount() > 1) return;
  // The standard of the title material decides which pools fit; both when it cannot be told.
  std::uint8_t standards = 3;
  CStreamSet fromBlocks(nullptr);
  CStreamSet fromSource(nullptr);
  // Both stream sets must be obtainable before the standard is trusted; otherwise the value 3,
  // both bits, stays.
  if (titleBlocks.GetStreamSetFromBlocks(fromBlocks, nullptr) && titleBlocks.GetFirstSourceStreamSet(fromSource, nullptr))
    standards = fromBlocks.m_video.IsPal() ? 1 : 2;
  // Bit 4 is added in each case: PAL material passes 5, the other standard 6, and undecided
  // material 7.
  CDataPoolView picker("Select pool", static_cast<std::uint8_t>(standards | 4), this);
  // The pool is chosen before the change begins, so cancelling or choosing none leaves no undo
  // step.
  if (picker.DoModal() == 1 && picker.GetChosenPool()) {
    {
      CScopedChange change(vts, "bulk replace", titleBlocks.GetPath());
      titleBlocks.BulkReplace(picker.GetChosenPool()->GetSourceList(), picker.GetReplaceMode());
    }
    // The model warned about differing streams; the log's operation ends here.
    if (g_logSink) g_logSink->Reset();
  }
  AfterChange(nullptr);
}
