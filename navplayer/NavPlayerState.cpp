// The location model of a player state: where playback stands, the run to the next step point, the
// register setters with their notes, equality and the description of the location.
#include "navplayer/NavPlayerState.h"

#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VmgTitles.h"
#include "Shared/StringHelpers.h"

namespace {

// A language code held in a register: the first letter in the high byte.
std::uint16_t LanguageRegister(std::uint8_t first, std::uint8_t second) {
  // For example, 'e' (0x65) and 'n' (0x6E) give 0x656E; LanguageOfRegister splits it back into the
  // same two letters.
  return static_cast<std::uint16_t>((first << 8) | second);
}

std::string LanguageOfRegister(std::uint16_t value) {
  const char code[2] = {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
  return LanguageCodeText(code);
}

}  // namespace

// Builds the first state of a run. The registers are reset before the settings go in, because the
// reset would wipe them out. SetLocation already runs on to the first step point, so the note
// about entering the PGC has to be added before it.
CNavPlayerState::CNavPlayerState(CDvd& dvd, const CPlayerSettings& settings, const CNavPlayerServices& services)
    : m_dvd(&dvd), m_services(&services) {
  registers.Reset();
  AddNote("Load DVD");
  ApplySettings(settings);
  // Assigned directly: SetLocation would start a run from the disc node, which Step has no case
  // for, and end as an undefined location.
  location = CFieldRef(&dvd);
  if (CPgc* firstPlay = dvd.GetVmg().GetFirstPlayPgc()) {
    AddNote("Enter First Play PGC");
    SetLocation(CFieldRef(firstPlay));
  } else {
    SetLocation(CFieldRef());
    AddNote("No First Play PGC available");
  }
  RunToStepPoint();
}

// Makes the next state of the history, hence the step number plus one. The step mark, the
// breakpoint flag, the loop flag, the running flag and the deferred notes are deliberately absent
// from the list, as they describe one step only. The disc and services are shared pointers to the
// host's objects, not copies, and must outlive every state. A new member that affects playback has
// to be added here and in operator==.
CNavPlayerState::CNavPlayerState(const CNavPlayerState& source)
    : sprm7Mode(source.sprm7Mode),
      stepNumber(source.stepNumber + 1),
      registers(source.registers),
      location(source.location),
      playedPrograms(source.playedPrograms),
      lastVts(source.lastVts),
      currentCell(source.currentCell),
      resumeVts(source.resumeVts),
      resumePgc(source.resumePgc),
      resumeCell(source.resumeCell),
      resumePosition(source.resumePosition),
      notes(source.notes),
      waitingForInput(source.waitingForInput),
      m_dvd(source.m_dvd),
      m_services(source.m_services) {}

// Compares what decides how playback goes on. The step number and notes stay out: the number grows
// with each copy, so including it would make every state unique and no loop would ever be found.
bool CNavPlayerState::operator==(const CNavPlayerState& other) const {
  return registers.Equals(other.registers) && location == other.location && playedPrograms == other.playedPrograms &&
         lastVts == other.lastVts && currentCell == other.currentCell && resumeVts == other.resumeVts &&
         resumePgc == other.resumePgc && resumeCell == other.resumeCell && resumePosition == other.resumePosition &&
         waitingForInput == other.waitingForInput;
}

// Says where a run stops: at an existing command, a cell or a cell command. In a group of 3
// commands the indexes 0 to 2 are step points but 3, the end of the group, is not, so an empty
// group is passed without stopping.
bool CNavPlayerState::IsStepPoint() const {
  const CDvdNode* node = location.m_node;
  if (!node) return false;
  if (node->GetType() == NODE_COMMANDS)
    return location.m_index < static_cast<const CCommandGroup*>(node)->GetCount();
  return node->GetType() == NODE_PGC_BLOCK &&
         (location.m_fieldId == LOC_CELL || location.m_fieldId == LOC_CELL_COMMAND);
}

// Moves playback and, unless a run is already going on, runs to the next step point before it
// returns. A caller that reads the location afterwards may therefore find a later place than the
// target. Breakpoints are tested on the target itself, so one on a place the run merely passes
// through is noticed too.
void CNavPlayerState::SetLocation(const CFieldRef& target) {
  if (CDvdNode* node = target.m_node) {
    bool hit = node->HasBreakpoint();
    if (node->GetType() == NODE_COMMANDS) {
      const auto* group = static_cast<const CCommandGroup*>(node);
      hit = hit || (target.m_index < group->GetCount() && group->GetBreakpoint(target.m_index));
    } else if (node->GetType() == NODE_VMG_TITLES) {
      hit = hit || (target.m_fieldId == LOC_VMG_TITLE &&
                    static_cast<const CVmgTitles*>(node)->HasBreakpointAt(static_cast<std::uint32_t>(target.m_index)));
    } else if (node->GetType() == NODE_PGC_BLOCK && target.m_fieldId == LOC_CELL_COMMAND) {
      const auto* block = static_cast<const CPgcBlock*>(node);
      const CPgc* pgc = block->GetPgc();
      // The block numbers its cell command from 1, with 0 for none, while the group's breakpoints
      // are indexed from 0; command 3 is tested at index 2.
      const std::uint32_t n = block->GetCommandNumber();
      hit = hit || (pgc && n != 0 && n <= pgc->GetCellCommands().GetCount() && pgc->GetCellCommands().GetBreakpoint(n - 1));
    }
    // Only ever raised here, never lowered, so a hit early in a chain of moves survives the moves
    // after it.
    if (hit) breakpointHit = true;
  }
  // A wait belongs to the still where it began: whatever moves playback on (a remote key, a timer, a
  // button's command) leaves it, and the new place runs on as any other.
  waitingForInput = false;
  location = target;
  RunToStepPoint();
}

void CNavPlayerState::RunToStepPoint() {
  // A move made by a step of this loop only sets the location: the loop takes it from there, so a
  // chain of moves never deepens the stack, and a chain that never reaches a step point ends here.
  if (m_running) return;
  m_running = true;
  std::uint32_t moves = 0;
  while (location.m_node && !IsStepPoint() && !waitingForInput) {
    // The counter is raised before the test, so exactly kMaxMovesWithoutStop moves are allowed and
    // the next one stops playback.
    if (++moves > kMaxMovesWithoutStop) {
      m_loopStopped = true;
      StopWithNote(FormatText("Navigation loops without reaching a command or a cell (%u moves). Stop playback",
                              kMaxMovesWithoutStop));
      break;
    }
    Step();
  }
  // Cleared only after the loop: the SetLocation inside StopWithNote must still find it set, or it
  // would start a nested run.
  m_running = false;
  // The notes written right after the moves of this run, the latest move's first.
  for (auto it = m_notesAfterRun.rbegin(); it != m_notesAfterRun.rend(); ++it) notes.push_back(*it);
  m_notesAfterRun.clear();
}

// Tries the run on a copy and tells whether it gets to a cell or a wait for input, leaving this
// state untouched. False means that playback ended or that maxSteps was used up. A state already
// at a cell gives true without a step, provided maxSteps is not 0.
bool CNavPlayerState::RunReachesCell(std::uint32_t maxSteps) const {
  // The trial draws from its own copy of the generator, so looking ahead does not change the
  // random numbers the real run gets.
  CNavRandom random(*m_services->random);
  // With no question function every question is answered No, so the user is not asked during a
  // trial. The trial points to this local object, which is declared first and so outlives it.
  const CNavPlayerServices services{&random, {}};
  CNavPlayerState trial(*this);
  trial.m_services = &services;
  for (std::uint32_t steps = 0; steps < maxSteps; ++steps) {
    // Each place is tested before the step away from it, so the place the last step leads to is
    // not tested: with maxSteps 1 only the starting place is.
    if (!trial.location.m_node) return false;
    if (trial.waitingForInput ||
        (trial.location.m_node->GetType() == NODE_PGC_BLOCK && trial.location.m_fieldId == LOC_CELL))
      return true;
    trial.Step();
    trial.RunToStepPoint();
    // Nobody reads the trial's notes: they would grow with every step.
    trial.notes.clear();
  }
  return false;
}

// For a note that should follow those of the move just made. Inside a run SetLocation returns
// before the move is followed up, so the note is held back until RunToStepPoint ends; outside one
// the whole run is already over and the note can be added at once.
void CNavPlayerState::AddNoteAfterRun(const std::string& text) {
  if (m_running)
    m_notesAfterRun.push_back(text);
  else
    AddNote(text);
}

// Makes one move from the location, chosen by the node type and the field. Places that no case
// handles fall out of the switch to the end, where playback stops as undefined; a case that has
// made its move must return, not break.
void CNavPlayerState::Step() {
  CDvdNode* node = location.m_node;
  if (!node) return;
  const std::uint8_t kind = location.m_fieldId;
  const auto position = static_cast<std::uint32_t>(location.m_index);
  switch (node->GetType()) {
    case NODE_PGC: {
      CPgc& pgc = *static_cast<CPgc*>(node);
      if (kind == LOC_ENTER) {
        AddNote("Pre-commands");
        // Index 0 is used even for an empty group: it is then no step point, and the run goes on
        // through ExecutePrePostCommand.
        SetLocation(CFieldRef::Command(&pgc.GetPreCommands(), 0));
        return;
      }
      if (kind == LOC_PROGRAM) {
        // The position counts from 0 and must be checked before the program map is indexed; a
        // program that does not exist is left to LinkProgram.
        if (position < pgc.GetProgramCount())
          StartBlock(pgc, pgc.GetProgramMap()[position]);
        else
          LinkProgram(pgc, position, false);
        return;
      }
      // Relies on the order of the LOC constants: everything from LOC_NEXT_PGC to LOC_GO_UP_PGC is
      // taken as a PGC link.
      if (kind >= LOC_NEXT_PGC && kind <= LOC_GO_UP_PGC) {
        FollowLink(pgc, kind);
        return;
      }
      break;
    }
    case NODE_TITLE: {
      auto& title = *static_cast<CTitle*>(node);
      CTitleList* titles = title.GetTitleList();
      const int t = titles ? titles->IndexOfChild(&title) : -1;
      // A title that is not found in its list has no index to start from and falls through to the
      // undefined location.
      if (kind == LOC_ENTER && t >= 0) {
        StartTitlePgc(*titles, static_cast<std::uint32_t>(t));
        return;
      }
      if (kind == LOC_PROGRAM) {
        LinkPgcProgram(title, position, true);
        return;
      }
      break;
    }
    case NODE_COMMANDS:
      ExecutePrePostCommand();
      return;
    case NODE_VMG_TITLES:
      JumpVtsTitleRef(*static_cast<CVmgTitles*>(node), position);
      return;
    case NODE_PGC_BLOCK: {
      auto* block = static_cast<CPgcBlock*>(node);
      CPgc* pgc = block->GetPgc();
      const int b = pgc ? pgc->IndexOfChild(block) : -1;
      // A block without a PGC, or not found in it, cannot be continued from and ends as undefined.
      if (b < 0) break;
      if (kind == LOC_CELL) {
        // A step plays the cell to its end; OnPositionInput calls the same method with the VOBU
        // the preview has reached.
        EndBlock(*pgc, static_cast<std::uint32_t>(b), kEndOfCell);
        return;
      }
      if (kind == LOC_CELL_COMMAND) {
        ExecuteCellCommand(*pgc, static_cast<std::uint32_t>(b));
        return;
      }
      break;
    }
    default:
      break;
  }
  SetLocation(CFieldRef());
  AddNote("Undefined location");
}

void CNavPlayerState::AddNote(const std::string& text) { notes.push_back(text); }

// An empty location is how a state ends. No run starts from it, so the note lands right after
// those already written.
void CNavPlayerState::StopWithNote(const std::string& text) {
  SetLocation(CFieldRef());
  AddNote(text);
}

// Stores the value and notes it in readable form. A number outside the system registers is ignored
// without a note. Code that must not leave a note writes registers.sprm directly, as
// SetHighlightedButton does.
void CNavPlayerState::SetSystemRegister(int n, std::uint16_t value) {
  if (n < 0 || n >= SPRM_COUNT) return;
  registers.sprm[n] = value;
  std::string form;
  switch (n) {
    case SPRM_MENU_LANGUAGE:
    case SPRM_AUDIO_LANGUAGE:
    case SPRM_SUBPICTURE_LANGUAGE:
      form = "(\"" + LanguageOfRegister(value) + "\")";
      break;
    case SPRM_HIGHLIGHTED_BUTTON:
      // Undoes the (i + 1) * kButtonUnit of ProcessButton, so the note shows the button counted
      // from 1.
      form = FormatText("(button %d) ", value / kButtonUnit);
      break;
    case SPRM_COUNTRY:
      form = "(\"" + GetCountryCode(FindCountry(value)) + "\")";
      break;
    default:
      break;
  }
  AddNote(FormatText("%u %s-> %s", static_cast<unsigned>(value), form.c_str(), SystemRegisterName(n)));
}

void CNavPlayerState::SetGeneralRegister(int n, std::uint16_t value) {
  if (n < 0 || n >= kGeneralRegisterCount) return;
  registers.gprm[n] = value;
  // A plain write ends counter mode, so code that wants a counter must set the mode after this
  // call.
  registers.counterMode[n] = 0;
  AddNote(FormatText("%u -> R[%d]", static_cast<unsigned>(value), n));
}

// Each register goes through SetSystemRegister, so the first state's notes list the settings. Only
// the first two letters of a language are used, cast to bytes so that a negative char cannot spill
// into the high byte.
void CNavPlayerState::ApplySettings(const CPlayerSettings& settings) {
  SetSystemRegister(SPRM_MENU_LANGUAGE, LanguageRegister(static_cast<std::uint8_t>(settings.menuLanguage[0]),
                                                         static_cast<std::uint8_t>(settings.menuLanguage[1])));
  SetSystemRegister(SPRM_COUNTRY, settings.countryCode);
  SetSystemRegister(SPRM_PARENTAL_LEVEL, settings.parentalLevel);
  SetSystemRegister(SPRM_AUDIO_CONFIG, settings.audioCapabilities);
  SetSystemRegister(SPRM_AUDIO_LANGUAGE, LanguageRegister(settings.audioLanguage[0], settings.audioLanguage[1]));
  SetSystemRegister(SPRM_AUDIO_EXTENSION, settings.audioExtension);
  SetSystemRegister(SPRM_SUBPICTURE_LANGUAGE,
                    LanguageRegister(settings.subpictureLanguage[0], settings.subpictureLanguage[1]));
  SetSystemRegister(SPRM_SUBPICTURE_EXTENSION, settings.subpictureExtension);
  SetSystemRegister(SPRM_REGION, settings.regionMask);
  sprm7Mode = settings.sprm7Mode;
}

// Clears the navigation timer with its target PGC, and turns general registers in counter mode
// back into plain ones holding 0. Registers outside counter mode keep their values. The counters
// are cleared without a note.
void CNavPlayerState::ResetTimers() {
  AddNote("Reset timers");
  SetSystemRegister(SPRM_NAV_TIMER, 0);
  SetSystemRegister(SPRM_NAV_TIMER_PGC, 0);
  for (int n = 0; n < kGeneralRegisterCount; ++n) {
    if (!registers.counterMode[n]) continue;
    registers.gprm[n] = 0;
    registers.counterMode[n] = 0;
  }
}

// Touches only general registers in counter mode; the navigation timer is a system register that
// CheckTimers sets itself.
void CNavPlayerState::TickTimers(std::uint32_t seconds) {
  for (int n = 0; n < kGeneralRegisterCount; ++n) {
    if (!registers.counterMode[n]) continue;
    const std::uint16_t value = registers.gprm[n];
    registers.gprm[n] = value > seconds ? static_cast<std::uint16_t>(value - seconds) : 0;
  }
}

// Walks up from the location, so it also finds the PGC from a block or a command group below it;
// null when no PGC is above.
CPgc* CNavPlayerState::GetCurrentPgc() const {
  for (CDvdNode* node = location.m_node; node; node = node->GetParent())
    if (node->GetType() == NODE_PGC) return static_cast<CPgc*>(node);
  return nullptr;
}

CPgcBlock* CNavPlayerState::GetCurrentBlock() const {
  CDvdNode* node = location.m_node;
  return node && node->GetType() == NODE_PGC_BLOCK ? static_cast<CPgcBlock*>(node) : nullptr;
}

std::uint32_t CNavPlayerState::AngleIndex(const CPgcBlock& block) const {
  // Angles count from 1. The unsigned subtraction turns angle 0 into a huge number, so one
  // comparison catches both ends: with 3 entries angle 2 gives index 1, while angles 0 and 4 give
  // index 0.
  const std::uint32_t a = registers.sprm[SPRM_ANGLE] - 1u;
  return a < block.GetAngleEntryCount() ? a : 0;
}

CVobCell* CNavPlayerState::CellForAngle(const CPgcBlock& block) const { return block.GetCell(AngleIndex(block)); }

CVobCell* CNavPlayerState::GetCurrentCell() const {
  const CPgcBlock* block = GetCurrentBlock();
  return block ? CellForAngle(*block) : nullptr;
}

// Finds the current block with its PGC and index. A negative kind accepts any field of the block,
// otherwise the field must match. On null the two outputs are left untouched, so callers must test
// the result first.
CPgcBlock* CNavPlayerState::BlockAt(int kind, CPgc** pgc, std::uint32_t* index) const {
  CPgcBlock* block = GetCurrentBlock();
  if (!block || (kind >= 0 && location.m_fieldId != kind)) return nullptr;
  CPgc* owner = block->GetPgc();
  const int b = owner ? owner->IndexOfChild(block) : -1;
  if (b < 0) return nullptr;
  *pgc = owner;
  *index = static_cast<std::uint32_t>(b);
  return block;
}

// The label is set only at commands and blocks; elsewhere it keeps what the caller passed in, so
// pass it empty. The text is always replaced.
void CNavPlayerState::GetLocationText(std::string& text, std::string& label) const {
  const CDvdNode* node = location.m_node;
  if (!node) {
    text = "undefined";
    return;
  }
  const auto position = location.m_index;
  const auto number = static_cast<unsigned>(position + 1);
  const char* waiting = waitingForInput ? " (waiting for user input)" : "";
  // Stands for every field the cases below do not recognise, so each case may simply return
  // without setting a text.
  text = "undefined (err)";
  switch (node->GetType()) {
    case NODE_COMMANDS: {
      const auto* group = static_cast<const CCommandGroup*>(node);
      const bool pre = location.m_fieldId == LOC_PRE;
      label = pre ? "pre" : "post";
      // A state that waits at the end of a PGC without programs stands past the last command.
      const auto at = static_cast<std::uint32_t>(position);
      // The index is checked before the command is read: in a group of 3 commands, index 3 is
      // described as the end of the group.
      text = position < group->GetCount() ? CNavCommand(group->GetCommandDomain(), group->GetCommand(at)).GetText()
                                          : FormatText("end of %s-commands%s", pre ? "pre" : "post", waiting);
      return;
    }
    case NODE_PGC_BLOCK: {
      const auto* block = static_cast<const CPgcBlock*>(node);
      const CPgc* pgc = block->GetPgc();
      if (!pgc) return;
      if (location.m_fieldId == LOC_CELL) {
        label = "block";
        text = FormatText("block %d%s", pgc->IndexOfChild(block) + 1, waiting);
      } else if (location.m_fieldId == LOC_CELL_COMMAND) {
        label = "cell";
        const CCommandGroup& cells = pgc->GetCellCommands();
        const std::uint32_t n = block->GetCommandNumber();
        if (n != 0 && n <= cells.GetCount())
          text = CNavCommand(cells.GetCommandDomain(), cells.GetCommand(n - 1)).GetText();
      }
      return;
    }
    // The places a run passes through: a state stands at one only when something stopped it there.
    case NODE_PGC:
      switch (location.m_fieldId) {
        case LOC_ENTER: text = "enter PGC"; break;
        case LOC_PROGRAM: text = FormatText("program %u", number); break;
        case LOC_NEXT_PGC: text = "NextPGC link"; break;
        case LOC_PREV_PGC: text = "PrevPGC link"; break;
        case LOC_GO_UP_PGC: text = "GoUpPGC link"; break;
        default: break;
      }
      return;
    case NODE_TITLE: {
      const auto* title = static_cast<const CTitle*>(node);
      const CTitleList* titles = title->GetTitleList();
      // Shown from 1; a title that is not in a list shows as 0.
      const int t = titles ? titles->IndexOfChild(title) + 1 : 0;
      if (location.m_fieldId == LOC_ENTER) text = FormatText("title %d", t);
      if (location.m_fieldId == LOC_PROGRAM) text = FormatText("title %d chapter %u", t, number);
      return;
    }
    case NODE_VMG_TITLES:
      if (location.m_fieldId == LOC_VMG_TITLE) text = FormatText("VMG title %u", number);
      return;
    default:
      return;
  }
}
