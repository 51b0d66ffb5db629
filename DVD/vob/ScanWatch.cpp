// The scan state of a block list's data sets without a walk of its blocks (ScanWatch.h).
#include "DVD/vob/ScanWatch.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"

namespace {

// Adds the data set once, holding a reference on it.
void AddHeld(std::vector<CVobData*>& sets, std::unordered_set<const CVobData*>& seen, CVobData* data) {
  // A failed insert means the set is already listed, so a data set played by many cells costs one
  // reference per list.
  if (!data || !seen.insert(data).second) return;
  data->AddRef();
  sets.push_back(data);
}

}  // namespace

CScanWatch::CScanWatch(const CAngleBlockList& list) {
  // Separate seen sets, because a data set of a first cell belongs in both lists and holds a
  // reference for each.
  std::unordered_set<const CVobData*> seenFirst, seen;
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    const CAngleBlock* block = list.GetBlock(b);
    if (!block) continue;
    const CVobCell* first = block->GetCell(0);
    AddHeld(m_firstCellSets, seenFirst, first ? first->GetVobData() : nullptr);
    for (const CVobCell* cell : block->GetCells()) AddHeld(m_cellSets, seen, cell ? cell->GetVobData() : nullptr);
  }
}

CScanWatch::~CScanWatch() { ReleaseAll(); }

CScanWatch::CScanWatch(CScanWatch&& other) noexcept
    : m_firstCellSets(std::move(other.m_firstCellSets)), m_cellSets(std::move(other.m_cellSets)) {
  // The source must end up empty, or its destructor would release references that this watch now
  // owns.
  other.m_firstCellSets.clear();
  other.m_cellSets.clear();
}

CScanWatch& CScanWatch::operator=(CScanWatch&& other) noexcept {
  // Moving a watch onto itself would otherwise release its own references and lose both lists.
  if (this != &other) {
    ReleaseAll();
    m_firstCellSets = std::move(other.m_firstCellSets);
    m_cellSets = std::move(other.m_cellSets);
    other.m_firstCellSets.clear();
    other.m_cellSets.clear();
  }
  return *this;
}

void CScanWatch::ReleaseAll() {
  for (CVobData* data : m_firstCellSets) data->Release();
  for (CVobData* data : m_cellSets) data->Release();
  // Emptied lists make a second call harmless, so no reference is released twice.
  m_firstCellSets.clear();
  m_cellSets.clear();
}

// With no data sets this is true, as is IsExactScanComplete, while IsExactScanRunning is false.
bool CScanWatch::IsPreliminaryScanDone() const {
  return std::all_of(m_firstCellSets.begin(), m_firstCellSets.end(), [](const CVobData* data) { return data->IsScanned(); });
}

bool CScanWatch::IsExactScanRunning() const {
  return std::any_of(m_cellSets.begin(), m_cellSets.end(),
                     [](const CVobData* data) { return data->GetScanState() == kScanExact; });
}

bool CScanWatch::IsExactScanComplete() const {
  // A data set of 500 VOBUs is complete from position 500 on, not at 499; one unfinished set makes
  // the answer false.
  return std::all_of(m_cellSets.begin(), m_cellSets.end(), [](const CVobData* data) {
    return data->GetExactScanPosition() >= static_cast<std::int32_t>(data->GetVobuCount());
  });
}
