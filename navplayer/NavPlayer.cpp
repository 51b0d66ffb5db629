/*
 * Keeps playback as a history of states, with an index marking the current one. A run or an input
 * copies the current state, changes the copy and hands it to PushState, which either appends it
 * after the current state or, if it equals an earlier state of the same run, drops it and reports
 * a loop. Input that leads nowhere adds no state. PushState takes no lock itself, so its callers
 * hold m_lock.
 */
#include "navplayer/NavPlayer.h"

#include "Shared/StringHelpers.h"

namespace {

constexpr const char* kPlaybackEnded = "Playback ended: nothing more to run";
constexpr const char* kEndlessMoves = "Loop found: navigation goes round without reaching a command or a cell";
constexpr const char* kWaitingForInput = "Waiting for user input: a button or a remote key goes on";

}  // namespace

void CNavPlayer::Start(CDvd& dvd, const CPlayerSettings& settings) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_states.clear();
  m_states.shrink_to_fit();
  m_currentIndex = 0;
  m_droppedStates = 0;
  m_loopFound = 0;
  m_states.push_back(std::make_unique<CNavPlayerState>(dvd, settings, m_services));
  // Building the first state can already end in an endless round of moves, so this is checked here
  // as well as in Run.
  if (m_states.back()->IsLoopStopped()) {
    m_loopFound = 1;
    m_loopText = kEndlessMoves;
  }
}

CNavPlayerState* CNavPlayer::GetCurrentState() const { return GetState(m_currentIndex); }

// An index out of range is ignored. Going back keeps the later states until PushState adds a new
// one and cuts them off.
void CNavPlayer::SetCurrentIndex(std::int32_t index) {
  if (index >= 0 && index < GetStateCount()) m_currentIndex = index;
}

void CNavPlayer::Run() {
  m_loopFound = 0;
  std::lock_guard<std::mutex> guard(m_lock);
  const CNavPlayerState* current = GetCurrentState();
  if (!current || !current->location.m_node || current->waitingForInput) return;
  auto next = std::make_unique<CNavPlayerState>(*current);
  // The copy brings the old notes along; they are cleared so that the new state tells only of its
  // own step.
  next->notes.clear();
  next->Step();
  next->RunToStepPoint();
  const bool loopStopped = next->IsLoopStopped();
  PushState(std::move(next));
  // Has to follow PushState, which resets the loop flag and its text.
  if (loopStopped) {
    m_loopFound = 1;
    m_loopText = kEndlessMoves;
  }
}

// The run starts at the latest state marked as a user selection, or at 0 if there is none.
std::int32_t CNavPlayer::FindRunStart() const {
  for (std::int32_t i = std::min(m_currentIndex, GetStateCount() - 1); i > 0; --i)
    if (m_states[static_cast<std::size_t>(i)]->HasStepMark(STEP_USER_SELECTION)) return i;
  return 0;
}

void CNavPlayer::PushState(std::unique_ptr<CNavPlayerState> state, bool userInput) {
  // The first equal state met going back to the start of the run is the place the loop returns to.
  // What the user pressed is never a loop: coming back to a menu seen before is what the key is for,
  // and what playback does after it starts a run of its own.
  std::int32_t equal = -1;
  if (m_detectLoops && !userInput) {
    const std::int32_t start = FindRunStart();
    for (std::int32_t i = std::min(m_currentIndex, GetStateCount() - 1); i >= start && equal < 0; --i)
      if (*m_states[static_cast<std::size_t>(i)] == *state) equal = i;
  }
  const bool found = equal >= 0;
  m_loopFound = found ? 1 : 0;
  m_loopText.clear();
  if (found) {
    std::string place = m_states[static_cast<std::size_t>(equal)]->location.GetText();
    if (place.empty()) place = "the end of playback";
    // Counted from the step that was about to be added: with the current state at 7 and the equal
    // one at 5, the loop goes 3 steps back.
    const std::int32_t back = m_currentIndex + 1 - equal;
    m_loopText = FormatText("Loop found: the next step returns to %s (%d %s back)", place.c_str(), back,
                            back == 1 ? "step" : "steps");
  }
  std::int32_t index = m_currentIndex;
  if (!found) {
    m_states.resize(static_cast<std::size_t>(std::min(m_currentIndex + 1, GetStateCount())));
    m_states.push_back(std::move(state));
    index = GetStateCount() - 1;
  }
  if (GetStateCount() > m_maxStates) {
    const std::int32_t drop = GetStateCount() - m_maxStates;
    // The oldest states go first, and the index moves down with them. With a limit of 100, state
    // 101 drops one and its index 100 becomes 99.
    m_states.erase(m_states.begin(), m_states.begin() + drop);
    m_droppedStates += drop;
    index -= drop;
  }
  m_currentIndex = index < 0 ? 0 : index;
}

template <typename Apply>
bool CNavPlayer::ApplyInput(Apply apply, bool keepWhenStopped, bool userInput) {
  std::lock_guard<std::mutex> guard(m_lock);
  const CNavPlayerState* current = GetCurrentState();
  if (!current || !current->location.m_node) return false;
  auto next = std::make_unique<CNavPlayerState>(*current);
  if (!apply(*next) || (!keepWhenStopped && !next->location.m_node)) return false;
  PushState(std::move(next), userInput);
  return true;
}

// A position that moves nothing is written into the current state, so plain playing does not fill
// the history. The lock is taken anew because ApplyInput has released its own, and a std::mutex
// must not be locked twice by one thread.
bool CNavPlayer::PositionInput(std::uint32_t vobu) {
  const bool moved = ApplyInput([&](CNavPlayerState& s) { return s.OnPositionInput(vobu); }, true, false);
  if (!moved) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (CNavPlayerState* current = GetCurrentState()) current->SetBlockPosition(vobu);
  }
  return moved;
}

bool CNavPlayer::ButtonInput(std::uint32_t set, std::uint32_t button, bool activate) {
  const bool moved = ApplyInput([&](CNavPlayerState& s) { return s.OnButtonInput(set, button, activate); }, true, true);
  if (!moved) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (CNavPlayerState* current = GetCurrentState()) current->SetHighlightedButton(button);
  }
  return moved;
}

// A key that would end playback leaves no trace.
bool CNavPlayer::RemotePrev() {
  return ApplyInput([](CNavPlayerState& s) { s.DoPrev(true); return true; }, false, true);
}

// Next at the last program stops at the PGC's post-commands; when they and what follows end
// playback, or go round for ever, before a cell plays, the key is refused as well and the still stays.
bool CNavPlayer::RemoteNext() {
  return ApplyInput([](CNavPlayerState& s) {
    s.DoNext(true);
    return s.RunReachesCell(kMaxMovesWithoutStop);
  }, false, true);
}

bool CNavPlayer::RemoteTitleMenu() {
  return ApplyInput([](CNavPlayerState& s) { s.DoTitleMenu(); return true; }, false, true);
}

bool CNavPlayer::RemoteRootMenu() {
  return ApplyInput([](CNavPlayerState& s) { s.DoRootMenu(); return true; }, false, true);
}

// Gives the state just before the marked one, that is, where the marked step was taken. With the
// current state at 7 and a mark on 5 the result is 4; -1 means none.
std::int32_t CNavPlayer::FindPrevious(NavStepMark mark) const {
  for (std::int32_t i = std::min(m_currentIndex, GetStateCount() - 1); i >= 1; --i)
    if (m_states[static_cast<std::size_t>(i)]->HasStepMark(mark)) return i - 1;
  return -1;
}

std::int32_t CNavPlayer::FindNext(NavStepMark mark) const {
  // Starts two ahead because the result is i - 1: a mark on the very next state would give the
  // current one again.
  for (std::int32_t i = m_currentIndex + 2; i < GetStateCount(); ++i)
    if (m_states[static_cast<std::size_t>(i)]->HasStepMark(mark)) return i - 1;
  return -1;
}

std::string CNavPlayer::NoteStopReason() {
  std::lock_guard<std::mutex> guard(m_lock);
  CNavPlayerState* state = GetCurrentState();
  if (!state) return {};
  std::string reason;
  if (m_loopFound)
    reason = m_loopText;
  else if (!state->location.m_node)
    reason = kPlaybackEnded;
  else if (state->waitingForInput)
    reason = kWaitingForInput;
  // The reason is added only if it is not already the last note, so repeated calls do not pile it
  // up.
  if (!reason.empty() && (state->notes.empty() || state->notes.back() != reason)) state->notes.push_back(reason);
  return reason;
}
