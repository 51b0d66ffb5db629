// quillmoor-bench navplay [-c] [-v] [-a N] [-k KEYS] [-n STATES] [-s SEED] PATH: imports the disc at
// PATH (a folder holding VIDEO_TS/ or the VIDEO_TS folder itself) and runs its navigation on the
// simulated player without a window, from First Play, with the default profile and "en" for audio
// and sub-pictures.
// It prints one line per cell the player starts:
//   CELL dom=TT vts=V title=T part=C pgcn=P pgn=G cell=N   (T register 4, C register 7, P the PGC's
//                                                           number in its title set, G the program)
//   CELL dom=VMGM pgcn=P cell=N, CELL dom=VTSM vts=V pgcn=P cell=N   (P within the language unit)
// At a state waiting for input whose cell has buttons it prints ACTIVATE button=B visit=K and
// activates B: button 1, or with -c ((K - 1) mod count) + 1, K counting the activations of that
// menu PGC. It ends with STOP (playback ended), LOOP (a state repeated an earlier one since the last
// activation or key, or moves never reached a stop), WAIT (nothing to press) or after STATES states
// (2000), then end reason=... states=N.
// -a N sets the angle register in the first state; -s SEED makes the random draws repeat; -v prints
// the notes of every state after its line.
// -k KEYS answers the first states waiting for input (with buttons or without) with the remote's keys
// in turn, a comma-separated list of title, menu, prev, next, up, down, left, right, select, or bN
// (activate button N), each printed as it is pressed:
//   KEY title, KEY menu, KEY prev, KEY next   (with " ignored" when the key left no new state, as
//                                             every button key on a cell without buttons)
//   KEY up button=B (and down, left, right)   (B the highlighted button after the key)
//   KEY select button=B, KEY bN               (the button activated)
// The arrows follow the highlighted button's neighbour link, as the debugger's cell preview does.
// Exits with 1 when the import fails, 2 on bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/MessageSink.h"
#include "bench/Bench.h"
#include "navplayer/NavPlayer.h"

namespace {

struct NavPlayOptions {
  bool cyclic = false;
  int angle = 0;
  int maxStates = 2000;
  bool verbose = false;
  bool seeded = false;
  std::uint32_t seed = 0;
  std::string path;
  std::vector<std::string> keys;
};

std::vector<std::string> SplitKeys(const std::string& list) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    if (end > start) keys.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return keys;
}

bool IsKnownKey(const std::string& key) {
  static const char* const kKeys[] = {"title", "menu", "prev", "next", "up", "down", "left", "right", "select"};
  for (const char* k : kKeys)
    if (key == k) return true;
  return key.size() > 1 && key[0] == 'b' && std::atoi(key.c_str() + 1) > 0;
}

bool ParseOptions(const BenchArgs& args, NavPlayOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-c") {
      options.cyclic = true;
    } else if (a == "-v") {
      options.verbose = true;
    } else if (a == "-a" && hasValue) {
      options.angle = std::atoi(args[++i].c_str());
    } else if (a == "-n" && hasValue) {
      options.maxStates = std::atoi(args[++i].c_str());
    } else if (a == "-k" && hasValue) {
      options.keys = SplitKeys(args[++i]);
      for (const std::string& key : options.keys)
        if (!IsKnownKey(key)) return false;
    } else if (a == "-s" && hasValue) {
      options.seeded = true;
      options.seed = static_cast<std::uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 10));
    } else if (options.path.empty() && !a.empty() && a[0] != '-') {
      options.path = a;
    } else {
      return false;
    }
  }
  return !options.path.empty() && options.maxStates > 0 && options.angle >= 0;
}

// The line of a state that has just started a cell.
std::string CellLine(const CNavPlayerState& state) {
  const CPgc* pgc = state.GetCurrentPgc();
  const CPgcBlock* block = state.GetCurrentBlock();
  if (!pgc || !block) return "CELL dom=? cell=" + std::to_string(state.currentCell);
  const int pgcn = pgc->GetList() ? pgc->GetList()->IndexOfChild(pgc) + 1 : 1;
  const int vts = pgc->GetDomainOwner() ? pgc->GetDomainOwner()->GetNumber() : 0;
  const std::string cell = " cell=" + std::to_string(state.currentCell);
  const std::string pgcText = " pgcn=" + std::to_string(pgcn);
  switch (pgc->GetDomain()) {
    case DOMAIN_TT:
      return "CELL dom=TT vts=" + std::to_string(vts) + " title=" + std::to_string(state.registers.sprm[SPRM_VMG_TITLE]) +
             " part=" + std::to_string(state.registers.sprm[SPRM_CHAPTER]) + pgcText +
             " pgn=" + std::to_string(pgc->GetProgramOfBlock(static_cast<std::uint32_t>(pgc->IndexOfChild(block))) + 1) +
             cell;
    case DOMAIN_VMGM:
      return "CELL dom=VMGM" + pgcText + cell;
    case DOMAIN_VTSM:
      return "CELL dom=VTSM vts=" + std::to_string(vts) + pgcText + cell;
    default:
      return "CELL dom=FP" + cell;
  }
}

// The last button set with buttons of the cell the state waits in, with its index; null when none.
const CButtonSet* ButtonsOf(const CNavPlayerState& state, std::uint32_t* index) {
  const CVobCell* cell = state.GetCurrentCell();
  if (!cell) return nullptr;
  const auto& sets = cell->GetButtonSets();
  for (std::uint32_t i = sets.GetCount(); i-- > 0;) {
    if (sets[i]->GetButtonCount() > 0) {
      *index = i;
      return sets[i];
    }
  }
  return nullptr;
}

// The highlighted button (from 1) of the state.
int Highlighted(const CNavPlayerState& state) { return state.registers.sprm[SPRM_HIGHLIGHTED_BUTTON] / kButtonUnit; }

// Presses one remote key on the player's waiting state and prints its line.
void PressKey(CNavPlayer& player, const std::string& key) {
  const CNavPlayerState& state = *player.GetCurrentState();
  bool (CNavPlayer::*remoteKey)() = key == "title"  ? &CNavPlayer::RemoteTitleMenu
                                     : key == "menu" ? &CNavPlayer::RemoteRootMenu
                                     : key == "prev" ? &CNavPlayer::RemotePrev
                                     : key == "next" ? &CNavPlayer::RemoteNext
                                                     : nullptr;
  if (remoteKey) {
    const bool moved = (player.*remoteKey)();
    std::printf("KEY %s%s\n", key.c_str(), moved ? "" : " ignored");
    return;
  }
  std::uint32_t set = 0;
  const CButtonSet* buttons = ButtonsOf(state, &set);
  const int count = buttons ? static_cast<int>(buttons->GetButtonCount()) : 0;
  if (count == 0) {
    std::printf("KEY %s ignored\n", key.c_str());
    return;
  }
  if (key[0] == 'b' && key != "select") {
    const int button = std::atoi(key.c_str() + 1);
    std::printf("KEY %s\n", key.c_str());
    if (button <= count) player.ButtonInput(set, static_cast<std::uint32_t>(button - 1), true);
    return;
  }
  const int highlighted = Highlighted(state);
  if (key == "select") {
    std::printf("KEY select button=%d\n", highlighted);
    if (highlighted >= 1 && highlighted <= count)
      player.ButtonInput(set, static_cast<std::uint32_t>(highlighted - 1), true);
    return;
  }
  // An arrow: the neighbour link of the highlighted button in the group of the normal display.
  const int direction = key == "up"     ? BUTTON_UP
                        : key == "down" ? BUTTON_DOWN
                        : key == "left" ? BUTTON_LEFT
                                        : BUTTON_RIGHT;
  int target = highlighted;
  if (highlighted >= 1 && highlighted <= count) {
    const CMenuButton& button = *buttons->GetButton(static_cast<std::uint32_t>(highlighted - 1));
    const int group = std::max(button.FindGroup(0), 0);
    const int link = button.GetGroup(group).links[direction];
    if (link >= 0 && link < count && link != highlighted - 1) target = link + 1;
  }
  std::printf("KEY %s button=%d\n", key.c_str(), target);
  if (target != highlighted) player.ButtonInput(set, static_cast<std::uint32_t>(target - 1), false);
}

}  // namespace

int RunNavPlay(const BenchArgs& args) {
  NavPlayOptions options;
  if (!ParseOptions(args, options)) {
    std::fprintf(stderr, "usage: quillmoor-bench navplay [-c] [-v] [-a N] [-k KEYS] [-n STATES] [-s SEED] PATH\n");
    return 2;
  }
  CVobData::CreateStockMaterial();
  CMessageSink sink;
  CDvd dvd;
  if (!dvd.ImportFolder(sink, VideoTsOf(options.path).string(), nullptr)) {
    std::fprintf(stderr, "import failed: %s\n", options.path.c_str());
    return 1;
  }

  CNavPlayer player;
  std::unique_ptr<CNavRandom> random;
  if (options.seeded) {
    random = std::make_unique<CNavRandom>(options.seed);
    player.SetRandom(random.get());
  }
  // Set Parental Level asks for the password: the measurement answers No.
  player.SetQuestionHandler([](const std::string&) { return false; });
  player.SetMaxStates(options.maxStates + 1);
  CPlayerSettings settings;
  settings.audioLanguage[0] = settings.subpictureLanguage[0] = 'e';
  settings.audioLanguage[1] = settings.subpictureLanguage[1] = 'n';
  player.Start(dvd, settings);
  if (options.angle > 0) player.GetCurrentState()->registers.sprm[SPRM_ANGLE] = static_cast<std::uint16_t>(options.angle);

  std::map<const CPgc*, int> visits;
  std::size_t nextKey = 0;
  int states = 1;
  std::string reason = "states";
  while (states < options.maxStates) {
    const CNavPlayerState& state = *player.GetCurrentState();
    if (player.IsLoopFound()) {
      reason = "loop";
      break;
    }
    if (!state.location.m_node) {
      reason = "stop";
      break;
    }
    const int before = player.GetCurrentIndex() + player.GetDroppedStates();
    if (state.waitingForInput && nextKey < options.keys.size()) {
      PressKey(player, options.keys[nextKey++]);
      // A key that moved nothing leaves the state waiting for the next one.
      if (!player.IsLoopFound() && player.GetCurrentIndex() + player.GetDroppedStates() == before) continue;
    } else if (state.waitingForInput) {
      std::uint32_t set = 0;
      const CButtonSet* buttons = ButtonsOf(state, &set);
      if (!buttons) {
        reason = "wait";
        break;
      }
      const int visit = ++visits[state.GetCurrentPgc()];
      const int count = static_cast<int>(buttons->GetButtonCount());
      const int button = options.cyclic ? (visit - 1) % count + 1 : 1;
      std::printf("ACTIVATE button=%d visit=%d\n", button, visit);
      player.ButtonInput(set, static_cast<std::uint32_t>(button - 1), true);
    } else {
      player.Run();
    }
    if (player.IsLoopFound()) {
      reason = "loop";
      break;
    }
    if (player.GetCurrentIndex() + player.GetDroppedStates() == before) {
      reason = "wait";
      break;
    }
    ++states;
    const CNavPlayerState& next = *player.GetCurrentState();
    if (options.verbose)
      for (const std::string& note : next.notes) std::printf("  %s\n", note.c_str());
    if (next.GetCurrentBlock() && next.location.m_fieldId == LOC_CELL && !next.waitingForInput)
      std::printf("%s\n", CellLine(next).c_str());
  }
  if (reason == "stop") std::printf("STOP\n");
  if (reason == "loop") std::printf("LOOP\n");
  if (reason == "wait") std::printf("WAIT\n");
  std::printf("end reason=%s states=%d\n", reason.c_str(), states);
  return 0;
}
