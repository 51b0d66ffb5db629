// Edits of PGCs, their command groups and PGC lists, with the renumbering of every reference they
// move: command lines, cells, programs and PGCs in commands, links and button commands.
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/PgcIfoRecords.h"
#include "DVD/tree/CellRangeRegistry.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockUserIndex.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

namespace {

// Counts the calls of CPgc::Notify and is read through PgcNoticeCount. It guards no other data, so
// relaxed ordering is enough at both places.
std::atomic<std::uint64_t> g_pgcNotices{0};

// The largest 16-bit number: a shift given this limit reaches each number from its first on. PGC
// renumbering passes the list's former count instead.
constexpr std::uint16_t kNoLimit = 0xFFFF;

// Some notices carry a plain count in a pointer argument. The cast goes through uintptr_t and
// keeps the low 32 bits; the result is a number and must not be used as an address.
std::uint32_t PointerValue(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// Null when the group has no parent or the parent is not a PGC. Insert and Delete then skip the
// block numbers, and the command count falls back to the group alone.
CPgc* PgcOfGroup(const CCommandGroup& group) {
  CDvdNode* parent = group.GetParent();
  return parent && parent->GetType() == NODE_PGC ? parent->GetOwningPgc() : nullptr;
}

// Plays blank stock material and has no cell command: what the bypass of hidden blocks skips.
bool IsHiddenBlock(const CPgcBlock& block) {
  // Only the first cell is looked at. A block without a cell counts as visible, and so does a
  // blank block with a cell command, because bypassing it would lose that command.
  const CVobCell* cell = block.GetCell(0);
  return cell && cell->IsStock() && block.GetCommandNumber() == 0;
}

// Neither an audio nor a sub-picture track is available.
bool SelectsNoTrack(const CPgcFields& fields) {
  // Only the available field decides; the stream numbers stored beside it play no part.
  const auto audio = [](const CAudioControl& a) { return a.available != 0; };
  const auto subpicture = [](const CSubpictureControl& s) { return s.available != 0; };
  return std::none_of(std::begin(fields.audio), std::end(fields.audio), audio) &&
         std::none_of(std::begin(fields.subpictures), std::end(fields.subpictures), subpicture);
}

// The tracks the attributes of a domain describe: a title set's titles eight audio and 32 sub-picture
// streams, the menus of the VMG and of a title set (First Play, playing menu material, too) one each.
constexpr std::uint32_t kMenuAudioTracks = 1;
constexpr std::uint32_t kMenuSubpictureTracks = 1;

// The parameter goes in unchanged, so for Link Cell the caller passes a one-based cell number
// (cells before the target plus 1). For the tail link the callers pass 0.
CCommandBytes MakeLinkCommand(std::uint32_t domain, std::uint8_t instruction, std::uint16_t parameter) {
  CNavCommand command(domain);
  command.SetKind(NAV_KIND_LINK);
  command.Instruction().SetIndex(instruction);
  command.Instruction().SetParam1(parameter);
  return command.Encode();
}

// A block inserted after cellsBefore cells: every later cell moves up by one.
CPgc::CRangePairs InsertionPairs(std::uint32_t cellsBefore) { return {{cellsBefore + 1, 1}}; }

// Lets the registry finish what the registered PGCs told it.
void RunRegistry(CCellRangeRegistry& registry) {
  // Runs after the ranges have been registered and before the caller renumbers commands or changes
  // its block and program lists, since the ranges are expressed in the old numbering.
  registry.AddPlayersOfBlocks();
  registry.SplitShared(nullptr, nullptr);
  registry.Finish();
}

// The PGCs and block lists of a title set or the VMG: its menus (language units, the First Play PGC,
// the menu blocks) and its titles (the title PGC list, the title blocks).
void RenumberPgcsUnder(CDvdNode* node, bool menus, bool titles, std::uint8_t kind, std::uint16_t first, int delta,
                       std::uint16_t limit) {
  // A language unit is handled as a PGC list, while the node that holds the units is only a
  // container and is entered recursively with the same filters. A PGC that hangs directly under
  // the node counts as menu material.
  for (int i = 0; i < node->GetChildCount(); ++i) {
    CDvdNode* child = node->GetChild(i);
    if (!child) continue;
    switch (child->GetType()) {
      case NODE_PGC:
        if (menus) static_cast<CPgc*>(child)->RenumberReferences(kind, first, delta, limit);
        break;
      case NODE_PGC_LIST:
        if (titles) static_cast<CPgcList*>(child)->RenumberReferences(kind, first, delta, limit);
        break;
      case NODE_LANGUAGE_UNIT:
        if (menus) static_cast<CPgcList*>(child)->RenumberReferences(kind, first, delta, limit);
        break;
      case NODE_LANGUAGE_UNITS:
        RenumberPgcsUnder(child, menus, titles, kind, first, delta, limit);
        break;
      default:
        break;
    }
  }
}

// The blocks an edit left unplayed leave every domain of the disc the node belongs to.
void RemoveUnusedBlocksOfDisc(const CDvdNode& node) {
  // A node outside a disc has no root; then nothing is removed.
  if (CDvdRootBase* root = node.GetRoot()) root->RemoveUnusedBlocks();
}

}  // namespace

// Covers the two places where a domain keeps references: the commands and links of its PGCs, and
// the button commands in its block lists. All numbers are one-based; first is the first number
// affected, in the numbering before the edit, and numbers above limit stay as they are.
void RenumberDomainReferences(CDvdNode* owner, bool menus, bool titles, std::uint8_t kind, std::uint16_t first, int delta,
                         std::uint16_t limit) {
  RenumberPgcsUnder(owner, menus, titles, kind, first, delta, limit);
  for (bool menu : {true, false}) {
    // Each domain has a block list of its own, so the menu list and the title list are filtered
    // separately by the two flags.
    if ((menu && !menus) || (!menu && !titles)) continue;
    if (CAngleBlockList* blocks = owner->GetDomainBlockList(menu))
      blocks->RenumberButtonReferences(kind, first, delta, limit, true);
  }
}

// ---- Command groups ----------------------------------------------------------------------------------

std::uint32_t CCommandGroup::Insert(std::uint32_t k, const CCommandBytes& command) { return InsertRun(k, &command, 1); }

std::uint32_t CCommandGroup::InsertRun(std::uint32_t k, const CCommandBytes* commands, std::uint32_t count) {
  k = std::min(k, m_commands.GetCount());
  if (count == 0) return k;
  // Blocks name only cell commands by number, so pre and post groups need no change in the blocks.
  CPgc* pgc = m_kind == COMMANDS_CELL ? PgcOfGroup(*this) : nullptr;
  if (pgc)
    for (CPgcBlock* block : pgc->GetBlocks().GetBlocks())
      if (block->GetCommandNumber() > k) {
        // Command numbers are one-based: the command at index k has number k + 1, hence the test
        // for greater than k. The sum is narrowed to eight bits, so the caller must have made sure
        // that the group has room.
        block->SetCommandNumber(static_cast<std::uint8_t>(block->GetCommandNumber() + count));
        block->SetModified();
      }
  // The commands that were there move their targets from the old line k + 1 on; the new ones are
  // taken as they are.
  for (std::uint32_t i = 0; i < m_commands.GetCount(); ++i)
    RenumberCommand(i, REF_LINE, static_cast<std::uint16_t>(k + 1), static_cast<int>(count), 0xFFFF);
  // The breakpoint array runs parallel to the commands, one entry for each line. Both must grow at
  // the same index, or breakpoints would slide to other commands; new lines start without one.
  for (std::uint32_t n = 0; n < count; ++n) {
    m_commands.InsertAt(k + n, commands[n]);
    m_breakpoints.InsertAt(k + n, 0);
  }
  SetModified();
  return k;
}

// The three groups of a PGC share one command limit, so the number that matters for room is their
// sum. A group that belongs to no PGC counts only itself.
std::uint32_t CCommandGroup::GetPgcCommandCount() const {
  const CPgc* pgc = PgcOfGroup(*this);
  if (!pgc) return GetCount();
  return pgc->GetPreCommands().GetCount() + pgc->GetPostCommands().GetCount() + pgc->GetCellCommands().GetCount();
}

// Removes the command at index k; an index past the end does nothing. Example for a cell group
// with k = 2: a block that used command 3 loses its command (number 0), one that used 5 now uses
// 4, and one that used 2 is untouched.
void CCommandGroup::Delete(std::uint32_t k) {
  if (k >= m_commands.GetCount()) return;
  if (CPgc* pgc = m_kind == COMMANDS_CELL ? PgcOfGroup(*this) : nullptr) {
    for (CPgcBlock* block : pgc->GetBlocks().GetBlocks()) {
      const std::uint32_t n = block->GetCommandNumber();
      if (n == k + 1) {
        block->SetCommandNumber(0);
        block->SetModified();
      } else if (n > k + 1) {
        block->SetCommandNumber(static_cast<std::uint8_t>(n - 1));
        block->SetModified();
      }
    }
  }
  // Line k + 1 is a number of the old numbering. The loop runs while the old list is still
  // complete, so the command about to go is shifted too, which has no effect on the result.
  for (std::uint32_t i = 0; i < m_commands.GetCount(); ++i)
    RenumberCommand(i, REF_LINE, static_cast<std::uint16_t>(k + 1), -1, 0xFFFF);
  m_commands.RemoveAt(k);
  m_breakpoints.RemoveAt(k);
  SetModified();
}

// Returns true, and marks the group modified, only when the command really held a reference that
// moved. An index past the end gives false.
bool CCommandGroup::RenumberCommand(std::uint32_t index, std::uint8_t kind, std::uint16_t first, int delta,
                                    std::uint16_t limit) {
  if (index >= m_commands.GetCount() || !m_commands[index].ShiftReferences(kind, first, delta, limit)) return false;
  SetModified();
  return true;
}

// The |= does not short-circuit: the remaining commands are still renumbered after the first
// change.
bool CCommandGroup::RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  bool changed = false;
  for (std::uint32_t i = 0; i < m_commands.GetCount(); ++i) changed |= RenumberCommand(i, kind, first, delta, limit);
  return changed;
}

bool CCommandGroup::RemoveParentalManagement() {
  bool changed = false;
  for (CCommandBytes& command : m_commands) changed |= command.RemoveParentalManagement();
  if (changed) SetModified();
  return changed;
}

// Rewrites the commands for a merge and tells whether one of them changed. The per-command rewrite
// gets value as a byte, while mode 2 also uses the full 16-bit value in the commands it puts in
// front.
bool CCommandGroup::TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg) {
  bool changed = false;
  for (CCommandBytes& command : m_commands) changed |= command.RemapForMerge(mode, static_cast<std::uint8_t>(value), reg);
  if (!changed) return false;
  // The two lines are added only when a command was remapped, so a group that does not need the
  // register stays the same length. Example: with value 3 and VMG title 5 the register is set to 5
  // and then reduced to 2. They stand first so that the register is filled before it is read, and
  // InsertRun moves the existing line targets by 2.
  if (mode == 2) {
    // The general register takes the VMG title number, less the titles of the discs before this one.
    const CCommandBytes run[2] = {
        CCommandBytes::MakeSet(static_cast<std::uint8_t>(reg), SET_ASSIGN, SystemRegisterCode(SPRM_VMG_TITLE), false),
        CCommandBytes::MakeSet(static_cast<std::uint8_t>(reg), SET_SUBTRACT, value, true)};
    InsertRun(0, run, 2);
  }
  SetModified();
  return true;
}

// ---- Blocks of PGC ---------------------------------------------------------------------------------

void CPgcBlock::SetSharedAngleBlock(CAngleBlock* block) {
  // The block is reduced to the single angle entry 0, so it plays one cell afterwards. If it
  // played more, the caller has to renumber the cell references first, as the split notice in
  // CPgc::Notify does. A blank block keeps no still time.
  m_angleBlock = block;
  m_angles.RemoveAll();
  m_angles.Add(0);
  if (const CVobCell* cell = GetCell(0); cell && cell->IsStock()) m_stillTime = 0;
  SetModified();
}

// With shared set, the block simply plays the given angle block. Otherwise it gets a copy of its
// present one, which is then replaced by the given material or, for a null block, hidden; other
// PGC blocks playing the original keep it unchanged.
bool CPgcBlock::SetAngleBlock(CAngleBlock* block, bool shared, bool removeUnused) {
  if (shared) {
    SetSharedAngleBlock(block);
  } else {
    // Both refusals come before anything is touched: there is no material to copy, or the material
    // cannot be hidden.
    if (!m_angleBlock || (!block && !m_angleBlock->CanHide())) return false;
    // Cells that were put together as angles but carry no angle links are separate material: each
    // becomes a block of its own first, and this block follows the one of its first angle.
    if (m_angleBlock->HasUnlinkedAngles()) m_angleBlock->SplitAngles();
    // The member is read again here on purpose, because the split above may have given this block
    // another angle block.
    CAngleBlock* copy = m_angleBlock->Duplicate();
    if (!copy) return false;
    m_angleBlock = copy;
    // No PGC plays the copy yet: hiding it has no users to tell.
    static const std::vector<CPgcBlock*> kNoUsers;
    if (block)
      copy->ReplaceWith(block, true);
    else
      copy->Hide(&kNoUsers);
    SetSharedAngleBlock(copy);
  }
  // The former angle block may have lost its last player. A caller that changes many blocks passes
  // false and cleans up once at the end.
  if (removeUnused) RemoveUnusedBlocksOfDisc(*this);
  return true;
}

// Adds the command to the PGC's cell commands instead of overwriting the current line, since other
// blocks may name that line too. Add gives a zero-based index and the block stores a one-based
// number, hence the + 1. A block without a PGC is left unchanged.
void CPgcBlock::SetCellCommand(const CCommandBytes& command) {
  CPgc* pgc = GetPgc();
  if (!pgc) return;
  const std::uint32_t line = pgc->GetCellCommands().Add(command) + 1;
  if (line != m_commandNumber) {
    m_commandNumber = static_cast<std::uint8_t>(line);
    SetModified();
  }
}

// ---- PGC: blocks and programs -----------------------------------------------------------------------

std::uint32_t CPgc::AddBlock() {
  // Without a domain block list the PGC block is still added, only with no angle block. The return
  // value is the zero-based index of the new block.
  CAngleBlockList* list = GetDomainBlocks();
  // Has to be read before the blank is created; afterwards the list would no longer be empty.
  const bool firstOfDomain = list && list->GetBlockCount() == 0;
  CAngleBlock* block = list ? CreateBlankBlock(this, *list, 1, 1, nullptr) : nullptr;
  // A domain that held no block declares the standard of the blank it now plays: what it declared
  // described no picture (a VMG or a title set without menus declares zeros, that is NTSC).
  if (const CVobCell* blank = firstOfDomain && block ? block->GetCell(0) : nullptr) {
    const bool pal = blank->GetFirstPci().GetCellElapsedTime().IsPal();
    if (list->IsPal() != pal) {
      CStreamSet declared(list->GetStreamSet(), nullptr);
      declared.m_video.SetPal(pal);
      list->SetStreamSet(declared);
      list->SetModified();
    }
  }
  // One angle entry, so the new block counts as exactly one cell.
  CDynArray<std::uint8_t> angles;
  angles.Add(0);
  const std::uint32_t index = m_blocks.Add(std::make_unique<CPgcBlock>(1, 0, 0, 0, block, angles, this));
  m_blocks.SetModified();
  return index;
}

// A program is stored as the zero-based index of its first block. The new block is the last one,
// so adding its index at the end keeps the program map ascending.
std::uint32_t CPgc::AddProgram() {
  SetModified();
  const std::uint32_t block = AddBlock();
  return m_programs.Add(static_cast<std::uint8_t>(block));
}

// Inserts a one-cell block before or after block i and returns its index, or -1 when no blank
// could be made. Example: with blocks of 1, 3 and 1 cells, inserting after block 1 gives position
// 2 with 4 cells before it, so old cell 5 becomes cell 6. Without an angle block given, a blank is
// created next to the material of block i.
int CPgc::InsertBlock(std::uint32_t i, bool before, CAngleBlock* angleBlock, bool separate) {
  const std::uint32_t position = std::min(before ? i : i + 1, m_blocks.GetCount());
  const std::uint32_t cellsBefore = GetFirstCellOfBlock(position);
  if (!angleBlock) {
    CAngleBlockList* list = GetDomainBlocks();
    CAngleBlock* reference = i < m_blocks.GetCount() ? m_blocks.GetBlock(i)->GetAngleBlock() : nullptr;
    angleBlock = list ? CreateBlankBlock(this, *list, 1, 1, reference) : nullptr;
    if (!angleBlock) return -1;
    // Inserted before block i, the new material precedes block i's in the domain as well.
    const int at = list->FindBlock(angleBlock);
    // The blank is moved only if it landed directly behind the reference block; at any other place
    // the order in the domain is left alone. The list cannot be null here, because a blank was
    // created from it.
    if (before && reference && at > 0 && list->GetBlock(static_cast<std::uint32_t>(at) - 1) == reference)
      list->MoveBlock(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at) - 1);
  }
  // Button commands live in angle blocks that several PGCs may play, so the shift goes through the
  // registry while the old cell numbers still hold. Notify passes false when it inserts the second
  // part of a split block.
  if (separate) {
    CCellRangeRegistry registry(REF_CELL);
    RegisterCellRanges(InsertionPairs(cellsBefore), GetCellCount(), nullptr, registry);
    RunRegistry(registry);
  }
  RenumberCellReferences(cellsBefore, 1);
  CDynArray<std::uint8_t> angles;
  angles.Add(0);
  m_blocks.InsertAt(position, std::make_unique<CPgcBlock>(1, 0, 0, 0, angleBlock, angles, this));
  m_blocks.SetModified();
  // Only starts greater than i move, so the new block joins the program of block i in both cases.
  // If block i starts a program and the insertion is before it, that program now starts with the
  // new block.
  ShiftProgramMap(i, 1);
  return static_cast<int>(position);
}

// Removes block i with its cells, and also its cell command and its program when nothing else uses
// them. The usage questions are answered first, on the unchanged lists; then the references are
// renumbered, and only then is the block removed.
bool CPgc::DeleteBlock(std::uint32_t i, bool removeUnused, CMessageSink* notes) {
  if (i >= m_blocks.GetCount()) return false;
  // A block that belongs to no program is refused, with nothing changed yet.
  const int p = GetProgramOfBlock(i);
  if (p < 0) return false;
  const std::uint32_t start = m_programs[static_cast<std::uint32_t>(p)];
  const std::uint32_t end = static_cast<std::uint32_t>(p) + 1 < m_programs.GetCount()
                                ? m_programs[static_cast<std::uint32_t>(p) + 1]
                                : m_blocks.GetCount();
  // A program runs up to the start of the next one, the last program up to the block count. With
  // starts 0, 4 and 5, block 4 is the only block of program 1.
  const bool onlyBlockOfProgram = start == i && end == i + 1;

  CPgcBlock* block = m_blocks.GetBlock(i);
  const std::uint32_t command = block->GetCommandNumber();
  CDynArray<CPgcBlock*> users;
  // The cell command goes only if this block is its single user. The number is one-based and the
  // search takes an index, hence the - 1. This has to be decided while the block is still in the
  // list.
  const bool deleteCommand = command != 0 && FindBlocksWithCellCommand(command - 1, &users) && users.GetCount() == 1;

  // Every cell the block plays goes: a block of three angle entries is three cells.
  const int cells = static_cast<int>(block->GetAngles().GetCount());
  const std::uint32_t cellsBefore = GetFirstCellOfBlock(i);
  CCellRangeRegistry registry(REF_CELL);
  RegisterCellRanges({{cellsBefore + 1, -cells}}, GetCellCount(), nullptr, registry);
  RunRegistry(registry);
  RenumberCellReferences(cellsBefore, -cells);
  ShiftProgramMap(i, -1);
  m_blocks.RemoveAt(i);
  m_blocks.SetModified();
  // Done after the block is gone, so that Delete only has to lower the command numbers of the
  // blocks that remain.
  if (deleteCommand) m_cell.Delete(command - 1);
  // After the shift the next program starts at i as well, so the emptied program shares its start
  // until it is removed here. It must be forced, because it may be the first or the only program.
  if (onlyBlockOfProgram) DeleteProgram(static_cast<std::uint32_t>(p), true, notes);
  if (removeUnused) RemoveUnusedBlocksOfDisc(*this);
  return true;
}

// Deletes the blocks from the last to the first, so the indices still to come stay valid. Deleting
// the final block of the program also removes the program entry. The result is false if one block
// could not be deleted, but the others are still tried.
bool CPgc::DeleteProgramAndBlocks(std::uint32_t p, bool removeUnused, CMessageSink* notes) {
  if (p >= m_programs.GetCount()) return false;
  const std::uint32_t start = m_programs[p];
  const std::uint32_t end = p + 1 < m_programs.GetCount() ? m_programs[p + 1] : m_blocks.GetCount();
  bool ok = true;
  for (std::uint32_t b = end; b > start; --b) ok = DeleteBlock(b - 1, false, notes) && ok;
  if (removeUnused) RemoveUnusedBlocksOfDisc(*this);
  return ok;
}

// Removes only the entry in the program map; the blocks stay and fall to the program before it.
// That is why an unforced call refuses program 0, which has no predecessor, and the last program
// while blocks remain.
bool CPgc::DeleteProgram(std::uint32_t p, bool forced, CMessageSink* notes) {
  if (p >= m_programs.GetCount()) return false;
  if (!forced && (p == 0 || (m_blocks.GetCount() > 0 && m_programs.GetCount() <= 1))) return false;
  // The ranges carry one-based program numbers of the old map, so the registry and the renumbering
  // both run before the entry is removed.
  CCellRangeRegistry registry(REF_PROGRAM);
  RegisterCellRanges({{p + 1, -1}}, m_programs.GetCount(), nullptr, registry);
  RunRegistry(registry);
  RenumberProgramReferences(p, -1);
  m_programs.RemoveAt(p);
  // Only title PGCs are named by the chapters of a title list. The list is given the PGC's index
  // and the zero-based program index.
  if (CTitleList* titles = GetDomain() == DOMAIN_TT ? FindTitleList() : nullptr)
    if (CPgcList* list = GetList()) titles->RenumberProgramReferences(list->IndexOfChild(this), p, -1, notes);
  SetModified();
  return true;
}

// Starts a new program at block b, splitting the one that contains it, and returns its index.
// Example: with starts 0 and 4, b = 2 gives starts 0, 2, 4, and references to program 2 become 3.
// It returns -1 if b is out of range or already starts a program.
int CPgc::InsertProgram(std::uint32_t b) {
  const int p = GetProgramOfBlock(b);
  if (p < 0 || b >= m_blocks.GetCount() || m_programs[static_cast<std::uint32_t>(p)] == b) return -1;
  const std::uint32_t next = static_cast<std::uint32_t>(p) + 1;
  CCellRangeRegistry registry(REF_PROGRAM);
  RegisterCellRanges({{next + 1, 1}}, m_programs.GetCount(), nullptr, registry);
  RunRegistry(registry);
  RenumberProgramReferences(next, 1);
  m_programs.InsertAt(next, static_cast<std::uint8_t>(b));
  if (CTitleList* titles = GetDomain() == DOMAIN_TT ? FindTitleList() : nullptr)
    if (CPgcList* list = GetList()) titles->RenumberProgramReferences(list->IndexOfChild(this), next, 1);
  SetModified();
  return static_cast<int>(next);
}

// Gives the last block of the previous program to program p, if the previous one keeps at least
// one block. Starts 3 and 4 stay as they are, 3 and 5 become 3 and 4. Neither cells nor programs
// change their numbers, so no reference needs renumbering. Program 0 never moves.
void CPgc::MoveProgramUp(std::uint32_t p) {
  if (p == 0 || p >= m_programs.GetCount()) return;
  if (m_programs[p - 1] + 1u < m_programs[p]) {
    --m_programs[p];
    SetModified();
  }
}

// The mirror of MoveProgramUp: the first block of program p goes to the program before it,
// provided that p keeps at least one block. For the last program the block count serves as the
// end.
void CPgc::MoveProgramDown(std::uint32_t p) {
  if (p == 0 || p >= m_programs.GetCount()) return;
  const std::uint32_t next = p + 1 < m_programs.GetCount() ? m_programs[p + 1] : m_blocks.GetCount();
  if (m_programs[p] + 1u < next) {
    ++m_programs[p];
    SetModified();
  }
}

// A start equal to i stays. On insertion this puts the new block into the program of block i, and
// on deletion the program that began at i begins with the block that moves up into its place.
void CPgc::ShiftProgramMap(std::uint32_t i, int delta) {
  bool changed = false;
  for (std::uint8_t& start : m_programs)
    if (start > i) {
      start = static_cast<std::uint8_t>(start + delta);
      changed = true;
    }
  if (changed) SetModified();
}

// Takes a zero-based command index, while blocks store the number plus 1. The list is optional and
// is only added to, so a caller that counts users must pass an empty one.
bool CPgc::FindBlocksWithCellCommand(std::uint32_t index, CDynArray<CPgcBlock*>* list) const {
  bool found = false;
  for (CPgcBlock* block : m_blocks.GetBlocks())
    if (block->GetCommandNumber() == index + 1) {
      found = true;
      if (list) list->Add(block);
    }
  return found;
}

// The sum is formed in 64 bits, so a huge count cannot wrap around and seem to fit. The text is
// written only on refusal.
bool CPgc::CanAddCells(std::uint32_t count, std::string* why) const {
  const std::uint64_t cells = GetCellCount();
  if (cells + count <= kMaxPgcCells) return true;
  if (why)
    *why = FormatText("A PGC holds at most %u cells; %s has %llu, so %u more do not fit. Nothing was changed.",
                      kMaxPgcCells, GetPath().c_str(), static_cast<unsigned long long>(cells), count);
  return false;
}

// Without a domain list AddBlock creates no angle block, so only the cell limit of the PGC counts.
bool CPgc::CanAddBlankBlock(std::string* why) const {
  const CAngleBlockList* list = GetDomainBlocks();
  return CanAddCells(1, why) && (!list || list->CanAddBlocks(1, why));
}

// One block is needed for the blank itself, plus one for each copy that the registry would make
// when the cell shift splits shared material. The position is computed just as in InsertBlock; the
// two must stay in step or the check would count for another shift.
bool CPgc::CanInsertBlankBlock(std::uint32_t i, bool before, std::string* why) {
  const CAngleBlockList* list = GetDomainBlocks();
  if (!CanAddCells(1, why)) return false;
  if (!list) return true;
  const std::uint32_t position = std::min(before ? i : i + 1, m_blocks.GetCount());
  return list->CanAddBlocks(1 + CountShiftCopies(REF_CELL, InsertionPairs(GetFirstCellOfBlock(position))), why);
}

// Counts the angle block copies a shift would cause by registering the same ranges as the real
// edit, without renumbering the commands. The end of the last range is the number of programs or
// of cells, depending on the kind; blocks in leaving are skipped.
std::uint32_t CPgc::CountShiftCopies(std::uint8_t kind, const CRangePairs& pairs,
                                     const std::set<const CPgcBlock*>* leaving) {
  if (pairs.empty()) return 0;
  const std::uint32_t end = kind == REF_PROGRAM ? m_programs.GetCount() : GetCellCount();
  return CCellRangeRegistry::CountCopiesOf(
      kind, [&](CCellRangeRegistry& registry) { RegisterCellRanges(pairs, end, nullptr, registry, leaving); });
}

// A shift that needs no copy always fits, even if the domain list is full; without a list there is
// nothing to copy into.
bool CPgc::ProgramShiftFits(const CRangePairs& pairs, std::string* why) {
  const CAngleBlockList* list = GetDomainBlocks();
  const std::uint32_t copies = list ? CountShiftCopies(REF_PROGRAM, pairs) : 0;
  return copies == 0 || list->CanAddBlocks(copies, why);
}

// The program indices are zero-based and must be ascending, because each range ends just before
// the next pair begins. For a title PGC the copies needed for lost chapters of the titles are
// added.
std::uint32_t CPgc::CountProgramDeletionCopies(const std::vector<std::uint32_t>& programs,
                                               const std::set<const CPgcBlock*>* leaving) {
  CRangePairs pairs;
  for (std::uint32_t p : programs) pairs.push_back({p + 1, -1});
  std::uint32_t copies = CountShiftCopies(REF_PROGRAM, pairs, leaving);
  const CTitleList* titles = GetDomain() == DOMAIN_TT ? FindTitleList() : nullptr;
  const CPgcList* list = titles ? GetList() : nullptr;
  for (std::uint32_t t = 0; list && t < titles->GetCount(); ++t)
    copies += titles->GetTitle(t)->CountLostChapterCopies(static_cast<std::uint16_t>(list->IndexOfChild(this)), programs);
  return copies;
}

bool CPgc::ProgramDeletionFits(const std::vector<std::uint32_t>& programs, std::string* why) {
  const CAngleBlockList* list = GetDomainBlocks();
  const std::uint32_t copies = list ? CountProgramDeletionCopies(programs) : 0;
  return copies == 0 || list->CanAddBlocks(copies, why);
}

// A PGC without programs is not appended, and together the two may have at most 99 programs. Room
// in the domain's block list is not asked for, since Append shares the angle blocks instead of
// copying them.
bool CPgc::CanAppend(const CPgc& other) const {
  return other.GetProgramCount() > 0 && CanAddCells(other.GetCellCount()) &&
         GetProgramCount() + other.GetProgramCount() < 100;
}

// Adds the blocks, programs and cell commands of the copy behind this PGC's own and returns the
// index of the first added program. Its pre and post commands are not taken. The four counts are
// read first, because each serves as an offset and the lists grow along the way: with 10 cells
// here, cell 3 of the copy becomes cell 13.
std::uint32_t CPgc::Append(const CPgc& copy) {
  const std::uint32_t blocks = m_blocks.GetCount();
  const std::uint32_t commands = m_cell.GetCount();
  const std::uint32_t cells = GetCellCount();
  const std::uint32_t programs = GetProgramCount();
  for (std::uint32_t k = 0; k < copy.m_cell.GetCount(); ++k) {
    CCommandBytes command = copy.m_cell.GetCommand(k);
    command.ShiftReferences(REF_CELL, 1, static_cast<int>(cells), kNoLimit);
    command.ShiftReferences(REF_PROGRAM, 1, static_cast<int>(programs), kNoLimit);
    m_cell.Add(command);
  }
  CDynArray<CAngleBlock*> angleBlocks;
  for (const CPgcBlock* block : copy.m_blocks.GetBlocks()) {
    // The cell commands were added behind the existing ones, so a number moves by their former
    // count. 0 means no command and has to stay 0.
    const std::uint8_t number = block->GetCommandNumber() ? static_cast<std::uint8_t>(block->GetCommandNumber() + commands) : 0;
    m_blocks.Add(std::make_unique<CPgcBlock>(block->GetSeamless(), block->GetRestricted(), block->GetStillTime(), number,
                                             block->GetAngleBlock(), block->GetAngles(), this));
    // The list holds each angle block once even if several PGC blocks play it; otherwise its
    // button commands could be shifted twice below.
    if (block->GetAngleBlock() && angleBlocks.Find(block->GetAngleBlock()) < 0) angleBlocks.Add(block->GetAngleBlock());
  }
  m_blocks.SetModified();
  for (std::uint8_t start : copy.m_programs) m_programs.Add(static_cast<std::uint8_t>(blocks + start));
  SetModified();
  CAngleBlockList::RenumberButtonReferences(angleBlocks, REF_CELL, 1, static_cast<int>(cells), kNoLimit);
  CAngleBlockList::RenumberButtonReferences(angleBlocks, REF_PROGRAM, 1, static_cast<int>(programs), kNoLimit);
  SelectMaterialStreams(&copy);
  return programs;
}

// Chooses tracks for a PGC that has none selected; an existing selection is never overruled. The
// material is that of the first block whose first cell is not blank and has VOB data; without such
// a block nothing happens.
bool CPgc::SelectMaterialStreams(const CPgc* model) {
  if (!SelectsNoTrack(m_fields)) return false;
  const CStreamSet* material = nullptr;
  for (const CPgcBlock* block : m_blocks.GetBlocks()) {
    const CVobCell* cell = block->GetCell(0);
    if (cell && !cell->IsStock() && cell->GetVobData()) {
      material = &cell->GetVobData()->GetStreamSet();
      break;
    }
  }
  if (!material) return false;
  const bool title = (GetDomain() & DOMAIN_TT) != 0;
  const std::uint32_t audioLimit = title ? kMaxAudioStreams : kMenuAudioTracks;
  const std::uint32_t subpictureLimit = title ? kMaxSubpictureStreams : kMenuSubpictureTracks;
  // A model with a selection of its own is copied, limited to the tracks the domain allows.
  if (model && !SelectsNoTrack(model->m_fields)) {
    std::copy_n(model->m_fields.audio, audioLimit, m_fields.audio);
    std::copy_n(model->m_fields.subpictures, subpictureLimit, m_fields.subpictures);
  } else {
    // Without a usable model each track is mapped to the stream of the same number. Three audio
    // streams give a title tracks 0, 1 and 2, but a menu only track 0.
    for (std::uint32_t t = 0; t < std::min(material->GetAudioCount(), audioLimit); ++t)
      m_fields.audio[t] = {static_cast<std::uint8_t>(t), 1};
    for (std::uint32_t t = 0; t < std::min(material->GetSubpictureCount(), subpictureLimit); ++t) {
      const auto stream = static_cast<std::uint8_t>(t);
      m_fields.subpictures[t] = {{stream, stream, stream, stream}, 1};
    }
  }
  // Material without audio and sub-picture streams leaves the selection empty; the PGC is then not
  // marked modified.
  if (SelectsNoTrack(m_fields)) return false;
  SetModified();
  return true;
}

CTitleList* CPgc::FindTitleList() const { return FindTitleListOf(GetDomainOwner()); }

// ---- PGC: references ---------------------------------------------------------------------------------

bool CPgc::RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  // All three groups are processed whatever the first one returns, because the results are
  // collected with |= and not with a logical or.
  bool changed = m_pre.RenumberReferences(kind, first, delta, limit);
  changed |= m_post.RenumberReferences(kind, first, delta, limit);
  changed |= m_cell.RenumberReferences(kind, first, delta, limit);

  const std::uint8_t domain = GetDomain();
  // The previous, next and go-up links count in the PGC numbering of their own domain: VMG numbers
  // in First Play and the VMG menus, the title set's numbers elsewhere. A renumbering of the other
  // kind must not touch them.
  const bool links = (kind == REF_VMG_PGC && (domain & (DOMAIN_FP | DOMAIN_VMGM))) ||
                     (kind == REF_PGC && (domain & (DOMAIN_TT | DOMAIN_VTSM)));
  if (links) {
    // With a negative delta the numbers from first to first - delta - 1 have gone. For first 4 and
    // delta -2, links to 4 and 5 become deleted links, 6 becomes 4, and 3 stays.
    for (std::uint16_t* link : {&m_fields.previous, &m_fields.next, &m_fields.goUp}) {
      const std::uint16_t v = *link;
      // 0 (none), a deleted target and the menu's "no go-up" are no PGC numbers; numbers beyond the
      // limit name no PGC of the list either.
      if (v == 0 || v == kDeletedPgcLink || v == kNoMenuGoUp || v < first || v > limit) continue;
      *link = delta >= 0 || v >= first - delta ? static_cast<std::uint16_t>(v + delta) : kDeletedPgcLink;
      changed = true;
      SetModified();
    }
  }
  if (kind == REF_VTS_TITLE && !m_menu && GetTitleNumber() != 0 && GetTitleNumber() >= first) {
    const int t = GetTitleNumber();
    // A title number inside the deleted range becomes 0, later ones move down. The entry bit
    // shares the byte with the number and is kept.
    const int renumbered = delta >= 0 || t >= first - delta ? t + delta : 0;
    m_fields.category = static_cast<std::uint8_t>((m_fields.category & kPgcEntryBit) | (renumbered & kTitleNumberMask));
    changed = true;
    SetModified();
  }
  return changed;
}

// Takes the count of cells in front of the change; the first affected cell number is one more, as
// cell numbers start at 1.
bool CPgc::RenumberCellReferences(std::uint32_t cellsBefore, int delta) {
  return RenumberReferences(REF_CELL, static_cast<std::uint16_t>(cellsBefore + 1), delta, kNoLimit);
}

// Takes a zero-based program index, whereas commands use one-based program numbers.
bool CPgc::RenumberProgramReferences(std::uint32_t programIndex, int delta) {
  return RenumberReferences(REF_PROGRAM, static_cast<std::uint16_t>(programIndex + 1), delta, kNoLimit);
}

// Each pair holds the first number affected and the change made there, in ascending order and in
// the old numbering. Example: pairs {3, -1} and {6, -2} with end 9 register 3 to 5 moving by -1
// with 1 removed, and 6 to 9 moving by -3 with 2 removed. An insertion behind the last item still
// gives a range of one number, because the end is never below first.
void CPgc::RegisterCellRanges(const CRangePairs& pairs, std::uint32_t end, const CAngleBlock* leaveOut,
                              CCellRangeRegistry& registry, const std::set<const CPgcBlock*>* leaving) {
  int total = 0;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    total += pairs[k].second;
    const std::uint32_t first = pairs[k].first;
    const std::uint32_t last = k + 1 < pairs.size() ? pairs[k + 1].first - 1 : std::max(end, first);
    // Only the items of this pair's own change were removed; the range moves by the running total.
    const std::uint16_t removed = static_cast<std::uint16_t>(pairs[k].second < 0 ? -pairs[k].second : 0);
    // Blocks that play leaveOut are passed over. When leaveOut is null, the same comparison drops
    // the blocks that have no angle block, so the registry does not receive them.
    for (CPgcBlock* block : m_blocks.GetBlocks())
      if (block->GetAngleBlock() != leaveOut && !(leaving && leaving->count(block)))
        registry.Add(block, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(std::min<std::uint32_t>(last, 0xFFFF)),
                     total, removed);
  }
}

// ---- PGC: notices from angle blocks ------------------------------------------------------------------

std::uint64_t PgcNoticeCount() { return g_pgcNotices.load(std::memory_order_relaxed); }

// The first switch serves notices that concern the PGC as a whole and need no sender. The others
// are about one angle block and are handled for each PGC block that plays the sender.
void CPgc::Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) {
  g_pgcNotices.fetch_add(1, std::memory_order_relaxed);
  switch (code) {
    case NOTIFY_CLEAR_BREAKPOINTS:
      SetFlags(static_cast<std::uint8_t>(GetFlags() & ~NODE_FLAG_BREAKPOINT));
      m_pre.ClearBreakpoints();
      m_post.ClearBreakpoints();
      m_cell.ClearBreakpoints();
      return;
    case NOTIFY_MAP_BLOCK_USERS:
      // The map is filled by one PGC after another. The first user stays, whereas the user with
      // the fewest cell commands is replaced on a tie as well, so the latest of equals wins.
      for (CPgcBlock* block : m_blocks.GetBlocks()) {
        CBlockUsers& users = (*static_cast<CBlockUserMap*>(p1))[block->GetAngleBlock()];
        if (!users.first) users.first = block;
        const CPgc* fewest = users.fewestCellCommands ? users.fewestCellCommands->GetPgc() : nullptr;
        if (!fewest || m_cell.GetCount() <= fewest->GetCellCommands().GetCount()) users.fewestCellCommands = block;
      }
      return;
    case kNotifyListBlockUsers:
      for (CPgcBlock* block : m_blocks.GetBlocks()) (*static_cast<CBlockUserLists*>(p1))[block->GetAngleBlock()].push_back(block);
      return;
    case NOTIFY_REMOVE_COMMANDS:
      m_pre.RemoveAll();
      m_post.RemoveAll();
      m_cell.RemoveAll();
      // With the cell commands gone, a number left in a block would name a line that does not
      // exist.
      for (CPgcBlock* block : m_blocks.GetBlocks())
        if (block->GetCommandNumber() != 0) {
          block->SetCommandNumber(0);
          block->SetModified();
        }
      return;
    default:
      break;
  }
  if (!sender) return;
  const CDvdNode* angleBlock = sender->SelfConst();
  CRangePairs pairs;
  bool played = false;
  // The count is read anew in each pass, because a split notice inserts blocks while the loop
  // runs.
  for (std::uint32_t i = 0; i < m_blocks.GetCount(); ++i) {
    CPgcBlock* block = m_blocks.GetBlock(i);
    if (block->GetAngleBlock() != angleBlock) continue;
    played = true;
    const std::uint32_t count = block->GetAngles().GetCount();
    // Computed for each block in turn: earlier passes may have dropped cells or inserted a block,
    // which moves the later cells.
    const std::uint32_t cellsBefore = GetFirstCellOfBlock(i);
    switch (code) {
      case NOTIFY_SINGLE_ANGLE: {
        // The block keeps its first p1 angles; the cells it drops are its last ones, numbered in the
        // old numbering from cellsBefore + p1 + 1 (the notice comes before the angles change).
        const std::uint32_t angles = std::max<std::uint32_t>(1, PointerValue(p1));
        const std::uint32_t kept = std::min(angles, count);
        // Example: a block of three cells with 4 cells before it that keeps one angle shifts from
        // cell 6 by -2. Old cells 6 and 7 are gone, and old cell 8 becomes 6.
        if (kept != count) RenumberCellReferences(cellsBefore + kept, static_cast<int>(kept) - static_cast<int>(count));
        block->GetAngles().RemoveAll();
        for (std::uint32_t a = 0; a < kept; ++a) block->GetAngles().Add(static_cast<std::uint8_t>(a));
        block->SetModified();
        break;
      }
      case NOTIFY_ANGLES_SPLIT: {
        const auto* blocks = static_cast<const CDynArray<CAngleBlock*>*>(p1);
        // The block follows the first angle it played: that entry is the index into the new
        // blocks. If the index is out of range, the block keeps its angle block and its cell
        // numbers.
        const std::uint32_t angle = count ? block->GetAngles()[0] : 0;
        if (blocks && angle < blocks->GetCount()) {
          // The block plays one cell from now on: the cells of its further angles go.
          if (count > 1) RenumberCellReferences(cellsBefore + 1, 1 - static_cast<int>(count));
          block->SetSharedAngleBlock((*blocks)[angle]);
        }
        break;
      }
      case NOTIFY_COLLECT_USERS: {
        // Each PGC block is reached once by a notice to its domain: no search of the list needed.
        if (auto* users = static_cast<CDynArray<CPgcBlock*>*>(p1)) users->Add(block);
        break;
      }
      case NOTIFY_BLOCK_SPLIT: {
        // A cell's still time and cell command come when the cell ends, so they go with the part
        // that ends where the cell ended; the part before it plays straight on into that part.
        const std::uint8_t command = block->GetCommandNumber();
        const std::uint8_t still = block->GetStillTime();
        if (command != 0 || still != 0) {
          block->SetCommandNumber(0);
          block->SetStillTime(0);
          block->SetModified();
        }
        const int at = InsertBlock(i, false, static_cast<CAngleBlock*>(p1), false);
        if (at >= 0) {
          CPgcBlock* second = m_blocks.GetBlock(static_cast<std::uint32_t>(at));
          second->SetCommandNumber(command);
          second->SetStillTime(still);
          second->SetRestricted(block->GetRestricted());
        }
        ++i;  // the inserted block plays the second part
        break;
      }
      case NOTIFY_SPLIT_CELLS:
        // Only collected here. The pairs arise in block order, so they are ascending as
        // RegisterCellRanges requires, and they are registered together after the loop so that the
        // shifts add up.
        pairs.push_back({cellsBefore + count + 1, 1});
        break;
      case NOTIFY_ANGLE_COUNT: {
        const std::uint32_t angles = PointerValue(p1);
        if (angles != count) {
          // The cells that go are the block's last ones; a growing block's new cells follow its own.
          const std::uint32_t kept = std::min(angles, count);
          // Example: a block with 4 cells before it that grows from one angle to three gives the
          // pair {6, 2}; shrinking from three to one gives {6, -2}.
          pairs.push_back({cellsBefore + kept + 1, static_cast<int>(angles) - static_cast<int>(count)});
        }
        break;
      }
      case NOTIFY_HIDDEN:
        // A hidden block plays blank material, which should not hold the picture.
        if (block->GetStillTime() != 0) {
          block->SetStillTime(0);
          block->SetModified();
        }
        break;
      default:
        break;
    }
  }
  // The split notice carries the registry in p1, the angle count notice in p2, because its p1 is
  // the new count. For the latter the sending angle block is left out of the registration.
  if (played && (code == NOTIFY_SPLIT_CELLS || code == NOTIFY_ANGLE_COUNT)) {
    auto* registry = static_cast<CCellRangeRegistry*>(code == NOTIFY_SPLIT_CELLS ? p1 : p2);
    if (registry && !pairs.empty())
      RegisterCellRanges(pairs, GetCellCount(), code == NOTIFY_ANGLE_COUNT ? static_cast<const CAngleBlock*>(angleBlock) : nullptr,
                         *registry);
  }
}

// ---- PGC: PGC-wide rewrites --------------------------------------------------------------------------

void CPgc::UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value) {
  // The field holds the bits in big-endian order, so mask and value are converted to the same
  // layout first. Bits of value outside the mask are dropped there; bits not in the mask keep
  // their state.
  std::uint8_t storedMask[4], storedValue[4];
  PutBigEndian32(storedMask, mask);
  PutBigEndian32(storedValue, value & mask);
  if (SetMaskedBits(m_fields.userOperations, storedMask, storedValue)) SetModified();
  for (CPgcBlock* block : m_blocks.GetBlocks())
    if (block->GetAngleBlock()) block->GetAngleBlock()->UpdateProhibitedOperations(mask, value);
}

// A mask of all ones replaces the whole word instead of changing single bits.
void CPgc::SetProhibitedOperations(std::uint32_t word) { UpdateProhibitedOperations(0xFFFFFFFFu, word); }

void CPgc::HideAllBlocks(bool removeUnused) {
  // Goes from the last block to the first and asks for the cleanup only with block 0, so the disc
  // is searched once after the other blocks are done.
  for (std::uint32_t i = m_blocks.GetCount(); i-- > 0;) m_blocks.GetBlock(i)->SetAngleBlock(nullptr, false, removeUnused && i == 0);
}

void CPgc::RestoreAllBlocks() {
  for (std::uint32_t i = m_blocks.GetCount(); i-- > 0;)
    if (CAngleBlock* block = m_blocks.GetBlock(i)->GetAngleBlock()) block->Restore();
}

// A block counts as hidden here if its angle block can be restored. This differs from
// IsHiddenBlock, which asks for blank material and no cell command.
bool CPgc::HasHiddenBlocks() const {
  for (std::uint32_t i = m_blocks.GetCount(); i-- > 0;)
    if (const CAngleBlock* block = m_blocks.GetBlock(i)->GetAngleBlock(); block && block->CanRestore()) return true;
  return false;
}

void CPgc::RemoveParentalManagement() {
  if (m_fields.parentalMask != 0) {
    m_fields.parentalMask = 0;
    SetModified();
  }
  m_pre.RemoveParentalManagement();
  m_cell.RemoveParentalManagement();
  m_post.RemoveParentalManagement();
}

// Mode 2 rewrites only the pre and post commands, mode 1 adds links around hidden blocks, and any
// other mode remaps all three groups. The result of each group is stored before they are combined,
// because a direct logical or would skip the later groups after the first change.
bool CPgc::TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg, CMessageSink* sink) {
  if (mode == 2) {
    const bool pre = m_pre.TransformCommands(mode, value, reg);
    const bool post = m_post.TransformCommands(mode, value, reg);
    return pre || post;
  }
  if (mode != 1) {
    const bool pre = m_pre.TransformCommands(mode, value, reg);
    const bool post = m_post.TransformCommands(mode, value, reg);
    const bool cell = m_cell.TransformCommands(mode, value, reg);
    return pre || post || cell;
  }

  // Mode 1: hidden blocks are bypassed by a "Link Cell" to the next visible block, given to the
  // blocks before it from the visible block that precedes the run (the last hidden block leads there
  // by itself). A hidden run at the start is skipped from the pre commands, a run at the end left by
  // LinkTailPGC. First Play takes no link within its PGC but Link Cell and Link Program: there a run at
  // the end is left by a "Link Cell" to its last block, whose blank cell plays as hidden blocks do.
  const std::uint32_t count = m_blocks.GetCount();
  const std::uint32_t domain = m_cell.GetCommandDomain();
  // Each bypass adds one command to the PGC total. A cell command must also keep a number that
  // blocks can name, so its group has a tighter limit of its own.
  auto room = [&](std::uint32_t cellCommands) {
    return m_pre.GetCount() + m_post.GetCount() + m_cell.GetCount() + 1 <= kMaxPgcCommands &&
           m_cell.GetCount() + cellCommands <= kMaxCellCommandNumber;
  };
  auto warn = [&](const std::string& text) {
    if (sink) sink->Warning(GetPath() + ": " + text);
  };
  bool changed = false;
  // Bypasses the hidden blocks after start and before j. Example: with one cell per block, block 0
  // visible, 1 and 2 hidden and 3 visible, blocks 0 and 1 get a link to cell 4, and block 2 simply
  // runs on into block 3. Without room nothing is added and the hidden blocks are played, with a
  // warning.
  auto bypass = [&](int start, std::uint32_t j, const CCommandBytes& link) {
    if (start < 0) {  // a leading run: playback starts at block j instead
      if (!room(0)) {
        warn(FormatText("no room for another command; hidden blocks 1 to %u are played.", j));
        return;
      }
      m_pre.Add(MakeLinkCommand(m_pre.GetCommandDomain(), INSTR_LINK_CELL, static_cast<std::uint16_t>(GetFirstCellOfBlock(j) + 1)));
      changed = true;
      return;
    }
    if (!room(1)) {
      warn(FormatText("no room for another command; hidden blocks %d to %u are played.", start + 2, j));
      return;
    }
    std::uint32_t line = 0;
    for (std::uint32_t b = static_cast<std::uint32_t>(start); b + 1 < j; ++b) {
      CPgcBlock* block = m_blocks.GetBlock(b);
      if (block->GetCommandNumber() != 0) {  // a command of its own is never overwritten
        warn(FormatText("block %u keeps its own cell command; the hidden blocks after it are not bypassed from it.", b + 1));
        continue;
      }
      // The link is added once, on first need, and the other blocks of the run share its line. If
      // each block keeps its own command, no unused line is left behind.
      if (line == 0) line = m_cell.Add(link) + 1;
      block->SetCommandNumber(static_cast<std::uint8_t>(line));
      block->SetModified();
      changed = true;
    }
  };

  bool allHidden = count > 0;
  int start = -1;  // the last visible block; -1 before block 0
  // bypass gives commands to hidden blocks that this loop has already passed. A separate later
  // scan would no longer recognise them, since a hidden block is one without a cell command.
  for (std::uint32_t j = 0; j < count; ++j) {
    if (IsHiddenBlock(*m_blocks.GetBlock(j))) continue;
    allHidden = false;
    if (static_cast<int>(j) > start + 1)
      bypass(start, j, MakeLinkCommand(domain, INSTR_LINK_CELL, static_cast<std::uint16_t>(GetFirstCellOfBlock(j) + 1)));
    start = static_cast<int>(j);
  }
  // A run at the end has no visible block after it to trigger the bypass in the loop. In First
  // Play one trailing hidden block needs no link; from two on, the link leads to the last one.
  if (!allHidden && start >= 0 && static_cast<std::uint32_t>(start) + 1 < count) {
    if (!IsFirstPlay())
      bypass(start, count, MakeLinkCommand(domain, INSTR_LINK_TAIL_PGC, 0));
    else if (static_cast<std::uint32_t>(start) + 2 < count)
      bypass(start, count - 1,
             MakeLinkCommand(domain, INSTR_LINK_CELL, static_cast<std::uint16_t>(GetFirstCellOfBlock(count - 1) + 1)));
  }
  // With no visible block there is no cell to link to, so the post commands are run from the pre
  // commands instead. That call returns nothing, but it adds at least one pre command whenever it
  // acts, so the count shows the change.
  if (allHidden) {
    const std::uint32_t before = m_pre.GetCount();
    AddPostToPreCommands(false);
    changed = changed || m_pre.GetCount() != before;
  }
  return changed;
}

// Tells beforehand whether TransformCommands can do its work, without changing anything. Mode 1
// always passes, because a bypass that finds no room is left out with a warning.
bool CPgc::CheckCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg) const {
  if (mode == 1) return true;
  if (mode == 2) {
    constexpr std::uint32_t kVmgTitle = 0x10;  // system register 4
    // Mode 2 does not rewrite cell commands, so one that reads the title register rules the merge
    // out.
    if (m_cell.GetUsedSystemRegisterMask() & kVmgTitle) return false;
    std::uint32_t groups = 0;
    for (const CCommandGroup* group : {&m_pre, &m_post})
      if (group->GetUsedSystemRegisterMask() & kVmgTitle) {
        // There are 16 general registers, 0 to 15. The register is needed only if a pre or post
        // command reads the title number, so it is checked only then.
        if (reg >= 16) return false;
        ++groups;
      }
    // Each group that reads the title register gets two commands in front, so the PGC needs room
    // for two per such group.
    return m_pre.GetCount() + m_post.GetCount() + m_cell.GetCount() + 2 * groups <= kMaxPgcCommands;
  }
  for (const CCommandGroup* group : {&m_pre, &m_post, &m_cell})
    for (std::uint32_t i = 0; i < group->GetCount(); ++i)
      if (!group->GetCommand(i).CanRemapForMerge(mode, static_cast<std::uint8_t>(value), reg)) return false;
  return true;
}

void CPgc::AddPostToPreCommands(bool removePost) {
  const std::uint32_t n = m_pre.GetCount();
  const std::uint32_t p = m_post.GetCount();
  const std::uint32_t c = m_cell.GetCount();
  // Nothing to do without post commands. The 1 reserves room for the empty command added below
  // when the post commands cannot be copied.
  if (p == 0 || n + p + c + 1 > kMaxPgcCommands) return;
  // A Break ended the pre commands; now the post commands follow them from line n + 1.
  for (std::uint32_t i = 0; i < n; ++i) {
    CNavCommand command(DOMAIN_ANY, m_pre.GetCommand(i));
    if (command.Instruction().GetIndex() != INSTR_BREAK) continue;
    command.Instruction().SetIndex(INSTR_GOTO_LINE);
    command.Instruction().SetParam1(static_cast<std::uint16_t>(n + 1));
    m_pre.SetCommand(i, command.Encode());
  }
  // If the post commands stay, their copies count a second time, hence 2 * p. When that exceeds
  // the limit, one empty command is added so that the jumps to line n + 1 still have a target.
  if (n + 2 * p + c > kMaxPgcCommands && !removePost) {
    m_pre.Add(CCommandBytes());
    return;
  }
  for (std::uint32_t i = 0; i < p; ++i) {
    CCommandBytes command = m_post.GetCommand(i);
    command.ShiftReferences(REF_LINE, 1, static_cast<int>(n), kNoLimit);
    m_pre.Add(command);
  }
  if (removePost) m_post.RemoveAll();
}

// Takes over the whole group and then clears the block numbers that no longer name a line in it.
// Returns the zero-based indices of the blocks that lost their command, so the caller can report
// them.
std::vector<std::uint32_t> CPgc::ReplaceCellCommands(const CCommandGroup& group) {
  m_cell.CopyFrom(group);
  std::vector<std::uint32_t> cleared;
  for (std::uint32_t b = 0; b < m_blocks.GetCount(); ++b) {
    CPgcBlock* block = m_blocks.GetBlock(b);
    if (NamesCellCommand(block->GetCommandNumber())) continue;
    block->SetCommandNumber(0);
    block->SetModified();
    cleared.push_back(b);
  }
  return cleared;
}

// ---- PGC lists ---------------------------------------------------------------------------------------

void CPgcList::DeletePgc(std::uint32_t i, bool renumber, bool removeUnused) {
  if (i >= m_pgcs.GetCount()) return;
  m_pgcs.RemoveAt(i);
  // Has to follow the removal, because RenumberPgcReferences works out the former count from the
  // present one.
  if (renumber) RenumberPgcReferences(i, -1);
  SetModified();
  if (removeUnused) RemoveUnusedBlocksOfDisc(*this);
}

void CPgcList::DeleteAll(bool renumber, bool removeUnused) {
  const std::uint32_t n = m_pgcs.GetCount();
  if (n == 0) return;
  SetModified();
  m_pgcs.Clear();
  // Starting at index 0 with a delta of minus the old count, each number from 1 to n falls into
  // the deleted range.
  if (renumber) RenumberPgcReferences(0, -static_cast<int>(n));
  if (removeUnused) RemoveUnusedBlocksOfDisc(*this);
}

void CPgcList::AppendCopies(const CPgcList& other, const CAngleBlockPairs* map) {
  SetModified();
  // A list appended to itself copies the PGCs it had before.
  const std::uint32_t n = other.m_pgcs.GetCount();
  for (std::uint32_t i = 0; i < n; ++i) Add(std::make_unique<CPgc>(*other.m_pgcs[i], map, this, false));
}

// Adds a copy of the PGC, with its angle blocks mapped, to this list. The source is const and
// stays in its own list; removing it there is up to the caller.
void CPgcList::MoveFrom(const CPgc& pgc, const CAngleBlockPairs* map) {
  SetModified();
  Add(std::make_unique<CPgc>(pgc, map, this, false));
}

// Covers only the PGCs of this list. Button commands of the domain's blocks have to be renumbered
// separately.
bool CPgcList::RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  bool changed = false;
  for (CPgc* pgc : m_pgcs) changed |= pgc->RenumberReferences(kind, first, delta, limit);
  return changed;
}

// Call it after the list has changed, with the zero-based index and the signed number of PGCs
// added or removed. Example: index 2 deleted from six PGCs gives first 3, a present count of 5 and
// a limit of 6: numbers 4 to 6 become 3 to 5, 3 is a deleted target, and 9 stays.
void CPgcList::RenumberPgcReferences(std::uint32_t i, int delta) {
  const std::uint16_t first = static_cast<std::uint16_t>(i + 1);
  // The list has changed already: numbers above its former count named no PGC and stay as they are.
  const int former = static_cast<int>(m_pgcs.GetCount()) - delta;
  const std::uint16_t limit = static_cast<std::uint16_t>(std::clamp(former, 0, 0xFFFF));
  CDvdNode* owner = GetDomainOwner();
  switch (GetDomain()) {
    case DOMAIN_TT:
      // Numbers of title PGCs are used within the titles only, so the menus are left out; there
      // the same numbers mean menu PGCs. The title list names PGCs too and takes the zero-based
      // index.
      if (owner) RenumberDomainReferences(owner, false, true, REF_PGC, first, delta, limit);
      if (CTitleList* titles = owner ? FindTitleListOf(owner) : nullptr) titles->RenumberPgcReferences(i, delta);
      break;
    case DOMAIN_VMGM: {
      // Jump and Call VMG PGC name PGCs of the VMG menus from every domain of the disc.
      CDvdNode* root = GetRoot();
      // A list that is not part of a disc has no root; then only its own domain owner can be
      // reached.
      if (root) {
        for (int c = 0; c < root->GetChildCount(); ++c)
          if (CDvdNode* child = root->GetChild(c); child && (child->GetType() == NODE_VMG || child->GetType() == NODE_VTS))
            RenumberDomainReferences(child, true, true, REF_VMG_PGC, first, delta, limit);
      } else if (owner) {
        RenumberDomainReferences(owner, true, true, REF_VMG_PGC, first, delta, limit);
      }
      // A PGC number of a menu names a PGC of its own language unit.
      RenumberReferences(REF_PGC, first, delta, limit);
      if (CAngleBlockList* blocks = owner ? owner->GetDomainBlockList(true) : nullptr)
        blocks->RenumberButtonReferences(REF_PGC, first, delta, limit, true);
      break;
    }
    default:
      RenumberReferences(REF_PGC, first, delta, limit);
      if (CAngleBlockList* blocks = owner ? owner->GetDomainBlockList(true) : nullptr)
        blocks->RenumberButtonReferences(REF_PGC, first, delta, limit, true);
      break;
  }
}

// Gives the type to one PGC and takes it from the others in the list, so a type has at most one
// holder. Returns a PGC that lost it, or null. A null pgc only clears the type, and with MENU_NONE
// no other PGC is touched.
CPgc* CPgcList::SetMenuType(CPgc* pgc, std::uint8_t type) {
  CPgc* previous = nullptr;
  for (CPgc* other : m_pgcs) {
    if (other == pgc) continue;
    if (other->GetMenuType() == type && type != MENU_NONE) {
      previous = other;
      other->Fields().category = 0;
      other->SetModified();
    }
  }
  if (pgc) {
    // The type of a menu PGC is stored together with the entry bit, whereas the value for no type
    // is stored bare.
    const std::uint8_t category = type != MENU_NONE && pgc->IsMenu() ? static_cast<std::uint8_t>(kPgcEntryBit | type) : type;
    if (pgc->Fields().category != category) {
      pgc->Fields().category = category;
      pgc->SetModified();
    }
  }
  return previous;
}

// Among the PGCs of one title only the given one keeps the entry bit. The index is zero-based, the
// number in the category one-based. A null pgc, or one of another title, leaves the title without
// an entry PGC.
void CPgcList::SetTitleEntry(CPgc* pgc, std::uint32_t titleIndex) {
  for (CPgc* other : m_pgcs) {
    if (other->GetTitleNumber() != titleIndex + 1) continue;
    const std::uint8_t category = other == pgc ? static_cast<std::uint8_t>(other->Fields().category | kPgcEntryBit)
                                               : static_cast<std::uint8_t>(other->Fields().category & ~kPgcEntryBit);
    if (category != other->Fields().category) {
      other->Fields().category = category;
      other->SetModified();
    }
  }
}

void CPgcList::ClearAudioControl(std::uint32_t track) {
  if (track >= 8) return;
  for (CPgc* pgc : m_pgcs) {
    pgc->Fields().audio[track] = CAudioControl();
    pgc->SetModified();
  }
}

void CPgcList::ClearSubpictureControl(std::uint32_t track) {
  if (track >= 32) return;
  for (CPgc* pgc : m_pgcs) {
    pgc->Fields().subpictures[track] = CSubpictureControl();
    pgc->SetModified();
  }
}

void CPgcList::UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value) {
  for (CPgc* pgc : m_pgcs) pgc->UpdateProhibitedOperations(mask, value);
}

void CPgcList::SetProhibitedOperations(std::uint32_t word) {
  for (CPgc* pgc : m_pgcs) pgc->SetProhibitedOperations(word);
}

void CPgcList::HideAllBlocks() {
  // Every PGC block gets a hidden copy of its own: the copies go into the domain's list together,
  // and the blocks no PGC plays any longer are looked for once, after every PGC, not after each.
  // A block of several angles is split first, which renumbers cells through the list: such a
  // domain takes the copies one by one.
  CAngleBlockList* list = nullptr;
  // Set as soon as one block of the list's PGCs has more than one angle; the batch below is then
  // not used.
  bool angles = false;
  for (const CPgc* pgc : m_pgcs)
    for (std::uint32_t i = 0; i < pgc->GetBlockCount(); ++i)
      if (const CAngleBlock* block = pgc->GetBlock(i)->GetAngleBlock()) {
        if (!list) list = block->GetList();
        angles = angles || block->GetAngleCount() > 1;
      }
  if (!list) return;
  {
    // The inner scope matters: it ends the batch before the search for unused blocks starts. The
    // optional lets the same loop run with or without a batch.
    std::optional<CAngleBlockList::CInsertBatch> copies;
    if (!angles) copies.emplace(*list);
    for (CPgc* pgc : m_pgcs) pgc->HideAllBlocks(false);
  }
  RemoveUnusedBlocksOfDisc(*this);
}

void CPgcList::RestoreAllBlocks() {
  for (CPgc* pgc : m_pgcs) pgc->RestoreAllBlocks();
}

bool CPgcList::HasHiddenBlocks() const {
  return std::any_of(m_pgcs.begin(), m_pgcs.end(), [](const CPgc* pgc) { return pgc->HasHiddenBlocks(); });
}

bool CPgcList::TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg, CMessageSink* sink) {
  bool changed = false;
  // The |= makes sure that each PGC is transformed; a short-circuiting or would stop after the
  // first change.
  for (CPgc* pgc : m_pgcs) changed |= pgc->TransformCommands(mode, value, reg, sink);
  return changed;
}

// Stops at the first PGC that fails and changes nothing, so it can be asked for the whole list
// before TransformCommands starts to rewrite it.
bool CPgcList::CheckCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg) const {
  for (const CPgc* pgc : m_pgcs)
    if (!pgc->CheckCommands(mode, value, reg)) return false;
  return true;
}

void CPgcList::RemoveParentalManagement() {
  for (CPgc* pgc : m_pgcs) pgc->RemoveParentalManagement();
}
