// Block operations: restore, hide, keep one angle, split the angles, cut at a VOBU, replace, bypass a
// menu, and the swap of blank stock material when the domain's video standard changes.
//
// Order matters wherever the number of cells a block puts into its PGCs changes: the PGCs first
// register how their numbering moves (a cell-range pass, which may give PGCs that disagree on a
// button reference a private copy of another block), then they hear what changed (notice 1), and only
// then do the cells change.
#include "DVD/vob/AngleBlock.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/tree/CellRangeRegistry.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/BlockUserIndex.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

namespace {

constexpr int kStockBlankPal = 0;
constexpr int kStockBlankNtsc = 1;

void* AngleCountParam(std::uint8_t count) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(count)); }

// The frame rate in the cell elapsed time of the first NAV pack tells the standard: 25 is PAL.
bool IsPalCell(const CVobCell& cell) { return cell.GetFirstPci().GetCellElapsedTime().IsPal(); }

const CVobCell* BlankStockCell(bool pal) { return CVobData::GetStockCell(pal ? kStockBlankPal : kStockBlankNtsc); }

// A copy of source for parent that carries the given ids; marked modified when they differ from its own.
std::unique_ptr<CVobCell> CopyKeepingIds(const CVobCell& source, std::uint16_t vobId, std::uint8_t cellId,
                                         CDvdNode* parent) {
  auto cell = std::make_unique<CVobCell>(source, parent);
  if (cell->GetVobId() != vobId || cell->GetCellId() != cellId) cell->SetModified();
  cell->SetVobId(vobId);
  cell->SetCellId(cellId);
  return cell;
}

struct CCellIds {
  std::uint16_t vobId;
  std::uint8_t cellId;
};

}  // namespace

void CAngleBlock::RunCellRangePass(std::uint8_t newCount) {
  CCellRangeRegistry registry(REF_CELL);
  NotifyUsers(NOTIFY_ANGLE_COUNT, AngleCountParam(newCount), &registry);
  registry.AddPlayersOfBlocks();
  registry.SplitShared(nullptr, nullptr);
  registry.Finish();
}

std::uint32_t CAngleBlock::CountOneAngleCopies() {
  if (m_cells.GetCount() < 2) return 0;
  return CCellRangeRegistry::CountCopiesOf(
      REF_CELL, [&](CCellRangeRegistry& registry) { NotifyUsers(NOTIFY_ANGLE_COUNT, AngleCountParam(1), &registry); });
}

std::uint32_t CAngleBlock::CountBlocksACutAdds() {
  std::uint32_t copiesOfThis = 0;
  const std::uint32_t copies = CCellRangeRegistry::CountCopiesOf(
      REF_CELL, [&](CCellRangeRegistry& registry) { NotifyUsers(NOTIFY_SPLIT_CELLS, &registry, nullptr); }, this,
      &copiesOfThis);
  return 1 + copiesOfThis + copies;
}

void CAngleBlock::DropOriginalsUnlessOne() {
  if (m_originals.GetCount() == 1) return;
  TruncateOriginals(0);
  AddOriginal(nullptr);
}

bool CAngleBlock::CanRestore() const {
  if (!IsModified()) return false;
  for (const CVobCell* original : m_originals)
    if (!original) return false;
  return true;
}

void CAngleBlock::Restore() {
  if (!CanRestore()) return;
  m_cells.Clear();
  for (const CVobCell* original : m_originals) m_cells.Add(std::make_unique<CVobCell>(*original, this));
  SetModified();
}

const CVobCell* CAngleBlock::FindBlankStockCell() const {
  const CVobCell* first = GetCell(0);
  return first ? BlankStockCell(IsPalCell(*first)) : nullptr;
}

bool CAngleBlock::CanHide() const { return FindBlankStockCell() != nullptr; }

bool CAngleBlock::HasUnlinkedAngles() const {
  const CVobCell* first = GetCell(0);
  return m_cells.GetCount() >= 2 && first && !first->GetFirstPci().HasAngleLinks() &&
         !first->GetFirstDsi().GetSeamlessAngles().IsUsed();
}

bool CAngleBlock::Hide(const std::vector<CPgcBlock*>* users) {
  const CVobCell* first = GetCell(0);
  const CVobCell* stock = FindBlankStockCell();
  if (!first || !stock) return false;
  const CCellIds ids{first->GetVobId(), first->GetCellId()};

  if (!users) {
    NotifyUsers(NOTIFY_HIDDEN, nullptr, nullptr);
  } else {
    // What the notice has the PGC blocks that play it do, without asking every PGC of the domain.
    for (CPgcBlock* user : *users)
      if (user->GetStillTime() != 0) {
        user->SetStillTime(0);
        user->SetModified();
      }
  }
  if (m_cells.GetCount() > 1) {
    RunCellRangePass(1);
    NotifyUsers(NOTIFY_SINGLE_ANGLE, AngleCountParam(1), nullptr);
  }
  m_cells.Clear();
  // The material of an interleaved block cannot be told apart angle by angle once it is gone.
  if (m_interleaved) {
    TruncateOriginals(0);
    AddOriginal(nullptr);
  }
  m_interleaved = 0;
  auto cell = CopyKeepingIds(*stock, ids.vobId, ids.cellId, this);
  cell->SetModified();
  m_cells.Add(std::move(cell));
  SetModified();
  return true;
}

void CAngleBlock::KeepAngle(std::uint32_t angle) {
  if (m_cells.GetCount() < 2 || angle >= m_cells.GetCount()) return;
  RunCellRangePass(1);
  NotifyUsers(NOTIFY_SINGLE_ANGLE, AngleCountParam(1), nullptr);
  CVobCell* kept = m_cells.Detach(angle);
  m_cells.Clear();
  m_cells.Add(kept);
  TruncateOriginals(0);
  AddOriginal(nullptr);
  m_interleaved = 0;
  SetModified();
}

void CAngleBlock::SplitAngles() {
  CAngleBlockList* list = GetList();
  if (!list || m_cells.GetCount() < 2) return;
  // A PGC block that played several angles plays one cell from now on: the cell numbers after it
  // move, in the button commands of the domain's blocks and in the PGCs' own commands (notice 2).
  RunCellRangePass(1);
  CDynArray<CAngleBlock*> blocks;
  blocks.Add(this);
  CAngleBlock* behind = this;
  while (m_cells.GetCount() > 1) {
    const std::uint32_t angle = blocks.GetCount();
    CVobCell* cell = m_cells.Detach(1);
    auto block = std::make_unique<CAngleBlock>(cell, GetOriginal(angle), list);
    block->m_interleaved = 0;
    block->SetModified();
    if (!list->InsertAfter(behind, block.get())) {
      // Not reached: this block is in its list. Keep the cell rather than lose it.
      block->m_cells.Detach(0);
      m_cells.Add(cell);
      break;
    }
    behind = block.release();
    blocks.Add(behind);
  }
  DropOriginalsUnlessOne();
  m_interleaved = 0;
  NotifyUsers(NOTIFY_ANGLES_SPLIT, &blocks, nullptr);
  SetModified();
}

bool CAngleBlock::CanCutAt(int vobu, std::string* why) const {
  const CVobCell* first = GetCell(0);
  if (!first || !first->CanCutAt(vobu)) return false;
  if (m_cells.GetCount() == 1) return true;
  if (why)
    *why = FormatText("%s plays %u angles interleaved on disc; only a block of one angle is cut in two. Nothing "
                      "was changed.",
                      GetPath().c_str(), m_cells.GetCount());
  return false;
}

bool CAngleBlock::SplitAt(int vobu) {
  if (!CanCutAt(vobu)) return false;
  std::vector<CAngleBlock*> work{this};
  {
    CCellRangeRegistry registry(REF_CELL);
    NotifyUsers(NOTIFY_SPLIT_CELLS, &registry, nullptr);
    registry.AddPlayersOfBlocks();
    if (registry.HasOverlaps(this)) registry.SplitShared(this, &work);
    registry.SplitShared(nullptr, nullptr);
    registry.Finish();
  }
  for (CAngleBlock* block : work) {
    CAngleBlock* second = block->Duplicate();
    if (!second) continue;
    block->GetCell(0)->CutFromVobu(vobu);
    second->GetCell(0)->DropVobusBefore(vobu);
    block->NotifyUsers(NOTIFY_BLOCK_SPLIT, second, nullptr);
    block->SetModified();
  }
  return true;
}

void CAngleBlock::ReplaceWith(const CAngleBlock* source, bool takeStreams) {
  if (!source || source == this || source->m_cells.IsEmpty() || m_cells.IsEmpty()) return;
  const bool wasBlank = m_cells[0]->IsStock();
  std::vector<CCellIds> ids;
  for (const CVobCell* cell : m_cells) ids.push_back({cell->GetVobId(), cell->GetCellId()});

  const std::uint32_t count = m_cells.GetCount();
  if (source->m_cells.GetCount() == count) {
    m_cells.Clear();
    for (std::uint32_t i = 0; i < count; ++i)
      m_cells.Add(CopyKeepingIds(*source->m_cells[i], ids[i].vobId, ids[i].cellId, this));
  } else if (source->m_cells.GetCount() == 1) {
    RunCellRangePass(1);
    NotifyUsers(NOTIFY_SINGLE_ANGLE, AngleCountParam(1), nullptr);
    m_cells.Clear();
    DropOriginalsUnlessOne();
    auto cell = CopyKeepingIds(*source->m_cells[0], ids[0].vobId, ids[0].cellId, this);
    cell->SetModified();
    m_cells.Add(std::move(cell));
  } else {
    return;
  }
  SetModified();
  m_interleaved = source->m_interleaved;
  if (takeStreams)
    if (CAngleBlockList* list = GetList(); list && source->m_cells[0]->GetVobData())
      list->RefreshStreamSet(source->m_cells[0]->GetVobData()->GetStreamSet(), source);
  // A PGC that played a blank here and selected no stream hears the material it plays now.
  if (!wasBlank || source->m_cells[0]->IsStock()) return;
  CDynArray<CPgcBlock*> users;
  CollectUsers(users);
  for (CPgcBlock* user : users)
    if (CPgc* pgc = user->GetOwningPgc()) pgc->SelectMaterialStreams();
}

bool CAngleBlock::CanBypassMenu(std::string* why) {
  if (!GetCell(0) || !CanHide()) return false;
  CDynArray<CPgcBlock*> users;
  CollectUsers(users);
  std::map<CPgc*, std::uint32_t> added;
  for (CPgcBlock* user : users)
    if (CPgc* pgc = user->GetOwningPgc()) ++added[pgc];
  for (const auto& [pgc, n] : added) {
    const std::uint32_t cell = pgc->GetCellCommands().GetCount();
    const std::uint32_t total = pgc->GetPreCommands().GetCount() + pgc->GetPostCommands().GetCount() + cell;
    if (total + n <= kMaxPgcCommands && cell + n <= kMaxCellCommandNumber) continue;
    if (why)
      *why = FormatText("A PGC holds at most %u commands; %s has %u, so the %u cell command(s) bypassing the menu do "
                        "not fit. Nothing was changed.",
                        kMaxPgcCommands, pgc->GetPath().c_str(), total, n);
    return false;
  }
  return true;
}

bool CAngleBlock::BypassMenu(const CCommandBytes& command, std::uint16_t button) {
  // Everything that can refuse is asked first, so that a refusal leaves the PGCs as they were.
  if (!CanBypassMenu()) return false;
  const CVobCell* first = GetCell(0);
  CDynArray<CPgcBlock*> users;
  CollectUsers(users);
  CNavCommand decoded(first->GetCommandDomain() | DOMAIN_BUTTON, command);
  decoded.Instruction().SetHighlightButton(static_cast<std::uint16_t>(button + 1));
  const CCommandBytes bytes = decoded.Encode();
  for (CPgcBlock* user : users) user->SetCellCommand(bytes);
  return Hide();
}

void CAngleBlock::MatchVideoStandard(bool isPal) {
  const CVobCell* wanted = BlankStockCell(isPal);
  if (!wanted) return;
  CVobCell* first = GetCell(0);
  if (first && first->IsStock() && IsPalCell(*first) != isPal) {
    auto cell = CopyKeepingIds(*wanted, first->GetVobId(), first->GetCellId(), this);
    cell->SetModified();
    std::unique_ptr<CVobCell> replaced(m_cells.Detach(0));
    m_cells.InsertAt(0, cell.release());
    SetModified();
  }
  const CVobCell* original = GetOriginal(0);
  if (original && original->IsStock() && IsPalCell(*original) != isPal) {
    TruncateOriginals(0);
    AddOriginal(const_cast<CVobCell*>(wanted));
  }
}

// ---- CAngleBlockList ------------------------------------------------------------------------------

bool CAngleBlockList::BulkReplace(const CAngleBlockList& source, int mode, CMessageSink* warnings) {
  if (mode != 1 && mode != 2) return false;
  if (source.GetMaxAngleCount() > 1 || GetMaxAngleCount() > 1) return false;
  // The warning only: the caller's operation goes on and ends (with its summary) where it began.
  if (!m_streams.Equals(source.m_streams) && warnings) warnings->Warning("Bulk replace blocks >> different streams");

  CDynArray<CAngleBlock*> replaced;
  if (mode == 1) {
    const std::uint32_t n = std::min(GetBlockCount(), source.GetBlockCount());
    for (std::uint32_t i = 0; i < n; ++i) {
      m_blocks[i]->ReplaceWith(source.m_blocks[i], false);
      replaced.Add(m_blocks[i]);
    }
  } else {
    for (const CAngleBlock* from : source.m_blocks) {
      const CVobCell* cell = from->GetCell(0);
      CAngleBlock* block = cell ? FindBlockByCell(cell->GetVobId(), cell->GetCellId(), nullptr) : nullptr;
      if (!block) continue;
      block->ReplaceWith(from, false);
      replaced.Add(block);
    }
  }
  // What the domain declares follows from all its blocks where the edit's step ends.
  return true;
}

// The blocks' users are found once for all of them: a notice to the domain per block would cost the
// number of blocks squared on a title set of thousands.
void CAngleBlockList::HideAllBlocks() {
  CBlockUserIndex users;
  for (CAngleBlock* block : m_blocks)
    if (block) block->Hide(&users.Users(*block));
}

void CAngleBlockList::RestoreAllBlocks() {
  for (CAngleBlock* block : m_blocks)
    if (block) block->Restore();
}

void CAngleBlockList::HideTransitions() {
  CBlockUserIndex users;
  for (CAngleBlock* block : m_blocks)
    if (block && !block->HasButtons()) block->Hide(&users.Users(*block));
}

void CAngleBlockList::ConvertMenusToStill() {
  CBlockUserIndex users;
  for (CAngleBlock* block : m_blocks) {
    CVobCell* cell = block ? block->GetCell(0) : nullptr;
    if (!cell || block->GetAngleCount() != 1 || cell->GetStillSource()) continue;
    if (block->HasButtons()) cell->MakeStill();
    else block->Hide(&users.Users(*block));
  }
}

bool CAngleBlockList::HasHiddenBlocks() const {
  return std::any_of(m_blocks.begin(), m_blocks.end(), [](const CAngleBlock* block) { return block && block->CanRestore(); });
}

bool CAngleBlockList::IsPal() const { return m_streams.m_video.IsPal(); }

void CAngleBlockList::MatchVideoStandard() {
  // A source list shows the material as found and is never edited.
  if (!m_parent) return;
  const bool pal = IsPal();
  for (CAngleBlock* block : m_blocks)
    if (block) block->MatchVideoStandard(pal);
}
