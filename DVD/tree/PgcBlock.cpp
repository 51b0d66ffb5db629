/*
 * Turns the angle entries of a block into cells of its angle block and writes the playback record
 * of each. An entry is resolved through GetCell, whose null result the callers here handle. The
 * block stores no position of its own: cell numbering and the seamless check search the PGC's
 * block list for this object, so both follow the list's current order. WriteCellPlayback joins
 * that position, the block's own settings and the cell's stream data, and its caller passes on
 * what it wrote for the preceding cell.
 */
#include "DVD/tree/PgcBlock.h"

#include "DVD/ifo/PgcIfoRecords.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/tree/Pgc.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"

bool CPgcBlock::PlaysAngleCount(std::uint64_t count) { return count >= 1 && count <= kMaxAngles; }

bool CPgcBlock::NamesAngleOf(std::uint32_t angle, const CAngleBlock& block) { return angle < block.GetAngleCount(); }

CPgcBlock::CPgcBlock(std::uint8_t seamless, std::uint8_t restricted, std::uint8_t stillTime,
                     std::uint8_t commandNumber, CAngleBlock* angleBlock, const CDynArray<std::uint8_t>& angles,
                     CDvdNode* parent)
    : CDvdNode(NODE_PGC_BLOCK, parent),
      m_restricted(restricted),
      m_stillTime(stillTime),
      m_seamless(seamless),
      m_commandNumber(commandNumber),
      m_angleBlock(angleBlock),
      m_angles(angles) {}

bool CPgcBlock::IsModified() const { return CDvdNode::IsModified() || (m_angleBlock && m_angleBlock->IsModified()); }

void CPgcBlock::ClearModified() {
  CDvdNode::ClearModified();
  if (m_angleBlock) m_angleBlock->ClearModified();
}

void CPgcBlock::SetStillTime(std::uint8_t v) {
  // Compared before the assignment, while the old value is still there. Going from 0 to 5 marks
  // the angle block, going from 5 to 10 does not.
  if ((v != 0) != (m_stillTime != 0) && m_angleBlock) m_angleBlock->SetModified();
  m_stillTime = v;
}

bool CPgcBlock::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  // Only the cells chosen by the angle entries are visited, and a problem found in one does not
  // stop the walk.
  for (std::uint32_t k = 0; k < m_angles.GetCount(); ++k)
    if (CVobCell* cell = GetCell(k)) reported |= cell->Accept(visitor, problems);
  return reported;
}

CPgc* CPgcBlock::GetPgc() const {
  return m_parent && m_parent->GetType() == NODE_PGC ? m_parent->GetOwningPgc() : nullptr;
}

const CClut* CPgcBlock::GetPalette() const {
  const CPgc* pgc = GetPgc();
  return pgc ? &pgc->Fields().clut : nullptr;
}

std::uint32_t CPgcBlock::GetFirstCellNumber() const {
  const CPgc* pgc = GetPgc();
  int index = pgc ? pgc->GetBlocks().Find(this) : -1;
  // The list counts cells from 0 and the result counts from 1, so a block whose first cell has
  // index 3 returns 4. A block without a PGC, or not in its list, returns 1.
  return index < 0 ? 1 : pgc->GetFirstCellOfBlock(static_cast<std::uint32_t>(index)) + 1;
}

CVobCell* CPgcBlock::GetCell(std::uint32_t k) const {
  if (!m_angleBlock || k >= m_angles.GetCount()) return nullptr;
  // Entry k is looked up twice: with entries {2, 0}, k = 0 gives cell 2 of the angle block.
  return m_angleBlock->GetCell(m_angles[k]);
}

bool CPgcBlock::IsSeamlessBlocked() const {
  const CPgc* pgc = GetPgc();
  int index = pgc ? pgc->GetBlocks().Find(this) : -1;
  // Covers both the first block (0) and a block that was not found (-1), so index - 1 below is
  // never negative.
  if (index <= 0) return true;
  const CPgcBlock* previous = pgc->GetBlocks().GetBlock(static_cast<std::uint32_t>(index) - 1);
  if (previous->m_stillTime != 0 || previous->m_commandNumber != 0) return true;
  // Only the first angle entry of the previous block is tested for stock; a missing cell does not
  // block seamless playback.
  const CVobCell* cell = previous->GetCell(0);
  return cell && cell->IsStock();
}

bool CPgcBlock::HasButtons() const {
  for (std::uint32_t k = 0; k < m_angles.GetCount(); ++k) {
    const CVobCell* cell = GetCell(k);
    if (!cell) continue;
    for (const CButtonSet* set : cell->GetButtonSets())
      if (set && set->GetButtonCount() > 0) return true;
  }
  return false;
}

CTimeCode GetCellPlaybackTime(const CVobCell& cell) {
  const CPci& first = cell.GetFirstPci();
  const CPci& last = cell.GetLastPci();
  std::uint32_t start = first.GetVobuStartPtm();
  // In 90 kHz ticks: a start of 90000 and an end of 270000 give 180000, two seconds.
  std::uint32_t end = last.GetVobuEndPtm();
  // A damaged cell may end before it starts; it then plays for no time rather than for 13 hours.
  std::uint64_t duration = end > start ? end - start : 0;
  CTimeCode time;
  time.FromPts(duration, first.GetCellElapsedTime().GetWholeFrameRate());
  return time;
}

void CPgcBlock::WriteCellPlayback(CCellPlaybackInfo& out, std::uint32_t k, std::uint16_t previousVobId,
                                  std::uint32_t previousLastSector) const {
  const std::uint32_t n = m_angles.GetCount();
  std::uint8_t category = 0;
  // Three entries give first, middle, last; two give first and last; a single entry keeps 0, as it
  // is no multi-angle block.
  if (n > 1)
    category = k == 0 ? CCellPlaybackInfo::kFirstAngleCell
               : k == n - 1 ? CCellPlaybackInfo::kLastAngleCell
                            : CCellPlaybackInfo::kMiddleAngleCell;
  if (GetSeamlessFlag()) category |= CCellPlaybackInfo::kSeamless;
  out.SetRestricted(m_restricted != 0);
  out.SetStillTime(m_stillTime);
  out.SetCommandNumber(m_commandNumber);
  const CVobCell* cell = GetCell(k);
  // Without a cell, only the category and the three block settings are written; the time and
  // sector fields of out stay as the caller left them.
  if (!cell) {
    out.SetCategory(static_cast<std::uint8_t>(category | CCellPlaybackInfo::kStcDiscontinuity));
    return;
  }
  if (cell->IsInterleaved()) category |= CCellPlaybackInfo::kInterleaved;
  const bool clockStarts = cell->FirstVobuStartsClock();
  // The sum wraps on purpose: the first cell follows "sector 0xFFFFFFFF", so a first cell that starts
  // at sector 0 continues it.
  bool gap = static_cast<std::uint32_t>(previousLastSector + 1) != cell->GetFirstVobuSector();
  // Any one of these breaks the clock. After last sector 499, a cell starting at 500 has no gap,
  // one starting at 520 has. The first cell is compared with VOB id 255, so another id marks it
  // even when its sector continues.
  if (previousVobId != cell->GetVobId() || clockStarts || cell->GetStillSource() || gap)
    category |= CCellPlaybackInfo::kStcDiscontinuity;
  if (cell->GetFirstDsi().GetSeamlessAngles().IsUsed()) category |= CCellPlaybackInfo::kSeamlessAngle;
  out.SetCategory(category);
  CTimeCode time = GetCellPlaybackTime(*cell);
  for (int i = 0; i < 4; ++i) out.GetPlaybackTime()[i] = time.GetBytes()[i];
  out.SetFirstVobuStart(cell->GetFirstVobuSector());
  out.SetFirstIlvuEnd(cell->GetFirstIlvuEnd());
  out.SetLastVobuStart(cell->GetLastVobuSector());
  out.SetLastVobuEnd(cell->GetLastSector());
}

CAngleBlock* CPgcBlock::DuplicateAngleBlock() {
  if (!m_angleBlock) return nullptr;
  CAngleBlock* duplicate = m_angleBlock->Duplicate();
  if (!duplicate) return nullptr;
  // Switched only once the copy exists, so a failure leaves the block as it was. Other blocks
  // playing the old angle block keep it, and the angle entries here stay unchanged.
  m_angleBlock = duplicate;
  SetModified();
  return duplicate;
}
