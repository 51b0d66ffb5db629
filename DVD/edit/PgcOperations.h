#pragma once
// The edits of PGCs and their lists as the views offer them: each is one undo step named as the
// history shows it, begun and ended by a scoped change (also when the edit throws). An edit whose
// rule does not hold, or whose disc is not editable (a debug run), changes nothing, makes no step
// and answers false (or null).
#include <cstdint>
#include <optional>
#include <vector>

#include "DVD/ifo/DVDTypes.h"
#include "Shared/DynArray.h"

class CLanguageUnit;
struct CAudioControl;
struct CSubpictureControl;
class CPgc;
class CPgcList;

// The parts of a PGC "Paste PGC attributes" can copy (bits of one mask).
enum PgcAttributePart : std::uint16_t {
  PASTE_PRE_COMMANDS = 0x001,
  PASTE_POST_COMMANDS = 0x002,
  PASTE_CELL_COMMANDS = 0x004,
  PASTE_AUDIO = 0x008,
  PASTE_SUBPICTURES = 0x010,
  PASTE_USER_OPERATIONS = 0x020,
  PASTE_CLUT = 0x040,
  PASTE_LINKS = 0x080,
  PASTE_PLAYBACK = 0x100,
  PASTE_PARENTAL = 0x200,
};

// "Paste PGC attributes": the chosen parts of the source PGC become the target's. The category byte
// (title number, entry bit, menu type) stays the target's; prohibited operations go down to the
// cells the target plays. Nothing when no part is chosen.
bool PastePgcAttributes(CPgc& target, const CPgc& source, std::uint16_t parts);

// "edit color" (one entry chosen in a colour dialog) and "import CLUT" (a table read from a file):
// the PGC's colour lookup table becomes the given one.
bool EditPgcColor(CPgc& pgc, const CClut& table);
bool ImportPgcClut(CPgc& pgc, const CClut& table);

// The playback fields of "edit PGC attributes": links by PGC number (0 none), still time, playback mode.
struct CPgcPlayback {
  std::uint16_t next = 0;
  std::uint16_t previous = 0;
  std::uint16_t goUp = 0;
  std::uint8_t stillTime = 0;
  std::uint8_t playbackMode = 0;
};
CPgcPlayback GetPgcPlayback(const CPgc& pgc);
bool EditPgcAttributes(CPgc& pgc, const CPgcPlayback& playback);

// "Assign PGCs to title N" (title is 0-based): the chosen PGCs (numbers in the list, 0-based) become
// the title's. A PGC that comes from another title leaves its entry mark there unless it is to be
// this title's entry (then the first chosen PGC is), and a title that so lost its entry PGC gets its
// first remaining PGC as entry: every title keeps exactly one.
bool AssignPgcsToTitle(CPgcList& pgcs, std::uint32_t title, const CDynArray<std::uint16_t>& chosen, bool entry);
// "Set Entry PGC for title N": the PGC becomes the title's entry PGC.
bool SetTitleEntryPgc(CPgcList& pgcs, CPgc& pgc, std::uint32_t title);

// The PGC's choice of streams for its audio and sub-picture tracks: "disable audio track(s)",
// "edit audio track", "disable subpictures track(s)", "edit subpicture track". A disabled track's
// entry is empty. The domain's material is marked modified too when the streams its PGCs use
// changed (a stream lost its last user, or gained its first). Tracks beyond the PGC's entries are
// left alone.
bool DisablePgcAudioTracks(CPgc& pgc, const std::vector<std::uint32_t>& tracks);
bool EditPgcAudioTrack(CPgc& pgc, std::uint32_t track, const CAudioControl& entry);
bool DisablePgcSubpictureTracks(CPgc& pgc, const std::vector<std::uint32_t>& tracks);
bool EditPgcSubpictureTrack(CPgc& pgc, std::uint32_t track, const CSubpictureControl& entry);

// "edit selected blocks attributes": the cell attributes of the PGC's blocks (indexes) that the
// user changed; every other value stays each block's own. A block whose values changed is marked
// modified.
struct CPgcBlockAttributes {
  std::optional<std::uint8_t> commandNumber;
  std::optional<std::uint8_t> stillTime;
  std::optional<std::uint8_t> restricted;
  std::optional<std::uint8_t> seamless;
};
bool EditPgcBlockAttributes(CPgc& pgc, const std::vector<std::uint32_t>& blocks, const CPgcBlockAttributes& changes);

// "add pgc": a new empty PGC at the end of the list (a title PGC gets its first program). Null when refused.
CPgc* AddPgc(CPgcList& list);
// "add copied pgc": the copied PGCs, playing fresh copies of their blocks in the list's domain,
// at the end of the list: no menu type, not a title's, and the parental mask of the copy. The last
// one added, null when refused; streamsDiffer tells whether a copy's blocks have other streams
// than the domain's.
const CPgc* AddCopiedPgcs(CPgcList& list, bool& streamsDiffer);
// "duplicate": a copy of the PGC behind the list's last. A menu PGC's copy is no menu of any type;
// a title PGC's stays in its title but is not its entry.
CPgc* DuplicatePgc(CPgc& pgc);
// "duplicate": a copy of the language unit with its PGCs at the end of its list.
CLanguageUnit* DuplicateLanguageUnit(CLanguageUnit& unit);

// Players pick a menu language by its code: of two units of one list with one code the later is
// never reached. False when another unit of the unit's list has the code.
bool IsLanguageCodeFree(const CLanguageUnit& unit, std::uint16_t code);
// "set language code": refused when the code is not free.
bool SetLanguageCode(CLanguageUnit& unit, std::uint16_t code);
