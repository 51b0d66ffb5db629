// The PGC edits of the views as undo steps (PgcOperations.h).
#include "DVD/edit/PgcOperations.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/Refusal.h"
#include "DVD/node/CommandDomain.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/tree/Vmg.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

namespace {

bool SetClut(CPgc& pgc, const CClut& table, const char* name) {
  if (!pgc.IsEditable()) return false;
  CScopedChange change(&pgc, name);
  pgc.Fields().clut = table;
  // The table is written straight into the fields, so the PGC has to be marked modified
  // separately.
  pgc.SetModified();
  return true;
}

// One change of the PGC's track control entries: the PGC is modified, and the domain's material too
// when the streams its export keeps changed.
template <typename Write>
bool ChangeTrackControls(CPgc& pgc, const char* name, bool audio, Write write) {
  CAngleBlockList* list = pgc.GetDomainBlocks();
  if (!list || !pgc.IsEditable()) return false;
  auto streamsKept = [&] { return audio ? list->GetAudioStreamMask() : list->GetSubpictureStreamMask(); };
  // Read before the write, because the old mask cannot be worked out once the entries have
  // changed.
  const std::uint32_t before = streamsKept();
  CScopedChange change(&pgc, name);
  write();
  pgc.SetModified();
  // The cache is dropped between the write and the second reading of the mask, so the comparison
  // does not rest on an answer kept from before. A mask going from 3 to 1 marks the domain's
  // blocks modified as well; one that stays 3 leaves them alone.
  list->InvalidateCache();
  if (streamsKept() != before) list->SetModified();
  return true;
}

// The differing track indexes as "(track %d" or "(tracks: %d, %d ...", then ")".
std::string TrackListText(const char* what, const std::vector<int>& tracks) {
  // The list must not be empty, since tracks[0] is read untested. Indexes are printed from 0:
  // track 2 alone gives "(track 2)", tracks 0 and 3 give "(tracks: 0, 3)".
  std::string text = std::string("Append copied PGC >> Different ") + what + " streams to tracks assignment ";
  text += tracks.size() == 1 ? FormatText("(track %d", tracks[0]) : FormatText("(tracks: %d", tracks[0]);
  for (std::size_t i = 1; i < tracks.size(); ++i) text += FormatText(", %d", tracks[i]);
  return text + ")";
}

// The warning of "append copied pgc" about differing streams (of the blocks the source plays) and
// track assignments, one line each; empty when they agree or the target's domain has no blocks.
std::string DescribeAppendDifferences(const CPgc& target, const CPgc& source, const CAngleBlockList* sourceBlocks) {
  const CAngleBlockList* to = target.GetDomainBlocks();
  if (!to || to->GetBlockCount() == 0) return {};
  std::vector<std::string> lines;
  if (source.GetBlockCount() > 0 && sourceBlocks && !sourceBlocks->GetStreamSet().Equals(to->GetStreamSet()))
    lines.push_back("Append copied PGC >> Destination streams are different from streams used by appended program chain");
  std::vector<int> audio;
  for (int t = 0; t < 8; ++t) {
    const CAudioControl& a = target.Fields().audio[t];
    const CAudioControl& b = source.Fields().audio[t];
    // Stream numbers are compared where the track is available in both PGCs; two unavailable
    // entries agree whatever number they still hold.
    if (a.available != b.available || (a.available && a.stream != b.stream)) audio.push_back(t);
  }
  if (!audio.empty()) lines.push_back(TrackListText("audio", audio));
  std::vector<int> subpictures;
  for (int t = 0; t < 32; ++t) {
    const CSubpictureControl& a = target.Fields().subpictures[t];
    const CSubpictureControl& b = source.Fields().subpictures[t];
    if (a.available != b.available || (a.available && !std::equal(a.streams, a.streams + 4, b.streams)))
      subpictures.push_back(t);
  }
  if (!subpictures.empty()) lines.push_back(TrackListText("sub-picture", subpictures));
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

// The target's cell commands become the pasted ones; the blocks that ran a line past them are named
// with the line they ran.
void PasteCellCommands(CPgc& target, const CCommandGroup& pasted, CMessageSink* notes) {
  // The numbers are saved before the replacement, which resets those past the pasted commands:
  // with 3 commands pasted, a block that ran command 5 runs none afterwards, and the warning can
  // still say 5.
  std::vector<std::uint8_t> before;
  for (const CPgcBlock* block : target.GetBlocks().GetBlocks()) before.push_back(block->GetCommandNumber());
  const std::vector<std::uint32_t> cleared = target.ReplaceCellCommands(pasted);
  // The commands are replaced by this point; without a sink just the report is left out.
  if (cleared.empty() || !notes) return;
  std::string blocks;
  for (std::uint32_t b : cleared)
    blocks += FormatText("%s block %u (cell command %u)", blocks.empty() ? "" : ",", b + 1, unsigned(before[b]));
  notes->Warning(FormatText("Paste PGC attributes >> %s holds %u pasted cell commands; these blocks ran a cell "
                            "command past them and now run none:%s.",
                            target.GetPath().c_str(), pasted.GetCount(), blocks.c_str()));
}

}  // namespace

bool DisablePgcAudioTracks(CPgc& pgc, const std::vector<std::uint32_t>& tracks) {
  // The tracks are written in one call, so they make one undo step and the stream mask is compared
  // once, after the last of them.
  return ChangeTrackControls(pgc, "disable audio track(s)", true, [&] {
    for (std::uint32_t t : tracks) pgc.SetAudioControl(t, CAudioControl{});
  });
}

bool EditPgcAudioTrack(CPgc& pgc, std::uint32_t track, const CAudioControl& entry) {
  return ChangeTrackControls(pgc, "edit audio track", true, [&] { pgc.SetAudioControl(track, entry); });
}

bool DisablePgcSubpictureTracks(CPgc& pgc, const std::vector<std::uint32_t>& tracks) {
  return ChangeTrackControls(pgc, "disable subpictures track(s)", false, [&] {
    for (std::uint32_t t : tracks) pgc.SetSubpictureControl(t, CSubpictureControl{});
  });
}

bool EditPgcSubpictureTrack(CPgc& pgc, std::uint32_t track, const CSubpictureControl& entry) {
  return ChangeTrackControls(pgc, "edit subpicture track", false, [&] { pgc.SetSubpictureControl(track, entry); });
}

bool PastePgcAttributes(CPgc& target, const CPgc& source, std::uint16_t parts, CMessageSink* notes) {
  // Each PASTE_ bit copies one group, independent of the others, and a group without its bit keeps
  // the target's values. With no bit set there is nothing to do, so no step is made.
  if (parts == 0 || !target.IsEditable()) return false;
  CScopedChange change(&target, "Paste PGC attributes");
  const CPgcFields& from = source.Fields();
  if (parts & PASTE_PRE_COMMANDS) target.GetPreCommands().CopyFrom(source.GetPreCommands());
  if (parts & PASTE_POST_COMMANDS) target.GetPostCommands().CopyFrom(source.GetPostCommands());
  // Unlike the pre and post commands, these are run by number from the target's blocks, so the
  // blocks have to be adjusted along with the list.
  if (parts & PASTE_CELL_COMMANDS) PasteCellCommands(target, source.GetCellCommands(), notes);
  if (parts & PASTE_AUDIO)
    for (std::uint32_t t = 0; t < std::size(from.audio); ++t) target.SetAudioControl(t, from.audio[t]);
  if (parts & PASTE_SUBPICTURES)
    for (std::uint32_t t = 0; t < std::size(from.subpictures); ++t) target.SetSubpictureControl(t, from.subpictures[t]);
  // Through the PGC's own operation, so the cells it plays follow.
  if (parts & PASTE_USER_OPERATIONS) target.SetProhibitedOperations(GetBigEndian32(from.userOperations));
  if (parts & PASTE_CLUT) target.Fields().clut = from.clut;
  if (parts & PASTE_LINKS) {
    // SetLink picks the link by number: 2 is next, 3 previous and 4 up, as in EditPgcAttributes.
    // The three values are easily swapped without any error showing.
    target.SetLink(2, from.next);
    target.SetLink(3, from.previous);
    target.SetLink(4, from.goUp);
  }
  if (parts & PASTE_PLAYBACK) {
    target.SetStillTime(from.stillTime);
    target.SetPlaybackMode(from.playbackMode);
  }
  // Only the mask: the category byte stays the target's.
  if (parts & PASTE_PARENTAL) target.SetParentalMask(from.parentalMask);
  // This one mark at the end also covers what is written without a setter, such as the colour
  // table.
  target.SetModified();
  return true;
}

bool EditPgcColor(CPgc& pgc, const CClut& table) { return SetClut(pgc, table, "edit color"); }

bool ImportPgcClut(CPgc& pgc, const CClut& table) { return SetClut(pgc, table, "import CLUT"); }

CPgcPlayback GetPgcPlayback(const CPgc& pgc) {
  const CPgcFields& f = pgc.Fields();
  // The values fill CPgcPlayback by position, so this order has to follow that of its members.
  return {f.next, f.previous, f.goUp, f.stillTime, f.playbackMode};
}

bool EditPgcAttributes(CPgc& pgc, const CPgcPlayback& playback) {
  if (!pgc.IsEditable()) return false;
  CScopedChange change(&pgc, "edit PGC attributes");
  // All five values are written, changed or not, so a caller that wants to alter one starts from
  // what GetPgcPlayback returns.
  pgc.SetLink(2, playback.next);
  pgc.SetLink(3, playback.previous);
  pgc.SetLink(4, playback.goUp);
  pgc.SetStillTime(playback.stillTime);
  pgc.SetPlaybackMode(playback.playbackMode);
  return true;
}

bool AssignPgcsToTitle(CPgcList& pgcs, std::uint32_t title, const CDynArray<std::uint16_t>& chosen, bool entry) {
  if (chosen.GetCount() == 0 || !pgcs.IsEditable()) return false;
  // Titles come as 0-based indexes but are stored from 1: title index 4 becomes number 5, masked
  // to the title bits of the category.
  const auto number = static_cast<std::uint8_t>((title + 1) & kTitleNumberMask);
  // Titles whose entry PGC moves away. They get a new entry after the loop, since a PGC picked
  // earlier could itself be moved by a later turn.
  std::set<std::uint32_t> lostEntry;
  CScopedChange change(&pgcs, FormatText("Assign PGCs to title %u", title + 1).c_str());
  for (std::uint16_t p : chosen) {
    CPgc* pgc = pgcs.GetPgc(p);
    if (!pgc) continue;
    const std::uint8_t old = pgc->GetTitleNumber();
    if (old == number && !entry) continue;
    // The entry bit is kept for a PGC that stays in its title and dropped below for one that
    // changes title, which would otherwise bring a foreign entry along. An entry PGC of title
    // number 2 assigned to title index 4 ends with category 5, and index 1 goes into lostEntry.
    auto category = static_cast<std::uint8_t>((pgc->Fields().category & kPgcEntryBit) | number);
    if (old != number) {
      if ((category & kPgcEntryBit) && old != 0) lostEntry.insert(old - 1u);
      category = number;
    }
    pgc->SetCategory(category);
  }
  // The first PGC in the order chosen becomes the entry, not the one with the lowest index. It is
  // set after the loop, which rewrites the categories.
  if (entry) pgcs.SetTitleEntry(pgcs.GetPgc(chosen[0]), title);
  for (std::uint32_t other : lostEntry) {
    // 0xFFFF means that no entry was found; a title that still has one keeps it.
    if (pgcs.FindTitleEntry(other) != 0xFFFF) continue;
    CDynArray<std::uint16_t> left;
    pgcs.GetTitlePgcs(other, left);
    // The first PGC left to the title takes over as entry; a title with none left stays without.
    if (left.GetCount() > 0) pgcs.SetTitleEntry(pgcs.GetPgc(left[0]), other);
  }
  return true;
}

bool SetTitleEntryPgc(CPgcList& pgcs, CPgc& pgc, std::uint32_t title) {
  if (!pgcs.IsEditable()) return false;
  CScopedChange change(&pgcs, FormatText("Set Entry PGC for title %u", title + 1).c_str());
  pgcs.SetTitleEntry(&pgc, title);
  return true;
}

bool EditPgcBlockAttributes(CPgc& pgc, const std::vector<std::uint32_t>& blocks, const CPgcBlockAttributes& changes) {
  if (!pgc.IsEditable()) return false;
  CScopedChange change(&pgc, "edit selected blocks attributes");
  for (std::uint32_t b : blocks) {
    CPgcBlock* target = pgc.GetBlock(b);
    if (!target) continue;
    const std::uint8_t before[4] = {target->GetCommandNumber(), target->GetStillTime(), target->GetRestricted(),
                                    target->GetSeamless()};
    // An attribute without a value keeps what each block has, so blocks with differing settings
    // can be edited together. Comparing the four values before and after leaves a block unmarked
    // when nothing in it changed.
    if (changes.commandNumber) target->SetCommandNumber(*changes.commandNumber);
    if (changes.stillTime) target->SetStillTime(*changes.stillTime);
    if (changes.restricted) target->SetRestricted(*changes.restricted);
    if (changes.seamless) target->SetSeamless(*changes.seamless);
    const std::uint8_t after[4] = {target->GetCommandNumber(), target->GetStillTime(), target->GetRestricted(),
                                   target->GetSeamless()};
    if (!std::equal(before, before + 4, after)) target->SetModified();
  }
  return true;
}

bool CanAddPgcs(const CPgcList& list, std::uint32_t count, std::string* why) {
  // Summed in 64 bits, so a huge count cannot wrap round to a small number and pass.
  if (list.GetCount() + std::uint64_t{count} <= kMaxPgcsInList) return true;
  if (why)
    *why = FormatText("A list holds at most %u PGCs; %s has %u, so %u more do not fit.", kMaxPgcsInList,
                      list.GetPath().c_str(), list.GetCount(), count);
  return false;
}

namespace {

// The blocks the copies of the copied PGCs bring into a domain: each plays fresh copies of the
// blocks it plays.
std::uint64_t CopiedPgcBlockCount(std::uint32_t first, std::uint32_t end) {
  // The end is exclusive: count - 1 and count select the last copied PGC alone. A copied PGC
  // without a block list adds nothing.
  std::uint64_t count = 0;
  for (std::uint32_t i = first; i < end; ++i)
    if (const CAngleBlockList* blocks = GetCopiedPgcBlocks(i)) count += blocks->GetBlockCount();
  return count;
}

}  // namespace

CPgc* AddPgc(CPgcList& list, CMessageSink* notes) {
  if (!list.IsEditable()) return nullptr;
  std::string why;
  const CAngleBlockList* blocks = list.GetDomainBlocks();
  // A title PGC starts with its first program: one blank block of the domain.
  if (!CanAddPgcs(list, 1, &why) || (!list.IsMenu() && blocks && !blocks->CanAddBlocks(1, &why))) {
    RefuseEdit(notes, why);
    return nullptr;
  }
  const auto change = CScopedChange::OfDomain(&list, "add pgc");
  // The list takes over the PGC, so it is fetched back through the index that Add returns.
  CPgc* pgc = list.GetPgc(list.Add(std::make_unique<CPgc>(list.IsMenu(), &list)));
  if (!list.IsMenu()) {
    pgc->AddProgram();
    list.SetModified();
  }
  return pgc;
}

bool CanAddCopiedPgcs(const CPgcList& list, std::string* why) {
  const CAngleBlockList* blocks = list.GetDomainBlocks();
  // The copies are counted together, as each might fit alone: two copied PGCs with 4 and 6 blocks
  // need room for 10.
  if (!CanAddPgcs(list, GetCopiedPgcCount(), why) ||
      (blocks && !blocks->CanAddBlocks(CopiedPgcBlockCount(0, GetCopiedPgcCount()), why)))
    return false;
  for (std::uint32_t i = 0; blocks && i < GetCopiedPgcCount(); ++i)
    if (const CAngleBlockList* copied = GetCopiedPgcBlocks(i); copied && !blocks->CanTakeBlocksOf(*copied, why))
      return false;
  return true;
}

const CPgc* AddCopiedPgcs(CPgcList& list, bool& streamsDiffer, CMessageSink* notes) {
  // Set before the first return, so the caller reads a defined answer after a refusal too.
  streamsDiffer = false;
  CAngleBlockList* blocks = list.GetDomainBlocks();
  if (GetCopiedPgcCount() == 0 || !blocks || !list.IsEditable()) return nullptr;
  if (std::string why; !CanAddCopiedPgcs(list, &why)) {
    RefuseEdit(notes, why);
    return nullptr;
  }
  const auto change = CScopedChange::OfDomain(&list, "add copied pgc");
  const CPgc* last = nullptr;
  for (std::uint32_t i = 0; i < GetCopiedPgcCount(); ++i) {
    const CPgc& copied = *GetCopiedPgc(i);
    const CAngleBlockList* copiedBlocks = GetCopiedPgcBlocks(i);
    // Compared before the copy's own blocks join the domain and its streams with them. In an empty
    // domain the first copy that brings blocks sets the streams, and the later ones are measured
    // against those.
    if (blocks->GetBlockCount() > 0 && copied.GetBlockCount() > 0 && copiedBlocks &&
        !copiedBlocks->GetStreamSet().Equals(blocks->GetStreamSet()))
      streamsDiffer = true;
    std::unique_ptr<CPgc> pgc = InstantiateCopiedPgc(copied, *blocks, &list);
    pgc->SetMenuFlag(list.IsMenu());
    // Category 0 drops the title number and entry bit the PGC had where it was copied, so it
    // belongs to no title here; the parental mask is carried over.
    pgc->SetCategory(0);
    pgc->SetParentalMask(copied.Fields().parentalMask);
    list.SetModified();
    last = list.GetPgc(list.Add(std::move(pgc)));
  }
  return last;
}

CPgc* DuplicatePgc(CPgc& pgc) {
  CPgcList* list = pgc.GetList();
  // The parent has to be the list itself, because the clone is added there; a PGC held directly by
  // the VMG is refused.
  if (!list || pgc.GetParent() != list || !pgc.IsEditable() || !CanAddPgcs(*list, 1)) return nullptr;
  CScopedChange change(&pgc, "duplicate");
  std::unique_ptr<CPgc> clone = pgc.Clone(list);
  // The clone joins the same title without the entry bit, so the title gets no second entry PGC:
  // the entry of title number 3 yields a clone with category 3.
  clone->SetCategory(pgc.IsMenu() ? 0 : pgc.GetTitleNumber());
  list->SetModified();
  return list->GetPgc(list->Add(std::move(clone)));
}

CLanguageUnit* DuplicateLanguageUnit(CLanguageUnit& unit) {
  CLanguageUnitList* list = unit.GetList();
  if (!list || !unit.IsEditable()) return nullptr;
  CScopedChange change(&unit, "duplicate");
  return list->AddCopy(unit);
}

bool IsLanguageCodeFree(const CLanguageUnit& unit, std::uint16_t code) {
  const CLanguageUnitList* list = unit.GetList();
  // The unit itself is passed over, so giving it the code it already has is allowed. A unit
  // without a list finds every code free.
  for (std::uint32_t i = 0; list && i < list->GetCount(); ++i)
    if (list->GetUnit(i) != &unit && list->GetUnit(i)->GetLanguageCode() == code) return false;
  return true;
}

bool SetLanguageCode(CLanguageUnit& unit, std::uint16_t code) {
  if (!unit.IsEditable() || !IsLanguageCodeFree(unit, code)) return false;
  CScopedChange change(&unit, "set language code");
  unit.SetLanguageCode(code);
  unit.SetModified();
  return true;
}

bool SetPgcProhibitedOperations(CPgc& pgc, std::uint32_t word) {
  if (!pgc.IsEditable()) return false;
  // A step of the domain and not of the PGC alone, because the change also reaches the cells the
  // PGC plays.
  const auto change = CScopedChange::OfDomain(&pgc, "set operations");
  pgc.SetProhibitedOperations(word);
  return true;
}

CPgc* AddFirstPlayPgc(CVmg& vmg) {
  // The VMG holds one first play PGC at most: with one present, the answer is null and it stays as
  // it is.
  if (!vmg.IsEditable() || vmg.GetFirstPlayPgc()) return nullptr;
  const auto change = CScopedChange::OfDomain(&vmg, "add pgc");
  vmg.AddFirstPlayPgc();
  return vmg.GetFirstPlayPgc();
}

bool DeletePgc(CPgc& pgc) {
  CDvdNode* holder = pgc.GetParent();
  if (!holder || !pgc.IsEditable()) return false;
  // The first play PGC hangs directly on the VMG and has no index in a list, so it takes its own
  // way out.
  if (CVmg* vmg = NodeOfClass<CVmg>(holder)) {
    const auto change = CScopedChange::OfDomain(holder, "delete pgc");
    vmg->DeleteFirstPlayPgc();
    return true;
  }
  CPgcList* list = pgc.GetList();
  const int index = list ? list->IndexOfChild(&pgc) : -1;
  if (index < 0) return false;
  // Placed at the holder, since the PGC itself leaves the tree during this step.
  const auto change = CScopedChange::OfDomain(holder, "delete pgc");
  list->DeletePgc(static_cast<std::uint32_t>(index), true, true);
  return true;
}

bool DeleteAllTitlePgcs(CPgcList& list) {
  CDvdNode* titleSet = list.GetParent();
  // A language unit is a PGC list too and would otherwise pass; this edit is for a title set's
  // titles.
  if (!titleSet || !list.IsEditable() || NodeOfClass<CLanguageUnit>(&list)) return false;
  CScopedChange change(titleSet->GetDomainOwner(), "delete all pgcs in ", titleSet->GetPath());
  list.DeleteAll(true, true);
  return true;
}

bool CanAppendCopiedPgc(const CPgc& pgc, std::string* why) {
  const std::uint16_t count = GetCopiedPgcCount();
  const CAngleBlockList* blocks = pgc.GetDomainBlocks();
  if (count == 0 || !blocks) return false;
  const CPgc& copied = *GetCopiedPgc(count - 1u);
  // The cells first, with their reason; CanAppend also keeps the programs under 100.
  const CAngleBlockList* copiedBlocks = GetCopiedPgcBlocks(count - 1u);
  // CanAppend takes no string for a reason, so a refusal on its account, like the one for an empty
  // clipboard above, leaves why unwritten.
  return pgc.CanAddCells(copied.GetCellCount(), why) && pgc.CanAppend(copied) &&
         blocks->CanAddBlocks(CopiedPgcBlockCount(count - 1u, count), why) &&
         (!copiedBlocks || blocks->CanTakeBlocksOf(*copiedBlocks, why));
}

bool AppendCopiedPgc(CPgc& pgc, CMessageSink* warnings) {
  const std::uint16_t count = GetCopiedPgcCount();
  CAngleBlockList* blocks = pgc.GetDomainBlocks();
  if (count == 0 || !blocks || !pgc.IsEditable()) return false;
  if (std::string why; !CanAppendCopiedPgc(pgc, &why)) return RefuseEdit(warnings, why);
  const CPgc& copied = *GetCopiedPgc(count - 1u);
  // Described before the append, because afterwards the domain also holds the copied blocks and
  // their streams would be compared with themselves.
  const std::string differences = DescribeAppendDifferences(pgc, copied, GetCopiedPgcBlocks(count - 1u));
  {
    const auto change = CScopedChange::OfDomain(&pgc, "append copied pgc");
    // What the PGC appends is the copy playing fresh copies of its blocks in this PGC's domain.
    const std::unique_ptr<CPgc> source = InstantiateCopiedPgc(copied, *blocks, pgc.GetParent());
    pgc.Append(*source);
  }
  if (!differences.empty() && warnings) warnings->Warning(differences);
  return true;
}

bool CanAssignToTitle(const CPgc& pgc) {
  const CTitleList* titles = pgc.FindTitleList();
  const CPgcList* list = pgc.GetList();
  if (!titles || !list || titles->GetCount() == 0) return false;
  const std::uint8_t number = pgc.GetTitleNumber();
  // No existing title can own a PGC with number 0 or a number past the last title: among 3 titles,
  // number 5 is free to assign.
  if (number == 0 || number > titles->GetCount()) return true;
  CDynArray<std::uint16_t> played;
  // The title count is one past the last index, so no title is left out as the one to skip and the
  // PGCs of all of them are collected.
  titles->CollectOtherTitlesPgcs(played, titles->GetCount());
  return played.Find(static_cast<std::uint16_t>(list->IndexOfChild(&pgc))) < 0;
}

bool AssignPgcToTitle(CPgc& pgc, std::uint32_t title, bool entry) {
  // CanAssignToTitle has to be asked before the title count is read, as it is what rules out a
  // missing title list.
  if (!pgc.IsEditable() || !CanAssignToTitle(pgc) || title >= pgc.FindTitleList()->GetCount()) return false;
  CScopedChange change(&pgc, FormatText("Assign to title %u", title + 1).c_str());
  // Written without the entry bit; SetTitleEntry sets it when the caller asks for an entry.
  pgc.SetCategory(static_cast<std::uint8_t>((title + 1) & kTitleNumberMask));
  if (entry) pgc.GetList()->SetTitleEntry(&pgc, title);
  return true;
}

bool SetPgcMenuType(CPgc& pgc, std::uint8_t type) {
  CPgcList* list = pgc.GetList();
  const std::uint8_t domain = pgc.GetDomain();
  if (!list || !pgc.IsEditable() || !(domain & kMenuDomains)) return false;
  // The VMG's menus take MENU_TITLE alone, a title set's menus the types after it up to
  // MENU_CHAPTERS. MENU_NONE passes in both.
  const bool known = (domain & kVmgMenu) ? type == MENU_TITLE : type > MENU_TITLE && type <= MENU_CHAPTERS;
  if (type != MENU_NONE && !known) return false;
  CScopedChange change(list, "set menu type", pgc.GetPath());
  list->SetMenuType(&pgc, type);
  return true;
}

bool AddPostCommandsToPre(CPgc& pgc) {
  if (!pgc.IsEditable()) return false;
  CScopedChange change(&pgc, "add post to pre commands");
  pgc.AddPostToPreCommands(false);
  return true;
}

CLanguageUnit* AddMenuLanguageUnit(CLanguageUnitList& units) {
  CDvdNode* owner = units.GetDomainOwner();
  if (!owner || !units.IsEditable()) return nullptr;
  CScopedChange change(owner, "add LU", owner->GetPath());
  return units.AddLanguageUnit();
}

bool DeleteMenuLanguageUnit(CLanguageUnit& unit) {
  CLanguageUnitList* list = unit.GetList();
  const int index = list ? list->IndexOfChild(&unit) : -1;
  if (index < 0 || !unit.IsEditable()) return false;
  CDvdNode* owner = list->GetDomainOwner();
  CScopedChange change(owner, "delete LU", list->GetPath());
  list->DeleteLanguageUnit(static_cast<std::uint32_t>(index));
  // Runs after the unit is gone, when blocks that its menus alone played count as unused, and
  // inside the same step, so one undo brings back both.
  if (owner) VisitNode(*owner, [](OneOf<CVmg, CVts> auto& menus) { menus.RemoveUnusedMenuBlocks(); });
  return true;
}

bool MoveMenuLanguageUnit(CLanguageUnit& unit, int offset) {
  CLanguageUnitList* list = unit.GetList();
  const int index = list ? list->IndexOfChild(&unit) : -1;
  // Widened before adding, so an extreme offset cannot overflow. Moving the first unit up gives -1
  // and the last one down gives the count, both refused; a missing unit needs its own test, as -1
  // + 1 would give a valid 0.
  const long long to = static_cast<long long>(index) + offset;
  if (index < 0 || offset == 0 || to < 0 || to >= static_cast<long long>(list->GetCount()) || !unit.IsEditable())
    return false;
  CScopedChange change(list, offset < 0 ? "move LU up" : "move LU down", list->GetPath());
  list->MoveLanguageUnit(static_cast<std::uint32_t>(index), offset);
  return true;
}
