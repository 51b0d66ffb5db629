// The makers of field references, one per class of node that has fields (CFieldRef, DVD/node/DvdNode.h).
#include "DVD/commands/CommandGroup.h"
#include "DVD/node/DvdNode.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/button.h"

CFieldRef CFieldRef::OfPgc(CPgc* pgc, PgcField field, std::uint32_t index) { return CFieldRef(pgc, field, index); }

CFieldRef CFieldRef::Chapter(CTitle* title, std::uint32_t chapter) {
  return CFieldRef(title, TITLE_FIELD_CHAPTER, chapter);
}

CFieldRef CFieldRef::VmgTitle(CVmgTitles* titles, std::uint32_t title) {
  return CFieldRef(titles, VMG_TITLES_FIELD_TITLE, title);
}

CFieldRef CFieldRef::OfButton(CMenuButton* button, ButtonField field, std::uint32_t group) {
  return CFieldRef(button, field, group);
}

CFieldRef CFieldRef::ButtonLink(CMenuButton* button, std::uint32_t group, std::uint32_t direction) {
  // Two numbers share the one index: the group in the low byte, the direction above it. Group 2
  // with direction 3 gives 2 + 768 = 770. The group must stay below 256, or it would run into the
  // direction's bits.
  return CFieldRef(button, BUTTON_FIELD_LINK, group + (direction << 8));
}

// These fields belong to the set as a whole, so the index is fixed at 0.
CFieldRef CFieldRef::OfButtonSet(CButtonSet* set, ButtonSetField field) { return CFieldRef(set, field, 0); }

CFieldRef CFieldRef::OfPgcBlock(CPgcBlock* block, PgcBlockField field, std::uint32_t index) {
  return CFieldRef(block, field, index);
}

CFieldRef CFieldRef::Command(CCommandGroup* group, std::uint32_t index) {
  // A null group is given COMMANDS_NONE, which is not among the kinds tested next, so it ends as
  // kNodeItself.
  const int kind = group ? group->GetCommandGroupKind() : COMMANDS_NONE;
  const bool known = kind == COMMANDS_PRE || kind == COMMANDS_POST || kind == COMMANDS_CELL;
  // For the three known kinds the kind's own value serves as the field number, so the cast needs
  // those values to fit in a byte.
  return CFieldRef(group, known ? static_cast<std::uint8_t>(kind) : kNodeItself, index);
}

CFieldRef CFieldRef::Vobu(CVobCell* cell, std::uint32_t vobu) { return CFieldRef(cell, kVobCellFieldVobu, vobu); }
