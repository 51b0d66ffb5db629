// The disc tree's pop-up entries per node class and the commands behind them. A command that changes
// the model gathers the user's choice and calls one model operation (DVD/edit), which makes the undo
// step; the node must be editable (not while the debugger runs), and the tree then selects what the
// command made.
#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "DVD/edit/Clipboard.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/ProhibitedOpsDlg.h"
#include "DvdGui/mediaviews/AngleSelectDlg.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/structure/PasteAttributesDlg.h"
#include "DvdGui/structure/TitleSelDlg.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "controls/TreeListCtrl.h"

namespace {

// The unit's language code as two letters, empty when it is not two letters.
std::string TwoLetterCode(std::uint16_t code) {
  // The first letter sits in the high byte: 0x656E gives 0x65 'e' and 0x6E 'n', so the result is
  // "en". Code 0 yields two zero bytes, which are not letters, and so an empty string.
  const char first = static_cast<char>(code >> 8);
  const char second = static_cast<char>(code & 0xFF);
  // The casts to unsigned char are required: where char is signed, a byte of 0x80 or more would
  // reach std::isalpha as a negative value, which is undefined behaviour.
  if (!std::isalpha(static_cast<unsigned char>(first)) || !std::isalpha(static_cast<unsigned char>(second))) return {};
  return std::string{first, second};
}

// The language menu's id of a code: 3025 + table index, 3024 for a code not in the table.
std::uint32_t LanguageCommandOf(std::uint16_t code) {
  const char letters[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  const int index = FindLanguage(letters);
  // A negative index is folded to exactly -1, so a code not in the table lands on
  // kLanguageMenuUndefined itself, while index 0 gives the id right after it. OnSetLanguageCode
  // does the reverse sum, so the two must change together.
  return static_cast<std::uint32_t>(kLanguageMenuUndefined + 1 + (index < 0 ? -1 : index));
}

// The number of menu language units of an owner. The menu builders take zero to mean that there
// are no menus, which greys the entries that edit all menus.
std::uint32_t CountOf(const CVmg& vmg) { return vmg.GetLanguageUnits().GetCount(); }
std::uint32_t CountOf(const CVts& vts) { return vts.GetLanguageUnits().GetCount(); }

// An entry several builders offer: its command, text and shortcut.
struct CTreeItem {
  std::uint32_t id;
  const char* text;
  // Shortcut text shown beside the entry, empty for an entry without one.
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

// The last argument passed on is the check mark. These shared entries are plain commands and stay
// unchecked; the menu categories of a PGC are where it is used.
void AddItem(QMenu* menu, const CTreeItem& item, bool enabled) {
  AddMenuItem(menu, static_cast<int>(item.id), item.text, item.keys, enabled, false);
}

// "Hide all blocks" and "Restore all blocks" (when a block is hidden), then a separator.
void AddBlockItems(QMenu* menu, CDvdNode& node, bool enabled, bool hidden) {
  // The node is asked about its blocks only when editing is allowed. Restoring takes the caller's
  // answer instead, because each node class has its own way to tell whether blocks are hidden.
  AddItem(menu, kHideAllBlocks, enabled && CanHideAllBlocks(node));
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

// The list is asked for room only when something has been copied, so CanAddCopiedPgcs is not
// called with an empty clipboard.
void AddAddCopiedPgcsItem(QMenu* menu, const CPgcList& list) {
  AddMenuItem(menu, CDvdTreeView::ID_ADD_COPIED_PGCS, "A&dd copied PGCs", "",
              GetCopiedPgcCount() > 0 && CanAddCopiedPgcs(list), false);
}

// The PGC copied last, or null when none is copied; callers also use the null as their "nothing
// copied" test. The count must be tested before the subtraction, since 0 - 1u would wrap to
// 4294967295 and be used as an index.
const CPgc* LastCopiedPgc() {
  const std::uint16_t count = GetCopiedPgcCount();
  return count > 0 ? GetCopiedPgc(count - 1u) : nullptr;
}

}  // namespace

// Binds each command id to its handler. An entry built by the menu functions below does its work
// through this table or the two ranges after it, so a new id needs a line here as well as in its
// builder.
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
  // The handler is captured by value because the table is a local array that is gone by the time a
  // command runs. Capturing by reference would leave the command with a dangling pointer to a
  // member function.
  for (const auto& [id, handler] : commands) OnCommand(id, [this, handler] { (this->*handler)(); });
  // The two ranges hand the id itself to the handler, which works out the chosen language or menu
  // type from it.
  OnCommandRange(ID_LANGUAGE_CODE_FIRST, ID_LANGUAGE_CODE_LAST, [this](std::uint32_t id) { OnSetLanguageCode(id); });
  OnCommandRange(ID_MENU_TYPE_FIRST, ID_MENU_TYPE_LAST, [this](std::uint32_t id) { OnSetMenuType(id); });
}

// ---- Menus -----------------------------------------------------------------------------------------

bool CDvdTreeView::BuildContextMenu(QMenu* menu, CDvdNode* node) {
  if (!node || !menu) return false;
  // Picks the builder by the node's class. The builders return nothing, so the result says only
  // that the class has a menu of its own: a disc that is not editable still counts as handled
  // although its builder adds no entry.
  return VisitNode(*node, [&](CDvd& disc) { BuildDvdMenu(menu, disc); }, [&](CVmg& vmg) { BuildVmgMenu(menu, vmg); },
                   [&](CVts& vts) { BuildVtsMenu(menu, vts); },
                   [&](CLanguageUnit& unit) { BuildLanguageUnitMenu(menu, unit); },
                   [&](CPgcList& list) { BuildPgcListMenu(menu, list); }, [&](CPgc& pgc) { BuildPgcMenu(menu, pgc); });
}

void CDvdTreeView::BuildDvdMenu(QMenu* menu, CDvd& disc) {
  // A disc that is not editable gets no entries at all. The title set and PGC builders go on
  // instead and grey their editing entries, because copying remains possible there.
  if (!disc.IsEditable()) return;
  AddMenuEditItems(menu, true);
  if (m_mode == 1) {
    // Both ways of adding a title set share this limit; with kMaxTitleSets already on the disc
    // neither entry is enabled, whatever has been copied.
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
  AddBlockItems(menu, vmg, true, vmg.HasHiddenMenuBlocks());
  AddMenuEditItems(menu, CountOf(vmg) > 0);
  if (m_mode == 1) {
    // Uses the same command id as "Add PGC" of a list; OnAddPgc tells the two apart by the node's
    // class. The entry is greyed once the VMG has its First Play PGC.
    AddMenuItem(menu, ID_ADD_PGC, "&Add First Play PGC", "", !vmg.GetFirstPlayPgc(), false);
    AddItem(menu, kAddLanguageUnit, true);
    AddMenuSeparator(menu);
    AddItem(menu, kRemoveNavigation, true);
  }
  AddOperationItems(menu, true, vmg.HasParentalManagement());
}

void CDvdTreeView::BuildVtsMenu(QMenu* menu, CVts& vts) {
  // Kept as a flag rather than an early return so that "Copy VTS" stays enabled in a title set
  // that cannot be edited; OnCopyVts accepts such a node too.
  const bool editable = vts.IsEditable();
  AddBlockItems(menu, vts, editable, vts.HasHiddenTitleBlocks());
  AddMenuEditItems(menu, editable && CountOf(vts) > 0);
  // Stripping needs material with at least two angles, whereas "Bulk replace" below needs the
  // opposite, a highest angle count of at most 1. OnBulkReplace checks its condition again when it
  // runs.
  AddMenuItem(menu, ID_STRIP_ANGLES, "Strip angles ...", "", editable && vts.GetMinMultiAngleCount() >= 2, false);
  if (m_mode == 1) {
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
  // A unit outside any list is treated as the single unit at index 0, which disables both move
  // entries and, in easy mode, the deletion.
  const std::uint32_t units = list ? list->GetCount() : 1;
  const int index = list ? list->IndexOfChild(&unit) : 0;
  AddBlockItems(menu, unit, true, unit.HasHiddenBlocks());
  AddMenuEditItems(menu, unit.GetCount() > 0);
  // In easy mode at least one language unit has to remain, so the entry needs a second unit there.
  // OnDeleteLanguageUnit applies the same rule to the command itself; keep the two in step.
  AddMenuItem(menu, ID_DELETE_LANGUAGE_UNIT, "&Delete " + TwoLetterCode(unit.GetLanguageCode()) + " menus", "Del",
              m_mode == 1 || units > 1, false);
  // "Duplicate" has one id for language units and PGCs; OnDuplicatePgc serves both and chooses by
  // the node's class.
  if (m_mode == 1) AddItem(menu, kDuplicate, true);
  AddMenuSeparator(menu);
  if (m_mode == 1) {
    AddMenuItem(menu, ID_MOVE_LANGUAGE_UNIT_UP, "Move &Up", "", index > 0, false);
    // With 3 units, index 2 is the last (2 + 1 >= 3) and index 1 is not. A negative index must be
    // caught first: cast to unsigned, -1 becomes 4294967295, adding 1 wraps to 0, and the unit
    // would seem able to move down.
    const bool last = index < 0 || static_cast<std::uint32_t>(index) + 1 >= units;
    AddMenuItem(menu, ID_MOVE_LANGUAGE_UNIT_DOWN, "Move &Down", "", !last, false);
    AddMenuSeparator(menu);
    const std::uint16_t code = unit.GetLanguageCode();
    const char letters[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::unique_ptr<QMenu> languages = CreateLanguageMenu(menu, letters);
    languages->setTitle("Set language code");
    // The unique_ptr has to let go of the submenu here. If it kept it, the submenu would be
    // destroyed at the end of this block, before the finished menu is shown.
    menu->addMenu(languages.release());
    AddMenuSeparator(menu);
    AddItem(menu, kAddPgc, CanAddPgcs(unit, 1));
    AddAddCopiedPgcsItem(menu, unit);
    AddMenuSeparator(menu);
    AddItem(menu, kRemoveNavigation, true);
  }
  AddItem(menu, kEnableAllOperations, true);
}

void CDvdTreeView::BuildPgcListMenu(QMenu* menu, CPgcList& list) {
  // The list menu has no copy entry, so a list that is not editable gets no entries of its own.
  if (!list.IsEditable()) return;
  AddBlockItems(menu, list, true, list.HasHiddenBlocks());
  if (m_mode == 1) {
    AddMenuItem(menu, ID_DELETE_ALL_PGCS, "Delete all PGCs", "Del", list.GetCount() > 0, false);
    AddItem(menu, kRemoveNavigation, true);
    AddItem(menu, kAddPgc, CanAddPgcs(list, 1));
    AddAddCopiedPgcsItem(menu, list);
    AddMenuSeparator(menu);
  }
  AddItem(menu, kEnableAllOperations, true);
}

void CDvdTreeView::BuildPgcMenu(QMenu* menu, CPgc& pgc) {
  // As for title sets, the flag greys the editing entries while "Copy PGC" stays enabled.
  const bool editable = pgc.IsEditable();
  const CPgc* copied = LastCopiedPgc();
  AddBlockItems(menu, pgc, editable, pgc.HasHiddenBlocks());
  AddMenuItem(menu, ID_DELETE_PGC, "&Delete PGC", "Del", editable, false);
  AddMenuItem(menu, ID_COPY_PGC, "&Copy PGC", "Ctrl+C", true, false);
  // The First Play PGC (under the VMG) has no list to hold a duplicate.
  if (!pgc.IsFirstPlay()) AddItem(menu, kDuplicate, editable && pgc.GetList() && CanAddPgcs(*pgc.GetList(), 1));
  AddMenuSeparator(menu);
  // The test of copied comes before CanAppendCopiedPgc, so the model is asked only when there is a
  // PGC to append. "Paste attributes" below needs just the copied PGC and an editable target.
  const bool appendable = editable && copied && CanAppendCopiedPgc(pgc);
  AddMenuItem(menu, ID_APPEND_COPIED_PGC, "A&ppend copied PGC", "", appendable, false);
  AddMenuItem(menu, ID_ADD_POST_TO_PRE_COMMANDS, "Add &post to pre commands", "", editable, false);
  AddMenuItem(menu, ID_PASTE_ATTRIBUTES, "&Paste attributes...", "", editable && copied, false);
  AddItem(menu, kRemoveNavigation, editable);
  const std::uint8_t domain = pgc.GetDomain();
  AddMenuSeparator(menu);
  // The domain is tested as a bit mask. PGCs of a menu domain get the category submenu; others get
  // "Assign to title" in its place, enabled when the model says the PGC can be assigned.
  if (domain & kMenuDomains) {
    QMenu* categories = menu->addMenu("Set menu category");
    struct Category {
      std::uint32_t id;
      const char* text;
    };
    // Each id is ID_MENU_TYPE_FIRST plus the menu type: the root menu's 4776 - 4773 gives type 3,
    // and the entry is checked when the PGC has that type. OnSetMenuType does the same
    // subtraction, so these numbers cannot be reordered freely.
    static constexpr Category kVmgCategories[] = {{4775, "&Title menu"}};
    static constexpr Category kVtsCategories[] = {
        {4776, "&Root menu"}, {4777, "&Sub-picture menu"}, {4778, "&Audio menu"}, {4779, "&Angle menu"}, {4780, "&Chapters menu"}};
    // A generic lambda because the two tables are arrays of different lengths, hence of different
    // types.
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

// ---- Commands --------------------------------------------------------------------------------------

CDvdNode* CDvdTreeView::EditableCommandNode() const {
  // The node is looked up when the command runs, not when the menu was built, because an edit in
  // between may have freed it. NodeOfItem gives null while the disc is changing, so a command that
  // comes at that moment does nothing.
  CDvdNode* node = NodeOfItem(m_commandItem);
  return node && node->IsEditable() ? node : nullptr;
}

// The body stands in this source file, so another source that calls it for a class not used here
// would fail to link.
template <typename T>
T* CDvdTreeView::EditableCommandNodeOf() const {
  return NodeOfClass<T>(EditableCommandNode());
}

// Pass a node that still exists after the edit, or null to leave the selection as it is. Giving
// the focus back to the list lets its keys work again after a menu or a dialog.
void CDvdTreeView::AfterChange(const CDvdNode* select) {
  if (select) SelectNode(select);
  if (m_tree) m_tree->setFocus();
}

void CDvdTreeView::OnEnableAllOperations() {
  // The usual shape of a command without a dialog: no editable node, or a model operation that
  // returns false, ends it with selection and focus untouched.
  if (CDvdNode* node = EditableCommandNode(); node && EnableAllOperations(*node)) AfterChange(nullptr);
}

void CDvdTreeView::OnRemoveParentalManagement() {
  if (CDvdNode* node = EditableCommandNode(); node && RemoveParentalManagement(*node)) AfterChange(nullptr);
}

void CDvdTreeView::OnRemoveNavigation() {
  if (CDvdNode* node = EditableCommandNode(); node && RemoveNavigation(*node)) AfterChange(nullptr);
}

void CDvdTreeView::OnAddLanguageUnit() {
  CDvdNode* node = EditableCommandNode();
  CLanguageUnitList* units = nullptr;
  // The constrained parameter lets one handler serve the VMG and title sets. For a node of another
  // class units stays null and nothing is added.
  if (node) VisitNode(*node, [&units](OneOf<CVmg, CVts> auto& owner) { units = &owner.GetLanguageUnits(); });
  if (CLanguageUnit* added = units ? AddMenuLanguageUnit(*units) : nullptr) AfterChange(added);
}

void CDvdTreeView::OnSetProhibitedOperations() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc) return;
  // The field holds the word in big-endian byte order: bytes 01 00 00 00 must become 0x01000000,
  // where a plain read on a little-endian machine would give 1. The dialog and the model operation
  // both work on the converted word.
  std::uint32_t word = GetBigEndian32(pgc->Fields().userOperations);
  // The PGC is changed only when the dialog reports success; the focus returns to the tree in
  // either case.
  if (CProhibitedOpsDlg::EditWord(word, this)) SetPgcProhibitedOperations(*pgc, word);
  AfterChange(nullptr);
}

void CDvdTreeView::OnHideAllBlocks() {
  CDvdNode* node = EditableCommandNode();
  if (!node) return;
  // Ctrl+H comes here whatever the menu's state: a refusal says why.
  CEditNotes notes("hide all blocks");
  if (HideAllBlocks(*node, &notes)) AfterChange(nullptr);
}

void CDvdTreeView::OnRestoreAllBlocks() {
  if (CDvdNode* node = EditableCommandNode(); node && RestoreAllBlocks(*node)) AfterChange(nullptr);
}

bool CDvdTreeView::ExplainFullList(const CPgcList* list, std::uint32_t count, const char* edit) const {
  std::string why;
  // False covers two cases, no list at all (a First Play PGC) and a list with enough room, so the
  // caller goes on in both. On true the reason has already been logged and the caller should stop.
  if (!list || CanAddPgcs(*list, count, &why)) return false;
  AppServices().LogWarningAndFinish(edit, why);
  return true;
}

void CDvdTreeView::OnAddPgc() {
  CDvdNode* node = EditableCommandNode();
  if (!node) return;
  const CDvdNode* added = nullptr;
  // A VMG that has its First Play PGC already adds nothing; a full list or domain says why.
  CEditNotes notes("add pgc");
  // A language unit is itself a PGC list, so the second handler serves both the title lists and
  // the language units. A refused edit leaves added null, and the tree then keeps its selection.
  if (VisitNode(*node, [&](CVmg& vmg) { added = AddFirstPlayPgc(vmg); },
                [&](CPgcList& list) { added = AddPgc(list, &notes); }) &&
      added)
    AfterChange(added);
}

void CDvdTreeView::OnAddCopiedPgcs() {
  CPgcList* list = EditableCommandNodeOf<CPgcList>();
  if (!list) return;
  bool streamsDiffer = false;
  const CPgc* last = nullptr;
  {
    // The differences are the edit's own warning: under its header, in its box.
    CEditNotes notes("add copied pgc");
    // Returns the last PGC added, which the tree selects afterwards, or null when none was added.
    // It also reports through streamsDiffer, which matters only when something was added.
    last = AddCopiedPgcs(*list, streamsDiffer, &notes);
    if (last && streamsDiffer)
      notes.Warning(std::string("Copy PGC >> Destination streams are different from streams used by program chain"));
  }
  // Stands outside the block above so that the notes object is destroyed, ending its operation,
  // before the selection moves.
  if (last) AfterChange(last);
}

void CDvdTreeView::OnAppendCopiedPgc() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc) return;
  {
    // The log's operation ends with a warning (a refusal's reason, or the differences), which shows
    // the problems box.
    CEditNotes warnings("append copied pgc");
    // A refusal returns from inside the block; the notes object is still destroyed on the way out,
    // so its reason gets reported while selection and focus stay put.
    if (!AppendCopiedPgc(*pgc, &warnings)) return;
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnPasteAttributes() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  // Without a copied PGC there is nothing to paste, so the dialog is not opened.
  if (!pgc || !LastCopiedPgc()) return;
  CPasteAttributesDlg dialog(this);
  // Accepting the dialog with no attribute chosen counts as doing nothing.
  if (dialog.exec() == QDialog::Accepted && dialog.GetAttributes() != 0) {
    // The log's operation ends with the warning of the blocks whose cell commands went, which shows
    // the problems box.
    CEditNotes notes("Paste PGC attributes");
    // The copied PGC is fetched again instead of being kept from the check above, because the
    // dialog ran its own event loop in between.
    if (const CPgc* source = LastCopiedPgc()) PastePgcAttributes(*pgc, *source, dialog.GetAttributes(), &notes);
  }
  AfterChange(nullptr);
}

void CDvdTreeView::OnAssignToTitle() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  // This check also protects the next statement, which uses the result of FindTitleList() without
  // testing it for null.
  if (!pgc || !CanAssignToTitle(*pgc)) return;
  // Title numbers count from 1 and the dialog's from 0: title 3 is preselected as 2. The cast to
  // int comes before the subtraction so that title number 0 becomes -1, no title.
  CTitleSelDlg dialog(pgc->FindTitleList()->GetCount(), static_cast<int>(pgc->GetTitleNumber()) - 1, this);
  if (dialog.exec() == QDialog::Accepted && dialog.GetTitle() >= 0)
    AssignPgcToTitle(*pgc, static_cast<std::uint32_t>(dialog.GetTitle()), dialog.IsEntry());
  AfterChange(nullptr);
}

void CDvdTreeView::OnSetMenuType(std::uint32_t id) {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  // The registered range begins below the lowest type a PGC may be given here, so the lower bound
  // is tested again with MENU_TITLE.
  if (!pgc || id < ID_MENU_TYPE_FIRST + MENU_TITLE || id > ID_MENU_TYPE_LAST) return;
  // The checked entry takes the type away.
  const std::uint8_t type = static_cast<std::uint8_t>(id - ID_MENU_TYPE_FIRST);
  // If the PGC already has type 3, choosing id 4776 (again type 3) writes MENU_NONE; otherwise it
  // writes 3.
  if (SetPgcMenuType(*pgc, type == pgc->GetMenuType() ? std::uint8_t{MENU_NONE} : type)) AfterChange(nullptr);
}

void CDvdTreeView::OnSetLanguageCode(std::uint32_t id) {
  CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>();
  if (!unit) return;
  // Reverses LanguageCommandOf: the "undefined" id gives -1 and the id after it gives index 0.
  const int index = static_cast<int>(id) - (kLanguageMenuUndefined + 1);
  // The registered id range is fixed and need not match the table's length, so the index is
  // checked against GetLanguageCount() before it is used. Choosing the entry that is already
  // current ends here, without an edit.
  if (index < -1 || index >= GetLanguageCount() || id == LanguageCommandOf(unit->GetLanguageCode())) return;
  const std::uint16_t code = index < 0 ? 0 : GetLanguageCodeValue(index);
  if (!IsLanguageCodeFree(*unit, code)) {
    const std::string name = code ? TwoLetterCode(code) : std::string("undefined");
    AppServices().LogWarningAndFinish(
        "set language code",
        FormatText("Set language code >> Another language unit of these menus already has the code "
                   "'%s'; players would never reach one of the two. The code was not changed.",
                   name.c_str()));
    AfterChange(nullptr);
    return;
  }
  SetLanguageCode(*unit, code);
  AfterChange(nullptr);
}

void CDvdTreeView::OnDuplicatePgc() {
  CDvdNode* node = EditableCommandNode();
  if (!node) return;
  // A full list is explained before the duplicate is tried. For a language unit pgc is null and
  // the test is skipped; for a PGC without a list ExplainFullList returns false and the model
  // operation decides.
  if (const CPgc* pgc = NodeOfClass<CPgc>(node); pgc && ExplainFullList(pgc->GetList(), 1, "duplicate")) return;
  const CDvdNode* added = nullptr;
  VisitNode(
      *node, [&](CLanguageUnit& unit) { added = DuplicateLanguageUnit(unit); },
      [&](CPgc& pgc) { added = DuplicatePgc(pgc); });
  if (!added) return;
  AfterChange(added);
}

void CDvdTreeView::OnDeletePgc() {
  CPgc* pgc = EditableCommandNodeOf<CPgc>();
  if (!pgc) return;
  // The tree selects the PGC that took the deleted one's place, else the list's new last one.
  CPgcList* list = pgc->IsFirstPlay() ? nullptr : pgc->GetList();
  // The position has to be read before the deletion, while the PGC is still a child of the list.
  const int index = list ? list->IndexOfChild(pgc) : -1;
  if (!DeletePgc(*pgc)) return;
  const CDvdNode* select = nullptr;
  // After deleting index 4 of 5, min(4, 3) selects the new last PGC; after deleting index 1, the
  // one that moved up to 1 is selected. The count test keeps an empty list from wrapping count -
  // 1.
  if (list && list->GetCount() > 0) select = list->GetPgc(std::min(static_cast<std::uint32_t>(index), list->GetCount() - 1));
  AfterChange(select);
}

void CDvdTreeView::OnDeleteAllPgcs() {
  // The title PGC list of a title set (a language unit is a menu list of its own).
  if (CPgcList* list = EditableCommandNodeOf<CPgcList>(); list && DeleteAllTitlePgcs(*list)) AfterChange(nullptr);
}

// Serves whichever node the command was given on: the disc, the VMG, a title set or a language
// unit offers this entry. The model operation gets the node as it is and finds the menus to
// change.
void CDvdTreeView::OnHideTransitions() {
  CEditNotes notes("hide transitions");
  if (CDvdNode* node = EditableCommandNode(); node && HideMenuTransitions(*node, &notes)) AfterChange(nullptr);
}

void CDvdTreeView::OnConvertMenusToStill() {
  CEditNotes notes("convert menus to still");
  if (CDvdNode* node = EditableCommandNode(); node && ConvertMenusToStill(*node, &notes)) AfterChange(nullptr);
}

void CDvdTreeView::OnDeleteLanguageUnit() {
  CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>();
  CLanguageUnitList* list = unit ? unit->GetList() : nullptr;
  // The index is -1 when there is no editable unit or no list, so the single test of index < 0
  // below also guards the use of list and unit.
  const int index = list ? list->IndexOfChild(unit) : -1;
  // In easy mode the last unit stays.
  if (index < 0 || (m_mode == 0 && list->GetCount() < 2) || !DeleteMenuLanguageUnit(*unit)) return;
  // The tree selects the unit that took the deleted one's place, else the list's new last one.
  const CDvdNode* select = nullptr;
  if (list->GetCount() > 0) select = list->GetUnit(std::min(static_cast<std::uint32_t>(index), list->GetCount() - 1));
  AfterChange(select);
}

void CDvdTreeView::OnAddPostToPreCommands() {
  if (CPgc* pgc = EditableCommandNodeOf<CPgc>(); pgc && AddPostCommandsToPre(*pgc)) AfterChange(nullptr);
}

void CDvdTreeView::OnMoveLanguageUnitUp() {
  // The unit is selected again after the move, so the selection follows it to its new row and the
  // command can be repeated.
  if (CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>(); unit && MoveMenuLanguageUnit(*unit, -1))
    AfterChange(unit);
}

void CDvdTreeView::OnMoveLanguageUnitDown() {
  if (CLanguageUnit* unit = EditableCommandNodeOf<CLanguageUnit>(); unit && MoveMenuLanguageUnit(*unit, +1))
    AfterChange(unit);
}

void CDvdTreeView::OnAddVts() {
  if (CDvd* disc = EditableCommandNodeOf<CDvd>()) {
    if (const CVts* added = AddTitleSet(*disc)) AfterChange(added);
  }
}

void CDvdTreeView::OnAddCopiedVts() {
  if (CDvd* disc = EditableCommandNodeOf<CDvd>()) {
    if (const CVts* added = AddCopiedTitleSets(*disc)) AfterChange(added);
  }
}

void CDvdTreeView::OnDeleteVts() {
  CVts* vts = EditableCommandNodeOf<CVts>();
  CDvd* disc = vts ? NodeOfClass<CDvd>(vts->GetParent()) : nullptr;
  // Disc and position are taken before the deletion, since the title set can no longer be asked
  // for them afterwards. A negative index also covers a missing title set or parent, so nothing is
  // dereferenced in those cases.
  const int index = disc ? disc->IndexOfChild(vts) : -1;
  CEditNotes notes("delete VTS");
  if (index < 0 || !DeleteTitleSet(*vts, &notes)) return;
  // The tree selects the title set that took the deleted one's place, else the new last one.
  AfterChange(disc->GetVts(std::min(static_cast<std::uint32_t>(index), disc->GetVtsCount() - 1)));
}

void CDvdTreeView::OnCopyPgc() {
  // Looks the node up without asking whether it is editable, because copying does not change the
  // disc. OnCopyVts does the same.
  const CPgc* pgc = NodeOfClass<CPgc>(NodeOfItem(m_commandItem));
  if (!pgc) return;
  // Shift is read from the modifiers recorded when the command was given, not from the keyboard
  // now. Held, it adds the PGC to those copied before.
  if (ShiftHeld())
    AddCopiedPgc(*pgc);
  else
    CopyPgc(*pgc);
}

void CDvdTreeView::OnCopyVts() {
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
  vts->CollectMultiAngleBlocks(blocks, angles);
  // With no multi-angle blocks or no angles to offer, the command ends before the dialog is made.
  if (blocks.GetCount() == 0 || angles.GetCount() == 0) return;
  CAngleSelectDlg dialog(blocks, angles, this);
  if (dialog.DoModal() == 1 && dialog.GetSelectedAngle() >= 0) {
    CEditNotes notes("strip angles");
    // Gets the same two lists the dialog was built from, so the selected number still refers to
    // the same angles. The test for >= 0 above comes before the cast, which would turn -1 into a
    // huge index.
    StripTitleSetAngles(*vts, blocks, angles, static_cast<std::uint32_t>(dialog.GetSelectedAngle()), &notes);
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
  // Both stream sets must be available before the choice is narrowed, though the standard itself
  // is read from the blocks: 1 for PAL, 2 otherwise. If either is missing, standards keeps 3,
  // which is both bits.
  if (titleBlocks.GetStreamSetFromBlocks(fromBlocks, nullptr) && titleBlocks.GetFirstSourceStreamSet(fromSource, nullptr))
    standards = fromBlocks.m_video.IsPal() ? 1 : 2;
  // The 4 is added in every case, so the picker receives 5 for PAL, 6 for the other standard and 7
  // when it could not be told.
  CDataPoolView picker("Select pool", static_cast<std::uint8_t>(standards | 4), this);
  // The dialog may be accepted without a pool chosen, so the pointer is tested before its source
  // list is used.
  if (picker.DoModal() == 1 && picker.GetChosenPool()) {
    // The model's warnings about differing streams show in the problems box.
    CEditNotes notes("bulk replace");
    BulkReplaceTitleBlocks(*vts, picker.GetChosenPool()->GetSourceList(), picker.GetReplaceMode(), &notes);
  }
  AfterChange(nullptr);
}
