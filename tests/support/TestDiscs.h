#pragma once
// The test discs as the tests see them: their IFO files with the table sectors the IFO announces,
// their VOB domains (opened as data sets the way the import opens them) and the description of their
// menu buttons (buttons.tsv, written by tests/fixtures/make-discs.sh).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "tests/support/TestSupport.h"

class CMessageSink;
class CProgressSink;
class CVobData;

namespace testsupport {

// Byte offsets in VMGI_MAT / VTSI_MAT of the sectors of the address tables.
inline constexpr std::size_t kIfoMenuCellTable = 0xD8;   // VMGM_C_ADT / VTSM_C_ADT
inline constexpr std::size_t kIfoMenuVobuMap = 0xDC;     // VMGM_VOBU_ADMAP / VTSM_VOBU_ADMAP
inline constexpr std::size_t kIfoTitleCellTable = 0xE0;  // VTS_C_ADT (title sets only)
inline constexpr std::size_t kIfoTitleVobuMap = 0xE4;    // VTS_VOBU_ADMAP (title sets only)

// The management table (CVmgiMat or CVtsiMat) at the start of an IFO image, and an edit of it
// written back into the image.
template <class Mat>
Mat MatOf(const std::vector<std::uint8_t>& ifo) {
  Mat mat;
  std::memcpy(mat.GetBytes(), ifo.data(), std::min(ifo.size(), Mat::kSize));
  return mat;
}
template <class Mat, class Edit>
void EditMat(std::vector<std::uint8_t>& ifo, Edit edit) {
  Mat mat = MatOf<Mat>(ifo);
  edit(mat);
  std::memcpy(ifo.data(), mat.GetBytes(), std::min(ifo.size(), Mat::kSize));
}

// The discs tests/fixtures/make-discs.sh builds.
inline const char* const kTestDiscs[] = {"pal_simple", "pal_menus", "ntsc_menus", "multiangle", "pal_languages", "pal_wide"};

// "VIDEO_TS.IFO" for the VMG (0), "VTS_nn_0.IFO" for title set nn.
std::string IfoName(int vts);
// "VIDEO_TS.VOB" for the VMG, "VTS_nn_p.VOB" for part p of title set nn (0: its menus).
std::string VobName(int vts, int part);
// True when the disc was built (its VIDEO_TS.IFO exists).
bool DiscPresent(const std::string& disc);

// One IFO file of a test disc, whole.
struct IfoFile {
  std::string disc;
  std::filesystem::path videoTs;  // the disc's VIDEO_TS folder
  std::string name;               // VIDEO_TS.IFO or VTS_nn_0.IFO
  int titleSet = 0;               // 0 for the VMG
  std::vector<std::uint8_t> bytes;

  bool IsVmg() const { return titleSet == 0; }
  // Sectors of the menu and title C_ADT / VOBU_ADMAP (title ones 0 for the VMG).
  std::uint32_t MenuCellTable() const;
  std::uint32_t MenuVobuMap() const;
  std::uint32_t TitleCellTable() const;
  std::uint32_t TitleVobuMap() const;
};

// Every IFO of every test disc built so far, discs in name order.
std::vector<IfoFile> AllIfoFiles();

// One VOB domain of a disc (VMG menus, or the menus or titles of one title set) as its IFO
// describes it.
struct DiscDomain {
  std::string disc;
  std::filesystem::path videoTs;
  int vts = 0;  // 0 = VMG
  bool menu = false;
  std::uint32_t cellTableSector = 0;
  std::uint32_t vobuMapSector = 0;
  std::string ifoName;

  // "pal_menus/vmgm", "pal_menus/vts1m", "pal_menus/vts1t".
  std::string Name() const;
  // The VIDEO_TS folder with a trailing '/', as the IFO readers pass folders.
  std::string Folder() const;
  // The VOB files of the domain, in sector order.
  std::vector<std::filesystem::path> VobFiles() const;
  // Their bytes, one after the other.
  std::vector<std::uint8_t> VobBytes() const;
};

// Every domain with material (both table sectors set) of the given discs.
std::vector<DiscDomain> AllDomains();
// One domain of a disc; nullopt when the disc is not built or the domain has no tables.
std::optional<DiscDomain> FindDomain(const std::string& disc, int vts, bool menu);

// Tables and attributes of a domain.
struct DomainTables {
  CStreamSet streams;
  CCellAddressList cells;
  CVobuAddressList vobus;
};
// Reads them from the domain's IFO in videoTs (the disc's own folder or a copy of it).
bool ReadTables(const DiscDomain& domain, const std::filesystem::path& videoTs, DomainTables& out);
bool ReadTables(const DiscDomain& domain, const std::filesystem::path& videoTs, CStreamSet& streams,
                CCellAddressList& cells, CVobuAddressList& vobus);
// Opens the domain's data set in videoTs from the IFO's tables, as the import does; null when the
// tables cannot be read or the open fails.
CVobData* OpenDomain(CMessageSink& sink, const DiscDomain& domain, const std::filesystem::path& videoTs,
                     bool check = true, CProgressSink* progress = nullptr);

// Copies a disc's VIDEO_TS folder into to (made when missing); returns to.
std::filesystem::path CopyDisc(const std::string& disc, const std::filesystem::path& to);

// Damages the NAV pack at the sector of a VOB file: it names lbn as its own sector (nv_pck_lbn).
void SetNavPackLbn(const std::filesystem::path& vob, std::uint32_t sector, std::uint32_t lbn);

// One line of a disc's buttons.tsv: a button of one menu PGC, its rectangle, its neighbours and the
// command text it was authored with.
struct ButtonRow {
  std::string domain;  // "vmgm" or "vtsN"
  int pgc = 0;
  int button = 0;
  std::string name;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int up = 0, down = 0, left = 0, right = 0;
  std::string command;
};
// The rows of a disc's buttons.tsv (empty when there is none); lines that are not 13 tab-separated
// fields are skipped and, when badLines is given, collected there.
std::vector<ButtonRow> ReadButtonTable(const std::string& disc, std::vector<std::string>* badLines = nullptr);
std::filesystem::path ButtonTablePath(const std::string& disc);

// Discs a test makes in a folder of its own with ffmpeg and dvdauthor: NTSC testsrc2 video without
// sound in groups of 15 pictures. Each returns the VIDEO_TS folder, empty when a tool
// failed. Without sound, every VOBU after the first follows a video pack whose packet ends in
// padding.
// One title of one 720 x 480 cell lasting seconds; open groups begin with B pictures that predict from the
// last picture of the group before.
std::filesystem::path MakeNtscDisc(const std::filesystem::path& dir, double seconds, bool openGops);
// One title set of 352 x 240 cells one VOBU (half a second) long each, in titles of at most 200 cells.
std::filesystem::path MakeManyCellDisc(const std::filesystem::path& dir, int cells);
// One title of four PGCs chained as episodic discs are built: PGC n's NextPGC link names PGC n + 1
// and its PrevPGC link PGC n - 1; each PGC plays two chapters of one 352 x 240 cell (half a second)
// each, 8 chapters in all. PGCs 1 and 4 end in a NOP post command (the NextPGC link follows it), PGC 2
// in LinkNextPGC, PGC 3 in LinkPGCN 4. The cells numbered in stills (from 1, counted across the
// title: cell 2 is PGC 1's second) end in an endless still. dvdauthor writes four titles of one PGC;
// the IFOs are then patched into one title, as a disc made of linked PGCs stands.
std::filesystem::path MakeChainedTitleDisc(const std::filesystem::path& dir, const std::vector<int>& stills = {});

}  // namespace testsupport
