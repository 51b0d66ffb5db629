/*
 * Keeps the disc-wide title list as pairs of indices, title set and title within it, and converts
 * it from and to the title search table. Entries and breakpoints are two parallel arrays, so every
 * edit that adds or removes a title changes both. Indices count from 0 with 255 for undefined,
 * while messages, command references and the table count from 1. Reading accepts entries that name
 * nothing; ResolveTitle and WriteTitleTable check them when they are used. Renumber and
 * DeleteTitlesPlaying keep the list in step when title sets or their titles are deleted, and
 * writing needs the sizes and facts of the title sets already exported.
 */
#include "DVD/tree/VmgTitles.h"

#include <algorithm>

#include "DVD/commands/NavCommand.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/tree/CommandTarget.h"
#include "DVD/tree/TitleList.h"
#include "Shared/ByteOrder.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

namespace {

// Stores the reason only when the caller passed a string, so a null message is allowed.
// ResolveTitle ignores the result and returns a null reference itself.
bool Fail(std::string* message, std::string text) {
  if (message) *message = std::move(text);
  return false;
}

}  // namespace

CVmgTitles::CVmgTitles(CDvdNode* vmg) : CDvdNode(NODE_VMG_TITLES, vmg) {}

// The base copy brings over the source's parent, so the parent is replaced before the entries are
// copied. Assign marks the new node as modified.
CVmgTitles::CVmgTitles(const CVmgTitles& source, CDvdNode* vmg) : CDvdNode(source) {
  m_parent = vmg;
  Assign(source);
}

// Copies entries and breakpoints together so that index i means the same title in both arrays; the
// parent is left alone.
void CVmgTitles::Assign(const CVmgTitles& source) {
  if (this == &source) return;
  m_entries = source.m_entries;
  m_breakpoints = source.m_breakpoints;
  SetModified();
}

// Visits the list node itself first, then one reference per title. The Visit call stands left of
// the || so that a problem already reported does not short-circuit the visits of later titles.
bool CVmgTitles::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  for (std::uint32_t i = 0; i < m_entries.GetCount(); ++i)
    reported = visitor.Visit(CFieldRef::VmgTitle(this, i), problems) || reported;
  return reported;
}

void CVmgTitles::Notify(CDvdNode*, std::uint32_t code, void*, void*) {
  if (code == NOTIFY_CLEAR_BREAKPOINTS) ClearBreakpoints();
}

// The index must be below GetCount; it is not checked here. The breakpoint of the title stays as
// it was.
void CVmgTitles::SetEntry(std::uint32_t i, const CVmgTitleEntry& entry) {
  m_entries[i] = entry;
  SetModified();
}

// Adds a cleared breakpoint along with the entry to keep both arrays the same length.
std::uint32_t CVmgTitles::AddEntry(const CVmgTitleEntry& entry) {
  m_breakpoints.Add(0);
  SetModified();
  return m_entries.Add(entry);
}

void CVmgTitles::Clear() {
  m_entries.SetSize(0, false);
  m_breakpoints.SetSize(0, false);
  SetModified();
}

// An index past the end is ignored, and a breakpoint change does not mark the list as modified.
void CVmgTitles::SetBreakpointAt(std::uint32_t i, bool on) {
  if (i < m_breakpoints.GetCount()) m_breakpoints[i] = on ? 1 : 0;
}

void CVmgTitles::ClearBreakpoints() {
  for (std::uint32_t i = 0; i < m_breakpoints.GetCount(); ++i) m_breakpoints[i] = 0;
}

// Follows entry i to its title node, testing in order the index, the title set and the title, so
// the message names the first link that breaks. On success message is left untouched.
CFieldRef CVmgTitles::ResolveTitle(std::uint32_t i, std::string* message) const {
  const std::uint32_t count = m_entries.GetCount();
  if (i >= count) {
    Fail(message, FormatText("Reference to VMG title %u while there are only %u title(s)", i + 1, count));
    return CFieldRef();
  }
  const CVmgTitleEntry& entry = m_entries[i];
  // 255 would also fail the range test below, but tested first it gives the message about a
  // deletion instead of "VTS 256".
  if (entry.titleSet == kUndefinedVmgTitlePart) {
    Fail(message, "Reference to undefined VTS. Was it deleted?");
    return CFieldRef();
  }
  const std::vector<CDvdNode*> sets = GetTitleSetsOf(this);
  if (entry.titleSet >= sets.size()) {
    Fail(message, FormatText("Reference to VTS %u while there are only %zu Video Title Set(s) in this DVD",
                             entry.titleSet + 1u, sets.size()));
    return CFieldRef();
  }
  if (entry.title == kUndefinedVmgTitlePart) {
    Fail(message, "Reference to undefined title. Was it deleted?");
    return CFieldRef();
  }
  const CTitleList* titles = FindTitleListOf(sets[entry.titleSet]);
  // A title set without a title list counts as having 0 titles. The range test then fails for
  // every index, so titles cannot be null where it is used at the end.
  const std::uint32_t titleCount = titles ? titles->GetCount() : 0;
  if (entry.title >= titleCount) {
    Fail(message, FormatText("Reference to Title %u in VTS %u while there are only %u Title(s) in the VTS",
                             entry.title + 1u, entry.titleSet + 1u, titleCount));
    return CFieldRef();
  }
  return CFieldRef(titles->GetTitle(entry.title));
}

// Makes the same checks as ResolveTitle but goes through all entries and collects texts instead of
// stopping at the first.
std::vector<std::string> CVmgTitles::DescribeMissingTargets() const {
  std::vector<std::string> texts;
  const std::vector<CDvdNode*> sets = GetTitleSetsOf(this);
  // Numbers as stored: an undefined title set or title was stored as 0.
  auto number = [](std::uint8_t index) { return index == kUndefinedVmgTitlePart ? 0u : index + 1u; };
  for (std::uint32_t i = 0; i < m_entries.GetCount(); ++i) {
    const CVmgTitleEntry& entry = m_entries[i];
    // An entry with a bad title set gets one text only, since its title number cannot be judged
    // without the set. An undefined set is printed as VTS 0.
    if (entry.titleSet == kUndefinedVmgTitlePart || entry.titleSet >= sets.size()) {
      texts.push_back(FormatText("title %u names VTS %u of %zu", i + 1, number(entry.titleSet), sets.size()));
      continue;
    }
    const CTitleList* titles = FindTitleListOf(sets[entry.titleSet]);
    const std::uint32_t count = titles ? titles->GetCount() : 0;
    if (entry.title == kUndefinedVmgTitlePart || entry.title >= count)
      texts.push_back(FormatText("title %u names title %u of VTS %u, which has %u", i + 1, number(entry.title),
                                 entry.titleSet + 1u, count));
  }
  return texts;
}

// For i = 2 the root is told first 3, delta -1: references to title 3 are dropped and those to
// title 4 become 3. Without a root only the list itself changes. Returns false when there is no
// title i.
bool CVmgTitles::DeleteTitle(std::uint32_t i) {
  if (i >= m_entries.GetCount()) return false;
  // Commands naming this VMG title lose the reference; those naming later ones follow them down.
  if (CDvdRootBase* root = GetRoot())
    root->RenumberReferences(REF_VMG_TITLE, static_cast<std::uint16_t>(i + 1), -1, 0xFFFF);
  // Both arrays lose the same index, so the breakpoints of later titles move down with their
  // entries.
  m_entries.RemoveAt(i);
  m_breakpoints.RemoveAt(i);
  SetModified();
  return true;
}

void CVmgTitles::DeleteTitlesPlaying(std::uint32_t titleSet, std::optional<std::uint32_t> title,
                                     CMessageSink* notes) {
  // Runs from the last title down: a deletion shifts only titles already checked, and i + 1 is
  // still the number from before the edit. If titles 2 and 4 match, 4 goes first and 2 keeps its
  // number.
  for (std::uint32_t i = m_entries.GetCount(); i-- > 0;) {
    const CVmgTitleEntry& entry = m_entries[i];
    // Without a title, every entry of the title set matches, including one whose title is
    // undefined.
    if (entry.titleSet != titleSet || (title && entry.title != *title)) continue;
    DeleteTitle(i);
    if (!notes) continue;
    const std::string played = title ? FormatText("title %u of VTS %u", *title + 1, titleSet + 1)
                                     : FormatText("VTS %u", titleSet + 1);
    notes->Info(FormatText("VMG title %u played %s and was deleted with it; commands that jumped to it name no "
                           "title now.",
                           i + 1, played.c_str()));
  }
}

// Changes only the entries' own indices; references in commands are not touched here. For
// REF_TITLE_SET limit is the last number affected, for REF_VTS_TITLE it is the number of the title
// set whose titles moved.
bool CVmgTitles::Renumber(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  bool changed = false;
  // Numbers are 1-based; a number below first - delta with a negative delta was removed.
  auto follow = [&](std::uint8_t& index) {
    const int n = index + 1;
    // With first 3 and delta -1, number 3 is below 4 and becomes undefined, while number 4 (index
    // 3) becomes index 2, number 3. With delta +1 nothing is removed and number 3 becomes 4.
    if (delta < 0 && n < first - delta)
      index = kUndefinedVmgTitlePart;
    else
      index = static_cast<std::uint8_t>(index + delta);
    changed = true;
  };
  for (std::uint32_t i = 0; i < m_entries.GetCount(); ++i) {
    CVmgTitleEntry& entry = m_entries[i];
    if (kind == REF_TITLE_SET) {
      // An undefined index must be skipped: 255 counts as number 256, which a limit of 0xFFFF
      // would let through, and delta -1 would turn it into 254, an index that looks real.
      if (entry.titleSet == kUndefinedVmgTitlePart) continue;
      const int n = entry.titleSet + 1;
      // Only the title set index changes; if the set was removed, the title index stays, but the
      // entry counts as undefined by its title set.
      if (n >= first && n <= limit) follow(entry.titleSet);
    } else if (kind == REF_VTS_TITLE) {
      if (entry.titleSet == kUndefinedVmgTitlePart || entry.title == kUndefinedVmgTitlePart) continue;
      if (entry.titleSet + 1 == limit && entry.title + 1 >= first) follow(entry.title);
    }
  }
  if (changed) SetModified();
  return changed;
}

bool CVmgTitles::ReadTitleTable(CMessageSink& sink, const std::uint8_t* table, std::size_t available) {
  // The header has to be there before the count and the end address can be read from it.
  if (available < kTitleSearchHeaderSize) {
    sink.Error("Damaged title search table (TT_SRPT): it is cut short.");
    return false;
  }
  const std::uint32_t n = GetBigEndian16(table);
  const std::uint64_t needed = kTitleSearchHeaderSize + std::uint64_t(CTitleSearchEntry::kSize) * n;
  // Checked before the first AddEntry, so a refused table leaves the list as it was. Two titles
  // need 8 + 24 = 32 bytes.
  if (needed > available) {
    sink.Error(FormatText("Damaged title search table (TT_SRPT): %u titles do not fit in the %zu bytes of the IFO.",
                          n, available));
    return false;
  }
  // The end address is not needed here (the count says where the entries are); readers of the disc
  // read up to it, and take only the titles before it (an end address of 0 they make up from the count).
  const std::uint32_t lastByte = GetBigEndian32(table + 4);
  // Widened to 64 bits so that adding 1 to 0xFFFFFFFF does not wrap to 0. For two titles the
  // expected last byte is 31, giving end 32 and no warning; a last byte of 19 gives 20 and the
  // second warning.
  if (const std::uint64_t end = std::uint64_t(lastByte) + 1; end > available)
    sink.Warning(FormatText("VMG: the title search table (TT_SRPT) claims %llu bytes where the file has %zu left; its "
                            "%u titles were read, the export writes it anew.",
                            static_cast<unsigned long long>(end), available, n));
  else if (lastByte != 0 && end < needed)
    sink.Warning(FormatText("VMG: the title search table (TT_SRPT) claims %llu bytes where its %u titles take %llu; "
                            "all of them were read, the export writes it anew.",
                            static_cast<unsigned long long>(end), n, static_cast<unsigned long long>(needed)));
  // Entries are appended, so a caller that wants to replace the list has to call Clear first.
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint8_t* entry = table + kTitleSearchHeaderSize + CTitleSearchEntry::kSize * k;
    // A stored 0 (no title set, no title) wraps to 255, undefined.
    AddEntry({static_cast<std::uint8_t>(entry[6] - 1), static_cast<std::uint8_t>(entry[7] - 1)});
  }
  return true;
}

bool CVmgTitles::WriteTitleTable(CMessageSink& sink, std::uint8_t* table, std::size_t room, std::uint64_t vmgBytes,
                                 const std::vector<CTitleSetFacts>& titleSets) const {
  const std::uint32_t n = m_entries.GetCount();
  // The count field has 16 bits, hence the second limit. Both are tested before anything is
  // written.
  if (room < kTitleSearchHeaderSize + std::size_t(CTitleSearchEntry::kSize) * n || n > 0xFFFF) {
    sink.Error(FormatText("%u VMG titles do not fit in the title search table.", n));
    return false;
  }
  // Each title set starts after the previous one as its export has just written it: IFO, menu VOB,
  // title VOBs and BUP.
  std::vector<std::uint64_t> starts(titleSets.size());
  // Running byte offset on the disc, beginning behind the VMG. With the VMG at 20 sectors and a
  // first set of 10 IFO, 100 menu and 5000 title sectors, set 1 starts at sector 20 and set 2 at
  // 20 + 20 + 100 + 5000 = 5140.
  std::uint64_t start = vmgBytes;
  for (std::size_t s = 0; s < titleSets.size(); ++s) {
    starts[s] = start;
    start += 2 * titleSets[s].ifoBytes + titleSets[s].menuOutputBytes + titleSets[s].titleOutputBytes;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    const CVmgTitleEntry& entry = m_entries[k];
    // The errors name the VMG title as the VMG titles list does; an entry whose title set or title was
    // deleted holds 255 there, which names nothing the user could look for.
    if (entry.titleSet == kUndefinedVmgTitlePart) {
      sink.Error(FormatText("VMG title %u refers to an undefined VTS. Was it deleted?", k + 1));
      return false;
    }
    if (entry.titleSet >= titleSets.size()) {
      sink.Error(FormatText("VMG title %u refers to VTS %u while only %zu title sets are available.", k + 1,
                            entry.titleSet + 1u, titleSets.size()));
      return false;
    }
    // The facts must be in title set order, as the entry's index selects both these facts and the
    // start offset.
    const CTitleSetFacts& set = titleSets[entry.titleSet];
    if (entry.title == kUndefinedVmgTitlePart) {
      sink.Error(FormatText("VMG title %u refers to an undefined title of VTS %u. Was it deleted?", k + 1,
                            entry.titleSet + 1u));
      return false;
    }
    if (entry.title >= set.titles.size()) {
      sink.Error(FormatText("VMG title %u refers to title %u of VTS %u while only %zu titles are available.", k + 1,
                            entry.title + 1u, entry.titleSet + 1u, set.titles.size()));
      return false;
    }
    const CTitleSetFacts::Title& title = set.titles[entry.title];
    std::uint8_t* out = table + kTitleSearchHeaderSize + CTitleSearchEntry::kSize * k;
    out[0] = title.playbackType;
    out[1] = title.angles;
    PutBigEndian16(out + 2, title.chapters);
    PutBigEndian16(out + 4, title.parentalMask);
    // Back from indices to numbers from 1; 255 was refused above, so the sum cannot wrap to 0.
    out[6] = static_cast<std::uint8_t>(entry.titleSet + 1);
    out[7] = static_cast<std::uint8_t>(entry.title + 1);
    PutBigEndian32(out + 8, static_cast<std::uint32_t>(starts[entry.titleSet] / kSectorSize));
  }
  // The header follows the entries, so a table given up in the loop has no count written.
  PutBigEndian16(table, static_cast<std::uint16_t>(n));
  PutBigEndian16(table + 2, 0);
  // Offset of the last byte, not the size: 8 + 12n - 1, which is 31 for two titles.
  PutBigEndian32(table + 4, static_cast<std::uint32_t>(7 + CTitleSearchEntry::kSize * n));
  return true;
}

// Takes the larger count, as one title may be listed more than once: 3 titles in the sets and 5
// VMG titles give 8 + 60 = 68 bytes.
std::uint32_t GetTitleTableSize(std::uint32_t titleSetTitles, std::uint32_t vmgTitles) {
  return static_cast<std::uint32_t>(kTitleSearchHeaderSize +
                                    CTitleSearchEntry::kSize * std::max(titleSetTitles, vmgTitles));
}
