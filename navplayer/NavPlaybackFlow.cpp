// Playback flow: entering PGCs, choosing and starting programs and blocks, the end of a cell and of a
// PGC, the PGC links, titles and chapters, menus, and the resume point of calls.
#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "Shared/StringHelpers.h"
#include "navplayer/NavPlayerState.h"

#include <algorithm>
#include <limits>

namespace {

// The time a whole still lasts when it never ends.
constexpr std::uint32_t kEndlessSeconds = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Both arguments count from 1 while the table entries count from 0, hence the added ones. An entry
// at index 4 with titleSet 0 and title 2 answers to title set 1, title 3 and gives 5. The result 0
// means that no entry leads to the title.
std::uint16_t CNavPlayerState::VmgTitleNumber(std::uint16_t vts, std::uint16_t title) const {
  const CVmgTitles& table = m_dvd->GetVmg().GetVmgTitles();
  for (std::uint32_t i = 0; i < table.GetCount(); ++i) {
    const CVmgTitleEntry& entry = table.GetEntry(i);
    if (entry.titleSet + 1u == vts && entry.title + 1u == title) return static_cast<std::uint16_t>(i + 1);
  }
  return 0;
}

// Reads lastVts to find the disc-wide title number, so lastVts has to name the title set before a
// PGC of it is entered; JumpVtsTitleRef and Resume both set it first. The register holds n + 1,
// which is what StartBlock compares chapters with and what SaveResume stores.
void CNavPlayerState::SetTitleRegisters(CPgc& pgc, std::uint32_t n) {
  const std::uint8_t title = pgc.GetTitleNumber();
  SetSystemRegister(SPRM_VTS_TITLE, title);
  SetSystemRegister(SPRM_VMG_TITLE, VmgTitleNumber(lastVts, title));
  SetSystemRegister(SPRM_PGC, static_cast<std::uint16_t>(n + 1));
}

void CNavPlayerState::EnterPgc(CPgcList& list, std::uint32_t n) { LinkPgcNumber(list, n, 0, true); }

// Enters PGC n (from 0) with a fresh list of played programs. A nonzero playedMark pretends that
// program playedMark - 1 has just been played, so sequential playback goes on with program
// playedMark: mark 3 stores 2, and PickNextProgram then gives 3. With go false the location stays
// put and the caller chooses where to start. False is returned when the PGC does not exist.
bool CNavPlayerState::LinkPgcNumber(CPgcList& list, std::uint32_t n, std::uint32_t playedMark, bool go) {
  playedPrograms.clear();
  if (playedMark != 0) playedPrograms.push_back(static_cast<std::uint16_t>(playedMark - 1));
  if (n >= list.GetCount()) {
    StopWithNote(FormatText("Link to PGC %u while only %u available", n + 1, list.GetCount()));
    return false;
  }
  AddNote(FormatText("Start PGC %u in %s", n + 1, list.GetPath().c_str()));
  CPgc& pgc = *list.GetPgc(n);
  // A menu PGC leaves the title registers alone, so they still describe the title that was playing
  // before the menu.
  if (!pgc.IsMenu()) SetTitleRegisters(pgc, n);
  if (go) SetLocation(CFieldRef(&pgc));
  return true;
}

// Runs one command per call. When the index has passed the last command, which is at once for an
// empty group, pre-commands lead to the first program and post-commands to the PGC's next link.
void CNavPlayerState::ExecutePrePostCommand() {
  auto* group = static_cast<CCommandGroup*>(location.m_node);
  // Copied before the command runs, because the command may change location. The step to the
  // following command has to be counted from where this one stood.
  const CFieldRef here = location;
  const std::uint8_t kind = location.m_fieldId;
  const auto position = location.m_index;
  if (position < group->GetCount()) {
    const CNavCommand command(group->GetCommandDomain(), group->GetCommand(static_cast<std::uint32_t>(position)));
    if (!ExecuteCommand(command)) SetLocation(here.AtIndex(static_cast<std::uint32_t>(position + 1)));
    return;
  }
  CPgc* pgc = group->GetParent() && group->GetParent()->GetType() == NODE_PGC ? static_cast<CPgc*>(group->GetParent())
                                                                             : nullptr;
  if (kind == LOC_PRE) {
    AddNote("Exit pre-commands");
    // The first-play group has no programs behind it, so if its commands run out without a jump
    // there is nothing to start.
    if ((group->GetCommandDomain() & DOMAIN_FP) || !pgc) {
      StopWithNote(" Don't know what to play next.");
      return;
    }
    StartPgc(*pgc, true);
    return;
  }
  AddNote("Exit post-commands");
  SetLocation(pgc ? CFieldRef::OfPgc(pgc, PGC_FIELD_NEXT) : CFieldRef());
}

// With go false the caller picks the program or block itself, as LinkPgcProgram and Resume do; the
// note and the reseeding of the random source still take place.
void CNavPlayerState::StartPgc(CPgc& pgc, bool go) {
  AddNote(FormatText("Start PGC playback (%s)", PlaybackModeText(pgc.Fields().playbackMode).c_str()));
  m_services->random->Reseed();
  if (go) NextProgram(pgc, nullptr);
}

// Gives a program index from 0, or the program count as the sign that the PGC is finished, which
// NextProgram turns into EndPgc. The choice rests on playedPrograms, which StartBlock fills.
std::uint32_t CNavPlayerState::PickNextProgram(CPgc& pgc) {
  const std::uint32_t count = pgc.GetProgramCount();
  const std::uint8_t mode = pgc.Fields().playbackMode;
  // Sequential playback follows the last program started. After program 2 of a PGC with three
  // programs this gives 3, equal to the count, and the PGC ends.
  if (mode == 0) return playedPrograms.empty() ? 0 : playedPrograms.back() + 1u;
  if (playedPrograms.size() >= PlaybackModeProgramCount(mode)) return count;
  // A random draw takes no notice of what was played, so a program may come up again; the limit
  // checked above is what ends this mode.
  if (PlaybackModeKind(mode) == PLAYBACK_RANDOM) return m_services->random->Below(count);
  // Shuffle: each program once, chosen among those not played yet.
  if (playedPrograms.size() >= count) {
    SetLocation(CFieldRef());
    AddNote("Shuffle playback: there is no unplayed programs left");
    return count;
  }
  std::vector<std::uint32_t> unplayed;
  for (std::uint32_t p = 0; p < count; ++p)
    if (std::find(playedPrograms.begin(), playedPrograms.end(), p) == playedPrograms.end()) unplayed.push_back(p);
  if (unplayed.empty()) {
    SetLocation(CFieldRef());
    AddNote("Shuffle playback: can't find unplayed program");
    return count;
  }
  // The draw is a position in the unplayed list, not a program number. With four programs and 2
  // and 0 played, the list is {1, 3}, and a draw of 1 starts program 3.
  return unplayed[m_services->random->Below(static_cast<std::uint32_t>(unplayed.size()))];
}

void CNavPlayerState::NextProgram(CPgc& pgc, CVobCell* cell) {
  const std::uint32_t p = PickNextProgram(pgc);
  if (p >= pgc.GetProgramCount())
    EndPgc(pgc, cell);
  else
    LinkProgram(pgc, p, true);
}

// Moves to program p, counted from 0, without adding it to playedPrograms; that happens once a
// block of it starts. With go false only the range check and its note remain.
void CNavPlayerState::LinkProgram(CPgc& pgc, std::uint32_t p, bool go) {
  if (p >= pgc.GetProgramCount()) {
    StopWithNote(FormatText("Link to PG %u while only %u available", p + 1, pgc.GetProgramCount()));
    return;
  }
  if (go) SetLocation(CFieldRef::OfPgc(&pgc, PGC_FIELD_PROGRAM, p));
}

// Starts block b, counted from 0, and brings the played list, the chapter register, currentCell
// and the highlighted button in line with it before the location moves. An index past the end
// stops with a note, which Resume relies on when it finds no block for the saved cell.
void CNavPlayerState::StartBlock(CPgc& pgc, std::uint32_t b) {
  if (b >= pgc.GetBlockCount()) {
    StopWithNote(FormatText("Link to Block %u while only %u available", b + 1, pgc.GetBlockCount()));
    return;
  }
  const auto program = static_cast<std::uint32_t>(pgc.GetProgramOfBlock(b));
  // A range check only: a block outside every program writes its note and starts all the same.
  LinkProgram(pgc, program, false);
  // A program with several blocks passes here once for each block. Comparing with the last entry
  // keeps it a single entry, so the list counts programs rather than blocks.
  if (playedPrograms.empty() || playedPrograms.back() != program)
    playedPrograms.push_back(static_cast<std::uint16_t>(program));

  if (!pgc.IsMenu()) {
    // In this mode the chapter is looked up in the title: the first chapter that points to this
    // PGC and program wins. If none does, for instance in a program that begins no chapter, the
    // register keeps its value. In the other modes the program number itself serves as the chapter
    // number.
    if (sprm7Mode == 1) {
      CTitleList* titles = pgc.FindTitleList();
      const CTitle* title = titles && pgc.GetTitleNumber() > 0 ? titles->GetTitle(pgc.GetTitleNumber() - 1u) : nullptr;
      for (std::uint32_t c = 0; title && c < title->GetChapterCount(); ++c) {
        const CChapter& chapter = title->GetChapter(c);
        if (chapter.pgc + 1u == registers.sprm[SPRM_PGC] && chapter.program == program) {
          SetSystemRegister(SPRM_CHAPTER, static_cast<std::uint16_t>(c + 1));
          break;
        }
      }
    } else {
      SetSystemRegister(SPRM_CHAPTER, static_cast<std::uint16_t>(program + 1));
    }
  }

  CPgcBlock& block = *pgc.GetBlock(b);
  const std::uint32_t angle = AngleIndex(block);
  // Cell numbers count from 1 and include each angle of a block. If the block's first cell has
  // index 4 and the angle index is 2, the current cell is 7. SaveResume stores this number and
  // Resume turns it back into a block.
  currentCell = static_cast<std::uint16_t>(pgc.GetFirstCellOfBlock(b) + angle + 1);
  AddNote(FormatText("Start block %u (program %u) playback", b + 1, program + 1));
  if (const CVobCell* cell = block.GetCell(angle); cell && cell->GetButtonSets().GetCount() > 0) {
    // Only the first button set is asked. A negative value means that no button is forced, and the
    // highlight then stays as it was.
    const std::int32_t forced = cell->GetButtonSets()[0]->GetForcedSelect();
    if (forced >= 0) {
      AddNote(FormatText("Force selection of button %d", forced + 1));
      SetSystemRegister(SPRM_HIGHLIGHTED_BUTTON, static_cast<std::uint16_t>((forced + 1) * kButtonUnit));
    }
  }
  SetLocation(CFieldRef::OfPgcBlock(&block, PGC_BLOCK_FIELD_VOBU));
}

// The leading :: picks the free function; without it the member would call itself without end.
CTimeCode CNavPlayerState::GetCellPlaybackTime(const CVobCell& cell) { return ::GetCellPlaybackTime(cell); }

// Handles the position vobu within block b. True means that the block is done with: playback has
// moved on or stopped. False means that it stays here, either because VOBUs are left to play or
// because an infinite still waits for the user. A vobu at or past the VOBU count stands for the
// end of the cell, which is also the case when the block has no cell for the angle.
bool CNavPlayerState::EndBlock(CPgc& pgc, std::uint32_t b, std::uint32_t vobu) {
  CPgcBlock& block = *pgc.GetBlock(b);
  CVobCell* cell = CellForAngle(block);
  const std::uint32_t vobuCount = cell ? cell->GetVobuCount() : 0;
  std::uint32_t seconds = 0;
  if (cell) {
    CTimeCode elapsed;
    if (vobu < vobuCount) {
      const std::uint32_t start = cell->GetFirstPci().GetVobuStartPtm();
      const std::uint32_t end = cell->ReadPci(static_cast<int>(vobu)).GetVobuEndPtm();
      // The time runs from the start of the cell's first VOBU to the end of this one, in 90 kHz
      // ticks: 90000 to 450000 makes 4 seconds. If the end is not later than the start, the time
      // counts as 0, since the unsigned difference would wrap to a huge value.
      elapsed.FromPts(end > start ? end - start : 0, cell->GetFirstPci().GetCellElapsedTime().GetFrameRate());
    } else {
      elapsed = GetCellPlaybackTime(*cell);
    }
    seconds = elapsed.ToSeconds();
  }
  // Timers are checked before the test for the cell's end, so a timer can take playback away in
  // the middle of a cell too.
  if (CheckTimers(pgc, seconds, cell)) return true;
  if (vobu < vobuCount) return false;

  // The end of the cell lies one past its last VOBU. The position is put back on the last one, so
  // that a wait in an infinite still stands on a VOBU that exists.
  location.m_index = vobuCount > 0 ? vobuCount - 1 : 0;
  const std::uint8_t still = block.GetStillTime();
  // The still is offered to the timers before any waiting. An infinite still is passed as the
  // largest number of seconds, so the user is waited for only if no timer moves playback first.
  if (still != 0 && CheckTimers(pgc, still == kInfiniteStill ? kEndlessSeconds : still, cell)) return true;
  if (still == kInfiniteStill) {
    AddNote("Block still time is infinity. User input is required to continue.");
    waitingForInput = true;
    return false;
  }
  if (still != 0) AddNote(FormatText("Waiting %d seconds block still time.", still));
  // Command numbers count from 1 and 0 means none. The command is not run here; the location moves
  // to it, and ExecuteCellCommand does the work.
  if (const std::uint32_t n = block.GetCommandNumber(); n != 0) {
    const std::uint32_t count = pgc.GetCellCommands().GetCount();
    if (n > count) {
      StopWithNote(FormatText("Link to Cell command %u while only %u available", n, count));
    } else {
      AddNote("Execute block command");
      SetLocation(CFieldRef::OfPgcBlock(&block, PGC_BLOCK_FIELD_CELL_COMMAND));
    }
  } else {
    NextBlock(pgc, b, cell);
  }
  return true;
}

// A command that does not move playback lets it fall through to the next block. The same happens
// if the block has no valid command number, as the range is checked again here.
void CNavPlayerState::ExecuteCellCommand(CPgc& pgc, std::uint32_t b) {
  const CCommandGroup& cells = pgc.GetCellCommands();
  const std::uint32_t n = pgc.GetBlock(b)->GetCommandNumber();
  bool moved = false;
  if (n != 0 && n <= cells.GetCount()) moved = ExecuteCommand(CNavCommand(cells.GetCommandDomain(), cells.GetCommand(n - 1)));
  if (!moved) NextBlock(pgc, b, nullptr);
}

// Goes straight to block b + 1 only while it lies inside the same program. With a program map of
// {0, 3}, block 1 is followed by block 2, but after block 2 comes the first block of program 1, so
// NextProgram decides. Without that test, random and shuffle playback would run on in block order.
void CNavPlayerState::NextBlock(CPgc& pgc, std::uint32_t b, CVobCell* cell) {
  if (b + 1 < pgc.GetBlockCount()) {
    const int program = pgc.GetProgramOfBlock(b + 1);
    if (program >= 0 && pgc.GetProgramMap()[static_cast<std::uint32_t>(program)] != b + 1) {
      StartBlock(pgc, b + 1);
      return;
    }
  }
  NextProgram(pgc, cell ? cell : GetCurrentCell());
}

// The PGC's still comes before its post-commands, and its timers are treated as in EndBlock. A
// finite still leaves only a note and goes on at once; an infinite one holds the post-commands
// back until there is input.
void CNavPlayerState::EndPgc(CPgc& pgc, CVobCell* cell) {
  AddNote("Done playing PGC programs");
  const std::uint8_t still = pgc.Fields().stillTime;
  if (still != 0) {
    if (CheckTimers(pgc, still == kInfiniteStill ? kEndlessSeconds : still, cell)) return;
    if (still == kInfiniteStill) {
      AddNote("PGC still time is infinity. User input is required to continue.");
      waitingForInput = true;
      return;
    }
    AddNote(FormatText("Waiting %d seconds PGC still time.", still));
  }
  RunPostCommands(pgc);
}

void CNavPlayerState::RunPostCommands(CPgc& pgc) {
  AddNote("Post-commands");
  SetLocation(CFieldRef::Command(&pgc.GetPostCommands(), 0));
}

// Follows the next, previous or go-up link of a PGC. If there is no target, a message from
// ResolveLink is reported as it is, and an empty one means that the link was never set.
void CNavPlayerState::FollowLink(CPgc& pgc, std::uint8_t field, bool atLastProgram) {
  std::string message;
  const CFieldRef target = pgc.ResolveLink(field, &message);
  if (target.m_node) {
    // The target is entered as every link enters a PGC: its programs count as unplayed and the
    // registers of the title it plays are set, so the next program and the chapter are its own.
    auto& linked = *static_cast<CPgc*>(target.m_node);
    CPgcList& list = *linked.GetList();
    const std::uint32_t programs = linked.GetProgramCount();
    LinkPgcNumber(list, static_cast<std::uint32_t>(list.IndexOfChild(&linked)),
                  atLastProgram && programs > 0 ? programs - 1 : 0, true);
    AddNoteAfterRun(field == LOC_NEXT_PGC ? "Go to NextPGC" : field == LOC_PREV_PGC ? "Go to PrevPGC" : "Go to GoUpPGC");
    return;
  }
  if (!message.empty()) {
    StopWithNote(message);
    return;
  }
  // This go-up value is no missing link but a return to the saved point in the title.
  if (field == LOC_GO_UP_PGC && pgc.Fields().goUp == kNoMenuGoUp) {
    Resume();
    return;
  }
  StopWithNote(field == LOC_NEXT_PGC   ? "NextPGC link is not defined"
               : field == LOC_PREV_PGC ? "PrevPGC link is not defined"
                                       : "GoUpPGC link is not defined");
}

void CNavPlayerState::JumpVmgTitle(std::uint32_t t) {
  CVmgTitles& table = m_dvd->GetVmg().GetVmgTitles();
  if (t >= table.GetCount()) {
    StopWithNote(FormatText("VMG title %u is requested while there are only %u titles.", t + 1, table.GetCount()));
    return;
  }
  AddNote(FormatText("Start VMG title %u", t + 1));
  SetSystemRegister(SPRM_VMG_TITLE, static_cast<std::uint16_t>(t + 1));
  SetLocation(CFieldRef::VmgTitle(&table, t));
}

// Turns an entry of the disc's title table into a title of a title set. The undefined markers are
// tested apart from the ranges, so that a deleted target gets a note of its own.
void CNavPlayerState::JumpVtsTitleRef(CVmgTitles& table, std::uint32_t t) {
  if (t >= table.GetCount()) {
    StopWithNote(FormatText("VMG title %u is requested while there are only %u titles.", t + 1, table.GetCount()));
    return;
  }
  const CVmgTitleEntry& entry = table.GetEntry(t);
  if (entry.titleSet == kUndefinedVmgTitlePart) {
    StopWithNote("Reference to undefined VTS. Was it deleted?");
    return;
  }
  if (entry.titleSet >= m_dvd->GetVtsCount()) {
    StopWithNote(FormatText("Reference to VTS %d while there are only %u Video Title Set(s) in this DVD",
                            entry.titleSet + 1, m_dvd->GetVtsCount()));
    return;
  }
  if (entry.title == kUndefinedVmgTitlePart) {
    StopWithNote("Reference to undefined title. Was it deleted?");
    return;
  }
  // Set before the jump, because the title registers and the choice of menus depend on it.
  lastVts = static_cast<std::uint16_t>(entry.titleSet + 1);
  JumpVtsTitle(m_dvd->GetVts(entry.titleSet)->GetTitles(), entry.title, true);
}

// With go false this is only the range check and the start note, which is how ChapterTitle uses
// it.
bool CNavPlayerState::JumpVtsTitle(CTitleList& titles, std::uint32_t t, bool go) {
  if (t >= titles.GetCount()) {
    StopWithNote(FormatText("VTS title %u is requested while there are only %u titles.", t + 1, titles.GetCount()));
    return false;
  }
  AddNote(FormatText("Start VTS title %u", t + 1));
  if (go) SetLocation(CFieldRef(titles.GetTitle(t)));
  return true;
}

// A missing PGC list and a title without an entry PGC both end up as 0xFFFF, so one test covers
// them.
void CNavPlayerState::StartTitlePgc(CTitleList& titles, std::uint32_t t) {
  CPgcList* pgcs = titles.GetPgcList();
  const std::uint16_t entry = pgcs ? pgcs->FindTitleEntry(t) : 0xFFFF;
  if (entry == 0xFFFF) {
    StopWithNote(FormatText("Title %u has no entry PGC set.", t + 1));
    return;
  }
  EnterPgc(*pgcs, entry);
}

// A null result means that the stop and its note have already been made, so callers simply return.
CTitle* CNavPlayerState::ChapterTitle(CTitleList& titles, std::uint32_t t, std::uint32_t c) {
  if (!JumpVtsTitle(titles, t, false)) return nullptr;
  CTitle* title = titles.GetTitle(t);
  if (c < title->GetChapterCount()) return title;
  StopWithNote(FormatText("Chapter %u is requested while there are only %u chapters.", c + 1, title->GetChapterCount()));
  return nullptr;
}

void CNavPlayerState::JumpChapter(CTitleList& titles, std::uint32_t t, std::uint32_t c) {
  CTitle* title = ChapterTitle(titles, t, c);
  if (!title) return;
  AddNote(FormatText("Start chapter %u in title %u", c + 1, t + 1));
  SetLocation(CFieldRef::Chapter(title, c));
}

// Unlike JumpChapter, which moves the location to the chapter itself, this goes directly to the
// chapter's program and leaves out the PGC's pre-commands.
void CNavPlayerState::JumpChapterInTitle(CTitleList& titles, std::uint32_t t, std::uint32_t c) {
  CTitle* title = ChapterTitle(titles, t, c);
  if (!title) return;
  AddNote(FormatText("Start chapter %u in current title", c + 1));
  LinkPgcProgram(*title, c, false);
}

void CNavPlayerState::LinkPgcProgram(CTitle& title, std::uint32_t c, bool throughPreCommands) {
  if (c >= title.GetChapterCount()) {
    StopWithNote(FormatText("Chapter %u is requested while there are only %u chapters.", c + 1, title.GetChapterCount()));
    return;
  }
  const CChapter chapter = title.GetChapter(c);
  CTitleList* titles = title.GetTitleList();
  CPgcList* list = titles ? titles->GetPgcList() : nullptr;
  if (chapter.pgc == kUndefinedChapterPart || !list) {
    StopWithNote("Reference to invalid PGC. Was it deleted?");
    return;
  }
  if (chapter.program == kUndefinedChapterPart) {
    StopWithNote("Reference to invalid Program. Was it deleted?");
    return;
  }
  if (throughPreCommands) {
    // The chapter's program, counted from 0, serves as the played mark. For program 3 the mark
    // records 2 as played, so sequential playback reaches 3 after the PGC has been entered from
    // its beginning.
    LinkPgcNumber(*list, chapter.pgc, chapter.program, true);
    return;
  }
  // Registers and played list are set without moving, and the range check has to pass before
  // GetPgc is called with the same index.
  if (!LinkPgcNumber(*list, chapter.pgc, 0, false)) return;
  CPgc& pgc = *list->GetPgc(chapter.pgc);
  StartPgc(pgc, false);
  LinkProgram(pgc, chapter.program, true);
}

// Returns null only if there are no units at all; otherwise a disc without the preferred language
// shows its first one.
CLanguageUnit* CNavPlayerState::FindMenuLanguageUnit(CLanguageUnitList& units) {
  for (std::uint32_t i = 0; i < units.GetCount(); ++i)
    if (units.GetUnit(i)->GetLanguageCode() == registers.sprm[SPRM_MENU_LANGUAGE]) return units.GetUnit(i);
  if (units.GetCount() == 0) return nullptr;
  AddNote("Preferred menu language is not found. Select first available language unit");
  return units.GetUnit(0);
}

// Calling the menu that is already showing works as a switch back to the title.
void CNavPlayerState::CallMenu(std::uint8_t menuType) {
  CPgc* pgc = GetCurrentPgc();
  if (pgc && pgc->IsMenu() && pgc->GetMenuType() == menuType) {
    Resume();
    return;
  }
  // Only a title has a place to come back to: a point saved in a menu would send Resume to the
  // title's PGC at the menu's cell, and would replace the point a call from the title saved.
  if (pgc && pgc->GetDomain() == DOMAIN_TT) {
    const CPgcBlock* block = GetCurrentBlock();
    // Cell 0 asks SaveResume to take currentCell. The location's index is a VOBU position only
    // inside a block, so elsewhere 0 is saved.
    SaveResume(0, block ? static_cast<std::uint16_t>(location.m_index) : 0);
  }
  EnterMenu(menuType);
}

// The title menu belongs to the whole disc, while the others come from the title set last played.
// lastVts counts from 1, and 0 means that none was played yet.
void CNavPlayerState::EnterMenu(std::uint8_t menuType) {
  CLanguageUnitList* units = nullptr;
  if (menuType == MENU_TITLE) {
    units = &m_dvd->GetVmg().GetLanguageUnits();
  } else if (lastVts == 0 || lastVts > m_dvd->GetVtsCount()) {
    StopWithNote("Last played VTS is not yet set");
    return;
  } else {
    units = &m_dvd->GetVts(lastVts - 1u)->GetLanguageUnits();
  }
  CLanguageUnit* unit = FindMenuLanguageUnit(*units);
  CPgc* menu = unit ? unit->FindMenu(menuType) : nullptr;
  if (!menu) {
    StopWithNote("Menu is not found");
    return;
  }
  EnterPgc(*unit, static_cast<std::uint32_t>(unit->IndexOfChild(menu)));
}

// The cell falls back in two steps: the given one, then currentCell, then 1. The saved cell is
// therefore never 0, which Resume would read as no resume point.
void CNavPlayerState::SaveResume(std::uint16_t cell, std::uint16_t position) {
  resumeVts = lastVts;
  resumePgc = registers.sprm[SPRM_PGC];
  resumeCell = cell != 0 ? cell : currentCell != 0 ? currentCell : 1;
  resumePosition = position;
  AddNote(FormatText("Save playback state (VTS=%d, PGC=%d, Cell=%d)", resumeVts, resumePgc, resumeCell));
}

// Returns to the start of the block holding the saved cell, without the PGC's pre-commands.
// lastVts is restored before LinkPgcNumber, which needs it for the title registers. LinkPgcNumber
// empties the played list and StartBlock then enters the resumed program, so sequential playback
// continues from there.
void CNavPlayerState::Resume() {
  // A resume point in a title set that is no longer there counts as none.
  if (resumeVts == 0 || resumePgc == 0 || resumeCell == 0 || resumeVts > m_dvd->GetVtsCount()) {
    StopWithNote("No resume information yet saved");
    return;
  }
  AddNote("resuming from saved location");
  lastVts = resumeVts;
  CPgcList& list = m_dvd->GetVts(lastVts - 1u)->GetPgcs();
  const std::uint32_t n = resumePgc - 1u;
  if (!LinkPgcNumber(list, n, 0, false)) return;
  CPgc& pgc = *list.GetPgc(n);
  StartPgc(pgc, false);
  const int block = pgc.FindBlockOfCell(resumeCell - 1u);
  // A saved cell that no longer belongs to a block gives an index one past the end, so StartBlock
  // stops with its note.
  StartBlock(pgc, block < 0 ? pgc.GetBlockCount() : static_cast<std::uint32_t>(block));
}
