#pragma once
// The fixture of the tests that put material into First Play: a fresh import of a test disc, its
// VMG, First Play and first title PGC at hand, and the copy buffers emptied after every case.
#include <cstdint>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "tests/DVD/edit/ClipboardGuard.h"
#include "tests/DVD/edit/FreshDiscTest.h"

namespace dvdtest {

class FirstPlayDiscTest : public FreshDiscTest {
public:
  CVmg& Vmg() { return dvd->GetVmg(); }
  CPgc& FirstPlay() { return *Vmg().GetFirstPlayPgc(); }
  CPgc& Title() { return *dvd->GetVts(0)->GetPgcs().GetPgc(0); }

  // First Play plays its cells before it jumps on: its pre commands run after them instead.
  void PlayFirstPlayCells() {
    for (std::uint32_t i = 0; i < FirstPlay().GetPreCommands().GetCount(); ++i)
      FirstPlay().GetPostCommands().Add(FirstPlay().GetPreCommands().GetCommand(i));
    FirstPlay().GetPreCommands().RemoveAll();
  }

  ClipboardGuard m_guard;
};

}  // namespace dvdtest
