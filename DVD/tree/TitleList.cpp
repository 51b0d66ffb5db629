/*
 * Holds the titles of one title set and keeps their numbers, which are their positions plus 1, in
 * step with the PGCs, commands and VMG titles that name them. A new title is put in the list
 * before it gets its first chapter, and a deleted one leaves only after the references have been
 * renumbered. Changes to PGCs and programs are passed on to each title, as two titles may share a
 * PGC. The chapter table is checked in full before titles are built from it, and is written back
 * from the same sizes that GetIfoSize adds up.
 */
#include "DVD/tree/TitleList.h"

#include <algorithm>
#include <memory>

#include "DVD/commands/NavCommand.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"

// Answers null for a null title set and for one that has no title list. The cast relies on the
// NODE_TITLES type being used for CTitleList nodes.
CTitleList* FindTitleListOf(const CDvdNode* titleSet) {
  return titleSet ? static_cast<CTitleList*>(titleSet->FindChildOfType(NODE_TITLES)) : nullptr;
}

CTitleList::CTitleList(CDvdNode* titleSet) : CDvdNode(NODE_TITLES, titleSet) {}

int CTitleList::IndexOfChild(const CDvdNode* child) const { return IndexOfNode(m_titles, child); }

// A change inside a title counts as a change of the list. ClearModified therefore has to clear the
// titles too, or the list would still answer true.
bool CTitleList::IsModified() const { return CDvdNode::IsModified() || AnyNodeModified(m_titles); }

void CTitleList::ClearModified() {
  CDvdNode::ClearModified();
  ClearNodesModified(m_titles);
}

bool CTitleList::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  // AcceptNodes stands first so that the titles are visited even when the visit to the list itself
  // has already reported something.
  return AcceptNodes(m_titles, visitor, problems) || reported;
}

CPgcList* CTitleList::GetPgcList() const {
  // The PGC list is a sibling, found through the title set at each call and not kept. It is null
  // while the list has no parent or the title set has no PGC list.
  return m_parent ? static_cast<CPgcList*>(m_parent->FindChildOfType(NODE_PGC_LIST)) : nullptr;
}

void CTitleList::Assign(const CTitleList& other) {
  // Without this test, assigning a list to itself would clear the very titles it is about to copy.
  if (&other == this) return;
  m_titles.Clear();
  for (const CTitle* title : other.m_titles) m_titles.Add(new CTitle(*title, this));
  CDvdNode::operator=(other);
}

std::uint32_t CTitleList::AddTitle(const CChapter& chapter) {
  // The title must be in the list before AddChapter, which has AssignPgc ask for its index. A
  // third title gets index 2, so its PGC is marked with title number 3, and as entry PGC, unless
  // that PGC already has a title number.
  const std::uint32_t index = m_titles.Add(new CTitle(this));
  SetModified();
  m_titles[index]->AddChapter(chapter);
  return index;
}

// Removes the title alone: its PGCs stay, and a last title is not refused here.
// DeleteTitleWithPgcs covers both.
bool CTitleList::DeleteTitle(std::uint32_t t, CMessageSink* notes) {
  if (t >= m_titles.GetCount()) return false;
  // Title sets are numbered from 1, so 0 stands for a list without a parent and skips the VMG
  // titles below. Their deletion takes the title set's index, hence titleSet - 1.
  const int titleSet = m_parent ? m_parent->GetNumber() : 0;
  // A VMG title left naming no title is one no player plays and the export refuses: the VMG titles of
  // this title go with it, from the last, and the commands naming them or later ones follow.
  if (CDvd* dvd = GetRoot() ? GetRoot()->GetRootDisc() : nullptr; dvd && titleSet > 0)
    dvd->GetVmg().GetVmgTitles().DeleteTitlesPlaying(static_cast<std::uint32_t>(titleSet - 1), t, notes);
  // Jump VTS Title and Jump VTS Title Chapter to later titles, and the title numbers of the PGCs.
  // The VMG names titles of this title set in its title table and in its jumps to title-set menus.
  if (CDvdRootBase* root = GetRoot())
    root->RenumberVmgReferences(REF_VTS_TITLE, static_cast<std::uint16_t>(t + 1), -1,
                                static_cast<std::uint16_t>(titleSet));
  // The first number is t + 1, as references count titles from 1. Deleting index 1 passes 2 with
  // delta -1, so title 3 becomes 2.
  if (m_parent)
    RenumberDomainReferences(m_parent, true, true, REF_VTS_TITLE, static_cast<std::uint16_t>(t + 1), -1,
                             static_cast<std::uint16_t>(titleSet));
  // Last, because the steps above work with the title numbers from before the removal.
  m_titles.RemoveAt(t);
  SetModified();
  return true;
}

bool CTitleList::CanDeleteTitleWithPgcs(std::uint32_t t, std::string* why) const {
  // An index out of range is refused without filling why; only the last-title case gives a reason.
  if (t >= m_titles.GetCount()) return false;
  // A title set without a title is one that players and readers refuse to open.
  if (m_titles.GetCount() > 1) return true;
  if (why) *why = "The last title of a title set can't be deleted: delete the title set instead.";
  return false;
}

bool CTitleList::DeleteTitleWithPgcs(std::uint32_t t, CMessageSink* warnings) {
  CTitle* title = GetTitle(t);
  if (!title) return false;
  if (std::string why; !CanDeleteTitleWithPgcs(t, &why)) {
    if (warnings) warnings->Warning(why);
    return false;
  }
  // Each PGC is listed once even when several chapters name it. A repeated index would delete a
  // second PGC, the one that moved into the freed place.
  CDynArray<std::uint16_t> own;
  for (std::uint32_t n = 0; n < title->GetChapterCount(); ++n) {
    const std::uint16_t p = title->GetChapter(n).pgc;
    if (p != kUndefinedChapterPart && own.Find(p) < 0) own.Add(p);
  }
  CDynArray<std::uint16_t> others;
  // Both lists are built before the first deletion, while the indexes still name the same PGCs. If
  // this title uses 1, 4 and 6 and another one uses 4, then 6 and 1 are deleted in that order and
  // 4 stays.
  CollectOtherTitlesPgcs(others, t);
  std::vector<std::uint16_t> doomed;
  for (std::uint16_t p : own)
    if (others.Find(p) < 0) doomed.push_back(p);
  // From the highest index down, so that the indexes still to delete stay valid.
  std::sort(doomed.begin(), doomed.end(), std::greater<>());
  if (CPgcList* pgcs = GetPgcList())
    for (std::uint16_t p : doomed) pgcs->DeletePgc(p, true, false);
  // The title material only those PGCs played goes with them.
  if (m_parent) m_parent->RemoveUnusedTitleBlocks();
  // The title goes after its PGCs, so its index t still holds here: the steps before it delete
  // PGCs and blocks, not titles.
  return DeleteTitle(t, warnings);
}

CFieldRef CTitleList::ResolveTitle(std::uint32_t t, std::string* message) const {
  std::string ignored;
  std::string& text = message ? *message : ignored;
  if (t >= m_titles.GetCount()) {
    text = FormatText("Title %u is requested while there are only %u Titles in the VTS.", t + 1, m_titles.GetCount());
    return CFieldRef();
  }
  const CPgcList* pgcs = GetPgcList();
  CPgc* entry = nullptr;
  // The search goes on after the first match, because a second entry PGC makes the title ambiguous
  // and is reported instead of picking one. Without a PGC list the loop does not run and the title
  // is reported as having no entry PGC.
  for (std::uint32_t i = 0; pgcs && i < pgcs->GetCount(); ++i) {
    CPgc* pgc = pgcs->GetPgc(i);
    if (pgc->GetTitleNumber() != t + 1 || !(pgc->Fields().category & kPgcEntryBit)) continue;
    if (entry) {
      text = FormatText("Title %u has more than one entry PGC.", t + 1);
      return CFieldRef();
    }
    entry = pgc;
  }
  if (!entry) {
    text = FormatText("Title %u has no entry PGC set.", t + 1);
    return CFieldRef();
  }
  return CFieldRef(entry);
}

void CTitleList::CollectOtherTitlesPgcs(CDynArray<std::uint16_t>& list, std::uint32_t t) const {
  // Emptied first, so what the caller left in it doesn't mix with the result. PGCs are listed
  // once, in the order the chapters name them, and undefined ones are left out.
  list.RemoveAll();
  for (std::uint32_t i = 0; i < m_titles.GetCount(); ++i) {
    if (i == t) continue;
    for (std::uint32_t n = 0; n < m_titles[i]->GetChapterCount(); ++n) {
      const std::uint16_t p = m_titles[i]->GetChapter(n).pgc;
      if (p != kUndefinedChapterPart && list.Find(p) < 0) list.Add(p);
    }
  }
}

void CTitleList::RenumberProgramReferences(std::uint16_t pgc, std::uint16_t first, int delta, CMessageSink* notes) {
  // Every title is asked, and each picks out its own chapters in that PGC. A title may lose
  // chapters here but is not removed itself.
  for (CTitle* title : m_titles) title->RenumberProgramReferences(pgc, first, delta, notes);
}

void CTitleList::RenumberPgcReferences(std::uint16_t first, int delta) {
  for (CTitle* title : m_titles) title->RenumberPgcReferences(first, delta);
}

// ---- VTS_PTT_SRPT -------------------------------------------------------------------------------------

bool CTitleList::ReadIfo(CMessageSink& sink, const std::uint8_t* table, std::size_t available) {
  SetModified();
  // The old titles are gone before the table is checked, so a damaged table leaves an empty list,
  // marked modified.
  m_titles.Clear();
  auto damaged = [&sink](const std::string& why) {
    sink.Error("Damaged title table (VTS_PTT_SRPT): " + why);
    return false;
  };
  if (available < kPttHeaderSize) return damaged("it is cut short.");
  const std::uint32_t n = GetBigEndian16(table);
  // A table without titles is accepted before its end address is looked at.
  if (n == 0) return true;
  // Every count and offset is checked against the table's end and the bytes there are, before any
  // title is made.
  const std::uint64_t size = std::uint64_t(GetBigEndian32(table + 4)) + 1;
  // The first byte after the header and the n offsets; a chapter list starting before it would
  // overlap them. 64-bit sums keep large stored values from wrapping past the checks.
  const std::uint64_t lists = kPttHeaderSize + 4ull * n;
  if (size > available) return damaged(FormatText("it ends at byte %llu of %zu.", (unsigned long long)size, available));
  if (size < lists) return damaged(FormatText("%u titles do not fit in %llu bytes.", n, (unsigned long long)size));
  std::vector<std::uint64_t> starts(n + 1);
  for (std::uint32_t i = 0; i < n; ++i) starts[i] = GetBigEndian32(table + kPttHeaderSize + 4 * i);
  // The table's end closes the last title's list, so that each title runs from starts[i] to
  // starts[i + 1]. With starts in rising order and size within available, every list lies inside
  // the buffer. Two equal starts are allowed and give a title without chapters.
  starts[n] = size;
  for (std::uint32_t i = 0; i < n; ++i)
    if (starts[i] < lists || starts[i] > starts[i + 1])
      return damaged(FormatText("the chapters of title %u lie outside the table.", i + 1));
  for (std::uint32_t i = 0; i < n; ++i) {
    auto title = std::make_unique<CTitle>(this);
    // The division drops a rest too short for an entry: 10 bytes give 2 chapters.
    title->ReadIfo(static_cast<std::uint32_t>((starts[i + 1] - starts[i]) / CPttEntry::kSize), table + starts[i]);
    m_titles.Add(title.release());
  }
  return true;
}

std::uint32_t CTitleList::GetIfoSize() const {
  std::uint32_t size = kPttHeaderSize;
  // Each title takes 4 bytes for its offset besides its chapters. Titles with 3 and 2 chapters
  // need the header plus 8 bytes of offsets and 20 bytes of entries.
  for (const CTitle* title : m_titles) size += 4 + title->GetIfoSize();
  return size;
}

bool CTitleList::WriteIfo(CMessageSink& sink, std::uint8_t* table, std::size_t room) const {
  const std::uint32_t n = m_titles.GetCount();
  // Tested before the first write, so a refused call leaves the buffer untouched. The title count
  // has to fit its 16-bit field.
  if (room < GetIfoSize() || n > 0xFFFF) {
    sink.Error("bad size");
    return false;
  }
  PutBigEndian16(table, static_cast<std::uint16_t>(n));
  // The lists follow the offsets without gaps. With 3 chapters in the first title, the second list
  // starts 12 bytes after the first.
  std::uint32_t offset = kPttHeaderSize + 4 * n;
  for (std::uint32_t i = 0; i < n; ++i) {
    PutBigEndian32(table + kPttHeaderSize + 4 * i, offset);
    m_titles[i]->WriteIfo(table + offset);
    offset += m_titles[i]->GetIfoSize();
  }
  // The table stores the address of its last byte, not its size, which is why ReadIfo adds 1.
  PutBigEndian32(table + 4, offset - 1);
  if (offset != GetIfoSize()) {
    sink.Error("bad size");
    return false;
  }
  return true;
}

// ---- Project record -----------------------------------------------------------------------------------

bool CTitleList::Save(CMessageSink& sink, COutStream& out) const {
  const std::uint16_t count = static_cast<std::uint16_t>(m_titles.GetCount());
  WriteRecordHead(out, kVersion, m_flags, count);
  for (std::uint32_t i = 0; i < count; ++i)
    if (!m_titles[i]->Save(sink, out)) {
      // Follows whatever the title itself reported and adds which title it was, counted from 1.
      sink.Info(FormatText("Can't write Title (%u)", i + 1));
      return false;
    }
  return out.m_ok;
}

bool CTitleList::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress) {
  std::uint8_t version = 0, flags = 0;
  std::uint16_t count = 0;
  if (!ReadRecordVersion(sink, in, kVersion, kVersion, version)) return false;
  SetModified();
  m_titles.Clear();
  if (!ReadRecordFlagsAndCount(sink, in, flags, count)) return false;
  SetFlags(flags);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Held by the unique_ptr until it is fully read, so a title that fails is freed and never
    // enters the list. The titles read before it stay.
    auto title = std::make_unique<CTitle>(this);
    if (!title->Load(sink, in, progress)) {
      sink.Info(FormatText("Can't read Title (%u)", i + 1));
      return false;
    }
    m_titles.Add(title.release());
  }
  return true;
}
