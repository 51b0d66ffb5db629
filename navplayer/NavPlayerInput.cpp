// What moves playback while a cell plays: the navigation timer and the selection end of a menu's
// buttons as simulated time passes, the buttons of the preview, its position reports and the remote
// keys. Time is the presentation time of the VOBU the preview reports, from the start of the cell.
#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/button.h"
#include "Shared/StringHelpers.h"
#include "navplayer/NavPlayerState.h"

namespace {

// Display-mode bits of register 14: 0xC00 always wide, 0x400 wide when the material is 16:9.
constexpr std::uint16_t kDisplayBits = 0xC00;
constexpr std::uint16_t kDisplayWide = 0xC00;
constexpr std::uint16_t kDisplayByMaterial = 0x400;
// Both aspect bits set in the first video attribute byte: 16:9 material.
constexpr std::uint8_t kWideAspect = 0x0C;

}  // namespace

// Finds the event that comes first within the given seconds: a button set's selection end with a
// forced action, or the navigation timer. The sets are tried in stored order and the first one
// that is due decides. When neither is due the state is left unchanged and the result is false.
bool CNavPlayerState::CheckTimers(CPgc& pgc, std::uint32_t seconds, CVobCell* cell) {
  const std::uint16_t timer = registers.sprm[SPRM_NAV_TIMER];
  const bool fire = timer != 0 && seconds >= timer;
  // Time past the timer's firing must not count, so the limit drops to the timer. With timer 10
  // and seconds 15, a selection end at 8 forces its button, but one at 10 or 12 is passed over and
  // the timer fires.
  if (fire) seconds = timer;
  if (cell) {
    for (std::uint32_t s = 0; s < cell->GetButtonSets().GetCount(); ++s) {
      CButtonSet& set = *cell->GetButtonSets()[s];
      const std::int32_t k = set.GetForcedAction();
      // A forced action outside the set's buttons counts as none, which also keeps the index given
      // to ProcessButton valid.
      if (set.GetButtonCount() == 0 || k < 0 || static_cast<std::uint32_t>(k) >= set.GetButtonCount() ||
          set.GetSelectEnd() == -1)
        continue;
      const std::uint32_t setStart = cell->ReadPci(set.GetFirstVobu()).GetVobuStartPtm();
      const std::uint32_t cellStart = cell->GetFirstPci().GetVobuStartPtm();
      // Rebases the selection end from the start of the set's first VOBU to the start of the cell.
      // An end of 270000 in a set that starts 450000 ticks into the cell gives 720000, which is 8
      // seconds at 90 kHz. The 64-bit sum can go negative instead of wrapping, and is then taken
      // as zero.
      const std::int64_t ticks = std::int64_t(set.GetSelectEnd()) + setStart - cellStart;
      CTimeCode end;
      end.FromPts(static_cast<std::uint64_t>(ticks > 0 ? ticks : 0),
                  cell->GetFirstPci().GetCellElapsedTime().GetFrameRate());
      const std::uint32_t m = end.ToSeconds();
      if (m >= seconds) continue;
      TickTimers(m);
      if (timer != 0) SetSystemRegister(SPRM_NAV_TIMER, static_cast<std::uint16_t>(seconds - m));
      AddNote(FormatText("Selection end time, force button %d", k + 1));
      CPgcBlock* block = GetCurrentBlock();
      const int b = block && block->GetPgc() == &pgc ? pgc.IndexOfChild(block) : 0;
      return ProcessButton(set, static_cast<std::uint32_t>(k), true, pgc, static_cast<std::uint32_t>(b), cell);
    }
  }
  if (!fire) return false;
  TickTimers(seconds);
  SetSystemRegister(SPRM_NAV_TIMER, 0);
  // Read the target before the register is cleared on the next line. Both timer registers are
  // zeroed before the move, so the same timer cannot fire again in the new PGC.
  const std::uint16_t target = registers.sprm[SPRM_NAV_TIMER_PGC];
  SetSystemRegister(SPRM_NAV_TIMER_PGC, 0);
  AddNote(FormatText("Navigation timer is triggered after %u seconds", seconds));
  if (CPgcList* list = pgc.GetList())
    EnterPgc(*list, target - 1u);
  else
    StopWithNote(FormatText("Link to PGC %d while only %d available", target, 0));
  return true;
}

// Runs a button's command when the button is activated, or when it is only selected but has its
// auto action set. Returns false, with the wait as it was, for an index outside the set or a plain
// selection; the caller then knows that playback did not move.
bool CNavPlayerState::ProcessButton(CButtonSet& set, std::uint32_t i, bool activate, CPgc& pgc, std::uint32_t b,
                                    CVobCell* cell) {
  (void)b;
  if (i >= set.GetButtonCount()) return false;
  const bool wasWaiting = waitingForInput;
  // The wait ends before the command runs, so a command that makes no move still leaves a state
  // that can go on. A plain selection puts the old value back below.
  waitingForInput = false;
  const std::uint16_t display = registers.sprm[SPRM_VIDEO_CONFIG] & kDisplayBits;
  const CAngleBlockList* material = pgc.GetDomainBlocks();
  const bool wideMaterial = material && (material->GetStreamSet().m_video.m_bytes[0] & kWideAspect) == kWideAspect;
  // For example, display bits 0x400 with a first attribute byte of 0x4C give wide, because 0x4C &
  // 0x0C is 0x0C; with 0x40 they give normal. Display bits 0x800 are normal whatever the material.
  const bool wide = display == kDisplayWide || (display == kDisplayByMaterial && wideMaterial);
  (void)cell;

  const CMenuButton& button = *set.GetButton(i);
  int group = button.FindGroup(wide ? 1 : 0);
  if (group < 0) {
    AddNote(FormatText("Can't find buttons group for current display mode (%s)", wide ? "Wide" : "Normal"));
    group = 0;
  }
  AddNote(FormatText("Button %u %s", i + 1, activate ? "activated" : "selected"));
  const CButtonGroup& entry = button.GetGroup(group);
  if (!activate) {
    if (!entry.autoAction) {
      waitingForInput = wasWaiting;
      return false;
    }
    AddNote("Button auto activated");
  }
  // The register counts buttons from 1 in units of kButtonUnit, so index 2 is stored as 3 *
  // kButtonUnit. It is written before the command runs, so the command sees this button as the
  // highlighted one and may overwrite it.
  SetSystemRegister(SPRM_HIGHLIGHTED_BUTTON, static_cast<std::uint16_t>((i + 1) * kButtonUnit));
  const CNavCommand command(button.GetCommandDomain(), entry.command);
  AddNote("Button command: " + command.GetText());
  ExecuteCommand(command);
  return true;
}

// Accepts a button only while a cell or its still time is the location, and takes the button sets
// from the cell of the current angle. The user selection mark is set and the notes are cleared
// even when the input is then refused.
bool CNavPlayerState::OnButtonInput(std::uint32_t s, std::uint32_t i, bool activate) {
  stepMark |= STEP_USER_SELECTION;
  notes.clear();
  CPgcBlock* block = GetCurrentBlock();
  if (!block || (location.m_fieldId != LOC_CELL && location.m_fieldId != PGC_BLOCK_FIELD_STILL_TIME)) return false;
  CPgc* pgc = block->GetPgc();
  const int b = pgc ? pgc->IndexOfChild(block) : -1;
  if (b < 0 || static_cast<std::uint32_t>(b) >= pgc->GetBlockCount()) return false;
  CVobCell* cell = CellForAngle(*block);
  if (!cell || s >= cell->GetButtonSets().GetCount()) return false;
  return ProcessButton(*cell->GetButtonSets()[s], i, activate, *pgc, static_cast<std::uint32_t>(b), cell);
}

// Unlike the buttons and keys, this sets no user selection mark. It ends the block at the reported
// VOBU, where Step passes kEndOfCell to the same EndBlock.
bool CNavPlayerState::OnPositionInput(std::uint32_t vobu) {
  notes.clear();
  CPgc* pgc = nullptr;
  std::uint32_t b = 0;
  if (!BlockAt(LOC_CELL, &pgc, &b)) return false;
  return EndBlock(*pgc, b, vobu);
}

// Writes the index directly instead of calling SetLocation, which would test breakpoints, end a
// wait and start a run.
void CNavPlayerState::SetBlockPosition(std::uint32_t vobu) {
  if (GetCurrentBlock() && location.m_fieldId == LOC_CELL) location.m_index = vobu;
}

// Bypasses SetSystemRegister, so moving the highlight adds no note to the state.
void CNavPlayerState::SetHighlightedButton(std::uint32_t i) {
  if (GetCurrentBlock() && (location.m_fieldId == LOC_CELL || location.m_fieldId == PGC_BLOCK_FIELD_STILL_TIME))
    registers.sprm[SPRM_HIGHLIGHTED_BUTTON] = static_cast<std::uint16_t>((i + 1) * kButtonUnit);
}

// Shared start of Prev and Next. Without fromRemote the notes and step mark already collected are
// kept. The PGC and block index are filled in only when the result is true; otherwise playback has
// been stopped and the caller must return.
bool CNavPlayerState::BeginRemoteKey(bool fromRemote, const char* note, CPgc** pgc, std::uint32_t* b) {
  if (fromRemote) {
    notes.clear();
    AddNote(note);
    stepMark |= STEP_USER_SELECTION;
  }
  if (BlockAt(-1, pgc, b)) return true;
  StopWithNote("Invalid location for command");
  return false;
}

void CNavPlayerState::DoPrev(bool fromRemote) {
  CPgc* pgc = nullptr;
  std::uint32_t b = 0;
  if (!BeginRemoteKey(fromRemote, "Input from remote: Prev", &pgc, &b)) return;
  // Program numbers here count from 0: from program 2 playback goes to the first block of program
  // 1, while program 0, or a block in no program, follows the PrevPGC link.
  const int p = pgc->GetProgramOfBlock(b);
  if (p > 0)
    StartBlock(*pgc, pgc->GetProgramMap()[static_cast<std::uint32_t>(p - 1)]);
  else
    FollowLink(*pgc, LOC_PREV_PGC, true);
}

void CNavPlayerState::DoNext(bool fromRemote) {
  CPgc* pgc = nullptr;
  std::uint32_t b = 0;
  if (!BeginRemoteKey(fromRemote, "Input from remote: Next", &pgc, &b)) return;
  const std::uint32_t p = PickNextProgram(*pgc);
  if (p < pgc->GetProgramCount()) {
    StartBlock(*pgc, pgc->GetProgramMap()[p]);
    return;
  }
  // Past the last program the PGC ends as if its last cell had played, without its still time (a
  // PGC still is what the key ends): the post-commands run, and the NextPGC link follows them when
  // they fall through. A menu that waits at its end thus moves on, as on a set-top player.
  AddNote("Done playing PGC programs");
  RunPostCommands(*pgc);
}

// The menu keys do not go through BeginRemoteKey, so they also work where the location is not a
// block, such as at a command.
void CNavPlayerState::DoTitleMenu() {
  notes.clear();
  AddNote("Input from remote: Title Menu");
  stepMark |= STEP_USER_SELECTION;
  CallMenu(MENU_TITLE);
}

void CNavPlayerState::DoRootMenu() {
  notes.clear();
  AddNote("Input from remote: Root Menu");
  stepMark |= STEP_USER_SELECTION;
  CallMenu(MENU_ROOT);
}
