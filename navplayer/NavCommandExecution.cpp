// The command interpreter: one navigation command (condition, register or system-register set,
// instruction) executed on a player state. It reports through the state's notes and by moving the
// location; the flow procedures it calls are in NavPlaybackFlow.cpp.
#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/ParentalTable.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "Shared/StringHelpers.h"
#include "navplayer/NavPlayerState.h"

namespace {

constexpr const char* kPgcNotDefined = "Current PGC is not defined. Ignore command.";
constexpr const char* kInvalidReference = "Invalid reference. Was item deleted?";
constexpr const char* kNotAllowed = "Command is not allowed here.";
// Break moves here: past the last command of any group (a group holds at most 128).
constexpr std::uint32_t kPastEveryCommand = 254;

// The title set that owns a PGC, null for the VMG's PGCs.
CVts* TitleSetOf(const CPgc* pgc) {
  CDvdNode* owner = pgc ? pgc->GetDomainOwner() : nullptr;
  return owner && owner->GetType() == NODE_VTS ? static_cast<CVts*>(owner) : nullptr;
}

bool IsFirstPlay(const CPgc* pgc) { return pgc && pgc->GetParent() && pgc->GetParent()->GetType() == NODE_VMG; }

}  // namespace

bool CNavPlayerState::StopForBadRegister() {
  SetLocation(CFieldRef());
  AddNote("bad register");
  return false;
}

std::uint16_t CNavPlayerState::EvaluateOperand(bool immediate, std::uint16_t operand) {
  if (immediate) return operand;
  if (IsSystemRegister(operand)) return registers.sprm[operand - kSystemRegisterBase];
  if (IsGeneralRegister(operand)) return registers.gprm[operand];
  StopForBadRegister();
  return 0;
}

bool CNavPlayerState::EvaluateCondition(const CNavCompare& condition) {
  if (!condition.IsPresent()) return true;
  const std::uint16_t left = EvaluateOperand(false, condition.m_left);
  const std::uint16_t right = EvaluateOperand(condition.m_immediate != 0, condition.m_right);
  stepMark |= STEP_BRANCH;
  bool result = false;
  switch (condition.m_operator) {
    case 1: result = (left & right) != 0; break;
    case 2: result = left == right; break;
    case 3: result = left != right; break;
    case 4: result = left >= right; break;
    case 5: result = left > right; break;
    case 6: result = left <= right; break;
    case 7: result = left < right; break;
    default:
      StopWithNote("Incorrect operator");
      return false;
  }
  AddNote(FormatText("(%u %s %u) -> %s", static_cast<unsigned>(left), condition.GetOperatorName(condition.m_operator),
                     static_cast<unsigned>(right), result ? "true" : "false"));
  return result;
}

void CNavPlayerState::SetRegisterOp(const CNavSetOp& operation) {
  if (!operation.IsPresent()) return;
  const std::uint8_t destination = operation.m_left;
  std::uint16_t value = 0;
  if (IsGeneralRegister(destination))
    value = registers.gprm[destination];
  else if (IsSystemRegister(destination))
    value = registers.sprm[destination - kSystemRegisterBase];
  else
    StopWithNote("bad register");
  const std::uint16_t source = EvaluateOperand(operation.m_immediate != 0, operation.m_right);
  // Only a general register takes a result; the operand checks keep system registers out of the left.
  if (!IsGeneralRegister(destination)) return;

  if (operation.m_operator == SET_SWAP && !operation.m_immediate && IsGeneralRegister(operation.m_right)) {
    const std::uint8_t other = static_cast<std::uint8_t>(operation.m_right);
    std::swap(registers.gprm[destination], registers.gprm[other]);
    std::swap(registers.counterMode[destination], registers.counterMode[other]);
    AddNote(FormatText("%u -> R[%d]; %u -> R[%d]", static_cast<unsigned>(registers.gprm[destination]), destination,
                       static_cast<unsigned>(registers.gprm[other]), other));
    return;
  }
  std::uint32_t result = source;
  switch (operation.m_operator) {
    case SET_ADD: result = std::uint32_t(value) + source; break;
    case SET_SUBTRACT: result = std::uint32_t(value) - source; break;
    case SET_MULTIPLY: result = std::uint32_t(value) * source; break;
    // Division and remainder by 0 give the largest value, as players do.
    case SET_DIVIDE: result = source ? value / source : 0xFFFF; break;
    case SET_REMAINDER: result = source ? value % source : 0xFFFF; break;
    // 1 to the source, each as likely; a source of 0 names no number and gives 0.
    case SET_RANDOM: result = source ? 1 + m_services->random->Below(source) : 0; break;
    case SET_AND: result = value & source; break;
    case SET_OR: result = value | source; break;
    case SET_XOR: result = value ^ source; break;
    default: break;  // "=", and a swap with something other than a general register
  }
  SetGeneralRegister(destination, static_cast<std::uint16_t>(result & 0xFFFF));
}

void CNavPlayerState::ExecuteSystemSet(const CNavSystemSet& systemSet) {
  const bool immediate = systemSet.m_immediate != 0;
  switch (systemSet.m_kind) {
    case SYSSET_STREAMS: {
      const std::uint16_t words[3] = {systemSet.m_a, systemSet.m_b, systemSet.m_c};
      const int targets[3] = {SPRM_AUDIO, SPRM_SUBPICTURE, SPRM_ANGLE};
      const std::uint16_t masks[3] = {0x0F, 0x7F, 0x7F};
      for (int i = 0; i < 3; ++i)
        if (words[i] & 0x80) SetSystemRegister(targets[i], EvaluateOperand(immediate, words[i] & masks[i]));
      break;
    }
    case SYSSET_NAV_TIMER:
      SetSystemRegister(SPRM_NAV_TIMER, EvaluateOperand(immediate, systemSet.m_a));
      SetSystemRegister(SPRM_NAV_TIMER_PGC, systemSet.m_b);
      break;
    case SYSSET_REGISTER_MODE: {
      const std::uint16_t value = EvaluateOperand(immediate, systemSet.m_b);
      if (!IsGeneralRegister(systemSet.m_a)) {
        StopForBadRegister();
        break;
      }
      registers.gprm[systemSet.m_a] = value;
      registers.counterMode[systemSet.m_a] = systemSet.m_c != 0;
      break;
    }
    case SYSSET_KARAOKE:
      SetSystemRegister(SPRM_KARAOKE_MODE, EvaluateOperand(immediate, systemSet.m_a));
      break;
    case SYSSET_HIGHLIGHT:
      SetSystemRegister(SPRM_HIGHLIGHTED_BUTTON, EvaluateOperand(immediate, systemSet.m_a));
      break;
    default:
      break;
  }
}

bool CNavPlayerState::ExecuteCommand(const CNavCommand& command) {
  const CNavInstruction& instruction = command.Instruction();
  // Refusal by domain. The forms players execute although the editor does not offer them pass.
  if (!command.IsExecutedInDomain(command.GetDomain())) {
    SetLocation(CFieldRef());
    AddNote(kNotAllowed);
    return false;
  }
  std::string message;
  if ((command.Compare().IsPresent() && !command.Compare().Check(&message)) ||
      (command.SetOp().IsPresent() && !command.SetOp().Check(&message))) {
    SetLocation(CFieldRef());
    AddNote(message);
    return false;
  }
  switch (command.GetKind()) {
    case NAV_KIND_SYSTEM_SET:
      if (!EvaluateCondition(command.Compare())) return false;
      ExecuteSystemSet(command.SystemSet());
      break;
    case NAV_KIND_SET:
      if (command.Compare().IsPresent() && !instruction.IsNone()) {
        SetLocation(CFieldRef());
        AddNote("Conditional and Link part of the command can't be used at the same time");
        return false;
      }
      if (!EvaluateCondition(command.Compare())) return false;
      SetRegisterOp(command.SetOp());
      break;
    case NAV_KIND_SET_COMPARE_LINK:
      SetRegisterOp(command.SetOp());
      if (!EvaluateCondition(command.Compare())) return false;
      break;
    case NAV_KIND_COMPARE_SET_LINK:
      if (!EvaluateCondition(command.Compare())) return false;
      SetRegisterOp(command.SetOp());
      break;
    case NAV_KIND_COMPARE_SET_ALWAYS_LINK:
      if (EvaluateCondition(command.Compare())) SetRegisterOp(command.SetOp());
      break;
    default:  // special, link, jump and call
      if (!EvaluateCondition(command.Compare())) return false;
      break;
  }
  return ExecuteInstruction(instruction);
}

bool CNavPlayerState::GotoLine(std::uint16_t line) {
  CDvdNode* node = location.m_node;
  if (line == 0) return StopForInvalidReference();
  if (node && node->GetType() == NODE_COMMANDS && (location.m_fieldId == LOC_PRE || location.m_fieldId == LOC_POST)) {
    SetLocation(location.AtIndex(line - 1u));
    return true;
  }
  SetLocation(CFieldRef());
  AddNote(kNotAllowed);
  return true;
}

bool CNavPlayerState::SetParentalLevel(const CNavInstruction& instruction) {
  const std::uint16_t level = registers.sprm[SPRM_PARENTAL_LEVEL];
  const std::uint16_t country = registers.sprm[SPRM_COUNTRY];
  const int countryIndex = FindCountry(country);
  CPgc* pgc = GetCurrentPgc();
  if (level <= 8 && countryIndex >= 0 && pgc) {
    CVts* titleSet = TitleSetOf(pgc);
    const CParentalTable& table = titleSet ? titleSet->GetParentalTable() : m_dvd->GetVmg().GetParentalTable();
    // The table names countries by their two letters.
    const std::string letters = GetCountryCode(countryIndex);
    const std::int32_t entry = letters.size() == 2 ? table.FindCountry(ParentalCountryCode(letters[0], letters[1])) : -1;
    if (entry < 0) {
      AddNote(FormatText("No Parental Management info for %s country code in current domain",
                         GetCountryName(countryIndex).c_str()));
    } else {
      const CParentalEntry& masks = *table[static_cast<std::uint32_t>(entry)];
      int pgcLevel = 0;
      for (int n = 8; n >= 1 && pgcLevel == 0; --n)
        if (masks.m_masks[n - 1] & pgc->Fields().parentalMask) pgcLevel = n;
      AddNote(FormatText("PGC Parental Level for %s country code is %d", GetCountryName(countryIndex).c_str(), pgcLevel));
      if (level < pgcLevel) {
        if (!m_services->Ask("Password is required to change Parental Management level. Assume that correct "
                             "password is entered?")) {
          AddNote("Password is not confirmed");
          return false;
        }
        AddNote("Password is confirmed");
        SetSystemRegister(SPRM_PARENTAL_LEVEL, instruction.Param1());
      }
    }
  }
  return GotoLine(instruction.Param2());
}

// A link's button number (the first operand of a link sub-instruction, the second of a link to a
// chapter, program or cell) is highlighted where the link leads.
void CNavPlayerState::HighlightButtonOfLink(const CNavInstruction& instruction) {
  const std::uint8_t index = instruction.GetIndex();
  if (index <= INSTR_RESUME && instruction.Param1() != 0)
    SetSystemRegister(SPRM_HIGHLIGHTED_BUTTON, static_cast<std::uint16_t>(instruction.Param1() * kButtonUnit));
  if (index >= INSTR_LINK_CHAPTER && index <= INSTR_LINK_CELL && instruction.Param2() != 0)
    SetSystemRegister(SPRM_HIGHLIGHTED_BUTTON, static_cast<std::uint16_t>(instruction.Param2() * kButtonUnit));
}

bool CNavPlayerState::ExecuteInstruction(const CNavInstruction& instruction) {
  const std::uint8_t index = instruction.GetIndex();
  if (index == INSTR_NONE) return false;
  HighlightButtonOfLink(instruction);
  switch (index) {
    case INSTR_LINK_TOP_CELL:
    case INSTR_LINK_NEXT_CELL:
    case INSTR_LINK_PREV_CELL:
    case INSTR_LINK_TOP_PROGRAM:
    case INSTR_LINK_NEXT_PROGRAM:
    case INSTR_LINK_PREV_PROGRAM:
      return LinkInBlockPgc(index);
    case INSTR_LINK_TOP_PGC:
    case INSTR_LINK_NEXT_PGC:
    case INSTR_LINK_PREV_PGC:
    case INSTR_LINK_GO_UP_PGC:
    case INSTR_LINK_TAIL_PGC:
      return LinkFromPgc(index);
    case INSTR_RESUME:
      Resume();
      return true;
    case INSTR_LINK_PGC:
    case INSTR_LINK_CHAPTER:
    case INSTR_LINK_PROGRAM:
    case INSTR_LINK_CELL:
      return LinkByNumber(instruction);
    case INSTR_EXIT:
    case INSTR_JUMP_VMG_TITLE:
    case INSTR_JUMP_VTS_TITLE:
    case INSTR_JUMP_VTS_TITLE_CHAPTER:
      return ExitOrJumpToTitle(instruction);
    case INSTR_JUMP_FIRST_PLAY:
    case INSTR_JUMP_VMG_TITLE_MENU:
    case INSTR_JUMP_VTS_MENU:
    case INSTR_JUMP_VMG_PGC:
    case INSTR_CALL_FIRST_PLAY:
    case INSTR_CALL_VMG_TITLE_MENU:
    case INSTR_CALL_VTS_MENU:
    case INSTR_CALL_VMG_PGC:
      return JumpOrCallToDomain(instruction);
    case INSTR_GOTO_LINE:
      return GotoLine(instruction.Param1());
    case INSTR_BREAK:
      return BreakCommandGroup();
    case INSTR_SET_PARENTAL_LEVEL:
      return SetParentalLevel(instruction);
    default:  // LinkNoLink, the empty rows, NOP and unknown instructions
      return false;
  }
}

// The replies of an instruction that cannot be carried out; each answers as ExecuteInstruction does.
bool CNavPlayerState::StopForUndefinedBlock() {
  SetLocation(CFieldRef());
  AddNote("undefined block");
  return true;
}

bool CNavPlayerState::IgnoreWithoutPgc() {
  AddNote(kPgcNotDefined);
  return false;
}

bool CNavPlayerState::IgnoreWithoutTitleSet() {
  AddNote("Current VTS domain is not defined. Ignore command.");
  return false;
}

bool CNavPlayerState::StopForInvalidReference() {
  StopWithNote(kInvalidReference);
  return true;
}

// Links that move from the block that plays: to its first cell, to the block before or after it, to
// the start of its program, to the program before or after it.
bool CNavPlayerState::LinkInBlockPgc(std::uint8_t index) {
  CPgcBlock* block = GetCurrentBlock();
  if (!block) return StopForUndefinedBlock();
  const std::uint32_t blockIndex = block->GetPgc() ? static_cast<std::uint32_t>(block->GetPgc()->IndexOfChild(block)) : 0;
  switch (index) {
    case INSTR_LINK_TOP_CELL:
      AddNote("Restart current block");
      SetLocation(CFieldRef::OfPgcBlock(block, PGC_BLOCK_FIELD_VOBU));
      return true;
    case INSTR_LINK_NEXT_CELL:
      StartBlock(*block->GetPgc(), blockIndex + 1);
      return true;
    case INSTR_LINK_PREV_CELL:
      if (blockIndex == 0) {
        DoPrev(false);
        return location.m_node != nullptr;
      }
      StartBlock(*block->GetPgc(), blockIndex - 1);
      return true;
    case INSTR_LINK_TOP_PROGRAM: {
      const int program = block->GetPgc()->GetProgramOfBlock(blockIndex);
      LinkProgram(*block->GetPgc(), static_cast<std::uint32_t>(program), true);
      return true;
    }
    case INSTR_LINK_NEXT_PROGRAM:
      DoNext(false);
      return location.m_node != nullptr;
    default:  // INSTR_LINK_PREV_PROGRAM
      DoPrev(false);
      return location.m_node != nullptr;
  }
}

// Links that move from the PGC that plays: to its start (not from First Play, which is in no list),
// along its NextPGC, PrevPGC and GoUpPGC links, or to its post-commands.
bool CNavPlayerState::LinkFromPgc(std::uint8_t index) {
  CPgc* pgc = GetCurrentPgc();
  if (!pgc) return IgnoreWithoutPgc();
  switch (index) {
    case INSTR_LINK_TOP_PGC: {
      if (IsFirstPlay(pgc) || !pgc->GetList()) return IgnoreWithoutPgc();
      CPgcList& list = *pgc->GetList();
      EnterPgc(list, static_cast<std::uint32_t>(list.IndexOfChild(pgc)));
      return true;
    }
    case INSTR_LINK_TAIL_PGC:
      RunPostCommands(*pgc);
      return true;
    default:  // NextPGC, PrevPGC, GoUpPGC: the location kinds follow the instructions' order
      SetLocation(CFieldRef::OfPgc(pgc, static_cast<PgcField>(PGC_FIELD_NEXT + (index - INSTR_LINK_NEXT_PGC))));
      return true;
  }
}

// Links to a PGC of the same list, a chapter of the same title, a program or a cell of the same PGC,
// by the number (from 1) the instruction names.
bool CNavPlayerState::LinkByNumber(const CNavInstruction& instruction) {
  CPgc* pgc = GetCurrentPgc();
  const std::uint16_t number = instruction.Param1();
  switch (instruction.GetIndex()) {
    case INSTR_LINK_PGC:
      if (!pgc || IsFirstPlay(pgc) || !pgc->GetList()) return IgnoreWithoutPgc();
      if (number == 0) return StopForInvalidReference();
      EnterPgc(*pgc->GetList(), number - 1u);
      return true;
    case INSTR_LINK_CHAPTER: {
      if (!pgc) return IgnoreWithoutPgc();
      CVts* titleSet = TitleSetOf(pgc);
      if (!titleSet) {
        StopWithNote("Command can only be used in VTS PGC.");
        return true;
      }
      if (number == 0) return StopForInvalidReference();
      JumpChapterInTitle(titleSet->GetTitles(), registers.sprm[SPRM_VTS_TITLE] - 1u, number - 1u);
      return true;
    }
    case INSTR_LINK_PROGRAM:
      if (!pgc) return IgnoreWithoutPgc();
      if (number == 0) return StopForInvalidReference();
      LinkProgram(*pgc, number - 1u, true);
      return true;
    default: {  // INSTR_LINK_CELL
      if (!pgc) return IgnoreWithoutPgc();
      if (number == 0) return StopForInvalidReference();
      const int b = pgc->FindBlockOfCell(number - 1u);
      if (b < 0) return IgnoreWithoutPgc();
      StartBlock(*pgc, static_cast<std::uint32_t>(b));
      return true;
    }
  }
}

// Exit, and the jumps to a title: a VMG title, or a title (or a chapter of it) of the title set that
// plays.
bool CNavPlayerState::ExitOrJumpToTitle(const CNavInstruction& instruction) {
  CVts* titleSet = TitleSetOf(GetCurrentPgc());
  switch (instruction.GetIndex()) {
    case INSTR_EXIT:
      SetLocation(CFieldRef());
      AddNote("Stop playback");
      return true;
    case INSTR_JUMP_VMG_TITLE:
      if (instruction.Param1() == 0) return StopForInvalidReference();
      JumpVmgTitle(instruction.Param1() - 1u);
      return true;
    case INSTR_JUMP_VTS_TITLE:
      if (!titleSet) return IgnoreWithoutTitleSet();
      if (instruction.Param1() == 0) return StopForInvalidReference();
      JumpVtsTitle(titleSet->GetTitles(), instruction.Param1() - 1u, true);
      return true;
    default:  // INSTR_JUMP_VTS_TITLE_CHAPTER
      if (!titleSet) return IgnoreWithoutTitleSet();
      if (instruction.Param1() == 0 || instruction.Param2() == 0) return StopForInvalidReference();
      JumpChapter(titleSet->GetTitles(), instruction.Param1() - 1u, instruction.Param2() - 1u);
      return true;
  }
}

// The jumps and calls to First Play, to a menu and to a VMG menu PGC. Only a call saves a resume
// point, at the cell it names. A jump to a menu enters the menu from its start, also the menu that
// plays: coming back to the title is the remote's menu keys' rule.
bool CNavPlayerState::JumpOrCallToDomain(const CNavInstruction& instruction) {
  switch (instruction.GetIndex()) {
    case INSTR_CALL_FIRST_PLAY:
      ResetTimers();
      SaveResume(instruction.Param1(), 0);
      return EnterFirstPlay();
    case INSTR_JUMP_FIRST_PLAY:
      return EnterFirstPlay();
    case INSTR_CALL_VMG_TITLE_MENU:
      ResetTimers();
      SaveResume(instruction.Param1(), 0);
      EnterMenu(MENU_TITLE);
      return true;
    case INSTR_JUMP_VMG_TITLE_MENU:
      EnterMenu(MENU_TITLE);
      return true;
    case INSTR_JUMP_VTS_MENU:
      if (instruction.Param1() != 0) lastVts = instruction.Param1();
      // The title registers go together: the VMG title follows the title set's title.
      if (instruction.Param3() != 0) {
        SetSystemRegister(SPRM_VTS_TITLE, instruction.Param3());
        SetSystemRegister(SPRM_VMG_TITLE, VmgTitleNumber(lastVts, instruction.Param3()));
      }
      EnterMenu(static_cast<std::uint8_t>(instruction.Param2() & 0xFF));
      return true;
    case INSTR_CALL_VTS_MENU:
      ResetTimers();
      SaveResume(instruction.Param2(), 0);
      EnterMenu(static_cast<std::uint8_t>(instruction.Param1() & 0xFF));
      return true;
    case INSTR_CALL_VMG_PGC:
      ResetTimers();
      SaveResume(instruction.Param2(), 0);
      return EnterVmgMenuPgc(instruction.Param1());
    default:  // INSTR_JUMP_VMG_PGC
      return EnterVmgMenuPgc(instruction.Param1());
  }
}

bool CNavPlayerState::EnterFirstPlay() {
  if (CPgc* firstPlay = m_dvd->GetVmg().GetFirstPlayPgc()) {
    AddNote("Enter First Play PGC");
    SetLocation(CFieldRef(firstPlay));
  } else {
    StopWithNote("No First Play PGC available");
  }
  return true;
}

// PGC `number` (from 1) of the VMG's menu language unit.
bool CNavPlayerState::EnterVmgMenuPgc(std::uint16_t number) {
  if (number == 0) return StopForInvalidReference();
  CLanguageUnit* unit = FindMenuLanguageUnit(m_dvd->GetVmg().GetLanguageUnits());
  if (!unit) {
    SetLocation(CFieldRef());
    AddNote("No Language Units defined");
    return true;
  }
  EnterPgc(*unit, number - 1u);
  return true;
}

// Break leaves a group of pre- or post-commands. A cell or button command that breaks ends itself:
// playback goes on as after any command that does not link, as players do.
bool CNavPlayerState::BreakCommandGroup() {
  CDvdNode* node = location.m_node;
  if (node && node->GetType() == NODE_COMMANDS && (location.m_fieldId == LOC_PRE || location.m_fieldId == LOC_POST)) {
    SetLocation(location.AtIndex(kPastEveryCommand));
    return true;
  }
  if (GetCurrentBlock()) return false;
  SetLocation(CFieldRef());
  AddNote(kNotAllowed);
  return true;
}
