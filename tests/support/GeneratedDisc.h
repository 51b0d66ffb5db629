#pragma once
// Discs of real size made in the test, from the title sets the speed measurements write
// (bench/GeneratedTitleSet.h): cells of generated packs, PGCs of a chosen number of cells, and a VMG
// made over them by dvdauthor.
#include <cstdint>
#include <filesystem>

namespace testsupport {

struct GeneratedDiscShape {
  std::uint32_t titleSets = 1;
  std::uint32_t cellsPerSet = 100;
  std::uint32_t cellsPerPgc = 255;
  std::uint32_t vobusPerCell = 1;
  std::uint32_t vobuSectors = 2;
  bool forwardToLastVobu = false;  // these two as benchtitles::CTitleSet has them
  bool audioTrack = false;
};

// Writes folder/VIDEO_TS; false (with a test failure) when it cannot be made.
bool MakeGeneratedDisc(const std::filesystem::path& folder, const GeneratedDiscShape& shape);

}  // namespace testsupport
