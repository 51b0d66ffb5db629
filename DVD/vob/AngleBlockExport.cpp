// The block-list side of writing a domain's VOBs: VOB ids and cell ids of the output, block runs
// written range by range or interleaved, and the cell address and VOBU tables of the output. A domain
// an export leaves as the last export wrote it is laid out on the same way, by a writer that writes
// nothing.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/VobCell.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "Shared/StringHelpers.h"

namespace {

constexpr std::uint32_t kTableGrowStep = 4096;

using VobGroup = std::vector<CVobCell*>;

// A cell id is 8 bits and 0 is none: a VOB holds at most 255 cells, the next one starts a VOB.
constexpr std::size_t kMaxCellsPerVob = 255;

// Gives the group's cells the next VOB id and cell ids 1, 2, ... and the VOB's time range. The ids
// follow from the domain's material alone, so a domain without modified marks gets those the last
// export wrote: they mark no cell modified, or an export of the modified files would write again
// every domain numbered otherwise than its source.
void FlushVobGroup(VobGroup& group, std::uint16_t& vobCounter) {
  if (group.empty()) return;
  const std::uint32_t start = group.front()->GetFirstPci().GetVobuStartPtm();
  const std::uint32_t end = group.back()->GetLastPci().GetVobuEndPtm();
  ++vobCounter;
  std::uint8_t cellId = 0;
  for (CVobCell* cell : group) {
    cell->SetVobId(vobCounter);
    cell->SetCellId(++cellId);
    cell->SetVobPtmRange(start, end);
  }
  group.clear();
}

bool WriteBlockRun(CMessageSink& sink, const std::vector<CAngleBlock*>& run, std::uint8_t audioMask,
                   std::uint32_t subpictureMask, CDiskVobFile& writer, CCellAddressList& cells,
                   CVobuAddressList& vobus, CProgressSink* progress) {
  bool contiguous = true;
  for (const CAngleBlock* block : run) {
    if (block->GetAngleCount() != 1 || block->GetCell(0)->GetVobId() == 0 ||
        block->GetCell(0)->GetVobId() != run.front()->GetCell(0)->GetVobId())
      contiguous = false;
  }
  if (contiguous) {
    for (CAngleBlock* block : run) {
      CVobCell& cell = *block->GetCell(0);
      cell.SetContiguous(true);
      for (std::uint32_t s = 0; s < cell.GetSegments().GetCount(); ++s)
        if (cell.Export(sink, writer, static_cast<int>(s), audioMask, subpictureMask, cells, vobus, progress) == 0)
          return false;
    }
    return true;
  }
  // Interleaved material: the ranges of every angle cell in ascending source order.
  std::vector<CVobCell*> runCells;
  for (CAngleBlock* block : run)
    for (CVobCell* cell : block->GetCells()) {
      cell->SetContiguous(false);
      runCells.push_back(cell);
    }
  std::vector<std::uint32_t> next(runCells.size(), 0);
  for (;;) {
    int pick = -1;
    for (std::size_t c = 0; c < runCells.size(); ++c) {
      if (next[c] >= runCells[c]->GetSegments().GetCount()) continue;
      if (pick < 0 || runCells[c]->GetSegments()[next[c]].first <
                          runCells[pick]->GetSegments()[next[static_cast<std::size_t>(pick)]].first)
        pick = static_cast<int>(c);
    }
    if (pick < 0) return true;
    const std::size_t p = static_cast<std::size_t>(pick);
    if (runCells[p]->Export(sink, writer, static_cast<int>(next[p]), audioMask, subpictureMask, cells, vobus,
                            progress) == 0)
      return false;
    ++next[p];
  }
}

}  // namespace

bool CAngleBlockList::PrepareForExport(CMessageSink& sink, const CDynArray<const CPgc*>& players) {
  for (CAngleBlock* block : m_blocks)
    for (CVobCell* cell : block->GetCells()) cell->SetStillTime(0);
  // A cell played by several PGC blocks keeps the longest still any of them asks for.
  for (const CPgc* pgc : players)
    for (const CPgcBlock* block : pgc->GetBlocks().GetBlocks()) {
      if (block->GetStillTime() == 0 || !block->GetAngleBlock()) continue;
      for (CVobCell* cell : block->GetAngleBlock()->GetCells())
        cell->SetStillTime(std::max(cell->GetStillTime(), block->GetStillTime()));
    }
  return AssignVobIds(sink);
}

bool CAngleBlockList::AssignVobIds(CMessageSink& sink) {
  for (const CAngleBlock* block : m_blocks) {
    if (block->GetAngleCount() > kMaxVobGroups) {
      sink.Error(FormatText("A block has %u angles; at most %u are possible.", block->GetAngleCount(),
                            kMaxVobGroups));
      return false;
    }
  }
  std::array<VobGroup, kMaxVobGroups> groups;
  std::uint32_t open = 0;
  std::uint16_t vobCounter = 0;
  for (CAngleBlock* block : m_blocks) {
    std::uint32_t slot = 0;
    for (CVobCell* cell : block->GetCells()) {
      const std::uint32_t start = cell->GetFirstPci().GetVobuStartPtm();
      std::uint32_t found = kMaxVobGroups;
      for (std::uint32_t k = slot; k < open; ++k) {
        if (!groups[k].empty() && groups[k].size() < kMaxCellsPerVob &&
            groups[k].back()->GetLastPci().GetVobuEndPtm() == start) {
          found = k;
          break;
        }
      }
      if (found < kMaxVobGroups) {
        groups[found].push_back(cell);
        for (std::uint32_t k = slot; k < found; ++k) FlushVobGroup(groups[k], vobCounter);
        slot = found + 1;
      } else {
        for (std::uint32_t k = slot; k < open; ++k) FlushVobGroup(groups[k], vobCounter);
        groups[slot].push_back(cell);
        ++slot;
      }
      open = std::max(open, slot);
    }
    // Groups above the last one used by this block end here, in ascending order, so that none keeps
    // cells without ids or later takes a cell that does not continue it.
    for (std::uint32_t k = slot; k < open; ++k) FlushVobGroup(groups[k], vobCounter);
    open = slot;
  }
  for (std::uint32_t k = 0; k < open; ++k) FlushVobGroup(groups[k], vobCounter);

  // Next-interleaved marks of the single-angle cells.
  const std::uint32_t count = m_blocks.GetCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    CAngleBlock* block = m_blocks[i];
    if (block->GetAngleCount() != 1) continue;
    const CAngleBlock* next = i + 1 < count ? m_blocks[i + 1] : nullptr;
    const CAngleBlock* afterNext = i + 2 < count ? m_blocks[i + 2] : nullptr;
    const bool mark = next && next->IsInterleaved() &&
                      (next->GetAngleCount() > 1 || block->IsInterleaved() || (afterNext && afterNext->IsInterleaved()));
    block->GetCell(0)->SetNextInterleaved(mark);
  }
  return true;
}

bool CAngleBlockList::WriteVobs(CMessageSink& sink, CDiskVobFile& writer, CCellAddressList& cells,
                                CVobuAddressList& vobus, CProgressSink* progress) {
  cells.Clear();
  vobus.SetSize(0);
  cells.SetGrowStep(kTableGrowStep);
  vobus.SetGrowStep(kTableGrowStep);
  // A track an edit deleted or disabled in every PGC takes its packs with it; every other stream goes
  // out (a source list, which no PGC plays, keeps every stream).
  const std::uint8_t audioMask = GetAudioStreamMask();
  const std::uint32_t subpictureMask = GetSubpictureStreamMask();
  // A block of several angles is a run of its own: its units are written interleaved among
  // themselves in source order, never with another block's, whose material may lie before them, be
  // the same sectors (a pasted or appended copy) or come from another disc. Interleaved blocks of
  // one angle that follow each other run together.
  auto single = [](const CAngleBlock* block) { return block->IsInterleaved() && block->GetAngleCount() == 1; };
  const std::uint32_t count = m_blocks.GetCount();
  std::uint32_t i = 0;
  while (i < count) {
    std::vector<CAngleBlock*> run{m_blocks[i]};
    const bool joins = single(m_blocks[i]);
    ++i;
    while (joins && i < count && single(m_blocks[i])) run.push_back(m_blocks[i++]);
    if (!WriteBlockRun(sink, run, audioMask, subpictureMask, writer, cells, vobus, progress)) return false;
  }
  m_exportDigest = writer.GetDigest();
  return writer.Finish(sink);
}

bool CAngleBlockList::LayOutVobs(CMessageSink& sink, std::uint8_t titleSet, bool menu, CCellAddressList& cells,
                                 CVobuAddressList& vobus, std::uint64_t& bytes, CProgressSink* progress) {
  // The same writer on the same way, its files switched off: the layout cannot differ from what a
  // written domain gets, whatever the export leaves out, cuts or replaces.
  CDiskVobFile layout(CDiskVobFile::Output::kLayoutOnly);
  bytes = 0;
  if (!layout.Open(sink, std::string(), titleSet, menu) || !WriteVobs(sink, layout, cells, vobus, progress))
    return false;
  bytes = layout.GetWrittenBytes();
  return true;
}

void CAngleBlockList::KeepLastExport(CCellAddressList cells, CVobuAddressList vobus, std::uint64_t bytes) {
  m_keptLayout = std::make_unique<CKeptLayout>(CKeptLayout{std::move(cells), std::move(vobus), bytes});
}

void CAngleBlockList::TakeKeptLayout(CCellAddressList& cells, CVobuAddressList& vobus, std::uint64_t& bytes,
                                     CProgressSink* progress) {
  cells = std::move(m_keptLayout->cells);
  vobus = std::move(m_keptLayout->vobus);
  bytes = m_keptLayout->bytes;
  if (progress) progress->Advance(GetSourceSize());
}

void CAngleBlock::AddAddressEntries(CCellAddressList& cells, CVobuAddressList& vobus) const {
  for (const CVobCell* cell : m_cells) {
    for (const CSectorPair& range : cell->GetOutputSegments()) {
      auto entry = std::make_unique<CCellAddress>();
      entry->m_vobId = cell->GetVobId();
      entry->m_cellId = cell->GetCellId();
      entry->m_firstSector = range.first;
      entry->m_lastSector = range.last;
      cells.Add(std::move(entry));
    }
    for (std::uint32_t sector : cell->GetOutputVobuSectors()) vobus.Add(sector);
  }
}

void CAngleBlockList::BuildAddressTables(CCellAddressList& cells, CVobuAddressList& vobus) const {
  cells.Clear();
  vobus.SetSize(0);
  cells.SetGrowStep(kTableGrowStep);
  vobus.SetGrowStep(kTableGrowStep);
  for (const CAngleBlock* block : m_blocks) block->AddAddressEntries(cells, vobus);
  std::sort(vobus.begin(), vobus.end());
}

std::uint32_t CAngleBlock::GetCellAddressTableSize() const {
  std::uint32_t size = 0;
  for (const CVobCell* cell : m_cells) size += 12 * cell->GetSegments().GetCount();
  return size;
}

std::uint32_t CAngleBlock::GetVobuAddressMapSize() const {
  std::uint32_t size = 0;
  for (const CVobCell* cell : m_cells) size += 4 * cell->GetVobuCount();
  return size;
}

std::uint64_t CAngleBlock::GetSourceSize() const {
  std::uint64_t size = 0;
  for (const CVobCell* cell : m_cells) size += kSectorSize * cell->GetSectorCount();
  return size;
}

std::uint64_t CAngleBlock::GetOutputSize() const {
  std::uint64_t size = 0;
  for (const CVobCell* cell : m_cells) size += kSectorSize * cell->GetOutputSectorCount();
  return size;
}

std::uint64_t CAngleBlock::GetExportSize(std::uint8_t audioMask, std::uint32_t subpictureMask) const {
  std::uint64_t size = 0;
  for (const CVobCell* cell : m_cells) size += cell->GetExportSize(audioMask, subpictureMask);
  return size;
}

std::uint32_t CAngleBlockList::GetCellAddressTableSize() const {
  std::uint32_t size = 8;
  for (const CAngleBlock* block : m_blocks) size += block->GetCellAddressTableSize();
  return size;
}

std::uint32_t CAngleBlockList::GetVobuAddressMapSize() const {
  std::uint32_t size = 4;
  for (const CAngleBlock* block : m_blocks) size += block->GetVobuAddressMapSize();
  return size;
}

std::uint64_t CAngleBlockList::GetSourceSize() const {
  std::uint64_t size = 0;
  for (const CAngleBlock* block : m_blocks) size += block->GetSourceSize();
  return size;
}

std::uint64_t CAngleBlockList::GetOutputSize() const {
  std::uint64_t size = 0;
  for (const CAngleBlock* block : m_blocks) size += block->GetOutputSize();
  return size;
}

std::uint64_t CAngleBlockList::GetExportSize(std::uint8_t audioMask, std::uint32_t subpictureMask) const {
  std::uint64_t size = 0;
  for (const CAngleBlock* block : m_blocks) size += block->GetExportSize(audioMask, subpictureMask);
  return size;
}
