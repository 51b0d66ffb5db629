/*
 * Keeps one title's chapter list as pairs of PGC and program indexes, and keeps the numbers that
 * commands, buttons and PGCs hold in step with it. The title reaches its PGCs through its parent
 * title list and that list's own parent, so a title outside a title list can hold chapters but
 * neither resolve nor assign them. Inserting or deleting renumbers references while the old
 * chapters are still in place, then changes the array; PGC and program renumbering runs the other
 * way, after the PGCs or programs have moved. The IFO form counts from 1, the project record
 * stores the indexes as they are.
 */
#include "DVD/tree/Title.h"

#include <algorithm>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "DVD/tree/CellRangeRegistry.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"

CTitle::CTitle(CTitleList* parent) : CDvdNode(NODE_TITLE, parent) {}

// The base copy comes first and the parent is set after it, so the new title belongs to the given
// list and not to the source's. Chapters are copied as indexes, so they name whatever PGCs stand
// at those positions in the new title set.
CTitle::CTitle(const CTitle& source, CTitleList* parent) : CDvdNode(source), m_chapters(source.m_chapters) {
  m_parent = parent;
}

CTitleList* CTitle::GetTitleList() const {
  // The type is tested before the cast because the parent is held as a plain node. Callers must
  // expect null, for a missing parent as well as for one of another type.
  return m_parent && m_parent->GetType() == NODE_TITLES ? static_cast<CTitleList*>(m_parent) : nullptr;
}

CPgcList* CTitle::GetPgcList() const {
  const CTitleList* list = GetTitleList();
  return list ? list->GetPgcList() : nullptr;
}

bool CTitle::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  // The |= has no short circuit, so each chapter is visited even after an earlier visit has
  // reported something.
  for (std::uint32_t n = 0; n < m_chapters.GetCount(); ++n) reported |= visitor.Visit(MakeChapterRef(n), problems);
  return reported;
}

// ---- IFO form -----------------------------------------------------------------------------------------

bool CTitle::ReadIfo(std::uint32_t count, const std::uint8_t* entries) {
  SetModified();
  m_chapters.RemoveAll();
  for (std::uint32_t n = 0; n < count; ++n) {
    // Subtracting 1 from a stored 0 and cutting to 16 bits gives 0xFFFF, which is
    // kUndefinedChapterPart, so no separate test is needed. A stored pair 5, 1 becomes PGC index
    // 4, program index 0. Neither index is checked here against the PGCs; ResolveChapter does that
    // when the chapter is used.
    const std::uint8_t* entry = entries + n * CPttEntry::kSize;
    // Stored from 1; a stored 0 is undefined.
    m_chapters.Add(CChapter{static_cast<std::uint16_t>(GetBigEndian16(entry) - 1),
                            static_cast<std::uint16_t>(GetBigEndian16(entry + 2) - 1)});
  }
  return true;
}

// Needs room for GetIfoSize() bytes at entries. The cast reverses the wrap of ReadIfo: 0xFFFF + 1
// is 0x10000, and its low 16 bits are 0.
void CTitle::WriteIfo(std::uint8_t* entries) const {
  for (std::uint32_t n = 0; n < m_chapters.GetCount(); ++n) {
    std::uint8_t* entry = entries + n * CPttEntry::kSize;
    PutBigEndian16(entry, static_cast<std::uint16_t>(m_chapters[n].pgc + 1));  // undefined is written as 0
    PutBigEndian16(entry + 2, static_cast<std::uint16_t>(m_chapters[n].program + 1));
  }
}

// ---- Edits ------------------------------------------------------------------------------------------

void CTitle::SetChapter(std::uint32_t n, const CChapter& chapter) {
  // Replacing a chapter moves no other one, so no chapter reference needs renumbering. The PGC the
  // chapter named before keeps its title number.
  if (n >= m_chapters.GetCount()) return;
  SetModified();
  m_chapters[n] = chapter;
  AssignPgc(chapter.pgc, false, false);
}

std::uint32_t CTitle::InsertChapter(std::uint32_t n, const CChapter& chapter) {
  // Clamped before the renumbering, so that references and array shift at the same place. An n
  // beyond the end appends, and the index really used is returned.
  n = std::min(n, m_chapters.GetCount());
  RenumberChapterReferences(n, 1);
  SetModified();
  m_chapters.InsertAt(n, chapter);
  AssignPgc(chapter.pgc, false, false);
  return n;
}

bool CTitle::DeleteChapter(std::uint32_t n) {
  if (n >= m_chapters.GetCount()) return false;
  // Must run before RemoveAt: it finds the PGCs to renumber through the chapters, and the chapter
  // being deleted may be the only one naming a PGC.
  RenumberChapterReferences(n, -1);
  SetModified();
  m_chapters.RemoveAt(n);
  return true;
}

std::uint32_t CTitle::AddChapter(const CChapter& chapter) {
  SetModified();
  const std::uint32_t index = m_chapters.Add(chapter);
  // Only the first chapter asks for the entry bit, since the title starts in that chapter's PGC.
  // AssignPgc leaves a PGC that already has a title number as it is, entry bit included.
  AssignPgc(chapter.pgc, m_chapters.GetCount() == 1, false);
  return index;
}

bool CTitle::AssignPgc(std::uint16_t p, bool entry, bool force) {
  CPgcList* pgcs = GetPgcList();
  const CTitleList* titles = GetTitleList();
  if (!pgcs || !titles || p >= pgcs->GetCount()) return false;
  CPgc* pgc = pgcs->GetPgc(p);
  // A PGC that already has a title number counts as success though nothing is changed, so the
  // result doesn't tell whether the PGC now belongs to this title.
  if (pgc->GetTitleNumber() != 0 && !force) return true;
  const int self = titles->IndexOfChild(this);
  // The title number is the index in the list plus 1, so the title must already be in its list: at
  // index 2 it gives 3. An entry bit already set is kept, even when force replaces the number;
  // entry can only add it.
  std::uint8_t category = static_cast<std::uint8_t>((pgc->Fields().category & kPgcEntryBit) |
                                                    ((self + 1) & kTitleNumberMask));
  if (entry) category |= kPgcEntryBit;
  pgc->Fields().category = category;
  pgc->SetModified();
  return true;
}

// ---- Renumbering ------------------------------------------------------------------------------------

namespace {

// The rule of every renumbering: numbers from first move by delta; with a negative delta those below
// first - delta named removed items and become undefined.
bool Shift(std::uint16_t& value, std::uint16_t first, int delta) {
  // An undefined value must be caught first: 0xFFFF is above every first and would otherwise be
  // moved to a number that looks valid. With first 2 and delta -1, 1 stays, 2 becomes undefined (2
  // < 3) and 3 becomes 2; with delta 1, 2 becomes 3.
  if (value == kUndefinedChapterPart || value < first) return false;
  value = delta < 0 && value < first - delta ? kUndefinedChapterPart : static_cast<std::uint16_t>(value + delta);
  return true;
}

}  // namespace

void CTitle::RenumberProgramReferences(std::uint16_t p, std::uint16_t first, int delta, CMessageSink* notes) {
  bool changed = false;
  std::vector<std::uint32_t> lost;  // chapters whose program was deleted
  for (std::uint32_t n = 0; n < m_chapters.GetCount(); ++n) {
    CChapter& chapter = m_chapters[n];
    if (chapter.pgc != p || chapter.pgc == kUndefinedChapterPart) continue;
    // Shift answers true for a moved program as well as for a lost one, so the state before it is
    // kept. A chapter that was already undefined is not counted as lost now.
    const bool named = chapter.program != kUndefinedChapterPart;
    changed |= Shift(chapter.program, first, delta);
    if (named && chapter.program == kUndefinedChapterPart) lost.push_back(n);
  }
  if (changed) SetModified();
  // A chapter without its program would be written as program 0, which players refuse: it goes, and
  // notes are told. The only chapter of a title stays, moved to the program that took the deleted
  // one's place (or the last one), so that the title keeps a start.
  const CTitleList* titles = GetTitleList();
  const int number = titles ? titles->IndexOfChild(this) + 1 : 0;
  // From the last chapter to the first, so that each deletion leaves the indexes still in lost
  // valid. If all chapters lost their program, this also makes the first one the survivor.
  for (auto it = lost.rbegin(); it != lost.rend(); ++it) {
    if (m_chapters.GetCount() > 1) {
      if (notes)
        notes->Info(FormatText("Chapter %u of title %d lost its program and was removed.", *it + 1, number));
      // DeleteChapter also renumbers the references to the later chapters, which erasing the array
      // element alone would not do.
      DeleteChapter(*it);
      continue;
    }
    const CPgcList* pgcs = GetPgcList();
    const CPgc* pgc = pgcs ? pgcs->GetPgc(p) : nullptr;
    // The programs are already gone here, so the count is the new one. With first 3 and 3 programs
    // left, the chapter moves to index 2, the last; with 5 left it takes index 3. A PGC left
    // without programs leaves the chapter undefined.
    if (pgc && pgc->GetProgramCount() > 0)
      m_chapters[*it].program = static_cast<std::uint16_t>(std::min<std::uint32_t>(first, pgc->GetProgramCount() - 1));
  }
}

void CTitle::RenumberPgcReferences(std::uint16_t first, int delta) {
  bool changed = false;
  // A chapter whose PGC was removed stays in the title with an undefined PGC, unlike one that
  // loses its program; ResolveChapter then reports it.
  for (CChapter& chapter : m_chapters) changed |= Shift(chapter.pgc, first, delta);
  if (changed) SetModified();
}

std::vector<CPgc*> CTitle::RegisterChapterRanges(std::uint16_t first, int delta, CCellRangeRegistry& registry) const {
  CPgcList* pgcs = GetPgcList();
  // Several chapters usually name the same PGC. Each is taken once, or its commands would be
  // shifted once per chapter in RenumberChapterReferences.
  CDynArray<std::uint16_t> collected;
  for (const CChapter& chapter : m_chapters)
    if (collected.Find(chapter.pgc) < 0) collected.Add(chapter.pgc);
  std::vector<CPgc*> registered;
  for (std::uint16_t p : collected) {
    CPgc* pgc = pgcs && p != kUndefinedChapterPart ? pgcs->GetPgc(p) : nullptr;
    if (!pgc) continue;
    // The range runs from first to the highest 16-bit number, since every later chapter number
    // moves, not just the one inserted or deleted.
    for (CPgcBlock* block : pgc->GetBlocks().GetBlocks()) registry.Add(block, first, 0xFFFF, delta);
    registered.push_back(pgc);
  }
  return registered;
}

bool CTitle::ChapterShiftFits(std::uint32_t c, int delta, std::string* why) const {
  const CPgcList* pgcs = GetPgcList();
  const CAngleBlockList* list = pgcs ? pgcs->GetDomainBlocks() : nullptr;
  if (!list) return true;
  // Registers the same blocks, with the same first number, as RenumberChapterReferences(c, delta)
  // does. The two must stay alike, or the answer would not match what the edit needs.
  const std::uint32_t copies = CCellRangeRegistry::CountCopiesOf(REF_CHAPTER, [&](CCellRangeRegistry& registry) {
    RegisterChapterRanges(static_cast<std::uint16_t>(c + 1), delta, registry);
  });
  return copies == 0 || list->CanAddBlocks(copies, why);
}

std::uint32_t CTitle::CountLostChapterCopies(std::uint16_t pgc, const std::vector<std::uint32_t>& programs) const {
  const CPgcList* pgcs = GetPgcList();
  // A title's only chapter is moved to another program instead of deleted, so it shifts no chapter
  // numbers and needs no copies.
  if (!pgcs || !pgcs->GetDomainBlocks() || m_chapters.GetCount() < 2) return 0;
  std::uint32_t copies = 0;
  for (std::uint32_t n = 0; n < m_chapters.GetCount(); ++n) {
    const CChapter& chapter = m_chapters[n];
    if (chapter.pgc != pgc || std::find(programs.begin(), programs.end(), chapter.program) == programs.end()) continue;
    // Counted for each lost chapter as a deletion of its own, from number n + 1 with delta -1, on
    // the chapter list as it stands now.
    copies += CCellRangeRegistry::CountCopiesOf(REF_CHAPTER, [&](CCellRangeRegistry& registry) {
      RegisterChapterRanges(static_cast<std::uint16_t>(n + 1), -1, registry);
    });
  }
  return copies;
}

void CTitle::RenumberChapterReferences(std::uint32_t c, int delta) {
  const CTitleList* titles = GetTitleList();
  // References hold chapter numbers from 1, so chapter index c is number c + 1. Deleting index 2
  // passes first 3: references to 3 lose their target and 4 becomes 3.
  const std::uint16_t first = static_cast<std::uint16_t>(c + 1);
  CCellRangeRegistry registry(REF_CHAPTER);
  for (CPgc* pgc : RegisterChapterRanges(first, delta, registry))
    pgc->RenumberReferences(REF_CHAPTER, first, delta, 0xFFFF);
  // A block can also be played by PGCs outside this title, where the same chapter numbers mean
  // another title's chapters. Such shared blocks are split off before the new numbers are put in.
  registry.AddPlayersOfBlocks();
  registry.SplitShared(nullptr, nullptr);
  registry.Finish();

  // Jump VTS Title Chapter to this title, from anywhere in the title set.
  if (titles && titles->GetParent())
    RenumberDomainReferences(titles->GetParent(), true, true, REF_TITLE_CHAPTER, first, delta,
                             static_cast<std::uint16_t>(titles->IndexOfChild(this) + 1));
}

// ---- Resolution -------------------------------------------------------------------------------------

CFieldRef CTitle::ResolveChapter(std::uint32_t c, std::string* message) const {
  std::string ignored;
  // Lets the code below write its reason without testing for null each time. On success the
  // caller's string is left untouched.
  std::string& text = message ? *message : ignored;
  if (c >= m_chapters.GetCount()) {
    text = FormatText("Chapter %u is requested while there are only %u Chapters in the Title.", c + 1,
                      m_chapters.GetCount());
    return CFieldRef();
  }
  const CChapter& chapter = m_chapters[c];
  if (chapter.pgc == kUndefinedChapterPart) {
    text = "Reference to invalid PGC. Was it deleted?";
    return CFieldRef();
  }
  CPgcList* pgcs = GetPgcList();
  // Without a PGC list the count is 0, so the next test refuses every index and pgcs is not null
  // further down.
  const std::uint32_t count = pgcs ? pgcs->GetCount() : 0;
  if (chapter.pgc >= count) {
    text = FormatText("Reference to PGC %u while there are only %u PGC(s) available in the VTS.", chapter.pgc + 1u,
                      count);
    return CFieldRef();
  }
  if (chapter.program == kUndefinedChapterPart) {
    text = "Reference to invalid Program. Was it deleted?";
    return CFieldRef();
  }
  CPgc* pgc = pgcs->GetPgc(chapter.pgc);
  if (chapter.program >= pgc->GetProgramCount()) {
    text = FormatText("Reference to Program %u while there are only %u Program(s) available in PGC %u.",
                      chapter.program + 1u, pgc->GetProgramCount(), chapter.pgc + 1u);
    return CFieldRef();
  }
  return CFieldRef::OfPgc(pgc, PGC_FIELD_PROGRAM, chapter.program);
}

CFieldRef CTitle::MakeChapterRef(std::uint32_t n) {
  return n < m_chapters.GetCount() ? CFieldRef::Chapter(this, n) : CFieldRef();
}

// ---- Project record ---------------------------------------------------------------------------------

bool CTitle::Save(CMessageSink& sink, COutStream& out) const {
  const std::uint16_t count = static_cast<std::uint16_t>(m_chapters.GetCount());
  // The record holds a 16-bit count. 65536 chapters would be cut to 0, so the mismatch is caught
  // before anything is written.
  if (count != m_chapters.GetCount()) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  WriteRecordHead(out, kVersion, m_flags, count);
  for (const CChapter& chapter : m_chapters) {
    out.TransferValue(chapter.pgc);
    out.TransferValue(chapter.program);
  }
  return out.m_ok;
}

bool CTitle::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress) {
  std::uint8_t version = 0, flags = 0;
  std::uint16_t count = 0;
  if (!ReadRecordVersion(sink, in, kVersion, kVersion, version)) return false;
  SetModified();
  // The old chapters go once the version is accepted. A failure after this point leaves the title
  // with only the chapters read so far, while a refused version leaves it unchanged.
  m_chapters.RemoveAll();
  if (!ReadRecordFlagsAndCount(sink, in, flags, count)) return false;
  SetFlags(flags);
  // Each chapter is 4 bytes: a count beyond the stream is a damaged record, not an allocation.
  if (!in.HasBytesLeft(std::uint64_t(count) * 4)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  for (std::uint32_t n = 0; n < count; ++n) {
    CChapter chapter;
    in.TransferValue(chapter.pgc);
    in.TransferValue(chapter.program);
    // Checked before the chapter is added, so a pair cut off by the end of the stream never enters
    // the list.
    if (!in.CheckOk(sink)) return false;
    m_chapters.Add(chapter);
  }
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}
