#pragma once
// The edits of PGCs and their lists as the views offer them: each is one undo step named as the
// history shows it, begun and ended by a scoped change (also when the edit throws). An edit whose
// rule does not hold, or whose disc is not editable (a debug run), changes nothing, makes no step
// and answers false (or null).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DVD/ifo/DVDTypes.h"
#include "Shared/DynArray.h"

class CLanguageUnit;
class CLanguageUnitList;
class CMessageSink;
class CVmg;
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
// cells the target plays. Pasted cell commands replace the target's: a block that ran a line the
// pasted ones do not hold runs none, which a warning to the notes (when given) names. Nothing when no
// part is chosen.
bool PastePgcAttributes(CPgc& target, const CPgc& source, std::uint16_t parts, CMessageSink* notes = nullptr);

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

// The most PGCs one list holds: the IFO's table of PGCs and the project record count them in 16 bits.
inline constexpr std::uint32_t kMaxPgcsInList = 0xFFFF;
// Whether count more PGCs fit the list ("add pgc", "add copied pgc", "duplicate" check it and the
// menus enable them by it); why (when given) gets the reason when not.
bool CanAddPgcs(const CPgcList& list, std::uint32_t count, std::string* why = nullptr);
// "add pgc": a new empty PGC at the end of the list (a title PGC gets its first program, a blank
// block of the domain). Null when refused: the list is full (CanAddPgcs) or the domain's blocks are
// (the reason goes to notes, when given).
CPgc* AddPgc(CPgcList& list, CMessageSink* notes = nullptr);
// Whether "add copied pgc" fits: the copied PGCs in the list, and the fresh copies of their
// blocks in the list's domain. why (when given) gets the reason when not.
bool CanAddCopiedPgcs(const CPgcList& list, std::string* why = nullptr);
// "add copied pgc": the copied PGCs, playing fresh copies of their blocks in the list's domain,
// at the end of the list: no menu type, not a title's, and the parental mask of the copy. The last
// one added, null when refused (nothing copied, or where CanAddCopiedPgcs says no: the reason goes
// to notes, when given); streamsDiffer tells whether a copy's blocks have other streams than the
// domain's.
const CPgc* AddCopiedPgcs(CPgcList& list, bool& streamsDiffer, CMessageSink* notes = nullptr);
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

// "set operations": the PGC's word of prohibited user operations, and the word of every cell it
// plays (their words may differ from the PGC's, so an unchanged word is set too). A step of the
// PGC's domain, placed at the PGC.
bool SetPgcProhibitedOperations(CPgc& pgc, std::uint32_t word);
// "add pgc" on the VMG: its First Play PGC, refused when it has one. A step of the VMG.
CPgc* AddFirstPlayPgc(CVmg& vmg);
// "delete pgc": the PGC leaves its list (references to later PGCs are renumbered, blocks no PGC
// plays any more leave the disc), the First Play PGC its VMG. A step of the domain, placed where
// the PGC was held (its list, the VMG).
bool DeletePgc(CPgc& pgc);
// "delete all pgcs in ": every PGC of a title set's title PGCs (a language unit is refused). A step
// of the title set.
bool DeleteAllTitlePgcs(CPgcList& list);
// Whether the last copied PGC can be appended to the PGC: a PGC is copied, the PGC can take it
// (CPgc::CanAppend: cells and programs) and the fresh copies of its blocks fit the PGC's domain.
// why (when given) gets the reason of a limit that stops it.
bool CanAppendCopiedPgc(const CPgc& pgc, std::string* why = nullptr);
// "append copied pgc": the PGC plays, behind its own cells, the last copied PGC's programs and cells
// on fresh copies of its blocks in this PGC's domain. Refused where CanAppendCopiedPgc says no (the
// reason of a limit goes to `warnings`). Streams and track assignments that differ from the
// PGC's are one warning through `warnings` (when given). A step of the domain.
bool AppendCopiedPgc(CPgc& pgc, CMessageSink* warnings);
// Whether the title PGC may be given to a title: its title set has titles, and either its title
// number names none of them or no chapter plays it.
bool CanAssignToTitle(const CPgc& pgc);
// "Assign to title N" (title 0-based): the PGC's title number becomes N, and with entry it becomes
// the title's entry PGC. Refused where CanAssignToTitle says no or for a title the set has not.
bool AssignPgcToTitle(CPgc& pgc, std::uint32_t title, bool entry);
// "set menu type": the menu PGC becomes its list's menu of that type and the PGC that was it loses
// the type; MENU_NONE takes the PGC's type away. The VMG's menus know only the title menu, a title
// set's menus all the others. A step of the list, placed at the PGC.
bool SetPgcMenuType(CPgc& pgc, std::uint8_t type);
// "add post to pre commands": the post commands are added behind the pre commands (they stay
// post commands too).
bool AddPostCommandsToPre(CPgc& pgc);

// "add LU": a new empty language unit (code 0) at the end of the VMG's or a title set's units. A
// step of the domain.
CLanguageUnit* AddMenuLanguageUnit(CLanguageUnitList& units);
// "delete LU": the unit goes with its PGCs, and the menu blocks no PGC plays any more with it. A
// step of the domain, placed at the list.
bool DeleteMenuLanguageUnit(CLanguageUnit& unit);
// "move LU up" (offset -1) / "move LU down" (+1): the unit changes places with its neighbour.
// Refused at the end it would leave the list from. A step of the list.
bool MoveMenuLanguageUnit(CLanguageUnit& unit, int offset);
