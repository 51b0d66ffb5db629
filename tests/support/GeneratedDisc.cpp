/*
 * Writes the numbered title sets first and then lets dvdauthor index them with a VMG, stopping at
 * the first step that fails.
 */
#include "tests/support/GeneratedDisc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bench/GeneratedTitleSet.h"

namespace testsupport {

bool MakeGeneratedDisc(const std::filesystem::path& folder, const GeneratedDiscShape& shape) {
  for (std::uint32_t s = 1; s <= shape.titleSets; ++s) {
    benchtitles::CTitleSet t;
    t.cellsPerPgc = shape.cellsPerPgc;
    t.forwardToLastVobu = shape.forwardToLastVobu;
    t.audioTrack = shape.audioTrack;
    if (!benchtitles::MakeTitleSet(t, folder, shape.cellsPerSet, shape.vobusPerCell, shape.vobuSectors, s)) {
      ADD_FAILURE() << "can't write title set " << s << " in " << folder;
      return false;
    }
  }
  const std::string command = "VIDEO_FORMAT=PAL dvdauthor -o '" + folder.string() + "' -T >/dev/null 2>&1";
  // The IFO is looked for as well, so a dvdauthor run that exits with 0 but leaves no VMG still
  // counts as a failure.
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(folder / "VIDEO_TS" / "VIDEO_TS.IFO")) {
    ADD_FAILURE() << "dvdauthor -T could not make the VMG in " << folder;
    return false;
  }
  return true;
}

}  // namespace testsupport
