// Resolving the destination of a stored command against the disc.
#include "DVD/commands/CommandTarget.h"

#include "DVD/vob/AngleBlock.h"
#include "DVD/commands/CommandGroup.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "Shared/StringHelpers.h"
#include "DVD/tree/TitleList.h"

namespace {

// Returns false whatever it is given, so a check can store its reason and return in one statement.
// The message pointer may be null, and then only the verdict is kept.
bool Fail(std::string* message, std::string text) {
  if (message) *message = std::move(text);
  return false;
}

// The first child of the node with the type; null when it has none.
CDvdNode* ChildOfType(const CDvdNode* node, std::uint8_t type) { return node ? node->FindChildOfType(type) : nullptr; }

// The disc: the root, or the top of the chain when it is a disc node.
const CDvdNode* DiscOf(const CDvdNode* node) {
  // The node must not be null here, because it is used straight away. When there is no root, the
  // climb ends at the topmost ancestor, which counts only if it is a disc node, so a detached
  // subtree yields null.
  if (const CDvdNode* root = node->GetRoot()) return root;
  while (node->GetParent()) node = node->GetParent();
  return node->GetType() == NODE_DVD ? node : nullptr;
}

CFieldRef PreCommandsOf(CPgc* pgc) { return pgc->GetPreCommands().MakeCommandRef(0); }

}  // namespace

// Keeps the order of the disc's children, which is what title-set numbers rely on: set n is
// element n - 1. A null node or a node without a disc gives an empty list.
std::vector<CDvdNode*> GetTitleSetsOf(const CDvdNode* node) {
  std::vector<CDvdNode*> sets;
  const CDvdNode* disc = node ? DiscOf(node) : nullptr;
  for (int i = 0; disc && i < disc->GetChildCount(); ++i)
    if (CDvdNode* child = disc->GetChild(i); child && child->GetType() == NODE_VTS) sets.push_back(child);
  return sets;
}

// The units may sit under a container node or directly under the owner, so the search falls back
// to the owner when there is no container. A null owner gives an empty list, which callers report
// as missing Language Units.
std::vector<CPgcList*> GetLanguageUnits(const CDvdNode* owner) {
  std::vector<CPgcList*> units;
  const CDvdNode* holder = ChildOfType(owner, NODE_LANGUAGE_UNITS);
  if (!holder) holder = owner;
  for (int i = 0; holder && i < holder->GetChildCount(); ++i)
    if (CDvdNode* child = holder->GetChild(i); child && child->GetType() == NODE_LANGUAGE_UNIT)
      units.push_back(static_cast<CPgcList*>(child));
  return units;
}

// Inverts the title-to-chapter relation into PGC index to title indices. Titles are visited in
// ascending order, so comparing with the last entry is enough to keep a title from being listed
// twice. With title 0 having chapters in PGCs 2, 5, 2 and title 1 having one in PGC 2, the map is
// 2: {0, 1} and 5: {0}.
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
  // Passing this check also guarantees a non-null list, which lets callers use the list without a
  // test of their own.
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

// Takes a cell number, not a block number. A block can hold more than one cell, so the number
// cannot be compared with the block count and the PGC is asked which block holds the cell.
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

// Takes a count instead of a list. A caller without a title table passes 0, and then every
// reference fails.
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
    // The title's own number appears in the message, counted from 1. It is shown as 0 when the
    // title belongs to no list.
    const CTitleList* list = title->GetTitleList();
    return Fail(message, FormatText("Reference to Chapter %u while there are only %u Chapter(s) available in Title %d.",
                                    n, title->GetChapterCount(), list ? list->IndexOfChild(title) + 1 : 0));
  }
  return true;
}

// The menu must exist in each Language Unit, since the player's language decides which one is
// used; the result is the menu of the first unit. Nothing is returned if one unit lacks it.
CPgc* FindMenuInLanguageUnits(const std::vector<CPgcList*>& units, std::uint8_t type, std::string* message) {
  if (units.empty()) {
    Fail(message, "No Language Units defined");
    return nullptr;
  }
  // Walking backwards means that, when several units lack the menu, the last of them is the one
  // named in the message.
  for (auto it = units.rbegin(); it != units.rend(); ++it)
    if (!(*it)->FindMenu(type)) {
      // The language code packs two characters, the first in the high byte: 0x656E splits into
      // 0x65 and 0x6E, which is "en".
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
  // Title sets accept only the range from the root menu to the chapter menu. The type comes
  // straight from the command bytes, so other values can arrive here.
  if (type < MENU_ROOT || type > MENU_CHAPTERS) {
    Fail(message, "Unknown menu category");
    return nullptr;
  }
  return FindMenuInLanguageUnits(GetLanguageUnits(titleSet), type, message);
}

// ---- Resolution -------------------------------------------------------------------------------------

CFieldRef CCommandBytes::ResolveTarget(const CFieldRef& location, std::string* message,
                                       const CBlockUserMap* blockUsers, const CPgcTitleMap* pgcTitles) const {
  // Gives the rest of the method a string to write to even when the caller wants no message.
  std::string ignored;
  std::string& text = message ? *message : ignored;
  // Cleared first because an empty result has two meanings: with text the reference is broken,
  // without text the command simply leads nowhere, as NOP does.
  text.clear();
  CDvdNode* node = location.m_node;
  if (!node) return CFieldRef();
  const std::uint32_t domain = node->GetCommandDomain();
  CNavCommand command(domain);
  // Decoding also fails when a bit is set outside the fields that were read, so stray bits are
  // reported here before a target is looked for.
  if (!command.Decode(*this) || !command.IsExecutedInDomain(domain)) {
    text = "Invalid command format or command is not allowed in this domain";
    return CFieldRef();
  }

  // The context: the users of a button, the current PGC, its command group and its list.
  CDynArray<CDvdNode*> users;
  // With the map, users holds the first user, and the line checks of a button go to this one alone.
  CPgcBlock* fewestCellCommands = nullptr;
  CPgc* pgc = nullptr;
  CCommandGroup* group = nullptr;
  const bool button = node->GetType() == NODE_BUTTON;
  if (button) {
    // A button has no PGC of its own. It climbs to the nearest angle block and takes the blocks
    // that use it as context. The climb stops there even if nobody uses the block, leaving users
    // empty for the later checks to report.
    for (CDvdNode* n = node->GetParent(); n; n = n->GetParent())
      if (n->GetType() == NODE_ANGLE_BLOCK) {
        if (!blockUsers) {
          n->CollectUsers(users);
        } else if (auto it = blockUsers->find(n); it != blockUsers->end()) {
          users.Add(it->second.first);
          fewestCellCommands = it->second.fewestCellCommands;
        }
        break;
      }
    if (!users.IsEmpty()) {
      // The first user stands for all of them: its PGC supplies the cells, programs and links.
      // Line numbers in a button command refer to that PGC's cell commands.
      pgc = users[0]->GetOwningPgc();
      if (pgc) group = &pgc->GetCellCommands();
    }
  } else if (node->GetType() == NODE_COMMANDS) {
    group = static_cast<CCommandGroup*>(node);
    CDvdNode* parent = group->GetParent();
    // A command group outside a PGC leaves pgc and list null, so references that need them end in
    // a message from the checks.
    if (parent && parent->GetType() == NODE_PGC) pgc = parent->GetOwningPgc();
  }
  CPgcList* list = pgc ? pgc->GetList() : nullptr;
  const CDvdNode* disc = DiscOf(node);
  CDvdNode* owner = node->GetDomainOwner();
  CDvdNode* titleSet = owner && owner->GetType() == NODE_VTS ? owner : nullptr;
  // The VMG is normally found through the disc. Without a disc, the command can still reach it if
  // its own domain owner is the VMG.
  CDvdNode* vmg = disc ? ChildOfType(disc, NODE_VMG) : (owner && owner->GetType() == NODE_VMG ? owner : nullptr);

  // Stores the reason and yields an empty reference, so each branch can report and return in one
  // step.
  auto fail = [&](std::string why) {
    text = std::move(why);
    return CFieldRef();
  };
  auto pgcTarget = [&](CPgc* target) { return target ? PreCommandsOf(target) : CFieldRef(); };

  // The navigation timer's PGC.
  if (command.GetKind() == NAV_KIND_SYSTEM_SET && command.SystemSet().m_kind == SYSSET_NAV_TIMER) {
    // The timer's PGC is handled before the instruction. A system set can also carry a link, and
    // for a timer that link is not what gets resolved.
    if (!CheckPgcRef(command.SystemSet().m_b, list, &text)) return CFieldRef();
    return pgcTarget(list->GetPgc(command.SystemSet().m_b - 1u));
  }

  const CNavInstruction& in = command.Instruction();
  const std::uint8_t index = in.GetIndex();
  // Indices up to the tail-PGC link are moves relative to the playing cell, so they need a current
  // block. This context is checked even for the no-link instruction, which means that one can also
  // produce a message.
  if (index <= INSTR_LINK_TAIL_PGC) {
    if (domain & DOMAIN_FP) return fail("Command is not allowed in First Play domain.");
    if (button) {
      if (users.IsEmpty()) return fail("Cell is not defined.");
    } else if (group && group->GetCommandGroupKind() == COMMANDS_CELL && pgc) {
      CDynArray<CPgcBlock*> blocks;
      // A cell command may be assigned to several blocks. All of them are collected, but the
      // position below is taken from the first.
      pgc->FindBlocksWithCellCommand(static_cast<std::uint32_t>(location.m_index), &blocks);
      if (blocks.IsEmpty()) return fail("Cell command is not assigned to any PGC cell.");
      for (CPgcBlock* block : blocks) users.Add(block);
    } else {
      return fail("Command can be used only in cell commands group (button commands also belong to this group).");
    }
    if (!pgc) return fail("Cell is not defined.");
    // Follows one of the PGC's link fields to the target's pre-commands. The reason given by
    // ResolveLink is preferred, and the fixed text is used only when it gives none.
    auto link = [&](std::uint8_t field, const char* unset) {
      std::string why;
      const CFieldRef target = pgc->ResolveLink(field, &why);
      if (target.m_node) return pgcTarget(target.m_node->GetOwningPgc());
      return fail(why.empty() ? unset : why);
    };
    const int b = pgc->GetBlocks().Find(static_cast<CPgcBlock*>(users[0]));
    const int blocks = static_cast<int>(pgc->GetBlockCount());
    auto blockTarget = [&](int i) {
      if (i < 0 || i >= blocks) return fail("Reference to invalid PGC cell.");
      return CFieldRef(pgc->GetBlock(static_cast<std::uint32_t>(i)));
    };
    // The program map holds the index of the block at which each program starts. The result goes
    // through blockTarget, so a map entry beyond the last block is refused too.
    auto programTarget = [&](int p) {
      if (p < 0 || p >= static_cast<int>(pgc->GetProgramCount())) return fail("Reference to invalid program.");
      return blockTarget(pgc->GetProgramMap()[static_cast<std::uint32_t>(p)]);
    };
    // Stays -1 when the user is not among the PGC's blocks, and programTarget then refuses it for
    // the current program.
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
        // Stepping past the last cell leaves the PGC. With 5 blocks, b = 3 leads to block 4, while
        // b = 4 follows the next-PGC link.
        return b == blocks - 1 ? link(PGC_FIELD_NEXT, "NextPGC is not set") : blockTarget(b + 1);
      case INSTR_LINK_PREV_CELL:
        // The mirror case: going back from block 0 leaves through the previous-PGC link.
        return b == 0 ? link(PGC_FIELD_PREVIOUS, "PrevPGC is not set") : blockTarget(b - 1);
      case INSTR_LINK_TOP_PROGRAM:
        return programTarget(program);
      case INSTR_LINK_NEXT_PROGRAM:
        // The same rule by program: the last one continues in the next PGC, others go to the first
        // block of the following program.
        return program == programs - 1 ? link(PGC_FIELD_NEXT, "NextPGC is not set") : programTarget(program + 1);
      case INSTR_LINK_PREV_PROGRAM:
        return program == 0 ? link(PGC_FIELD_PREVIOUS, "PrevPGC is not set") : programTarget(program - 1);
      default:
        return CFieldRef();
    }
  }

  const std::uint16_t p1 = in.Param1();
  const std::uint16_t p2 = in.Param2();
  switch (index) {
    case INSTR_LINK_PGC:
      // The number is looked up in the list the current PGC belongs to, so a menu PGC links within
      // its own Language Unit.
      if (!CheckPgcRef(p1, list, &text)) return CFieldRef();
      return pgcTarget(list->GetPgc(p1 - 1u));
    case INSTR_LINK_CHAPTER: {
      if (!titleSet || !list || !pgc || !(pgc->GetDomain() & DOMAIN_TT)) return fail("Command can only be used in VTS PGC.");
      CTitleList* titles = FindTitleListOf(titleSet);
      // Without a map from the caller, one is built for this call alone. The local must outlive
      // the reference below, which binds to it or to the caller's map.
      const CPgcTitleMap mapped = pgcTitles ? CPgcTitleMap() : MapTitlesOfPgcs(titles);
      const CPgcTitleMap& players = pgcTitles ? *pgcTitles : mapped;
      const auto it = players.find(static_cast<std::uint32_t>(list->IndexOfChild(pgc)));
      // A PGC in which no title has a chapter gives an empty result without a message.
      if (!titles || it == players.end()) return CFieldRef();
      // Every title with a chapter in this PGC must have the chapter; the link leads into the first.
      for (auto t = it->second.rbegin(); t != it->second.rend(); ++t)
        if (!CheckChapterRef(p1, titles->GetTitle(*t), &text)) return CFieldRef();
      // If title 0 has 5 chapters and title 1 has 3 and both play this PGC, chapter 3 resolves
      // into title 0, while chapter 4 is refused because of title 1.
      return CFieldRef(titles->GetTitle(it->second.front()), TITLE_FIELD_CHAPTER, p1 - 1u);
    }
    case INSTR_LINK_PROGRAM:
      if (!CheckProgramRef(p1, pgc, &text)) return CFieldRef();
      return CFieldRef(pgc, PGC_FIELD_PROGRAM, p1 - 1u);
    case INSTR_LINK_CELL: {
      if (!CheckBlockRef(p1, pgc, &text)) return CFieldRef();
      // The check has already found a block for this cell, so the index cannot be negative here.
      return CFieldRef(pgc->GetBlock(static_cast<std::uint32_t>(pgc->FindBlockOfCell(p1 - 1u))));
    }
    case INSTR_JUMP_VMG_TITLE: {
      CDvdNode* table = vmg ? ChildOfType(vmg, NODE_VMG_TITLES) : nullptr;
      // A missing table counts as 0 titles and fails the check, so table is not null in the return
      // below.
      if (!CheckVmgTitleRef(p1, table ? table->GetVmgTitleCount() : 0, &text)) return CFieldRef();
      return CFieldRef(table, VMG_TITLES_FIELD_TITLE, p1 - 1u);
    }
    case INSTR_JUMP_VTS_TITLE: {
      CTitleList* titles = FindTitleListOf(titleSet);
      if (!CheckTitleRef(p1, titles, &text)) return CFieldRef();
      return CFieldRef(titles->GetTitle(p1 - 1u));
    }
    case INSTR_JUMP_VTS_TITLE_CHAPTER: {
      CTitleList* titles = FindTitleListOf(titleSet);
      if (!CheckTitleRef(p1, titles, &text)) return CFieldRef();
      CTitle* title = titles->GetTitle(p1 - 1u);
      // The title has to be validated first, because the chapter limit depends on it.
      if (!CheckChapterRef(p2, title, &text)) return CFieldRef();
      return CFieldRef(title, TITLE_FIELD_CHAPTER, p2 - 1u);
    }
    case INSTR_JUMP_FIRST_PLAY:
    case INSTR_CALL_FIRST_PLAY: {
      // The First Play PGC is the PGC that hangs directly under the VMG, not inside a Language
      // Unit.
      CDvdNode* firstPlay = vmg ? ChildOfType(vmg, NODE_PGC) : nullptr;
      if (!firstPlay) return fail("No First Play PGC in the VMG");
      return pgcTarget(static_cast<CPgc*>(firstPlay));
    }
    case INSTR_JUMP_VMG_TITLE_MENU:
    case INSTR_CALL_VMG_TITLE_MENU:
      return pgcTarget(FindMenuInLanguageUnits(GetLanguageUnits(vmg), MENU_TITLE, &text));
    case INSTR_JUMP_VTS_MENU: {
      const std::vector<CDvdNode*> sets = GetTitleSetsOf(disc);
      std::uint32_t n = p1;
      // Title set 0 means the set the command itself is in, so its number is looked up by
      // position. If it is not among the disc's sets, n becomes one more than their count (4 for 3
      // sets) and the range check below reports it.
      if (n == 0) {
        if (!titleSet) return fail("Can't \"Jump to same VTS\" from VMG.");
        for (std::size_t i = 0; i < sets.size(); ++i)
          if (sets[i] == titleSet) n = static_cast<std::uint32_t>(i + 1);
        if (n == 0) n = static_cast<std::uint32_t>(sets.size()) + 1;
      }
      if (n - 1 >= sets.size())
        return fail(FormatText("Reference to VTS %u while there are only %zu Video Title Sets available.", n, sets.size()));
      // Only the title set and the menu type choose the target. The title that the instruction
      // carries as its third parameter plays no part.
      return pgcTarget(FindVtsMenu(sets[n - 1], static_cast<std::uint8_t>(p2), &text));
    }
    case INSTR_JUMP_VMG_PGC:
    case INSTR_CALL_VMG_PGC: {
      if (p1 == 0) return fail("Reference to invalid VMG PGC. Was it deleted?");
      const std::vector<CPgcList*> units = GetLanguageUnits(vmg);
      if (units.empty()) return fail("No Language Units defined");
      // The PGC number must exist in each Language Unit, because the same command serves whichever
      // language is active. The target shown is the one in the first unit.
      for (auto it = units.rbegin(); it != units.rend(); ++it)
        if ((*it)->GetCount() < p1) {
          const std::uint16_t code = (*it)->GetLanguageCode();
          const char language[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
          return fail(FormatText(
              "Reference to VMG PGC %u while there are only %u Program Chains available in the VMG \"%s\" LU.", p1,
              (*it)->GetCount(), LanguageCodeText(language).c_str()));
        }
      return pgcTarget(units.front()->GetPgc(p1 - 1u));
    }
    case INSTR_CALL_VTS_MENU:
      // The call form has no title-set parameter: its first parameter is the menu type, and the
      // set is the command's own.
      return pgcTarget(FindVtsMenu(titleSet, static_cast<std::uint8_t>(p1 & 0xFF), &text));
    case INSTR_GOTO_LINE:
    case INSTR_SET_PARENTAL_LEVEL: {
      // Both instructions continue at a line, but in the parental-level one the first parameter is
      // the level and the line comes second.
      const std::uint16_t line = index == INSTR_GOTO_LINE ? p1 : p2;
      if (!button) {
        if (!CheckLineRef(line, group, &text)) return CFieldRef();
        return group->MakeCommandRef(line - 1u);
      }
      if (users.IsEmpty()) return fail("Button not used in any PGC.");
      if (fewestCellCommands) {
        CPgc* user = fewestCellCommands->GetPgc();
        if (!CheckLineRef(line, user ? &user->GetCellCommands() : nullptr, &text)) return CFieldRef();
        return group->MakeCommandRef(line - 1u);
      }
      // Without the map, each user's PGC must have the line. The unsigned counter is tested before
      // it is decremented, so the loop ends after user 0, and a failure names the last user that
      // lacks the line.
      for (std::uint32_t u = users.GetCount(); u-- > 0;) {
        CPgc* user = users[u]->GetOwningPgc();
        if (!CheckLineRef(line, user ? &user->GetCellCommands() : nullptr, &text)) return CFieldRef();
      }
      // The reference points into the first user's cell commands, although the line was checked
      // for the others as well.
      return group->MakeCommandRef(line - 1u);
    }
    default:
      return CFieldRef();  // Exit, NOP, Break, Resume, an unknown code, no instruction
  }
}
