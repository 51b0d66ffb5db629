#pragma once
// The disc-wide title numbers (TT_SRPT of the VMG): VMG title n names one title of one title set. The
// model keeps only which title set and which of its titles each VMG title means; the rest of a
// TT_SRPT entry (playback type, angles, chapters, parental mask, start sector) comes from the title set
// when the table is written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "Shared/DynArray.h"

class CMessageSink;

// A disc numbers at most this many titles, so no title set holds more.
inline constexpr std::uint32_t kMaxTitles = 99;

// One title of TT_SRPT, big-endian, 12 bytes:
//   0  1  playback type (kPlayback* bits)
//   1  1  number of angles
//   2  2  number of chapters
//   4  2  parental management mask
//   6  1  title set number (from 1)
//   7  1  title number within the title set (from 1)
//   8  4  start sector of the title set, counted from the first sector of VIDEO_TS.IFO
struct CTitleSearchEntry {
  static constexpr std::size_t kSize = 12;
  std::uint8_t m_bytes[kSize];
};
static_assert(sizeof(CTitleSearchEntry) == CTitleSearchEntry::kSize);

// TT_SRPT header: number of titles (2), reserved (2), end address = offset of the last byte (4).
inline constexpr std::size_t kTitleSearchHeaderSize = 8;

// Playback type bits of a TT_SRPT entry.
inline constexpr std::uint8_t kPlaybackNotSequential = 0x40;
inline constexpr std::uint8_t kPlaybackJumpInButtons = 0x0C;
inline constexpr std::uint8_t kPlaybackJumpInPrePost = 0x14;
inline constexpr std::uint8_t kPlaybackJumpInCells = 0x24;
// The two low bits come from the last byte of the PGC's user operations as stored.
inline constexpr std::uint8_t kPlaybackUserOperationBits = 0x03;

// 255 in either byte: the VMG title names nothing (its title set or title was deleted).
inline constexpr std::uint8_t kUndefinedVmgTitlePart = 255;

struct CVmgTitleEntry {
  std::uint8_t titleSet = kUndefinedVmgTitlePart;  // index, from 0
  std::uint8_t title = kUndefinedVmgTitlePart;     // index within the title set, from 0

  bool operator==(const CVmgTitleEntry&) const = default;
};

// What TT_SRPT needs of one title set that has just been written.
struct CTitleSetFacts {
  struct Title {
    std::uint8_t playbackType = 0;
    std::uint8_t angles = 0;
    std::uint16_t chapters = 0;
    std::uint16_t parentalMask = 0;
  };
  std::uint64_t ifoBytes = 0;          // one IFO; the BUP is as large
  std::uint64_t menuOutputBytes = 0;   // the menu VOB as written
  std::uint64_t titleOutputBytes = 0;  // the title VOBs as written
  std::vector<Title> titles;
};

class CVmgTitles : public CDvdNode {
public:
  explicit CVmgTitles(CDvdNode* vmg);
  CVmgTitles(const CVmgTitles& source, CDvdNode* vmg);
  CVmgTitles& operator=(const CVmgTitles&) = delete;

  CVmgTitles* Self() override { return this; }
  const CVmgTitles* SelfConst() const override { return this; }
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override;
  std::uint32_t GetVmgTitleCount() const override { return m_entries.GetCount(); }

  std::uint32_t GetCount() const { return m_entries.GetCount(); }
  const CVmgTitleEntry& GetEntry(std::uint32_t i) const { return m_entries[i]; }
  void SetEntry(std::uint32_t i, const CVmgTitleEntry& entry);
  std::uint32_t AddEntry(const CVmgTitleEntry& entry);
  void Clear();
  void Assign(const CVmgTitles& source);

  bool HasBreakpointAt(std::uint32_t i) const { return i < m_breakpoints.GetCount() && m_breakpoints[i] != 0; }
  void SetBreakpointAt(std::uint32_t i, bool on);
  void ClearBreakpoints();

  // The title node VMG title i designates (field 0), or the null reference and the reason.
  CFieldRef ResolveTitle(std::uint32_t i, std::string* message) const;
  // The VMG titles that name a title set or a title the disc does not have, as the import tells the
  // user of them: one text each ("title 3 names VTS 5 of 2").
  std::vector<std::string> DescribeMissingTargets() const;
  // "delete VMG title(s)": commands naming it lose the reference, later VMG titles move down one.
  bool DeleteTitle(std::uint32_t i);
  // Deletes, as DeleteTitle and from the last, every VMG title that plays title set `titleSet` (an
  // index, from 0) or, when `title` is given, that title of it: a VMG title left naming nothing is
  // one no player plays and the export refuses. Each is noted to notes (when given) under the number
  // it had before the edit.
  void DeleteTitlesPlaying(std::uint32_t titleSet, std::optional<std::uint32_t> title, CMessageSink* notes);
  // Follows a renumbering of title sets (REF_TITLE_SET) or of the titles of title set `limit`
  // (REF_VTS_TITLE); numbers are from 1. True when an entry changed.
  bool Renumber(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);

  // Appends the titles of a TT_SRPT image; only the title set and title numbers are kept (a stored 0
  // reads as undefined). The table is refused, with nothing appended, when its titles lie beyond the
  // bytes there are.
  bool ReadTitleTable(CMessageSink& sink, const std::uint8_t* table, std::size_t available);
  // Writes TT_SRPT into zeroed memory of room bytes. vmgBytes: where title set 1 starts (both VMG IFOs
  // and the menu VOB). Stops with an error at the first VMG title that names a missing title set or
  // title, or when the table does not fit.
  bool WriteTitleTable(CMessageSink& sink, std::uint8_t* table, std::size_t room, std::uint64_t vmgBytes,
                       const std::vector<CTitleSetFacts>& titleSets) const;

private:
  CDynArray<CVmgTitleEntry> m_entries;
  CDynArray<std::uint8_t> m_breakpoints;
};

// Bytes TT_SRPT takes: 8 + 12 for every title the title sets have, or for every VMG title when there
// are more of those (a read disc may list more VMG titles than its title sets hold).
std::uint32_t GetTitleTableSize(std::uint32_t titleSetTitles, std::uint32_t vmgTitles);
