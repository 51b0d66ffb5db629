#pragma once
// One stored step of the navigation player: the whole machine state of a simulated DVD-Video player
// at a point where the debugger stops (registers, where playback stands, what was played, the saved
// resume point) with the notes the step wrote while it ran.
//
// Where playback stands is a field reference (location) read by the node type of its node:
//   PGC          kind 0 enter (pre-commands next), 1 start program <index>, 2/3/4 follow NextPGC /
//                PrevPGC / GoUpPGC
//   title        kind 0 start the entry PGC, 1 start chapter <index> through its PGC's pre-commands
//   commands     kind 1 pre, 2 post: execute command <index> (past the last: leave the group)
//   VMG titles   kind 1 follow VMG title <index> into its title set
//   PGC block    kind 1 the cell plays (index: VOBU, 0xFFFF at its end), 3 execute its cell command
// A null node means playback has ended. A state stops at a step point: a command waiting to be
// executed, a playing cell or a waiting cell command; every other location is passed through.
//
// The members are grouped by file: NavPlayerState.cpp (location model, run loop, registers, notes),
// NavCommandExecution.cpp (the command interpreter), NavPlaybackFlow.cpp (PGCs, programs, blocks,
// titles, menus, resume) and NavPlayerInput.cpp (timers, buttons, remote keys, preview positions).
#include <cstdint>
#include <string>
#include <vector>

#include "DVD/ifo/TimeCode.h"
#include "DVD/node/DvdNode.h"
#include "navplayer/NavPlayerServices.h"
#include "navplayer/PlayerRegisters.h"
#include "navplayer/PlayerSettings.h"

class CButtonSet;
class CCommandGroup;
class CDvd;
class CLanguageUnit;
class CLanguageUnitList;
class CNavCommand;
class CNavCompare;
class CNavInstruction;
class CNavSetOp;
class CNavSystemSet;
class CPgc;
class CPgcBlock;
class CPgcList;
class CTitle;
class CTitleList;
class CVmgTitles;
class CVobCell;

// Location kinds (field ids of the location reference).
enum NavLocationKind : std::uint8_t {
  LOC_ENTER = 0,        // PGC, title
  LOC_PROGRAM = 1,      // PGC: start a program; title: start a chapter
  LOC_NEXT_PGC = 2,     // PGC links
  LOC_PREV_PGC = 3,
  LOC_GO_UP_PGC = 4,
  LOC_PRE = 1,          // command groups
  LOC_POST = 2,
  LOC_VMG_TITLE = 1,    // VMG title table
  LOC_CELL = 1,         // PGC block: the cell plays
  LOC_CELL_COMMAND = 3, // PGC block: its cell command
};

// Bits of stepMark.
enum NavStepMark : std::uint8_t {
  STEP_BRANCH = 1,          // a condition was evaluated
  STEP_USER_SELECTION = 2,  // the step came from a remote key or a button of the preview
};

// The position of a block whose cell has played to its end.
inline constexpr std::uint16_t kEndOfCell = 0xFFFF;
// Moves without reaching a step point after which a run counts as an endless loop.
inline constexpr std::uint32_t kMaxMovesWithoutStop = 100000;

class CNavPlayerState {
public:
  // The first state of a run: registers from the profile, then on from First Play to the first step
  // point. services must outlive the state and its copies.
  CNavPlayerState(CDvd& dvd, const CPlayerSettings& settings, const CNavPlayerServices& services);
  // The start of the next step: a copy with the step number one higher and the marks cleared.
  CNavPlayerState(const CNavPlayerState& source);
  CNavPlayerState& operator=(const CNavPlayerState&) = delete;
  virtual ~CNavPlayerState() = default;

  // Equality for loop detection: registers, location, played programs, last title set, cell,
  // resume point and waiting; not the step number, marks, notes or breakpoint.
  bool operator==(const CNavPlayerState& other) const;

  virtual bool IsStepPoint() const;

  // Location model and run (NavPlayerState.cpp).
  void SetLocation(const CFieldRef& location);
  void Step();
  // True when running on from this state starts a cell or waits for input before it ends playback.
  // The run is tried on a copy with a copy of the random numbers and every question answered No; a
  // run still going round after maxSteps steps reaches nothing.
  bool RunReachesCell(std::uint32_t maxSteps) const;
  void AddNote(const std::string& text);
  void StopWithNote(const std::string& text);
  void SetSystemRegister(int n, std::uint16_t value);
  void SetGeneralRegister(int n, std::uint16_t value);
  void ApplySettings(const CPlayerSettings& settings);
  void ResetTimers();
  void TickTimers(std::uint32_t seconds);
  CPgc* GetCurrentPgc() const;
  CPgcBlock* GetCurrentBlock() const;
  CVobCell* GetCurrentCell() const;
  // The history's description of the location: the text, and the kind label ("pre", "post",
  // "block", "cell") when there is one. Every place the player can stand at has its own text;
  // "undefined (err)" is left for a kind no step knows.
  void GetLocationText(std::string& text, std::string& label) const;

  // Command interpreter (NavCommandExecution.cpp). ExecuteCommand is true when the instruction moved
  // the location or ended playback itself.
  bool ExecuteCommand(const CNavCommand& command);
  std::uint16_t EvaluateOperand(bool immediate, std::uint16_t operand);
  bool EvaluateCondition(const CNavCompare& condition);
  void SetRegisterOp(const CNavSetOp& operation);
  void ExecuteSystemSet(const CNavSystemSet& systemSet);
  bool ExecuteInstruction(const CNavInstruction& instruction);

  // Playback flow (NavPlaybackFlow.cpp); indexes are 0-based.
  void EnterPgc(CPgcList& list, std::uint32_t n);
  // The one entry into a PGC of a list, through which every link, jump, call, timer, resume and
  // remote key passes: its programs count as unplayed (playedMark, from 1, marks program
  // playedMark - 1 played, so a sequential PGC goes on with the next one), and a title PGC sets the
  // title, PGC and VMG title registers. go moves to the PGC's pre-commands. False when the PGC is not
  // in the list (playback ended with a note).
  bool LinkPgcNumber(CPgcList& list, std::uint32_t n, std::uint32_t playedMark, bool go);
  void StartPgc(CPgc& pgc, bool go);
  void LinkProgram(CPgc& pgc, std::uint32_t p, bool go);
  void StartBlock(CPgc& pgc, std::uint32_t b);
  void NextBlock(CPgc& pgc, std::uint32_t b, CVobCell* cell);
  void NextProgram(CPgc& pgc, CVobCell* cell);
  // An index not below the PGC's program count when no program follows.
  std::uint32_t PickNextProgram(CPgc& pgc);
  bool EndBlock(CPgc& pgc, std::uint32_t b, std::uint32_t vobu);
  void EndPgc(CPgc& pgc, CVobCell* cell);
  // Goes to the first of the PGC's post-commands.
  void RunPostCommands(CPgc& pgc);
  void ExecuteCellCommand(CPgc& pgc, std::uint32_t b);
  void ExecutePrePostCommand();
  // Follows the PGC's NextPGC, PrevPGC or GoUpPGC link (field a link kind); atLastProgram enters the
  // target to play its last program after its pre-commands, as the remote's Prev does.
  void FollowLink(CPgc& pgc, std::uint8_t field, bool atLastProgram = false);
  void JumpVmgTitle(std::uint32_t t);
  void JumpVtsTitleRef(CVmgTitles& table, std::uint32_t t);
  // False when the title is not in the list (playback ended with a note).
  bool JumpVtsTitle(CTitleList& titles, std::uint32_t t, bool go);
  void StartTitlePgc(CTitleList& titles, std::uint32_t t);
  void JumpChapter(CTitleList& titles, std::uint32_t t, std::uint32_t c);
  void JumpChapterInTitle(CTitleList& titles, std::uint32_t t, std::uint32_t c);
  void LinkPgcProgram(CTitle& title, std::uint32_t c, bool throughPreCommands);
  // The remote's menu keys: the menu of that type plays already: resume the title; else enter it,
  // saving the resume point first when a title plays.
  void CallMenu(std::uint8_t menuType);
  // The jumps and calls to a menu: enter the menu of that type (the VMG's title menu, or one of title
  // set lastVts), from its start even when it plays already. Saves no resume point.
  void EnterMenu(std::uint8_t menuType);
  CLanguageUnit* FindMenuLanguageUnit(CLanguageUnitList& units);
  void SaveResume(std::uint16_t cell, std::uint16_t position);
  void Resume();
  static CTimeCode GetCellPlaybackTime(const CVobCell& cell);

  // Timers and user input (NavPlayerInput.cpp).
  bool CheckTimers(CPgc& pgc, std::uint32_t seconds, CVobCell* cell);
  bool ProcessButton(CButtonSet& set, std::uint32_t i, bool activate, CPgc& pgc, std::uint32_t b, CVobCell* cell);
  bool OnButtonInput(std::uint32_t set, std::uint32_t i, bool activate);
  bool OnPositionInput(std::uint32_t vobu);
  void SetBlockPosition(std::uint32_t vobu);
  void SetHighlightedButton(std::uint32_t i);
  void DoPrev(bool fromRemote);
  void DoNext(bool fromRemote);
  void DoTitleMenu();
  void DoRootMenu();

  CDvd& GetDvd() const { return *m_dvd; }
  // The run loop passed kMaxMovesWithoutStop moves without a step point and ended playback.
  bool IsLoopStopped() const { return m_loopStopped; }
  // Whether the step carries the mark. The marks are bits of one set: a button whose command tests a
  // condition is a user selection and a branch at once.
  bool HasStepMark(NavStepMark mark) const { return (stepMark & mark) != 0; }

  std::uint8_t sprm7Mode = 1;
  std::int32_t stepNumber = 1;
  CPlayerRegisters registers;
  CFieldRef location;
  std::vector<std::uint16_t> playedPrograms;
  std::uint16_t lastVts = 0;
  std::uint16_t currentCell = 0;
  std::uint8_t stepMark = 0;
  std::uint16_t resumeVts = 0;
  std::uint16_t resumePgc = 0;
  std::uint16_t resumeCell = 0;
  std::uint16_t resumePosition = 0;
  std::vector<std::string> notes;
  // Playback stands at an endless still and only user input goes on; any move of the location ends it.
  bool waitingForInput = false;
  bool breakpointHit = false;

  // Runs from the location to the next step point (or a wait, or the end), as one loop: a move made
  // while it runs only sets the location, and the loop takes it from there.
  void RunToStepPoint();

private:
  // A note that, written right after a move, belongs after everything that move leads to.
  void AddNoteAfterRun(const std::string& text);
  // The block of the location and its PGC, for a block location of the given kind (any when kind < 0).
  CPgcBlock* BlockAt(int kind, CPgc** pgc, std::uint32_t* index) const;
  CVobCell* CellForAngle(const CPgcBlock& block) const;
  std::uint32_t AngleIndex(const CPgcBlock& block) const;
  bool StopForBadRegister();
  // The prologue of Prev and Next: the remote's note and mark, and the block they start from (false,
  // playback ended, when the location is no block).
  bool BeginRemoteKey(bool fromRemote, const char* note, CPgc** pgc, std::uint32_t* b);
  // Title t of the list and its chapter c; null, playback ended with a note, when either is missing.
  CTitle* ChapterTitle(CTitleList& titles, std::uint32_t t, std::uint32_t c);
  // The instruction families of ExecuteInstruction (NavCommandExecution.cpp), each answering as it
  // does: true when the location moved or playback ended.
  void HighlightButtonOfLink(const CNavInstruction& instruction);
  bool LinkInBlockPgc(std::uint8_t index);
  bool LinkFromPgc(std::uint8_t index);
  bool LinkByNumber(const CNavInstruction& instruction);
  bool ExitOrJumpToTitle(const CNavInstruction& instruction);
  bool JumpOrCallToDomain(const CNavInstruction& instruction);
  bool EnterFirstPlay();
  bool EnterVmgMenuPgc(std::uint16_t number);
  bool BreakCommandGroup();
  bool SetParentalLevel(const CNavInstruction& instruction);
  bool GotoLine(std::uint16_t line);
  bool StopForUndefinedBlock();
  bool IgnoreWithoutPgc();
  bool IgnoreWithoutTitleSet();
  bool StopForInvalidReference();
  void SetTitleRegisters(CPgc& pgc, std::uint32_t n);
  // The number (from 1) of the VMG title that plays title `title` (from 1) of title set vts (from
  // 1); 0 when none does.
  std::uint16_t VmgTitleNumber(std::uint16_t vts, std::uint16_t title) const;

  CDvd* m_dvd;
  const CNavPlayerServices* m_services;
  bool m_running = false;
  bool m_loopStopped = false;
  std::vector<std::string> m_notesAfterRun;
};
