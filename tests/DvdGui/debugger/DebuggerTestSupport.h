#pragma once
// A small disc for the debugger's tests (First Play, a VMG menu "en", a title set menu "en" and two
// title PGCs, all playing blank stock cells) and player states placed anywhere in it.
#include <memory>

#include "tests/navplayer/NavPlayerTestSupport.h"
#include "tests/support/FieldRefForTests.h"

namespace dbgtest {

struct DebugDisc {
  DebugDisc() {
    firstPlay = &disc.FirstPlay();
    firstPlay->AddProgram();
    firstPlay->GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 5, true));
    title = &disc.AddTitlePgc(1);
    other = &disc.AddTitlePgc(1, 2);
    menu = &disc.AddMenu(false, 2);
    vtsMenu = &disc.AddMenu(true, 3);
    start = disc.Start();
  }
  // A copy of the first state standing at the location.
  std::unique_ptr<CNavPlayerState> At(CDvdNode* node, std::uint8_t kind, bool hit = false) const {
    auto state = std::make_unique<CNavPlayerState>(*start);
    state->location = CFieldRefForTests::Make(node, kind, 0);
    state->breakpointHit = hit;
    return state;
  }

  navtest::Disc disc;
  CPgc* firstPlay = nullptr;
  CPgc* title = nullptr;
  CPgc* other = nullptr;
  CPgc* menu = nullptr;
  CPgc* vtsMenu = nullptr;
  std::unique_ptr<CNavPlayerState> start;
};

}  // namespace dbgtest
