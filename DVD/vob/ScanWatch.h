#pragma once
// The scan state of the VOB data sets a block list's cells play, answered from those data sets alone:
// a view that asks on a timer pays for the few data sets, not for the thousands of blocks. Each data
// set is held by a reference while the watch is kept, so none is released under it; its scan state
// is read through the data set's own thread-safe counters. Made on the interface thread from the
// list as it is; made again when the list changes.
#include <vector>

class CAngleBlockList;
class CVobData;

class CScanWatch {
public:
  CScanWatch() = default;
  explicit CScanWatch(const CAngleBlockList& list);
  ~CScanWatch();
  CScanWatch(const CScanWatch&) = delete;
  CScanWatch& operator=(const CScanWatch&) = delete;
  CScanWatch(CScanWatch&& other) noexcept;
  CScanWatch& operator=(CScanWatch&& other) noexcept;

  // The answers of CAngleBlockList's queries of the same names, for the list the watch was made of.
  bool IsPreliminaryScanDone() const;
  bool IsExactScanRunning() const;
  bool IsExactScanComplete() const;

private:
  void ReleaseAll();

  std::vector<CVobData*> m_firstCellSets;  // of the blocks' first cells (the preliminary scan)
  std::vector<CVobData*> m_cellSets;       // of every angle cell
};
