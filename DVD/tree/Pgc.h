#pragma once
// A program chain (PGC): the unit of playback of a DVD domain. A list of cells grouped into programs,
// with pre, post and cell commands, links to other PGCs, stream controls, a still time, a playback
// mode and a colour table. The PGC owns no material: its PGC blocks play angle blocks of the angle
// block list of its domain.
//
// Where PGCs live: the title PGCs of a title set in its CPgcList (node type 6); menu PGCs in language
// units (type 5, which extend CPgcList); the First Play PGC on its own under the VMG.
//
// Bodies: Pgc.cpp holds the model and its queries, PgcIfo.cpp the IFO form (PGCI), PgcTimeMap.cpp the
// time map of a title PGC (VTS_TMAP), PgcRecord.cpp the project record.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/PgcIfoRecords.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/PgcBlockList.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/DynArray.h"

class CAngleBlock;
class CAngleBlockList;
class CBlockCellIndex;
class CCellRangeRegistry;
class CInStream;
class CMessageSink;
class COutStream;
class CPgcList;
class CProgressSink;
class CStreamSet;
class CTitleList;
class CVobCell;

// A PGC link whose target PGC was deleted.
inline constexpr std::uint16_t kDeletedPgcLink = 0xFFFD;
// The go-up link of a menu PGC that has none.
inline constexpr std::uint16_t kNoMenuGoUp = 0xFFFF;
// The still time that never ends.
inline constexpr std::uint8_t kInfiniteStill = 255;
// A PGC has at most 255 cells: its cell count is one byte in PGC_GI.
inline constexpr std::uint32_t kMaxPgcCells = 255;

// Menu types of the category byte of a menu PGC (bits 0-3).
enum MenuType : std::uint8_t {
  MENU_NONE = 0,
  MENU_TITLE = 2,
  MENU_ROOT = 3,
  MENU_SUBPICTURE = 4,
  MENU_AUDIO = 5,
  MENU_ANGLE = 6,
  MENU_CHAPTERS = 7,
};
inline constexpr std::uint8_t kPgcEntryBit = 0x80;
inline constexpr std::uint8_t kTitleNumberMask = 0x7F;
inline constexpr std::uint8_t kMenuTypeMask = 0x0F;

// "Title", "Root", "Sub-picture", "Audio", "Angle", "Chapters"; empty for other types.
const char* MenuTypeName(std::uint8_t type);

// Audio stream control entry: the stream a track plays.
struct CAudioControl {
  std::uint8_t stream = 0;     // 0-7
  std::uint8_t available = 0;  // 0 or 1
};
// Sub-picture stream control entry: the streams a track plays per display mode.
struct CSubpictureControl {
  std::uint8_t streams[4] = {};  // 4:3, wide, letterbox, pan-scan; 0-31 each
  std::uint8_t available = 0;
};

// The plain fields of a PGC, copied as one.
struct CPgcFields {
  std::uint8_t category = 0;
  std::uint16_t parentalMask = 0;
  std::uint8_t userOperations[4] = {};  // as stored in PGC_GI bytes 8-11
  CAudioControl audio[8];
  CSubpictureControl subpictures[32];
  std::uint16_t next = 0;
  std::uint16_t previous = 0;
  std::uint16_t goUp = 0;
  std::uint8_t stillTime = 0;
  std::uint8_t playbackMode = 0;
  CClut clut{};  // 16 x (reserved, Y, Cr, Cb)
};

static_assert(sizeof(CClut) == 64, "a colour table is its 64 stored bytes");

// How a PGC's time map is laid out: an entry every `unit` seconds (interval in 90 kHz ticks), the
// first at one unit, `entries` of them; 0 entries for a PGC that gets an empty map.
struct CTimeMapPlan {
  std::uint32_t unit = 0;
  std::uint32_t entries = 0;
  std::uint64_t interval = 0;
};

// Old-to-new angle block pairs of a copy; a given map holds every angle block the source plays.
using CAngleBlockPairs = CAngleBlockList::CBlockPairs;

class CPgc : public CDvdNode {
public:
  // Record version 5 (versions 1 to 5 read).
  static constexpr std::uint8_t kVersion = 5;

  // An empty PGC: every field zero, empty command groups, no blocks, no programs.
  CPgc(std::uint8_t menu, CDvdNode* parent);
  // A copy of the source under a new parent (CopyContents with the map and keep identity).
  CPgc(const CPgc& source, const CAngleBlockPairs* map, CDvdNode* parent, bool keepIdentity);
  CPgc(const CPgc&) = delete;
  CPgc& operator=(const CPgc&) = delete;
  ~CPgc() override;

  // A new PGC with this one's content under another parent, with a new serial number.
  std::unique_ptr<CPgc> Clone(CDvdNode* parent) const;
  // Reset, then the source's fields, command groups, blocks (playing the mapped angle blocks, or the
  // same ones without a map) and program map; with keepIdentity also its flags and serial.
  void CopyContents(const CPgc& source, const CAngleBlockPairs* map, bool keepIdentity);
  // Clears everything but the menu flag; the PGC's own modified flag is not touched.
  void Reset();

  // Node operations.
  int IndexOfChild(const CDvdNode* child) const override;
  CPgc* Self() override { return this; }
  const CPgc* SelfConst() const override { return this; }
  // The tree hands out its nodes for change; a PGC answers for itself as its blocks answer for it.
  CPgc* GetOwningPgc() const override { return const_cast<CPgc*>(this); }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  // Notices from angle blocks and the tree (codes of NodeNotifyCode).
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override;

  // Fields.
  std::uint8_t IsMenu() const { return m_menu; }
  // A PGC pasted into another domain takes that domain's menu flag.
  void SetMenuFlag(std::uint8_t menu) { m_menu = menu; }
  CPgcFields& Fields() { return m_fields; }
  const CPgcFields& Fields() const { return m_fields; }
  std::uint8_t GetTitleNumber() const { return m_fields.category & kTitleNumberMask; }
  std::uint8_t GetMenuType() const { return m_fields.category & kMenuTypeMask; }
  // The fields a view writes without a model operation; each marks the PGC modified. A link field is
  // 2 (NextPGC), 3 (PrevPGC) or 4 (GoUpPGC), other fields are ignored; so are tracks beyond 8 audio
  // and 32 sub-picture control entries.
  void SetCategory(std::uint8_t category);
  void SetLink(std::uint8_t field, std::uint16_t pgcNumber);
  void SetStillTime(std::uint8_t seconds);
  void SetPlaybackMode(std::uint8_t mode);
  void SetParentalMask(std::uint16_t mask);
  void SetAudioControl(std::uint32_t track, const CAudioControl& entry);
  void SetSubpictureControl(std::uint32_t track, const CSubpictureControl& entry);
  CCommandGroup& GetPreCommands() { return m_pre; }
  CCommandGroup& GetPostCommands() { return m_post; }
  CCommandGroup& GetCellCommands() { return m_cell; }
  const CCommandGroup& GetPreCommands() const { return m_pre; }
  const CCommandGroup& GetPostCommands() const { return m_post; }
  const CCommandGroup& GetCellCommands() const { return m_cell; }
  CPgcBlockList& GetBlocks() { return m_blocks; }
  const CPgcBlockList& GetBlocks() const { return m_blocks; }
  CPgcBlock* GetBlock(std::uint32_t i) const { return m_blocks.GetBlock(i); }
  std::uint32_t GetBlockCount() const { return m_blocks.GetCount(); }
  // Entry i: index of the block where program i + 1 starts.
  CDynArray<std::uint8_t>& GetProgramMap() { return m_programs; }
  const CDynArray<std::uint8_t>& GetProgramMap() const { return m_programs; }
  std::uint32_t GetProgramCount() const { return m_programs.GetCount(); }

  // Domain, list and blocks.
  std::uint8_t GetDomain() const;
  // The First Play PGC: the one the VMG holds (it has no list).
  bool IsFirstPlay() const { return GetDomain() == DOMAIN_FP; }
  CPgcList* GetList() const;
  // The angle block list whose blocks this PGC's blocks play (null outside a domain).
  CAngleBlockList* GetDomainBlocks() const;
  CAngleBlockList* GetAngleBlockList() const { return GetDomainBlocks(); }

  // Cells and programs.
  std::uint32_t GetCellCount() const;
  std::uint32_t GetFirstCellOfBlock(std::uint32_t i) const;
  int FindBlockOfCell(std::uint32_t cell) const;
  int GetProgramOfBlock(std::uint32_t block) const;
  bool IsInSameTitle(std::uint32_t index) const;
  std::uint32_t GetMaxAngleCount() const;
  void CollectAngleBlocks(CDynArray<CAngleBlock*>& list) const;

  // Link resolution (field 2 next, 3 previous, 4 go-up): the target PGC (field 0) or a null
  // reference; *message gets the reason of a broken link, and is empty otherwise.
  CFieldRef ResolveLink(std::uint8_t field, std::string* message) const;

  // Facts the title table and the views need.
  bool HasButtons() const;
  bool HasInfiniteStill() const;
  bool HasJumpInPrePostCommands() const;
  bool HasJumpInCellCommands() const;
  bool HasJumpInButtonCommands() const;
  std::uint16_t GetUsedRegisterMask() const;
  // 25 or 30: the rate of the first cell of the domain's first angle block, else of the domain's
  // video standard.
  std::uint32_t GetFrameRate() const;
  CTimeCode GetPlaybackTime() const;
  // Bytes of the distinct cells the PGC plays as the export writes them (the domain's stream masks).
  std::uint64_t GetExportSize() const;
  // Adds the streams its available tracks select: audio track t's stream to audio[t], the streams of
  // sub-picture track t for the display modes of a domain whose first video attribute byte is video
  // to subpictures[t].
  void AddTrackStreams(std::uint32_t audio[8], std::uint32_t subpictures[32], std::uint8_t video) const;

  // Time map (PgcTimeMap.cpp). A PGC gets entries only when it alone plays its title from start to end
  // in sequence, lasts at least a second and has no infinite still; every other PGC an empty map.
  CTimeMapPlan GetTimeMapPlan() const;
  // The same when the caller knows whether the PGC's title is played by this PGC alone
  // (CPgcList::IsOneSequentialPgcTitle), which is a walk over the whole list.
  CTimeMapPlan GetTimeMapPlan(bool oneSequentialPgcTitle) const;
  // Bytes of the PGC's VTS_TMAP: 4 + 4 per planned entry.
  std::uint32_t GetTimeMapSize() const;
  static std::uint32_t GetTimeMapSize(const CTimeMapPlan& plan);
  // Writes the map into zeroed memory of at least GetTimeMapSize bytes (room), its entries from the
  // output VOBU sectors and times of the cells' last export. False after a cancel through the
  // progress sink (the message sink is told) or when the room is too small.
  bool BuildTimeMap(CMessageSink& sink, std::uint8_t* out, std::size_t room, CProgressSink* progress) const;
  bool BuildTimeMap(CMessageSink& sink, std::uint8_t* out, std::size_t room, CProgressSink* progress,
                    const CTimeMapPlan& plan) const;

  // IFO form (PgcIfo.cpp). The reader never reads past the available bytes; false when the PGC is
  // refused (the reason went to the sink). The cells are looked up in index, the domain's index of
  // blocks (made from blocks when null); a blank block made for a missing cell is added to it.
  bool ReadIfo(CMessageSink& sink, const CPgcCategory& category, CAngleBlockList& blocks, const std::uint8_t* pgc,
               std::size_t available, CBlockCellIndex* index = nullptr);
  // Writes the PGC into zeroed memory of at least GetIfoSize bytes (room); false after an error.
  bool WriteIfo(CMessageSink& sink, std::uint8_t* out, std::size_t room) const;
  std::uint32_t GetIfoSize() const;

  // Edits (PgcEdit.cpp). Block and program edits renumber every reference that names a cell or a
  // program of this PGC (its commands; with separate set or through notices also the button commands
  // of the blocks, through a CCellRangeRegistry).
  std::uint32_t AddBlock();
  std::uint32_t AddProgram();
  // The new block's position; -1 when no blank block could be made.
  int InsertBlock(std::uint32_t i, bool before, CAngleBlock* angleBlock, bool separate);
  // A deletion that takes a title's chapter with its program tells notes (when given) which went.
  bool DeleteBlock(std::uint32_t i, bool removeUnused, CMessageSink* notes = nullptr);
  bool DeleteProgram(std::uint32_t p, bool forced, CMessageSink* notes = nullptr);
  bool DeleteProgramAndBlocks(std::uint32_t p, bool removeUnused, CMessageSink* notes = nullptr);
  int InsertProgram(std::uint32_t b);
  void MoveProgramUp(std::uint32_t p);
  void MoveProgramDown(std::uint32_t p);
  void ShiftProgramMap(std::uint32_t i, int delta);
  // Whether count more cells fit the PGC (kMaxPgcCells); why (when given) gets the reason, naming
  // the limit, when not. Every edit that gives a PGC cells asks it before it changes anything.
  bool CanAddCells(std::uint32_t count, std::string* why = nullptr) const;
  // Whether a new blank block fits: one more cell in the PGC and one more block in its domain (what
  // "add cell", "insert block" and "add program" make).
  bool CanAddBlankBlock(std::string* why = nullptr) const;
  // Whether a blank block inserted before (or after) block i fits: one more cell in the PGC, and in
  // its domain the block and the private copies that the shift of the cells after it makes.
  bool CanInsertBlankBlock(std::uint32_t i, bool before, std::string* why = nullptr);
  // The private copies a shift of this PGC's cell (kind REF_CELL) or program (REF_PROGRAM) numbers
  // makes (pairs as RegisterCellRanges takes them): blocks whose button commands name the cells or
  // programs, played also where the numbers stay. The PGC blocks of `leaving` (those a deletion
  // takes out) play nothing afterwards, so no copy is counted for them.
  std::uint32_t CountShiftCopies(std::uint8_t kind, const std::vector<std::pair<std::uint32_t, int>>& pairs,
                                 const std::set<const CPgcBlock*>* leaving = nullptr);
  // Whether those copies of a shift of the program numbers (InsertProgram) fit the domain.
  bool ProgramShiftFits(const std::vector<std::pair<std::uint32_t, int>>& pairs, std::string* why = nullptr);
  // The private copies deleting these programs (indexes, ascending) makes: blocks whose buttons name
  // the programs after them, and in a title PGC those naming the chapters that go with them.
  std::uint32_t CountProgramDeletionCopies(const std::vector<std::uint32_t>& programs,
                                           const std::set<const CPgcBlock*>* leaving = nullptr);
  // Whether those copies fit the domain (DeleteProgram, and DeleteBlock of a program's only block).
  bool ProgramDeletionFits(const std::vector<std::uint32_t>& programs, std::string* why = nullptr);
  // Appending: the other PGC's blocks, cell commands and programs after this PGC's, with its cell and
  // program references shifted (the other PGC plays blocks of this PGC's domain already).
  // A PGC that selected no audio and no sub-picture track takes the copy's (SelectMaterialStreams).
  bool CanAppend(const CPgc& other) const;
  std::uint32_t Append(const CPgc& copy);
  // Material that reaches a PGC selecting no audio and no sub-picture track (appended, or pasted or
  // replaced over a blank it played) is heard and its sub-pictures offered: the PGC takes the tracks
  // of model when that selects some, else track t plays stream t for each stream of its first
  // material; either way no more tracks than its domain's attributes describe (a menu's, First Play's
  // among them, one of each). A PGC that selects some track, or plays no material, is left as it is.
  // True when it changed.
  bool SelectMaterialStreams(const CPgc* model = nullptr);
  bool FindBlocksWithCellCommand(std::uint32_t index, CDynArray<CPgcBlock*>* list) const;
  // The titles of the title set whose title PGC this is (null elsewhere).
  CTitleList* FindTitleList() const;

  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);
  bool RenumberCellReferences(std::uint32_t cellsBefore, int delta);
  bool RenumberProgramReferences(std::uint32_t programIndex, int delta);
  // One (first reference number that moves, delta) pair per place where the numbering changes, in
  // increasing order; end is the last number. Every PGC block but those playing leaveOut and those
  // of `leaving` is registered.
  using CRangePairs = std::vector<std::pair<std::uint32_t, int>>;
  void RegisterCellRanges(const CRangePairs& pairs, std::uint32_t end, const CAngleBlock* leaveOut,
                          CCellRangeRegistry& registry, const std::set<const CPgcBlock*>* leaving = nullptr);

  void UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value);
  void SetProhibitedOperations(std::uint32_t word);
  // Every block, last to first, plays blank material of its own (a private copy hidden); Restore
  // brings back the material of every block's angle block that can be restored.
  void HideAllBlocks(bool removeUnused);
  void RestoreAllBlocks();
  // Some block's angle block can be restored.
  bool HasHiddenBlocks() const;
  void RemoveParentalManagement();
  // Mode 1 bypasses hidden blocks (a blank stock cell without a cell command) with "Link Cell"
  // commands, reporting runs it cannot bypass to the sink when one is given; modes 2 and 3 are the
  // merge's rewrites (CCommandGroup::TransformCommands).
  bool TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg, CMessageSink* sink = nullptr);
  bool CheckCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg) const;
  void AddPostToPreCommands(bool removePost);
  // The cell commands become a copy of the group's (commands and breakpoint marks). A block whose
  // number names a line the copy does not hold names none (0), as when its line is deleted; the
  // numbers of those blocks (0-based) are returned.
  std::vector<std::uint32_t> ReplaceCellCommands(const CCommandGroup& group);

  // Project record (PgcRecord.cpp).
  bool Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const;
  bool Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map, CProgressSink* progress);
  // The rules the load keeps, also kept by every edit (EditLimits.h): a cell command number names a
  // line of the cell commands (0 none), and a program starts at a block of the PGC.
  bool NamesCellCommand(std::uint32_t number) const { return number <= m_cell.GetCount(); }
  bool StartsAtBlock(std::uint32_t start) const { return start < m_blocks.GetCount(); }

private:
  const CStreamSet* GetDomainStreamSet() const;
  bool ReadCommands(CMessageSink& sink, const std::uint8_t* pgc, std::size_t available, std::uint16_t offset);
  bool ReadCells(CMessageSink& sink, const CPgcGeneralInfo& info, CAngleBlockList& blocks, const std::uint8_t* pgc,
                 std::size_t available, CBlockCellIndex* index);
  bool ReadProgramMap(CMessageSink& sink, const CPgcGeneralInfo& info, const std::uint8_t* pgc, std::size_t available);
  void AddCell(CMessageSink& sink, std::uint32_t number, const CCellPlaybackInfo& playback,
               CAngleBlock* angleBlock, std::uint32_t angle, std::uint16_t vobId, std::uint8_t cellId, bool* refused);

  std::uint8_t m_menu;
  CPgcFields m_fields;
  CCommandGroup m_pre;
  CCommandGroup m_post;
  CCommandGroup m_cell;
  CPgcBlockList m_blocks;
  CDynArray<std::uint8_t> m_programs;
};

// The playback time of a cell: end PTM of its last VOBU minus start PTM of its first, at the cell's
// own rate (25 when its first PCI's cell elapsed time says so, else 30).
CTimeCode GetCellPlaybackTime(const CVobCell& cell);

// A new angle block with one blank stock cell (of the video standard of the list's material, else of
// the disc) carrying the VOB id and cell id, inserted after the given block or appended. Null when
// the stock material cannot be made.
CAngleBlock* CreateBlankBlock(const CPgc* pgc, CAngleBlockList& list, std::uint16_t vobId, std::uint8_t cellId,
                              CAngleBlock* after);
