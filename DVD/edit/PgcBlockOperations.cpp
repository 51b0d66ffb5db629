// The programs pane's edits as undo steps (PgcBlockOperations.h).
#include "DVD/edit/PgcBlockOperations.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "DVD/commands/NavCommand.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/Refusal.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/PgcIfoRecords.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

namespace {

// The step of an edit that may change the domain's blocks, placed at the PGC or one of its blocks.
CScopedChange DomainChange(CPgc& pgc, const char* name, std::uint32_t placeBlock = ~0u) {
  const CPgcBlock* block = placeBlock == ~0u ? nullptr : pgc.GetBlock(placeBlock);
  return CScopedChange(pgc.GetDomainOwner(), name, block ? block->GetPath() : pgc.GetPath());
}

bool HideBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, const char* name, std::uint32_t place,
                CMessageSink* notes) {
  if (!pgc.IsEditable() || blocks.empty()) return false;
  // Room is checked before the scoped change opens, so a refusal leaves no step in the history.
  if (std::string why; !CanCopyPgcBlocks(pgc, blocks, &why)) return RefuseEdit(notes, why);
  const auto change = DomainChange(pgc, name, place);
  // SetAngleBlock gets null where ReplacePgcBlock passes the picked block, with the same flags, so
  // the PGC block keeps its place and plays a hidden copy. Indexes without a block are skipped.
  for (std::uint32_t b : blocks)
    if (CPgcBlock* block = pgc.GetBlock(b)) block->SetAngleBlock(nullptr, false, true);
  return true;
}

// The block starts its program.
bool StartsProgram(const CPgc& pgc, std::uint32_t block) {
  // A negative number means the block lies in no program; it is ruled out before the cast, which
  // would turn it into a huge index.
  const int p = pgc.GetProgramOfBlock(block);
  return p >= 0 && pgc.GetProgramMap()[static_cast<std::uint32_t>(p)] == block;
}

// The shift of the program numbers when the chosen blocks start programs (as many as the limit
// leaves room for, in the order chosen): pairs as CPgc::RegisterCellRanges takes them.
CPgc::CRangePairs ProgramShift(const CPgc& pgc, const std::vector<std::uint32_t>& blocks) {
  // Keyed by the 1-based number of the first program that moves. A block inside program index 1
  // (number 2) starts a new number 3, so the old number 3 and those after it move by one: key 1 +
  // 2 = 3, shift 1. Two such blocks in that program make the shift 2 under the same key.
  std::map<std::uint32_t, int> moved;
  // Compared first because the counts are unsigned: a PGC at or over the limit gets room 0, not a
  // wrapped number.
  std::uint32_t room = CPgcGeneralInfo::kMaxPrograms > pgc.GetProgramCount()
                           ? CPgcGeneralInfo::kMaxPrograms - pgc.GetProgramCount()
                           : 0;
  std::set<std::uint32_t> seen;
  for (std::uint32_t b : blocks) {
    const int p = pgc.GetProgramOfBlock(b);
    // These skips mirror the loop of StartProgramsAt, so room is asked for the programs that edit
    // will make. A block listed twice counts once, since after its first turn it starts a program.
    if (p < 0 || !seen.insert(b).second || StartsProgram(pgc, b) || room == 0) continue;
    --room;
    ++moved[static_cast<std::uint32_t>(p) + 2];
  }
  return {moved.begin(), moved.end()};
}

// The programs, but the first, that the chosen blocks start, ascending: those that join the one
// before when their start is deleted.
std::vector<std::uint32_t> ProgramsStartedAt(const CPgc& pgc, const std::vector<std::uint32_t>& blocks) {
  // The set sorts and drops repeats; p > 0 leaves out blocks in no program (-1) and the first
  // program, which has none before it to join.
  std::set<std::uint32_t> programs;
  for (std::uint32_t b : blocks)
    if (const int p = pgc.GetProgramOfBlock(b); p > 0 && StartsProgram(pgc, b)) programs.insert(static_cast<std::uint32_t>(p));
  return {programs.begin(), programs.end()};
}

// The blocks from the program's start to the next program's.
std::pair<std::uint32_t, std::uint32_t> BlocksOfProgram(const CPgc& pgc, std::uint32_t p) {
  // The end is exclusive, and the last program ends with the PGC. With programs starting at blocks
  // 0, 3 and 5 of 8, program 1 gives 3 to 5 and program 2 gives 5 to 8.
  const std::uint32_t end = p + 1 < pgc.GetProgramCount() ? pgc.GetProgramMap()[p + 1] : pgc.GetBlockCount();
  return {pgc.GetProgramMap()[p], end};
}

// The programs the chosen blocks belong to, in the order first met.
std::vector<std::uint32_t> ProgramsOfBlocks(const CPgc& pgc, const std::vector<std::uint32_t>& blocks) {
  std::vector<std::uint32_t> programs;
  for (std::uint32_t b : blocks) {
    const int p = pgc.GetProgramOfBlock(b);
    if (p >= 0 && std::find(programs.begin(), programs.end(), static_cast<std::uint32_t>(p)) == programs.end())
      programs.push_back(static_cast<std::uint32_t>(p));
  }
  return programs;
}

// A title PGC that would be left with none of its blocks: the deletion is refused, with the reason.
bool KeepsACell(const CPgc& pgc, std::uint32_t deleted, std::string* why) {
  if (pgc.GetDomain() != DOMAIN_TT || deleted < pgc.GetBlockCount()) return true;
  if (why) {
    const CPgcList* list = pgc.GetList();
    *why = FormatText("A title PGC needs at least one cell: the blocks of PGC %d were not deleted. Delete the PGC "
                      "or the title instead.",
                      list ? list->IndexOfChild(&pgc) + 1 : 0);
  }
  return false;
}

// The blocks a deletion adds to its domain, when it adds any, fit: the private copies that the
// shift of the cells after the deleted ones makes for the PGC blocks that stay, and the deletion of
// the programs left without a block, less the blocks only the deleted PGC blocks play, which go with
// them. A deleted PGC block plays nothing afterwards: a shared block it played needs no copy.
bool DeletionFits(CPgc& pgc, const std::set<std::uint32_t>& chosen, std::string* why) {
  const CAngleBlockList* list = pgc.GetDomainBlocks();
  if (!list) return true;
  CPgc::CRangePairs pairs;
  std::set<const CPgcBlock*> deleted;
  for (std::uint32_t b : chosen)
    if (CPgcBlock* block = pgc.GetBlock(b)) {
      // Each angle takes a cell of its own, so deleting a block of three angles moves the cells
      // after it by -3.
      pairs.push_back({pgc.GetFirstCellOfBlock(b) + 1, -static_cast<int>(block->GetAngles().GetCount())});
      deleted.insert(block);
    }
  std::vector<std::uint32_t> emptied;
  for (std::uint32_t p = 0; p < pgc.GetProgramCount(); ++p) {
    const auto [start, end] = BlocksOfProgram(pgc, p);
    // Starting from start < end keeps a program that has no blocks anyway from counting as emptied
    // here. With programs over blocks 0 to 2 and 3 to 4, choosing 3 and 4 empties program 1 alone.
    bool all = start < end;
    for (std::uint32_t b = start; b < end && all; ++b) all = chosen.count(b) > 0;
    if (all) emptied.push_back(p);
  }
  const std::uint32_t copies =
      pgc.CountShiftCopies(REF_CELL, pairs, &deleted) + pgc.CountProgramDeletionCopies(emptied, &deleted);
  if (copies == 0) return true;
  std::uint32_t freed = 0;
  std::set<CAngleBlock*> seen;
  for (const CPgcBlock* block : deleted) {
    CAngleBlock* played = block->GetAngleBlock();
    // An angle block that several deleted PGC blocks play frees one place, so it is looked at
    // once.
    if (!played || !seen.insert(played).second) continue;
    CDynArray<CPgcBlock*> users;
    played->CollectUsers(users);
    if (std::all_of(users.begin(), users.end(), [&](CPgcBlock* user) { return deleted.count(user) > 0; })) ++freed;
  }
  // The first test also guards the unsigned subtraction: 2 copies against 3 freed blocks fit
  // without asking, while 5 against 3 ask the domain for room for 2.
  return copies <= freed || list->CanAddBlocks(copies - freed, why);
}

}  // namespace

bool CanCopyPgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, std::string* why) {
  const CAngleBlockList* domain = pgc.GetDomainBlocks();
  if (!domain) return true;
  std::vector<CPgcBlock*> chosen;
  for (std::uint32_t b : blocks)
    if (CPgcBlock* block = pgc.GetBlock(b)) chosen.push_back(block);
  const std::uint64_t after = BlocksAfterPrivateCopies(*domain, chosen);
  // An edit that leaves the domain no larger passes even in a full domain. Going from 10 blocks to
  // 12 asks for room for 2.
  return after <= domain->GetBlockCount() || domain->CanAddBlocks(after - domain->GetBlockCount(), why);
}

bool HidePgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes) {
  return HideBlocks(pgc, blocks, "hide selected block(s)", ~0u, notes);
}

bool HidePgcBlocksBefore(CPgc& pgc, std::uint32_t block, CMessageSink* notes) {
  std::vector<std::uint32_t> blocks;
  // Block 0 has nothing before it: the list stays empty and HideBlocks answers false. An index
  // past the end takes the whole PGC.
  for (std::uint32_t b = 0; b < block && b < pgc.GetBlockCount(); ++b) blocks.push_back(b);
  return HideBlocks(pgc, blocks, "hide blocks before", block, notes);
}

bool HidePgcBlocksAfter(CPgc& pgc, std::uint32_t block, CMessageSink* notes) {
  std::vector<std::uint32_t> blocks;
  for (std::uint32_t b = block + 1; b < pgc.GetBlockCount(); ++b) blocks.push_back(b);
  return HideBlocks(pgc, blocks, "hide blocks after", block, notes);
}

bool RestorePgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks) {
  if (!pgc.IsEditable() || blocks.empty()) return false;
  const auto change = DomainChange(pgc, "restore selected blocks");
  std::set<CAngleBlock*> restored;
  for (std::uint32_t b : blocks) {
    CAngleBlock* block = pgc.GetBlock(b) ? pgc.GetBlock(b)->GetAngleBlock() : nullptr;
    if (block && block->CanRestore() && restored.insert(block).second) block->Restore();
  }
  return true;
}

bool ReplacePgcBlock(CPgc& pgc, std::uint32_t block, const CAngleBlock& picked, CMessageSink* notes) {
  CPgcBlock* target = pgc.GetBlock(block);
  if (!target || !pgc.IsEditable()) return false;
  if (std::string why; !CanCopyPgcBlocks(pgc, {block}, &why)) return RefuseEdit(notes, why);
  const auto change = DomainChange(pgc, "replace block", block);
  // The block plays a private copy whose content is the picked block's: the picked block is read.
  target->SetAngleBlock(const_cast<CAngleBlock*>(&picked), false, true);
  return true;
}

bool SubstitutePgcBlock(CPgc& pgc, std::uint32_t block, CAngleBlock& chosen) {
  CPgcBlock* target = pgc.GetBlock(block);
  if (!target || !pgc.IsEditable()) return false;
  const auto change = DomainChange(pgc, "substitute block", block);
  // The second argument, false in the hide and replace edits, is true here: the chosen block
  // itself is shared. The domain gains no block, so no room is checked beforehand.
  target->SetAngleBlock(&chosen, true, true);
  return true;
}

int InsertPgcBlock(CPgc& pgc, std::uint32_t before, CMessageSink* notes) {
  // The new block needs an existing one to go before, so an index equal to the block count is
  // refused; AddPgcBlock serves the end.
  if (!pgc.IsEditable() || before >= pgc.GetBlockCount()) return -1;
  if (std::string why; !pgc.CanInsertBlankBlock(before, true, &why)) {
    // The -1 is returned separately because a false passed on as an int would read as index 0, a
    // valid block.
    RefuseEdit(notes, why);
    return -1;
  }
  const auto change = DomainChange(pgc, "insert block", before);
  return pgc.InsertBlock(before, true, nullptr, true);
}

int AddPgcBlock(CPgc& pgc, CMessageSink* notes) {
  if (!pgc.IsEditable()) return -1;
  if (std::string why; !pgc.CanAddBlankBlock(&why)) {
    RefuseEdit(notes, why);
    return -1;
  }
  const auto change = DomainChange(pgc, "add cell");
  return static_cast<int>(pgc.AddBlock());
}

bool CanDeletePgcBlocks(const CPgc& pgc, const std::vector<std::uint32_t>& blocks, std::string* why) {
  // The set counts a repeated index once, and indexes past the end are left out below: in a PGC of
  // 3 blocks, the choice 0, 1, 1, 7 deletes 2, so one cell stays.
  const std::set<std::uint32_t> chosen(blocks.begin(), blocks.end());
  const auto deleted = static_cast<std::uint32_t>(
      std::count_if(chosen.begin(), chosen.end(), [&](std::uint32_t b) { return b < pgc.GetBlockCount(); }));
  // The reason comes from KeepsACell alone; with a disc that is not editable or no existing block
  // chosen, why stays untouched and DeletePgcBlocks refuses without a warning.
  return pgc.IsEditable() && deleted > 0 && KeepsACell(pgc, deleted, why);
}

bool CanDeleteProgramsAndBlocks(const CPgc& pgc, const std::vector<std::uint32_t>& blocks, std::string* why) {
  std::uint32_t deleted = 0;
  for (std::uint32_t p : ProgramsOfBlocks(pgc, blocks)) {
    const auto [start, end] = BlocksOfProgram(pgc, p);
    deleted += end - start;
  }
  return pgc.IsEditable() && deleted > 0 && KeepsACell(pgc, deleted, why);
}

int DeletePgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes) {
  std::string why;
  if (!CanDeletePgcBlocks(pgc, blocks, &why) || !DeletionFits(pgc, {blocks.begin(), blocks.end()}, &why)) {
    if (notes && !why.empty()) notes->Warning(why);
    return -1;
  }
  const auto change = DomainChange(pgc, "delete selected blocks");
  int last = -1;
  std::uint32_t deleted = 0;
  for (std::uint32_t b : blocks) {
    // Each successful deletion moves the later blocks down one index, so the index is corrected by
    // the deletions so far: blocks 2, 3 and 6 go as 2, 2 and 4. This is right only for an
    // ascending list.
    last = static_cast<int>(b - deleted);
    if (static_cast<std::uint32_t>(last) < pgc.GetBlockCount() && pgc.DeleteBlock(static_cast<std::uint32_t>(last), true, notes))
      ++deleted;
  }
  return last;
}

bool StartProgramsAt(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* warnings) {
  if (!pgc.IsEditable() || blocks.empty()) return false;
  if (std::string why; !pgc.ProgramShiftFits(ProgramShift(pgc, blocks), &why)) return RefuseEdit(warnings, why);
  bool stopped = false;
  {
    CScopedChange change(&pgc, "assign program to selected blocks");
    for (std::uint32_t b : blocks) {
      // Asked anew for each block, because programs started earlier in the loop change the numbers
      // while the block indexes stay valid.
      if (pgc.GetProgramOfBlock(b) < 0 || StartsProgram(pgc, b)) continue;
      // One command stops at the limit, as adding chapters stops at theirs.
      if (pgc.GetProgramCount() >= CPgcGeneralInfo::kMaxPrograms) {
        // Reached when a block still needs a program, so using up the last free number exactly is
        // not reported as a stop.
        stopped = true;
        break;
      }
      pgc.InsertProgram(b);
    }
  }
  if (stopped && warnings)
    warnings->Warning(FormatText("Only %d programs are allowed in a PGC. Some selected blocks were not made programs.",
                                 static_cast<int>(CPgcGeneralInfo::kMaxPrograms)));
  return stopped;
}

bool DeleteProgramsStartedAt(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes) {
  if (!pgc.IsEditable() || blocks.empty()) return false;
  if (std::string why; !pgc.ProgramDeletionFits(ProgramsStartedAt(pgc, blocks), &why)) return RefuseEdit(notes, why);
  CScopedChange change(&pgc, "delete selected programs");
  for (std::uint32_t b : blocks) {
    // The number is looked up in each turn: with programs starting at blocks 0, 3 and 5, deleting
    // the one at block 3 turns the one at block 5 from program 2 into program 1.
    const int p = pgc.GetProgramOfBlock(b);
    if (p > 0 && StartsProgram(pgc, b)) pgc.DeleteProgram(static_cast<std::uint32_t>(p), false, notes);
  }
  return true;
}

int DeleteProgramsAndBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes) {
  const std::vector<std::uint32_t> programs = ProgramsOfBlocks(pgc, blocks);
  // Every block of the chosen programs goes.
  std::set<std::uint32_t> programBlocks;
  for (std::uint32_t p : programs) {
    const auto [start, end] = BlocksOfProgram(pgc, p);
    for (std::uint32_t b = start; b < end; ++b) programBlocks.insert(b);
  }
  std::string why;
  if (!CanDeleteProgramsAndBlocks(pgc, blocks, &why) || !DeletionFits(pgc, programBlocks, &why)) {
    if (notes && !why.empty()) notes->Warning(why);
    return -1;
  }
  int remembered = -1;
  const auto change = DomainChange(pgc, "delete selected programs and blocks");
  // Going backwards deletes the higher programs first, so the lower numbers stay valid. This needs
  // the chosen blocks in ascending order, because the programs are listed as they were met.
  for (auto p = programs.rbegin(); p != programs.rend(); ++p) {
    // In the last turn the start of the lowest program is kept, as the blocks of the next program
    // move up to it. Where none follows, the block before is taken: with programs at 0, 3 and 5,
    // deleting 1 alone gives 3, deleting 1 and 2 gives 3 - 1 = 2, and deleting all gives -1.
    if (p + 1 == programs.rend() && *p < pgc.GetProgramCount()) {
      remembered = pgc.GetProgramMap()[*p];
      if (*p + 1 == pgc.GetProgramCount()) --remembered;
    }
    pgc.DeleteProgramAndBlocks(*p, true, notes);
  }
  return remembered;
}

bool MoveProgram(CPgc& pgc, std::uint32_t program, bool up) {
  if (!pgc.IsEditable() || program >= pgc.GetProgramCount()) return false;
  const std::string name = FormatText(up ? "move program %d up" : "move program %d down", static_cast<int>(program) + 1);
  CScopedChange change(&pgc, name.c_str());
  up ? pgc.MoveProgramUp(program) : pgc.MoveProgramDown(program);
  return true;
}

int AddPgcProgram(CPgc& pgc, CMessageSink* notes) {
  if (!pgc.IsEditable()) return -1;
  // A new program brings one blank block, so the test is the same as for adding a cell.
  if (std::string why; !pgc.CanAddBlankBlock(&why)) {
    RefuseEdit(notes, why);
    return -1;
  }
  const auto change = DomainChange(pgc, "add program");
  return static_cast<int>(pgc.AddProgram());
}

bool AppendCopiedPgc(CPgc& pgc) {
  const std::uint16_t count = GetCopiedPgcCount();
  const CPgc* copied = count > 0 ? GetCopiedPgc(count - 1u) : nullptr;
  CAngleBlockList* blocks = pgc.GetDomainBlocks();
  // CanAppendCopiedPgc is asked without a string for the reason, so a refusal is silent here; the
  // overload that takes a message sink reports it.
  if (!copied || !blocks || !pgc.IsEditable() || !CanAppendCopiedPgc(pgc)) return false;
  // Opened before the copy is instantiated, since that step already adds blocks to the domain and
  // belongs to the same undo step.
  const auto change = DomainChange(pgc, "append copied PGC");
  // The copy plays fresh copies of its blocks in this domain; this PGC then plays them.
  std::unique_ptr<CPgc> instance = InstantiateCopiedPgc(*copied, *blocks, pgc.GetParent());
  pgc.Append(*instance);
  return true;
}
