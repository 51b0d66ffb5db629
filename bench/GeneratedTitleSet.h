#pragma once
// Title sets written for the speed measurements: VOB parts of generated cells (each VOBU a NAV pack,
// video packs, AC-3 audio 0 and sub-picture 0 packs) and an IFO with one title over them, the
// sequential read that measurements compare against, and the title set opened as the import opens it.
#include <cstdint>
#include <filesystem>
#include <vector>

class CDvd;
class CVobData;

namespace benchtitles {

struct CCellPiece {
  std::uint16_t vobId;
  std::uint8_t cellId;
  std::uint32_t first, last;
};

// A title set as written: its folder, VOBU sectors, cells and parts.
struct CTitleSet {
  std::filesystem::path videoTs;
  std::vector<std::uint32_t> vobus;
  std::vector<CCellPiece> cells;
  std::vector<std::filesystem::path> parts;
  std::uint64_t sectors = 0;
  std::uint32_t number = 1;  // the title set's number: VTS_nn_
  std::uint32_t cellsPerPgc = 255;  // the title's PGCs play this many cells each (the last one the rest)
  // The NAV packs' next-video and 19 forward search entries point at the last VOBU of their cell (0
  // else); the next-VOBU entry at the VOBU after.
  bool forwardToLastVobu = false;
  // The titles declare audio stream 0 (AC-3, the packs the cells hold) and their PGCs play it.
  bool audioTrack = false;
};

// A new folder "<base>/<prefix>-XXXXXX" for what a measurement writes, removed with all it holds when
// the object goes; Path() is empty when it could not be made.
class CScratchFolder {
public:
  CScratchFolder(const std::filesystem::path& base, const char* prefix);
  ~CScratchFolder();
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

// Writes folder/VIDEO_TS with title set number (VTS_nn_ files): cells of vobusPerCell VOBUs of vobuSectors sectors, in
// parts of at most 0x3FFFF800 bytes, and its IFO and BUP (PGCs of t.cellsPerPgc cells, set before the call). False when a file cannot be written.
bool MakeTitleSet(CTitleSet& t, const std::filesystem::path& folder, std::uint32_t cells,
                  std::uint32_t vobusPerCell, std::uint32_t vobuSectors, std::uint32_t number = 1);
// A disc in folder/VIDEO_TS of sets title sets of cells cells in all (PGCs of cellsPerPgc cells, cells
// of vobusPerCell VOBUs of vobuSectors sectors) and a VMG made over them by `dvdauthor -T`, made
// once: a folder that holds the stamp of an earlier run is taken as it is. With forwardToLastVobu the
// NAV packs point ahead as CTitleSet::forwardToLastVobu says, with audioTrack the titles declare the
// audio packs' stream as CTitleSet::audioTrack says. False, with the reason on stderr, when it cannot
// be made.
bool MakeCachedDisc(const std::filesystem::path& folder, std::uint32_t sets, std::uint32_t cells,
                    std::uint32_t cellsPerPgc, std::uint32_t vobusPerCell, std::uint32_t vobuSectors,
                    bool forwardToLastVobu = false, bool audioTrack = false);
// Reads every part front to back in 1 MiB pieces; the bytes read.
std::uint64_t ReadSequentially(const CTitleSet& t);
// The titles of the set opened as the title set reader opens them (IFO tables, table test, blocks,
// button sets); null, with the messages on stderr, on failure.
CVobData* OpenTitles(const CTitleSet& t);
// Waits until the background scans of every data set of the disc are done, so that nothing else
// runs while a figure is taken.
void WaitForScans(const CDvd& dvd);

}  // namespace benchtitles
