#pragma once
// The edits of menu buttons and button sets as the views offer them: each is one undo step named as
// the history shows it, begun and ended by a scoped change (also when the edit throws). An edit
// whose rule does not hold, or whose disc is not editable (a debug run), changes nothing, makes no
// step and answers false (or -1).
#include <cstdint>

#include "Shared/DynArray.h"

class CButtonSet;
class CMenuButton;
class CMessageSink;
struct CCommandBytes;

// "add button": a copy of the button joins the set; the first button of a set shows its highlight
// from the set's start and for ever (highlight start 0, highlight and select end -1). The new
// button's index; -1, with the reason to notes, when the set is full (CButtonSet::CanAddButton).
int AddMenuButton(CButtonSet& set, const CMenuButton& button, CMessageSink* notes = nullptr);
// "edit button": the button takes the edited button's groups (rectangles, links, colours, commands).
bool EditMenuButton(CMenuButton& button, const CMenuButton& edited);
// "edit command": the command of one display group, or of every group for a group outside them.
bool EditButtonCommand(CMenuButton& button, int group, const CCommandBytes& command);
// "change button command": every group of the button takes the pasted command.
bool PasteButtonCommand(CMenuButton& button, const CCommandBytes& command);
// "delete button": the button goes and links to it lead past it. "hide button": it stays as a tiny
// hidden button, so the numbers of the others stay.
bool DeleteMenuButton(CButtonSet& set, int index);
bool HideMenuButton(CButtonSet& set, int index);
// "move button up" (delta -1) / "move button down" (+1): links and forced buttons keep naming the
// same buttons. Refused when the target place is outside the set.
bool MoveMenuButton(CButtonSet& set, int index, int delta);
// "import buttons": the set's buttons become copies of the given ones; refused (with the reason in
// the sink) when they do not fit a highlight.
bool ImportMenuButtons(CButtonSet& set, const COwningArray<CMenuButton>& buttons, CMessageSink& sink);
// "Edit menu color table": the set's colour schemes (kColorTableSize bytes).
bool EditMenuColorTable(CButtonSet& set, const std::uint8_t* table);

// The timing of a button set ("edit button set attributes"), in VOBUs of the set: where the
// highlight starts and ends (-1: with the set), the button selected and the one activated on their
// own (-1 none), and for an activated one when its selection ends.
struct CButtonSetTiming {
  std::int32_t highlightStart = 0;
  std::int32_t highlightEnd = -1;
  std::int32_t forcedSelect = -1;
  std::int32_t forcedAction = -1;
  std::int32_t selectEnd = -1;
};
// The select end is taken only with an activated button.
bool EditButtonSetAttributes(CButtonSet& set, const CButtonSetTiming& timing);
