#pragma once
// One title of a title set: what a viewer selects by number inside the title set, a list of chapters
// (parts of title) that point into the title set's title PGCs. The model holds PGC and program indexes
// from 0 (0xFFFF undefined); the IFO and the user count them from 1.
#include <cstdint>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "Shared/DynArray.h"

class CCellRangeRegistry;
class CInStream;
class CMessageSink;
class COutStream;
class CPgc;
class CPgcList;
class CProgressSink;
class CTitleList;

inline constexpr std::uint16_t kUndefinedChapterPart = 0xFFFF;
// A title has at most this many chapters.
inline constexpr std::uint32_t kMaxChapters = 999;

// A chapter: the PGC (index in the title PGC list) and the program in it where the chapter starts.
struct CChapter {
  std::uint16_t pgc = kUndefinedChapterPart;
  std::uint16_t program = kUndefinedChapterPart;

  bool operator==(const CChapter&) const = default;
};

// One chapter entry of VTS_PTT_SRPT, big-endian, both numbers from 1 (0 undefined):
//   0  2  PGCN   the PGC's number in VTS_PGCIT
//   2  2  PGN    the program's number in that PGC
struct CPttEntry {
  static constexpr std::size_t kSize = 4;
  std::uint8_t m_bytes[kSize];
};
static_assert(sizeof(CPttEntry) == CPttEntry::kSize);

class CTitle : public CDvdNode {
public:
  static constexpr std::uint8_t kVersion = 1;

  explicit CTitle(CTitleList* parent);
  // A copy of the source (flags, serial and chapters) under the parent.
  CTitle(const CTitle& source, CTitleList* parent);
  CTitle(const CTitle&) = delete;
  CTitle& operator=(const CTitle&) = delete;

  CTitle* Self() override { return this; }
  const CTitle* SelfConst() const override { return this; }
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }

  CTitleList* GetTitleList() const;
  std::uint32_t GetChapterCount() const { return m_chapters.GetCount(); }
  const CChapter& GetChapter(std::uint32_t n) const { return m_chapters[n]; }

  // IFO form: count entries of 4 bytes (CPttEntry).
  bool ReadIfo(std::uint32_t count, const std::uint8_t* entries);
  std::uint32_t GetIfoSize() const { return CPttEntry::kSize * m_chapters.GetCount(); }
  void WriteIfo(std::uint8_t* entries) const;

  // Edits ("edit chapter", "insert chapter", "delete chapter", "add chapter"). Inserting and deleting
  // renumber every reference to this title's later chapters first.
  void SetChapter(std::uint32_t n, const CChapter& chapter);
  std::uint32_t InsertChapter(std::uint32_t n, const CChapter& chapter);
  bool DeleteChapter(std::uint32_t n);
  std::uint32_t AddChapter(const CChapter& chapter);
  // Gives PGC p this title's number (and with entry the entry bit) unless it has a title number and
  // force is not set; false when p names no title PGC.
  bool AssignPgc(std::uint16_t p, bool entry, bool force);

  // After programs of PGC p (from program index first) or PGCs (from index first) moved by delta. A
  // chapter that loses its program goes, and notes (when given) is told.
  void RenumberProgramReferences(std::uint16_t p, std::uint16_t first, int delta, CMessageSink* notes = nullptr);
  void RenumberPgcReferences(std::uint16_t first, int delta);
  // Before chapters are inserted (+1) or deleted (-1) at chapter index c: the chapter references of the
  // commands and buttons of this title's PGCs and the title set's references to this title's chapters.
  void RenumberChapterReferences(std::uint32_t c, int delta);
  // Whether the private copies that renumbering makes (blocks whose buttons name the chapters, played
  // also by PGCs outside this title) fit the title set's domain. Every edit that inserts or deletes
  // chapters asks this before it begins.
  bool ChapterShiftFits(std::uint32_t c, int delta, std::string* why = nullptr) const;
  // The private copies deleting programs (indexes) of the PGC at index pgc makes through this title:
  // each chapter naming one of them goes (a title's only chapter stays), and the chapters after it
  // move as for ChapterShiftFits.
  std::uint32_t CountLostChapterCopies(std::uint16_t pgc, const std::vector<std::uint32_t>& programs) const;

  // The program chapter c names: (PGC, field 1, program), or the null reference and the reason.
  CFieldRef ResolveChapter(std::uint32_t c, std::string* message) const;
  CFieldRef MakeChapterRef(std::uint32_t n);

  // Project record: version, flags, 16-bit chapter count, per chapter PGC and program index.
  bool Save(CMessageSink& sink, COutStream& out) const;
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress);

private:
  CPgcList* GetPgcList() const;
  // Files the blocks of the PGCs this title's chapters name with the registry (chapter numbers from
  // first moving by delta) and answers those PGCs.
  std::vector<CPgc*> RegisterChapterRanges(std::uint16_t first, int delta, CCellRangeRegistry& registry) const;

  CDynArray<CChapter> m_chapters;
};
