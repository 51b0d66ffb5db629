/*
 * Keeps an owned, ordered array of language units, marks itself modified when that array is
 * edited, and passes queries and edits that concern PGCs on to each unit. ReadIfo and Load build
 * units from stored bytes and append them; WriteIfo and Save walk the array in order, so a unit's
 * position here is its position in the table and in the record. The size that GetIfoSize promises
 * has to agree with what the units write, since WriteIfo checks its room and its final offset
 * against it.
 */
#include "DVD/tree/LanguageUnitList.h"

#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

CLanguageUnitList::CLanguageUnitList(CDvdNode* owner) : CDvdNode(NODE_LANGUAGE_UNITS, owner) {}

CLanguageUnitList::~CLanguageUnitList() = default;

// ---- Node operations ---------------------------------------------------------------------------------

int CLanguageUnitList::IndexOfChild(const CDvdNode* child) const { return IndexOfNode(m_units, child); }

// The list's own flag covers edits that leave no modified unit behind, such as a deletion.
bool CLanguageUnitList::IsModified() const { return CDvdNode::IsModified() || AnyNodeModified(m_units); }

void CLanguageUnitList::ClearModified() {
  CDvdNode::ClearModified();
  ClearNodesModified(m_units);
}

bool CLanguageUnitList::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  // AcceptNodes stands left of the || so that the units are visited even when the visitor has
  // already reported the list itself.
  return AcceptNodes(m_units, visitor, problems) || reported;
}

void CLanguageUnitList::Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) {
  // Only this flag is handled here; the notice still goes on to the units below, as every other
  // code does.
  if (code == NOTIFY_CLEAR_BREAKPOINTS) SetFlags(static_cast<std::uint8_t>(GetFlags() & ~NODE_FLAG_BREAKPOINT));
  for (CLanguageUnit* unit : m_units) unit->Notify(sender, code, p1, p2);
}

// ---- Edits ---------------------------------------------------------------------------------------------

void CLanguageUnitList::RemoveAll() {
  SetModified();
  m_units.Clear();
}

CLanguageUnit* CLanguageUnitList::AddLanguageUnit() {
  SetModified();
  // Add gives the index of the new unit; the array keeps ownership and the caller gets a plain
  // pointer, valid until the unit is removed.
  return m_units[m_units.Add(std::make_unique<CLanguageUnit>(0, this))];
}

CLanguageUnit* CLanguageUnitList::AddCopy(const CLanguageUnit& unit) {
  SetModified();
  return m_units[m_units.Add(unit.Clone(this))];
}

void CLanguageUnitList::DeleteLanguageUnit(std::uint32_t i) {
  if (i >= m_units.GetCount()) return;
  SetModified();
  m_units.RemoveAt(i);
}

void CLanguageUnitList::MoveLanguageUnit(std::uint32_t i, int offset) {
  // The sum is signed and 64 bits wide, so moving unit 0 by -1 gives -1 and is refused below
  // instead of wrapping to a huge index.
  const std::int64_t target = std::int64_t(i) + offset;
  if (offset == 0 || i >= m_units.GetCount() || target < 0 || target >= std::int64_t(m_units.GetCount())) return;
  // Detach takes the unit out without deleting it, and target then counts in the shortened array.
  // With units A, B, C, moving unit 0 by +2 leaves B, C and inserts at 2, which gives B, C, A.
  CLanguageUnit* unit = m_units.Detach(i);
  m_units.InsertAt(static_cast<std::uint32_t>(target), unit);
  SetModified();
}

void CLanguageUnitList::Assign(const CLanguageUnitList& other, const CAngleBlockPairs* map) {
  // Without this return, clearing the units below would destroy the source before it is copied.
  if (&other == this) return;
  SetModified();
  m_units.Clear();
  for (const CLanguageUnit* unit : other.m_units) m_units.Add(std::make_unique<CLanguageUnit>(*unit, map, this));
  // This comes last because it replaces the flags, including the modified mark set above, with
  // those of the other list.
  CDvdNode::operator=(other);
}

// ---- Fan-outs ------------------------------------------------------------------------------------------

void CLanguageUnitList::UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value) {
  for (CLanguageUnit* unit : m_units) unit->UpdateProhibitedOperations(mask, value);
}

void CLanguageUnitList::SetProhibitedOperations(std::uint32_t word) {
  for (CLanguageUnit* unit : m_units) unit->SetProhibitedOperations(word);
}

bool CLanguageUnitList::TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg,
                                          CMessageSink* sink) {
  bool changed = false;
  // The |= calls every unit whatever the earlier ones answered; a short-circuiting || would leave
  // the units after the first change untouched.
  for (CLanguageUnit* unit : m_units) changed |= unit->TransformCommands(mode, value, reg, sink);
  return changed;
}

bool CLanguageUnitList::CheckCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg) const {
  // The first unit that fails the check decides; an empty list passes.
  for (const CLanguageUnit* unit : m_units)
    if (!unit->CheckCommands(mode, value, reg)) return false;
  return true;
}

std::uint16_t CLanguageUnitList::GetUsedRegisterMask() const {
  std::uint16_t mask = 0;
  for (const CLanguageUnit* unit : m_units) mask = static_cast<std::uint16_t>(mask | unit->GetUsedRegisterMask());
  return mask;
}

void CLanguageUnitList::RemoveParentalManagement() {
  for (CLanguageUnit* unit : m_units) unit->RemoveParentalManagement();
}

bool CLanguageUnitList::RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  bool changed = false;
  for (CLanguageUnit* unit : m_units) changed |= unit->RenumberReferences(kind, first, delta, limit);
  return changed;
}

void CLanguageUnitList::ClearAudioControl(std::uint32_t track) {
  for (CLanguageUnit* unit : m_units) unit->ClearAudioControl(track);
}

void CLanguageUnitList::ClearSubpictureControl(std::uint32_t track) {
  for (CLanguageUnit* unit : m_units) unit->ClearSubpictureControl(track);
}

std::vector<std::string> CLanguageUnitList::DescribeLinksPastList() const {
  std::vector<std::string> texts;
  // Texts count units from 1, so index 0 appears as "language unit 1".
  for (std::uint32_t u = 0; u < m_units.GetCount(); ++u)
    for (const std::string& link : m_units[u]->DescribeLinksPastList())
      texts.push_back(FormatText("language unit %u: %s", u + 1, link.c_str()));
  return texts;
}

// ---- PGCI_UT -----------------------------------------------------------------------------------------

bool CLanguageUnitList::ReadIfo(CMessageSink& sink, CAngleBlockList& blocks, const std::uint8_t* table,
                                std::size_t available) {
  // It returns false so that a caller can report and fail in one expression.
  auto damaged = [&sink](const std::string& why) {
    sink.Error("Damaged menu language unit table (PGCI_UT): " + why);
    return false;
  };
  if (!table || available < kPgciUtHeaderSize) return damaged("it is cut short.");
  const std::uint32_t n = GetBigEndian16(table);
  // A table without units is accepted before its end address is looked at.
  if (n == 0) return true;
  // The search entries and the table's end first: no unit is made from a table that cannot hold them.
  const std::uint64_t size = std::uint64_t(GetBigEndian32(table + 4)) + 1;
  // Both sizes are computed in 64 bits, so a stored end address of 0xFFFFFFFF does not wrap to a
  // size of 0. With three units the entries end at 8 + 8 * 3 = 32, the lowest offset a PGCIT may
  // have.
  const std::uint64_t entriesEnd = kPgciUtHeaderSize + kPgciUtEntrySize * std::uint64_t(n);
  if (size > available)
    return damaged(FormatText("it ends at byte %llu of %zu.", static_cast<unsigned long long>(size), available));
  if (entriesEnd > size)
    return damaged(FormatText("%u language units do not fit in %llu bytes.", n, static_cast<unsigned long long>(size)));
  // Units may share a PGC table, each within the table's bytes; together they may describe no more
  // than a PGC table may.
  std::uint64_t described = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* entry = table + kPgciUtHeaderSize + kPgciUtEntrySize * i;
    const std::uint32_t offset = GetBigEndian32(entry + 4);
    // A unit is kept only when its PGC table was read whole.
    auto unit = std::make_unique<CLanguageUnit>(GetBigEndian16(entry), this);
    bool read;
    // Besides refusing a PGCIT that overlaps the search entries, this keeps size - offset below
    // from going under zero.
    if (offset < entriesEnd || offset >= size) {
      damaged(FormatText("the PGCs of language unit %u lie outside the table.", i + 1));
      read = false;
    } else {
      // The unit gets the bytes up to the table's stated end, not up to the end of the available
      // data.
      read = unit->ReadIfo(sink, blocks, table + offset, static_cast<std::size_t>(size - offset));
      described += read ? unit->GetIfoSize() : 0;
      // The sum is tested after each unit, so reading stops at the first one that passes the
      // limit. Units that share a PGC table each add its full size, because each becomes a
      // separate copy in memory.
      if (read && described > CPgcList::MaxDescribedBytes(size))
        read = damaged(FormatText("its units describe more PGCs than its %llu bytes can hold.",
                                  static_cast<unsigned long long>(size)));
    }
    if (!read) {
      sink.Info(FormatText("Can't read LU (%d)", static_cast<int>(i + 1)));
      return false;
    }
    m_units.Add(std::move(unit));
  }
  return true;
}

// Every unit counts with a PGCIT of its own, even if the table it was read from shared one,
// because WriteIfo writes one per unit. An empty list still takes the 8 header bytes.
std::uint32_t CLanguageUnitList::GetIfoSize() const {
  std::uint32_t size = kPgciUtHeaderSize;
  for (const CLanguageUnit* unit : m_units) size += kPgciUtEntrySize + unit->GetIfoSize();
  return size;
}

bool CLanguageUnitList::WriteIfo(CMessageSink& sink, std::uint8_t* table, std::size_t room) const {
  const std::uint32_t n = m_units.GetCount();
  // The count field has 16 bits, hence the limit of 0xFFFF units.
  if (!table || room < GetIfoSize() || n > 0xFFFF) {
    sink.Error(FormatText("The menu language unit table needs %u bytes; %zu are reserved for it.", GetIfoSize(), room));
    return false;
  }
  PutBigEndian16(table, static_cast<std::uint16_t>(n));
  // The first PGCIT follows the last search entry. With two units whose PGCITs take 100 and 50
  // bytes, the offsets are 24 and 124, and the end address written below is 173.
  std::uint32_t offset = static_cast<std::uint32_t>(kPgciUtHeaderSize + kPgciUtEntrySize * n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const CLanguageUnit* unit = m_units[i];
    std::uint8_t* entry = table + kPgciUtHeaderSize + kPgciUtEntrySize * i;
    PutBigEndian16(entry, unit->GetLanguageCode());
    // Byte 2 of the entry is not written and keeps the zero of the memory handed in.
    entry[3] = unit->GetMenuExistenceFlags();
    PutBigEndian32(entry + 4, offset);
    if (!unit->WriteIfo(sink, table + offset, room - offset)) return false;
    offset += unit->GetIfoSize();
  }
  PutBigEndian32(table + 4, offset - 1);
  // Catches a disagreement between the running offset and the size that callers reserved.
  if (offset != GetIfoSize()) {
    sink.Error("LUs: Incorrect footprint");
    return false;
  }
  return true;
}

// ---- Project record ----------------------------------------------------------------------------------

bool CLanguageUnitList::Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const {
  const std::uint16_t count = static_cast<std::uint16_t>(m_units.GetCount());
  WriteRecordHead(out, kVersion, m_flags, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t code[2];
    // Going through bytes fixes the order in the record, independent of the machine's own.
    PutBigEndian16(code, m_units[i]->GetLanguageCode());
    out.Transfer(code, sizeof code);
    if (!m_units[i]->Save(sink, out, map)) {
      sink.Info(FormatText("Can't write LU (%d)", static_cast<int>(i + 1)));
      return false;
    }
  }
  return out.m_ok;
}

bool CLanguageUnitList::Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map, CProgressSink* progress) {
  std::uint8_t version = 0, flags = 0;
  std::uint16_t count = 0;
  if (!ReadRecordVersion(sink, in, kVersion, kVersion, version)) return false;
  if (!ReadRecordFlagsAndCount(sink, in, flags, count)) return false;
  // The stored flags last: emptying the list marks it modified, which the file did not say.
  RemoveAll();
  SetFlags(flags);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t code[2] = {0, 0};
    in.Transfer(code, sizeof code);
    auto unit = std::make_unique<CLanguageUnit>(GetBigEndian16(code), this);
    // The stream is checked first, so a unit is not loaded after its code bytes could not be read.
    if (!in.CheckOk(sink) || !unit->Load(sink, in, map, progress)) {
      sink.Info(FormatText("Can't read LU (%d)", static_cast<int>(i + 1)));
      // Unlike ReadIfo, which keeps the units before the failing one, a load drops them all.
      RemoveAll();
      return false;
    }
    m_units.Add(std::move(unit));
  }
  return true;
}
