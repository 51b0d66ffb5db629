#pragma once
// The navigation player: runs a disc's navigation as a sequence of stored player states and keeps
// them as a history the debugger walks back and forth. A run step or an input works on a copy of the
// shown state; the copy of a run step or a preview position is kept only when it differs from every
// state back to the start of its run, so a navigation loop shows as a step that adds nothing
// (loopFound). A key or button the user pressed always adds its state and starts a new run: what
// playback does after it is compared only with what it did since. The history holds at most
// maxStates states; the oldest go first.
//
// All calls come from the interface thread; the operations that build and store a state hold the
// player's lock while they do.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "navplayer/NavPlayerServices.h"
#include "navplayer/NavPlayerState.h"
#include "navplayer/NavRandom.h"
#include "navplayer/PlayerSettings.h"

class CDvd;

using CNavStateArray = std::vector<std::unique_ptr<CNavPlayerState>>;

class CNavPlayer {
public:
  CNavPlayer() = default;
  CNavPlayer(const CNavPlayer&) = delete;
  CNavPlayer& operator=(const CNavPlayer&) = delete;

  // The host's answer to a question (Set Parental Level); without one every question is answered No.
  void SetQuestionHandler(CNavPlayerServices::CQuestion ask) { m_services.ask = std::move(ask); }
  // A generator of the host's own (tests and measurements seed one); null restores the player's.
  void SetRandom(CNavRandom* random) { m_services.random = random ? random : &m_random; }

  // A new run: the history becomes the first state alone.
  void Start(CDvd& dvd, const CPlayerSettings& settings);
  // One debugger step: a copy of the shown state run to its next step point, then stored. Nothing
  // for a state that has ended or waits for input.
  void Run();
  // Stores a new state after the shown one (the caller holds the lock). A state equal to one before
  // it in its run is dropped as a loop, unless it comes from the user's input.
  void PushState(std::unique_ptr<CNavPlayerState> state, bool userInput = false);

  CNavPlayerState* GetCurrentState() const;
  // Shows another state of the history; an index outside it is ignored.
  void SetCurrentIndex(std::int32_t index);

  // Events of the cell preview and the remote keys; true when a new state was added.
  bool PositionInput(std::uint32_t vobu);
  bool ButtonInput(std::uint32_t set, std::uint32_t button, bool activate);
  bool RemotePrev();
  bool RemoteNext();
  bool RemoteTitleMenu();
  bool RemoteRootMenu();

  // The state just before the nearest branch or user selection before or after the shown one (a
  // state that is both counts as either); -1 when there is none.
  std::int32_t FindPreviousBranch() const { return FindPrevious(STEP_BRANCH); }
  std::int32_t FindNextBranch() const { return FindNext(STEP_BRANCH); }
  std::int32_t FindPreviousUserSelection() const { return FindPrevious(STEP_USER_SELECTION); }
  std::int32_t FindNextUserSelection() const { return FindNext(STEP_USER_SELECTION); }

  std::int32_t GetStateCount() const { return static_cast<std::int32_t>(m_states.size()); }
  CNavPlayerState* GetState(std::int32_t i) const {
    return i >= 0 && i < GetStateCount() ? m_states[static_cast<std::size_t>(i)].get() : nullptr;
  }
  std::int32_t GetCurrentIndex() const { return m_currentIndex; }
  std::int32_t GetDroppedStates() const { return m_droppedStates; }
  std::int32_t GetMaxStates() const { return m_maxStates; }
  void SetMaxStates(std::int32_t n) { m_maxStates = n > 0 ? n : 1; }
  bool GetDetectLoops() const { return m_detectLoops != 0; }
  void SetDetectLoops(bool on) { m_detectLoops = on ? 1 : 0; }
  bool IsLoopFound() const { return m_loopFound != 0; }
  // Why a run cannot go on from the shown state: the loop the last step found and where it returns
  // to, the end of playback, or a wait for user input; "" when it can go on. The reason is also
  // added to the state's notes (once).
  std::string NoteStopReason();

private:
  // A copy of the shown state with the input applied; stored when apply says it moved on. The
  // user's input (a key, a button) is stored even when it equals an earlier state.
  template <typename Apply>
  bool ApplyInput(Apply apply, bool keepWhenStopped, bool userInput);
  // Where the run of the shown state starts: the state of the latest key or button at or before it
  // (a run goes on from there until the next input), or the first state.
  std::int32_t FindRunStart() const;
  std::int32_t FindPrevious(NavStepMark mark) const;
  std::int32_t FindNext(NavStepMark mark) const;

  std::int32_t m_droppedStates = 0;
  std::int32_t m_maxStates = 1000;
  std::int32_t m_currentIndex = 0;
  std::uint8_t m_detectLoops = 1;
  std::uint8_t m_loopFound = 0;
  std::string m_loopText;  // where the loop the last step found returns to
  CNavStateArray m_states;
  std::mutex m_lock;
  CNavRandom m_random;
  CNavPlayerServices m_services{&m_random, {}};
};
