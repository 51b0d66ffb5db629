// The menu button edits of the views as undo steps (ButtonOperations.h).
#include "DVD/edit/ButtonOperations.h"

#include "DVD/commands/NavCommand.h"
#include "DVD/edit/Refusal.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/button.h"
#include "Shared/MessageSink.h"

namespace {

// The set a button belongs to is marked modified with it (the set writes the highlight).
void MarkSetModified(CMenuButton& button) {
  // A button without a parent is left as it is, so the edits below also work on one that stands
  // outside a set.
  if (CDvdNode* set = button.GetParent()) set->SetModified();
}

}  // namespace

int AddMenuButton(CButtonSet& set, const CMenuButton& button, CMessageSink* notes) {
  if (!set.IsEditable()) return -1;
  // An uneditable set and a full one both answer -1, but only the full one tells notes why.
  if (std::string why; !set.CanAddButton(&why)) {
    RefuseEdit(notes, why);
    return -1;
  }
  CScopedChange change(&set, "add button");
  // Only the first button resets the timing. Later buttons keep what the set already has, so
  // values set through EditButtonSetAttributes survive an added button.
  if (set.GetButtonCount() == 0) {
    set.SetHighlightStart(0);
    set.SetHighlightEnd(-1);
    set.SetSelectEnd(-1);
  }
  // The caller's button is copied with this set as parent, so the caller keeps its own object.
  const int added = set.AddButton(new CMenuButton(button, &set));
  set.SetModified();
  return added;
}

bool EditMenuButton(CMenuButton& button, const CMenuButton& edited) {
  if (!button.IsEditable()) return false;
  CScopedChange change(&button, "edit button");
  MarkSetModified(button);
  button.SetGroupCount(edited.GetGroupCount());
  // Runs over all kMaxGroups and not just the group count, so groups past the count also take the
  // edited contents and no old ones remain behind it.
  for (int g = 0; g < CMenuButton::kMaxGroups; ++g) button.GetGroup(g) = edited.GetGroup(g);
  return true;
}

bool EditButtonCommand(CMenuButton& button, int group, const CCommandBytes& command) {
  if (!button.IsEditable()) return false;
  CScopedChange change(&button, "edit command");
  // A group outside the range stands for all groups: with 2 groups, -1 and 2 both pass 2 to
  // SetCommand, while 1 passes 1 and changes that group alone.
  const int groups = button.GetGroupCount();
  // SetCommand with the group count writes every group.
  button.SetCommand(group >= 0 && group < groups ? group : groups, command);
  MarkSetModified(button);
  return true;
}

bool PasteButtonCommand(CMenuButton& button, const CCommandBytes& command) {
  if (!button.IsEditable()) return false;
  CScopedChange change(&button, "change button command");
  // The command is first written to every group of a working copy, whose groups then replace the
  // button's own. The group count is not touched.
  CMenuButton copy(button, button.GetParent());
  copy.SetCommand(copy.GetGroupCount(), command);
  MarkSetModified(button);
  for (int g = 0; g < CMenuButton::kMaxGroups; ++g) button.GetGroup(g) = copy.GetGroup(g);
  return true;
}

namespace {

bool RemoveMenuButton(CButtonSet& set, int index, bool hide) {
  // The sign is tested before the cast, so a negative index never reaches the unsigned comparison.
  if (!set.IsEditable() || index < 0 || static_cast<std::uint32_t>(index) >= set.GetButtonCount()) return false;
  CScopedChange change(&set, hide ? "hide button" : "delete button");
  set.RemoveButton(index, hide);
  set.SetModified();
  return true;
}

}  // namespace

bool DeleteMenuButton(CButtonSet& set, int index) { return RemoveMenuButton(set, index, false); }

bool HideMenuButton(CButtonSet& set, int index) { return RemoveMenuButton(set, index, true); }

bool MoveMenuButton(CButtonSet& set, int index, int delta) {
  const int to = index + delta;
  const auto count = static_cast<int>(set.GetButtonCount());
  // Both the old and the new place must lie in the set, so a move past either end is refused
  // before a step begins: with 4 buttons, index 3 and delta 1 give 4, which is out.
  if (!set.IsEditable() || index < 0 || index >= count || to < 0 || to >= count) return false;
  CScopedChange change(&set, delta < 0 ? "move button up" : "move button down");
  set.MoveButton(index, delta);
  return true;
}

bool ImportMenuButtons(CButtonSet& set, const COwningArray<CMenuButton>& buttons, CMessageSink& sink) {
  // Checked before the step begins: a refused import leaves no empty step in the history.
  if (!set.IsEditable() || !CheckMenuButtons(buttons, sink)) return false;
  CScopedChange change(&set, "import buttons");
  return set.SetButtons(buttons, sink);
}

bool EditMenuColorTable(CButtonSet& set, const std::uint8_t* table) {
  if (!set.IsEditable()) return false;
  CScopedChange change(&set, "Edit menu color table");
  // No length is passed along, so the table must hold as many bytes as SetColorTable reads.
  set.SetColorTable(table);
  set.SetModified();
  return true;
}

bool EditButtonSetAttributes(CButtonSet& set, const CButtonSetTiming& timing) {
  if (!set.IsEditable()) return false;
  CScopedChange change(&set, "edit button set attributes");
  set.SetHighlightStart(timing.highlightStart);
  set.SetHighlightEnd(timing.highlightEnd);
  set.SetForcedSelect(timing.forcedSelect);
  set.SetForcedAction(timing.forcedAction);
  // The select end is written only together with a forced action of 0 or more; with a negative one
  // the set keeps its earlier select end and timing.selectEnd is ignored.
  if (timing.forcedAction >= 0) set.SetSelectEnd(timing.selectEnd);
  set.SetModified();
  return true;
}
