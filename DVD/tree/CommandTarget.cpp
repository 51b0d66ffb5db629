// Resolving the destination of a stored command against the disc.
#include "DVD/tree/CommandTarget.h"

#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/StringHelpers.h"

namespace {

bool Fail(std::string* message, std::string text) {
  if (message) *message = std::move(text);
  return false;
}

// The first child of the node with the type; null when it has none.
CDvdNode* ChildOfType(const CDvdNode* node, std::uint8_t type) { return node ? node->FindChildOfType(type) : nullptr; }

// The disc: the root, or the top of the chain when it is a disc node.
const CDvdNode* DiscOf(const CDvdNode* node) {
  if (const CDvdNode* root = node->GetRoot()) return root;
  while (node->GetParent()) node = node->GetParent();
  return node->GetType() == NODE_DVD ? node : nullptr;
}

}  // namespace

std::vector<CDvdNode*> GetTitleSetsOf(const CDvdNode* node) {
  std::vector<CDvdNode*> sets;
  const CDvdNode* disc = node ? DiscOf(node) : nullptr;
  for (int i = 0; disc && i < disc->GetChildCount(); ++i)
    if (CDvdNode* child = disc->GetChild(i); child && child->GetType() == NODE_VTS) sets.push_back(child);
  return sets;
}

std::vector<CPgcList*> GetLanguageUnits(const CDvdNode* owner) {
  std::vector<CPgcList*> units;
  const CDvdNode* holder = ChildOfType(owner, NODE_LANGUAGE_UNITS);
  if (!holder) holder = owner;
  for (int i = 0; holder && i < holder->GetChildCount(); ++i)
    if (CDvdNode* child = holder->GetChild(i); child && child->GetType() == NODE_LANGUAGE_UNIT)
      units.push_back(static_cast<CPgcList*>(child));
  return units;
}

CPgcTitleMap MapTitlesOfPgcs(const CTitleList* titles) {
  CPgcTitleMap map;
  for (std::uint32_t t = 0; titles && t < titles->GetCount(); ++t) {
    const CTitle* title = titles->GetTitle(t);
    for (std::uint32_t c = 0; c < title->GetChapterCount(); ++c) {
      std::vector<std::uint32_t>& players = map[title->GetChapter(c).pgc];
      if (players.empty() || players.back() != t) players.push_back(t);
    }
  }
  return map;
}

// ---- Reference checks ----------------------------------------------------------------------------------

bool CheckLineRef(std::uint32_t n, const CCommandGroup* group, std::string* message) {
  if (n == 0) return Fail(message, "Reference to invalid command line. Was it deleted?");
  if (!group) return Fail(message, "Commands group not defined.");
  if (n > group->GetCount())
    return Fail(message, FormatText("Reference to line %u while there are only %u command(s) available in this group.",
                                    n, group->GetCount()));
  return true;
}

bool CheckPgcRef(std::uint32_t n, const CPgcList* list, std::string* message) {
  if (n == 0) return Fail(message, "Reference to invalid PGC. Was it deleted?");
  if (!list) return Fail(message, "Program Chains not defined.");
  if (n > list->GetCount())
    return Fail(message, FormatText("Reference to PGC %u while there are only %u Program Chain(s) available.", n,
                                    list->GetCount()));
  return true;
}

bool CheckProgramRef(std::uint32_t n, const CPgc* pgc, std::string* message) {
  if (n == 0) return Fail(message, "Reference to invalid program. Was it deleted?");
  if (!pgc) return Fail(message, "PGC is not defined.");
  if (n > pgc->GetProgramCount())
    return Fail(message, FormatText("Reference to program %u while there are only %u program(s) available.", n,
                                    pgc->GetProgramCount()));
  return true;
}

bool CheckBlockRef(std::uint32_t cell, const CPgc* pgc, std::string* message) {
  if (cell == 0) return Fail(message, "Reference to invalid cell. Was it deleted?");
  if (!pgc) return Fail(message, "PGC is not defined.");
  // A cell beyond the last block is named by its own number (no block holds it).
  if (pgc->FindBlockOfCell(cell - 1) < 0)
    return Fail(message, FormatText("Reference to block %u while there are only %u block(s) available.", cell,
                                    pgc->GetBlockCount()));
  return true;
}

bool CheckTitleRef(std::uint32_t n, const CTitleList* titles, std::string* message) {
  if (n == 0) return Fail(message, "Reference to invalid title. Was it deleted?");
  if (!titles) return Fail(message, "VTS is not defined.");
  if (n > titles->GetCount())
    return Fail(message, FormatText("Reference to Title %u while there are only %u Title(s) available in the VTS.", n,
                                    titles->GetCount()));
  return true;
}

bool CheckVmgTitleRef(std::uint32_t n, std::uint32_t titles, std::string* message) {
  if (n == 0) return Fail(message, "Reference to invalid VMG title. Was it deleted?");
  if (n > titles)
    return Fail(message, FormatText("Reference to VMG Title %u while there are only %u Title(s) available in the VMG.",
                                    n, titles));
  return true;
}

bool CheckChapterRef(std::uint32_t n, const CTitle* title, std::string* message) {
  if (n == 0) return Fail(message, "Reference to invalid chapter. Was it deleted?");
  if (!title) return Fail(message, "Title is not defined.");
  if (n > title->GetChapterCount()) {
    const CTitleList* list = title->GetTitleList();
    return Fail(message, FormatText("Reference to Chapter %u while there are only %u Chapter(s) available in Title %d.",
                                    n, title->GetChapterCount(), list ? list->IndexOfChild(title) + 1 : 0));
  }
  return true;
}

CPgc* FindMenuInLanguageUnits(const std::vector<CPgcList*>& units, std::uint8_t type, std::string* message) {
  if (units.empty()) {
    Fail(message, "No Language Units defined");
    return nullptr;
  }
  for (auto it = units.rbegin(); it != units.rend(); ++it)
    if (!(*it)->FindMenu(type)) {
      const std::uint16_t code = (*it)->GetLanguageCode();
      const char text[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      Fail(message, FormatText("There is no %s menu in \"%s\" Language Unit", MenuTypeQuotedName(type),
                               LanguageCodeText(text).c_str()));
      return nullptr;
    }
  return units.front()->FindMenu(type);
}

CPgc* FindVtsMenu(const CDvdNode* titleSet, std::uint8_t type, std::string* message) {
  if (!titleSet) {
    Fail(message, "VTS is not defined.");
    return nullptr;
  }
  if (type < MENU_ROOT || type > MENU_CHAPTERS) {
    Fail(message, "Unknown menu category");
    return nullptr;
  }
  return FindMenuInLanguageUnits(GetLanguageUnits(titleSet), type, message);
}

// ---- Resolution -------------------------------------------------------------------------------------

namespace {

// Where a stored command runs: the node that holds it, the PGC and command group it runs in, the
// PGC's list, and the domain's title set, VMG and disc.
struct CommandContext {
  CDvdNode* node = nullptr;
  std::uint32_t line = 0;  // the command's index in its group
  bool button = false;
  // A button's users: the PGC blocks that show its angle block. With a block-user map, only the
  // first user, and the line checks of a button go to the user with the fewest cell commands.
  CDynArray<CPgcBlock*> users;
  CPgcBlock* fewestCellCommands = nullptr;
  CPgc* pgc = nullptr;
  CCommandGroup* group = nullptr;
  CPgcList* list = nullptr;
  const CDvdNode* disc = nullptr;
  CDvdNode* titleSet = nullptr;
  CDvdNode* vmg = nullptr;
};

// A button runs in the PGC of the first block that shows its angle block, in that PGC's cell
// commands; a command of a group runs in the group, and in the group's PGC when it has one.
void FindCommandContext(const CFieldRef& location, const CBlockUserMap* blockUsers, CommandContext& c) {
  c.node = location.m_node;
  c.line = static_cast<std::uint32_t>(location.m_index);
  c.button = c.node->GetType() == NODE_BUTTON;
  if (c.button) {
    for (CDvdNode* n = c.node->GetParent(); n; n = n->GetParent())
      if (n->GetType() == NODE_ANGLE_BLOCK) {
        if (!blockUsers) {
          n->CollectUsers(c.users);
        } else if (auto it = blockUsers->find(n); it != blockUsers->end()) {
          c.users.Add(it->second.first);
          c.fewestCellCommands = it->second.fewestCellCommands;
        }
        break;
      }
    if (!c.users.IsEmpty()) {
      c.pgc = c.users[0]->GetOwningPgc();
      if (c.pgc) c.group = &c.pgc->GetCellCommands();
    }
  } else if (c.node->GetType() == NODE_COMMANDS) {
    c.group = static_cast<CCommandGroup*>(c.node);
    CDvdNode* parent = c.group->GetParent();
    if (parent && parent->GetType() == NODE_PGC) c.pgc = parent->GetOwningPgc();
  }
  c.list = c.pgc ? c.pgc->GetList() : nullptr;
  c.disc = DiscOf(c.node);
  CDvdNode* owner = c.node->GetDomainOwner();
  c.titleSet = owner && owner->GetType() == NODE_VTS ? owner : nullptr;
  c.vmg = c.disc ? ChildOfType(c.disc, NODE_VMG) : (owner && owner->GetType() == NODE_VMG ? owner : nullptr);
}

// No target, and why.
CFieldRef Nowhere(std::string& text, std::string why) {
  text = std::move(why);
  return CFieldRef();
}

// A PGC as a destination: its pre commands.
CFieldRef PgcTarget(CPgc* target) { return target ? target->GetPreCommands().MakeCommandRef(0) : CFieldRef(); }

// The links inside a PGC (LinkNoLink to LinkTailPGC) lead from the cell that runs the command: only
// cell commands and buttons have one, never First Play. A button's cell is its first user, a cell
// command's the first block that runs it. Past the PGC's first or last cell or program a link goes
// on to the previous or next PGC.
CFieldRef ResolveLinkInPgc(CommandContext& c, std::uint8_t index, std::uint32_t domain, std::string& text) {
  if (domain & DOMAIN_FP) return Nowhere(text, "Command is not allowed in First Play domain.");
  if (c.button) {
    if (c.users.IsEmpty()) return Nowhere(text, "Cell is not defined.");
  } else if (c.group && c.group->GetCommandGroupKind() == COMMANDS_CELL && c.pgc) {
    CDynArray<CPgcBlock*> blocks;
    c.pgc->FindBlocksWithCellCommand(c.line, &blocks);
    if (blocks.IsEmpty()) return Nowhere(text, "Cell command is not assigned to any PGC cell.");
    for (CPgcBlock* block : blocks) c.users.Add(block);
  } else {
    return Nowhere(text, "Command can be used only in cell commands group (button commands also belong to this group).");
  }
  CPgc* pgc = c.pgc;
  if (!pgc) return Nowhere(text, "Cell is not defined.");
  auto link = [&](std::uint8_t field, const char* unset) {
    std::string why;
    const CFieldRef target = pgc->ResolveLink(field, &why);
    if (target.m_node) return PgcTarget(target.m_node->GetOwningPgc());
    return Nowhere(text, why.empty() ? unset : why);
  };
  const int b = pgc->GetBlocks().Find(c.users[0]);
  const int blocks = static_cast<int>(pgc->GetBlockCount());
  auto blockTarget = [&](int i) {
    if (i < 0 || i >= blocks) return Nowhere(text, "Reference to invalid PGC cell.");
    return CFieldRef(pgc->GetBlock(static_cast<std::uint32_t>(i)));
  };
  auto programTarget = [&](int p) {
    if (p < 0 || p >= static_cast<int>(pgc->GetProgramCount())) return Nowhere(text, "Reference to invalid program.");
    return blockTarget(pgc->GetProgramMap()[static_cast<std::uint32_t>(p)]);
  };
  const int program = b >= 0 ? pgc->GetProgramOfBlock(static_cast<std::uint32_t>(b)) : -1;
  const int programs = static_cast<int>(pgc->GetProgramCount());
  switch (index) {
    case INSTR_LINK_NO_LINK:
      return CFieldRef();
    case INSTR_LINK_TOP_PGC:
      return pgc->GetPreCommands().MakeCommandRef(0);
    case INSTR_LINK_TAIL_PGC:
      return pgc->GetPostCommands().MakeCommandRef(0);
    case INSTR_LINK_NEXT_PGC:
      return link(PGC_FIELD_NEXT, "NextPGC is not set");
    case INSTR_LINK_PREV_PGC:
      return link(PGC_FIELD_PREVIOUS, "PrevPGC is not set");
    case INSTR_LINK_GO_UP_PGC:
      return link(PGC_FIELD_GO_UP, "GoUpPGC is not set");
    case INSTR_LINK_TOP_CELL:
      return blockTarget(b);
    case INSTR_LINK_NEXT_CELL:
      return b == blocks - 1 ? link(PGC_FIELD_NEXT, "NextPGC is not set") : blockTarget(b + 1);
    case INSTR_LINK_PREV_CELL:
      return b == 0 ? link(PGC_FIELD_PREVIOUS, "PrevPGC is not set") : blockTarget(b - 1);
    case INSTR_LINK_TOP_PROGRAM:
      return programTarget(program);
    case INSTR_LINK_NEXT_PROGRAM:
      return program == programs - 1 ? link(PGC_FIELD_NEXT, "NextPGC is not set") : programTarget(program + 1);
    case INSTR_LINK_PREV_PROGRAM:
      return program == 0 ? link(PGC_FIELD_PREVIOUS, "PrevPGC is not set") : programTarget(program - 1);
    default:
      return CFieldRef();
  }
}

// LinkChapter leads into a chapter of the titles that play the running title PGC: every such title
// must have the chapter, and the link leads into the first of them.
CFieldRef ResolveChapterLink(const CommandContext& c, std::uint16_t chapter, const CPgcTitleMap* pgcTitles,
                             std::string& text) {
  if (!c.titleSet || !c.list || !c.pgc || !(c.pgc->GetDomain() & DOMAIN_TT))
    return Nowhere(text, "Command can only be used in VTS PGC.");
  CTitleList* titles = FindTitleListOf(c.titleSet);
  const CPgcTitleMap mapped = pgcTitles ? CPgcTitleMap() : MapTitlesOfPgcs(titles);
  const CPgcTitleMap& players = pgcTitles ? *pgcTitles : mapped;
  const auto it = players.find(static_cast<std::uint32_t>(c.list->IndexOfChild(c.pgc)));
  if (!titles || it == players.end()) return CFieldRef();
  for (auto t = it->second.rbegin(); t != it->second.rend(); ++t)
    if (!CheckChapterRef(chapter, titles->GetTitle(*t), &text)) return CFieldRef();
  return CFieldRef::Chapter(titles->GetTitle(it->second.front()), chapter - 1u);
}

// JumpSS VTSM leads to a menu of title set n of the disc; n = 0 means the running title set.
CFieldRef ResolveTitleSetMenuJump(const CommandContext& c, std::uint16_t titleSet, std::uint8_t menu,
                                  std::string& text) {
  const std::vector<CDvdNode*> sets = GetTitleSetsOf(c.disc);
  std::uint32_t n = titleSet;
  if (n == 0) {
    if (!c.titleSet) return Nowhere(text, "Can't \"Jump to same VTS\" from VMG.");
    for (std::size_t i = 0; i < sets.size(); ++i)
      if (sets[i] == c.titleSet) n = static_cast<std::uint32_t>(i + 1);
    if (n == 0) n = static_cast<std::uint32_t>(sets.size()) + 1;
  }
  if (n - 1 >= sets.size())
    return Nowhere(text,
                   FormatText("Reference to VTS %u while there are only %zu Video Title Sets available.", n, sets.size()));
  return PgcTarget(FindVtsMenu(sets[n - 1], menu, &text));
}

// A VMG menu PGC by number must exist in every language unit of the VMG; the jump leads into the
// first unit's.
CFieldRef ResolveVmgPgcJump(const CommandContext& c, std::uint16_t number, std::string& text) {
  if (number == 0) return Nowhere(text, "Reference to invalid VMG PGC. Was it deleted?");
  const std::vector<CPgcList*> units = GetLanguageUnits(c.vmg);
  if (units.empty()) return Nowhere(text, "No Language Units defined");
  for (auto it = units.rbegin(); it != units.rend(); ++it)
    if ((*it)->GetCount() < number) {
      const std::uint16_t code = (*it)->GetLanguageCode();
      const char language[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      return Nowhere(text, FormatText(
          "Reference to VMG PGC %u while there are only %u Program Chains available in the VMG \"%s\" LU.", number,
          (*it)->GetCount(), LanguageCodeText(language).c_str()));
    }
  return PgcTarget(units.front()->GetPgc(number - 1u));
}

// GoTo and SetParentalLevel name a line of the running command group. A button's group is the cell
// commands of the PGCs that show it: the line must exist in every one of them (with a block-user map,
// in the one with the fewest cell commands).
CFieldRef ResolveLineTarget(const CommandContext& c, std::uint16_t line, std::string& text) {
  if (!c.button) {
    if (!CheckLineRef(line, c.group, &text)) return CFieldRef();
    return c.group->MakeCommandRef(line - 1u);
  }
  if (c.users.IsEmpty()) return Nowhere(text, "Button not used in any PGC.");
  if (c.fewestCellCommands) {
    CPgc* user = c.fewestCellCommands->GetPgc();
    if (!CheckLineRef(line, user ? &user->GetCellCommands() : nullptr, &text)) return CFieldRef();
    return c.group->MakeCommandRef(line - 1u);
  }
  for (std::uint32_t u = c.users.GetCount(); u-- > 0;) {
    CPgc* user = c.users[u]->GetOwningPgc();
    if (!CheckLineRef(line, user ? &user->GetCellCommands() : nullptr, &text)) return CFieldRef();
  }
  return c.group->MakeCommandRef(line - 1u);
}

}  // namespace

CFieldRef CCommandBytes::ResolveTarget(const CFieldRef& location, std::string* message,
                                       const CBlockUserMap* blockUsers, const CPgcTitleMap* pgcTitles) const {
  std::string ignored;
  std::string& text = message ? *message : ignored;
  text.clear();
  if (!location.m_node) return CFieldRef();
  const std::uint32_t domain = location.m_node->GetCommandDomain();
  CNavCommand command(domain);
  if (!command.Decode(*this) || !command.IsExecutedInDomain(domain))
    return Nowhere(text, "Invalid command format or command is not allowed in this domain");
  CommandContext c;
  FindCommandContext(location, blockUsers, c);

  // The navigation timer's PGC.
  if (command.GetKind() == NAV_KIND_SYSTEM_SET && command.SystemSet().m_kind == SYSSET_NAV_TIMER) {
    if (!CheckPgcRef(command.SystemSet().m_b, c.list, &text)) return CFieldRef();
    return PgcTarget(c.list->GetPgc(command.SystemSet().m_b - 1u));
  }

  const CNavInstruction& in = command.Instruction();
  const std::uint8_t index = in.GetIndex();
  if (index <= INSTR_LINK_TAIL_PGC) return ResolveLinkInPgc(c, index, domain, text);

  const std::uint16_t p1 = in.Param1();
  const std::uint16_t p2 = in.Param2();
  switch (index) {
    case INSTR_LINK_PGC:
      if (!CheckPgcRef(p1, c.list, &text)) return CFieldRef();
      return PgcTarget(c.list->GetPgc(p1 - 1u));
    case INSTR_LINK_CHAPTER:
      return ResolveChapterLink(c, p1, pgcTitles, text);
    case INSTR_LINK_PROGRAM:
      if (!CheckProgramRef(p1, c.pgc, &text)) return CFieldRef();
      return CFieldRef::OfPgc(c.pgc, PGC_FIELD_PROGRAM, p1 - 1u);
    case INSTR_LINK_CELL:
      if (!CheckBlockRef(p1, c.pgc, &text)) return CFieldRef();
      return CFieldRef(c.pgc->GetBlock(static_cast<std::uint32_t>(c.pgc->FindBlockOfCell(p1 - 1u))));
    case INSTR_JUMP_VMG_TITLE: {
      CVmgTitles* table = NodeOfClass<CVmgTitles>(ChildOfType(c.vmg, NODE_VMG_TITLES));
      if (!CheckVmgTitleRef(p1, table ? table->GetVmgTitleCount() : 0, &text)) return CFieldRef();
      return CFieldRef::VmgTitle(table, p1 - 1u);
    }
    case INSTR_JUMP_VTS_TITLE: {
      CTitleList* titles = FindTitleListOf(c.titleSet);
      if (!CheckTitleRef(p1, titles, &text)) return CFieldRef();
      return CFieldRef(titles->GetTitle(p1 - 1u));
    }
    case INSTR_JUMP_VTS_TITLE_CHAPTER: {
      CTitleList* titles = FindTitleListOf(c.titleSet);
      if (!CheckTitleRef(p1, titles, &text)) return CFieldRef();
      CTitle* title = titles->GetTitle(p1 - 1u);
      if (!CheckChapterRef(p2, title, &text)) return CFieldRef();
      return CFieldRef::Chapter(title, p2 - 1u);
    }
    case INSTR_JUMP_FIRST_PLAY:
    case INSTR_CALL_FIRST_PLAY: {
      CDvdNode* firstPlay = c.vmg ? ChildOfType(c.vmg, NODE_PGC) : nullptr;
      if (!firstPlay) return Nowhere(text, "No First Play PGC in the VMG");
      return PgcTarget(static_cast<CPgc*>(firstPlay));
    }
    case INSTR_JUMP_VMG_TITLE_MENU:
    case INSTR_CALL_VMG_TITLE_MENU:
      return PgcTarget(FindMenuInLanguageUnits(GetLanguageUnits(c.vmg), MENU_TITLE, &text));
    case INSTR_JUMP_VTS_MENU:
      return ResolveTitleSetMenuJump(c, p1, static_cast<std::uint8_t>(p2), text);
    case INSTR_JUMP_VMG_PGC:
    case INSTR_CALL_VMG_PGC:
      return ResolveVmgPgcJump(c, p1, text);
    case INSTR_CALL_VTS_MENU:
      return PgcTarget(FindVtsMenu(c.titleSet, static_cast<std::uint8_t>(p1 & 0xFF), &text));
    case INSTR_GOTO_LINE:
      return ResolveLineTarget(c, p1, text);
    case INSTR_SET_PARENTAL_LEVEL:
      return ResolveLineTarget(c, p2, text);
    default:
      return CFieldRef();  // Exit, NOP, Break, Resume, an unknown code, no instruction
  }
}
