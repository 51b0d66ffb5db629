/*
 * Keeps the PGCs of one domain in order and moves them between three forms: the objects in memory,
 * the PGC information table of an IFO, and the project record. The list owns its PGCs; copying,
 * ReadIfo and Load hand each one over through Add, which makes this list its parent. ReadIfo and
 * Load empty the list before filling it, and WriteIfo relies on GetIfoSize for both the room it
 * needs and the end address it stores. Positions count from 0 in the code, while links, titles and
 * messages count from 1.
 */
#include "DVD/tree/PgcList.h"

#include <cstdio>
#include <cstring>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockCellIndex.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"

namespace {

// The reading of a PGC table reports its progress every this many PGCs (one PGC may hold 255 cells).
constexpr std::uint32_t kPgcProgressStep = 1;

}  // namespace

CPgcList::CPgcList(std::uint8_t menu, CDvdNode* parent, std::uint8_t type) : CDvdNode(type, parent), m_menu(menu) {}

// The base assignment follows the copying, so that the source's flags and serial replace whatever
// adding the PGCs set on this list.
CPgcList::CPgcList(const CPgcList& source, const CAngleBlockPairs* map, CDvdNode* parent)
    : CDvdNode(source.GetType(), parent), m_menu(source.m_menu) {
  CopyPgcsFrom(source, map);
  CDvdNode::operator=(source);
}

CPgcList::~CPgcList() = default;

// Appends to what the list already holds, which is why Assign clears it first. Each copy is built
// with this list as its parent, not the source's.
void CPgcList::CopyPgcsFrom(const CPgcList& source, const CAngleBlockPairs* map) {
  for (const CPgc* pgc : source.m_pgcs) Add(std::make_unique<CPgc>(*pgc, map, this, true));
}

void CPgcList::Assign(const CPgcList& source, const CAngleBlockPairs* map) {
  // Without this return, Clear would delete the very PGCs that are about to be copied.
  if (&source == this) return;
  SetModified();
  m_pgcs.Clear();
  m_menu = source.m_menu;
  CopyPgcsFrom(source, map);
  CDvdNode::operator=(source);
}

// ---- Node operations ---------------------------------------------------------------------------------

int CPgcList::IndexOfChild(const CDvdNode* child) const { return IndexOfNode(m_pgcs, child); }

// A change in one PGC counts as a change of the list, so ClearModified has to reset the PGCs as
// well as the list's own mark; otherwise this would go on returning true.
bool CPgcList::IsModified() const { return CDvdNode::IsModified() || AnyNodeModified(m_pgcs); }

void CPgcList::ClearModified() {
  CDvdNode::ClearModified();
  ClearNodesModified(m_pgcs);
}

bool CPgcList::Accept(CDvdVisitor& visitor, CProblemList* problems) { return AcceptSteps(visitor, problems); }

bool CPgcList::GetWalkSteps(std::vector<CWalkStep>& steps) {
  steps.push_back({});
  AppendNodeSteps(m_pgcs, steps);
  return true;
}

// The list acts on the breakpoint code for its own flag alone; every code, that one included, is
// passed on to each PGC.
void CPgcList::Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) {
  if (code == NOTIFY_CLEAR_BREAKPOINTS) SetFlags(static_cast<std::uint8_t>(GetFlags() & ~NODE_FLAG_BREAKPOINT));
  for (CPgc* pgc : m_pgcs) pgc->Notify(sender, code, p1, p2);
}

// A negative index is turned away before the cast, which would make a huge position of it. GetPgc
// answers null past the end.
CDvdNode* CPgcList::GetChild(int i) const {
  return i >= 0 ? GetPgc(static_cast<std::uint32_t>(i)) : nullptr;
}

std::string CPgcList::GetChildName(int i) const {
  const CPgc* pgc = GetChild(i) ? GetPgc(static_cast<std::uint32_t>(i)) : nullptr;
  if (!pgc) return std::string();
  // Asked for every PGC of the list on each fill of the disc tree: one string made, in one step.
  if (!pgc->IsMenu()) {
    // Two 32-bit numbers of at most 11 characters, 14 characters of fixed text and the terminator
    // take 37 bytes, so the text always fits. Position 0 with title 3 gives "PGC 1  (title 3)";
    // title number 0 means no title and leaves the brackets out.
    char text[40];
    if (const int title = pgc->GetTitleNumber(); title != 0)
      std::snprintf(text, sizeof text, "PGC %d  (title %d)", i + 1, title);
    else
      std::snprintf(text, sizeof text, "PGC %d", i + 1);
    return text;
  }
  std::string name = FormatText("PGC %d", i + 1);
  // A menu type with an empty name adds no brackets, so such a PGC shows just its number.
  if (*MenuTypeName(pgc->GetMenuType())) name += FormatText(" (%s menu)", MenuTypeName(pgc->GetMenuType()));
  return name;
}

// The parent is set while the pointer still owns the PGC; release then passes ownership to the
// array, which deletes it on Clear.
std::uint32_t CPgcList::Add(std::unique_ptr<CPgc> pgc) {
  pgc->SetParent(this);
  return m_pgcs.Add(pgc.release());
}

// ---- Queries -----------------------------------------------------------------------------------------

std::uint8_t CPgcList::GetDomain() const {
  // A title list is known by its node type alone. For a language unit the owner decides, and one
  // without an owner counts as belonging to a title set.
  if (GetType() == NODE_PGC_LIST) return DOMAIN_TT;
  const CDvdNode* owner = GetDomainOwner();
  return owner && owner->GetType() == NODE_VMG ? DOMAIN_VMGM : DOMAIN_VTSM;
}

// The argument tells the owner which blocks are wanted: true for those of the menus, false for
// those of the titles. Null when the list has no owner.
CAngleBlockList* CPgcList::GetDomainBlocks() const {
  const CDvdNode* owner = GetDomainOwner();
  return owner ? owner->GetDomainBlockList(GetType() != NODE_PGC_LIST) : nullptr;
}

CPgc* CPgcList::FindMenu(std::uint8_t type) const {
  for (CPgc* pgc : m_pgcs)
    if (pgc->GetMenuType() == type) return pgc;
  return nullptr;
}

// titleIndex counts from 0 and title numbers from 1, so index 0 looks for title 1. With at most
// 65535 PGCs the last position is 65534, so 0xFFFF can't be mistaken for a found PGC.
std::uint16_t CPgcList::FindTitleEntry(std::uint32_t titleIndex) const {
  for (std::uint32_t i = 0; i < m_pgcs.GetCount(); ++i) {
    const CPgc* pgc = m_pgcs[i];
    if (pgc->GetTitleNumber() == titleIndex + 1 && (pgc->Fields().category & kPgcEntryBit))
      return static_cast<std::uint16_t>(i);
  }
  return 0xFFFF;
}

// The old content of the caller's list is dropped first, so an empty result means that no PGC
// carries the title number.
void CPgcList::GetTitlePgcs(std::uint32_t titleIndex, CDynArray<std::uint16_t>& list) const {
  list.RemoveAll();
  for (std::uint32_t i = 0; i < m_pgcs.GetCount(); ++i)
    if (m_pgcs[i]->GetTitleNumber() == titleIndex + 1) list.Add(static_cast<std::uint16_t>(i));
}

void CPgcList::CollectAngleBlocks(CDynArray<CAngleBlock*>& list) const {
  list.RemoveAll();
  // Each block once, in order of first appearance; found in a set, so that tens of thousands of PGCs
  // cost one pass.
  std::unordered_set<const CAngleBlock*> seen;
  for (const CPgc* pgc : m_pgcs)
    for (const CPgcBlock* block : pgc->GetBlocks().GetBlocks())
      if (CAngleBlock* angleBlock = block->GetAngleBlock(); angleBlock && seen.insert(angleBlock).second) list.Add(angleBlock);
}

std::uint16_t CPgcList::GetUsedRegisterMask() const {
  std::uint16_t mask = 0;
  for (const CPgc* pgc : m_pgcs) mask = static_cast<std::uint16_t>(mask | pgc->GetUsedRegisterMask());
  return mask;
}

// ---- PGC information table ---------------------------------------------------------------------------

CPgcCategory ReadPgcCategory(const CPgcSearchPointer& pointer, std::uint8_t menu) {
  CPgcCategory category;
  category.menu = menu;
  category.category = pointer.GetCategory();
  category.parentalMask = pointer.GetParentalMask();
  return category;
}

// The menu flag has no place in the pointer, so it is not written; ReadPgcCategory gets it from
// its caller instead.
void WritePgcCategory(const CPgcCategory& category, CPgcSearchPointer& pointer) {
  pointer.SetCategory(category.category);
  pointer.GetBytes()[1] = 0;
  pointer.SetParentalMask(category.parentalMask);
}

// After a failure past the header checks the list keeps the PGCs read so far, including the one
// that was refused, so the caller must go by the result and not by the count.
bool CPgcList::ReadIfo(CMessageSink& sink, CAngleBlockList& blocks, const std::uint8_t* table, std::size_t available,
                       CProgressSink* progress) {
  SetModified();
  m_pgcs.Clear();
  if (!table || available < CPgcInfoTableHeader::kSize) {
    sink.Error(FormatText("The PGC information table is cut short: its header needs %zu bytes, %zu are there.",
                          CPgcInfoTableHeader::kSize, table ? available : std::size_t(0)));
    return false;
  }
  CPgcInfoTableHeader header;
  std::memcpy(&header, table, sizeof header);
  const std::uint32_t n = header.GetPgcCount();
  // Worked out in size_t and checked before the loop, because the loop copies each search pointer
  // out of the table without a check of its own.
  const std::size_t pointersEnd = CPgcInfoTableHeader::kSize + CPgcSearchPointer::kSize * std::size_t(n);
  if (pointersEnd > available) {
    sink.Error(FormatText("The PGC information table lists %u PGCs, but its search pointers reach past the end of "
                          "the IFO data (%zu bytes from the table).",
                          n, available));
    return false;
  }
  // One index of the domain's blocks serves every PGC.
  CBlockCellIndex index(blocks);
  std::uint64_t described = 0;
  if (progress) progress->Start(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (progress && i % kPgcProgressStep == 0) progress->SetPosition(i);
    CPgcSearchPointer pointer;
    std::memcpy(&pointer, table + CPgcInfoTableHeader::kSize + CPgcSearchPointer::kSize * i, sizeof pointer);
    // The PGC joins the list before it is read, so it already has its parent and position while
    // ReadIfo fills it.
    CPgc* pgc = m_pgcs.GetAt(Add(std::make_unique<CPgc>(m_menu, this)));
    const std::uint32_t offset = pointer.GetPgcOffset();
    bool read;
    // An offset equal to the size is refused too, as no byte would be left. The check also keeps
    // the subtraction of the offset below from wrapping around.
    if (offset >= available) {
      sink.Error(FormatText("PGC %u starts at offset %u, past the end of the IFO data (%zu bytes from the table).",
                            i + 1, offset, available));
      read = false;
    } else {
      read = pgc->ReadIfo(sink, ReadPgcCategory(pointer, m_menu), blocks, table + offset, available - offset, &index);
    }
    described += read ? CPgcSearchPointer::kSize + pgc->GetIfoSize() : 0;
    // Each PGC counts in full even when several pointers share one record. For 1000 bytes the
    // limit is 4 * 1000 + 65536 = 69536, so small tables may share freely while the sum stays
    // bounded by the table's size.
    if (read && described > MaxDescribedBytes(available)) {
      sink.Error(FormatText("The PGC information table describes more PGCs than its %zu bytes can hold.", available));
      read = false;
    }
    if (!read) {
      // The cause has already gone to the sink as an error; this line adds which PGC it was,
      // counted from 1.
      sink.Info(FormatText("Can't read PGC (%d)", static_cast<int>(i + 1)));
      return false;
    }
  }
  return true;
}

std::vector<std::string> CPgcList::DescribeLinksPastList() const {
  std::vector<std::string> texts;
  const std::uint32_t count = m_pgcs.GetCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    const CPgcFields& fields = m_pgcs[i]->Fields();
    // 0 names no PGC in every link; 0xFFFF does so only as a go-up link, and is past the list as a
    // next or previous one.
    const std::tuple<const char*, std::uint16_t, bool> links[] = {
        {"next", fields.next, false}, {"previous", fields.previous, false}, {"go-up", fields.goUp, true}};
    // Links hold PGC numbers, so a target equal to the count names the last PGC. In a list of 3, a
    // link to 3 passes and one to 4 is reported; 0xFFFF is passed over as a go-up link but
    // reported as a next link.
    for (const auto& [name, target, goUp] : links)
      if (target != 0 && !(goUp && target == kNoMenuGoUp) && target > count)
        texts.push_back(FormatText("PGC %u's %s link names PGC %u of %u", i + 1, name, target, count));
  }
  return texts;
}

// Every PGC counts with a record of its own, so PGCs that shared one record when read take more
// room when written. WriteIfo advances its offset by the same sizes; the two must change together.
std::uint32_t CPgcList::GetIfoSize() const {
  std::uint32_t size = CPgcInfoTableHeader::kSize;
  for (const CPgc* pgc : m_pgcs) size += CPgcSearchPointer::kSize + pgc->GetIfoSize();
  return size;
}

bool CPgcList::WriteIfo(CMessageSink& sink, std::uint8_t* out, std::size_t room) const {
  const std::uint32_t size = GetIfoSize();
  // The count has to fit the header's 16 bits. Nothing is written before this check, but a PGC
  // that fails later leaves a partly filled table behind.
  if (!out || size > room || m_pgcs.GetCount() > 0xFFFF) {
    sink.Error(FormatText("The PGC information table needs %u bytes; %zu are reserved for it.", size, room));
    return false;
  }
  CPgcInfoTableHeader header;
  header.SetPgcCount(static_cast<std::uint16_t>(m_pgcs.GetCount()));
  // The address of the last byte, not the size: a table of 1000 bytes stores 999.
  header.SetEndAddress(size - 1);
  std::memcpy(out, &header, sizeof header);
  // The records start behind the last search pointer. Offsets count from the start of the table,
  // as ReadIfo expects them.
  std::uint32_t offset = static_cast<std::uint32_t>(CPgcInfoTableHeader::kSize + CPgcSearchPointer::kSize * m_pgcs.GetCount());
  for (std::uint32_t i = 0; i < m_pgcs.GetCount(); ++i) {
    const CPgc* pgc = m_pgcs[i];
    CPgcSearchPointer pointer;
    CPgcCategory category{pgc->IsMenu(), pgc->Fields().category, pgc->Fields().parentalMask};
    WritePgcCategory(category, pointer);
    if (!pgc->WriteIfo(sink, out + offset, room - offset)) {
      sink.Error(FormatText("Can't write PGC (%d)", static_cast<int>(i + 1)));
      return false;
    }
    // The pointer goes out after its record was written, with the offset at which that record
    // starts; only then does the offset move on to the next one.
    pointer.SetPgcOffset(offset);
    std::memcpy(out + CPgcInfoTableHeader::kSize + CPgcSearchPointer::kSize * i, &pointer, sizeof pointer);
    offset += pgc->GetIfoSize();
  }
  return true;
}

// ---- Project record ----------------------------------------------------------------------------------

// Record: version, flags, menu flag, 16-bit PGC count, then one PGC record per PGC.
bool CPgcList::Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const {
  // Local copies, because TransferValue serves reading as well as writing and so needs variables
  // it may change, which the members of a const method are not.
  std::uint8_t version = kVersion;
  std::uint8_t flags = m_flags;
  std::uint8_t menu = m_menu;
  // The edits stop at 65535 PGCs; more would be cut off here without a word.
  if (m_pgcs.GetCount() > 0xFFFF) {
    sink.Error(FormatText("%u PGCs do not fit the project record, which holds at most 65535.", m_pgcs.GetCount()));
    return false;
  }
  std::uint16_t count = static_cast<std::uint16_t>(m_pgcs.GetCount());
  out.TransferValue(version);
  out.TransferValue(flags);
  out.TransferValue(menu);
  out.TransferValue(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!m_pgcs[i]->Save(sink, out, map)) {
      sink.Info(FormatText("Can't write PGC (%d)", static_cast<int>(i + 1)));
      return false;
    }
  }
  // The writes above are not checked one by one; a stream failure shows up here.
  return out.m_ok;
}

bool CPgcList::Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map, CProgressSink* progress) {
  std::uint8_t version = 0;
  in.TransferValue(version);
  if (!in.CheckOk(sink)) return false;
  // A refusal here leaves the list as it was. From the Clear below onwards, a failed load leaves
  // it empty.
  if (version != kVersion || (GetType() != NODE_PGC_LIST && GetType() != NODE_LANGUAGE_UNIT)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  std::uint8_t flags = 0;
  in.TransferValue(flags);
  m_pgcs.Clear();
  std::uint8_t menu = 0;
  std::uint16_t count = 0;
  in.TransferValue(menu);
  in.TransferValue(count);
  if (!in.CheckOk(sink)) return false;
  // Set before the loop, since each new PGC is created with this flag.
  m_menu = menu;
  for (std::uint32_t i = 0; i < count; ++i) {
    CPgc* pgc = m_pgcs.GetAt(Add(std::make_unique<CPgc>(m_menu, this)));
    if (!pgc->Load(sink, in, map, progress)) {
      sink.Info(FormatText("Can't read PGC (%d)", static_cast<int>(i + 1)));
      m_pgcs.Clear();
      return false;
    }
  }
  // The stored flags last: adding the PGCs marks the list modified, which the file did not say.
  SetFlags(flags);
  return true;
}
