/*
 * Keeps one list of view states per revision, found by index. The history makes missing lists on
 * demand, carrying the last shown state forward, and both classes hold their elements by pointer,
 * so a reference to an element survives growth of the vector.
 */
#include "DvdGui/common/ViewLocation.h"

#include <algorithm>

CViewLocationList::CViewLocationList(const CProjectViewState& start) { Add({start, kStartLabel}); }

std::uint32_t CViewLocationList::Add(const CViewLocation& location) {
  m_entries.push_back(std::make_unique<CViewLocation>(location));
  return GetCount() - 1;
}

void CViewLocationList::SetSize(std::uint32_t n) {
  // Only shrinks; `current` is not adjusted, which is why GetLocationList checks it against the
  // count.
  if (n < m_entries.size()) m_entries.resize(n);
}

std::uint32_t CViewLocationList::ReplaceLast(const CViewLocation& location) {
  if (m_entries.empty()) return Add(location);
  m_entries.back() = std::make_unique<CViewLocation>(location);
  return GetCount() - 1;
}

CViewLocationHistory::CViewLocationHistory() { Append({}); }

CViewLocationList& CViewLocationHistory::GetLocationList(std::uint32_t revision) {
  // With lists 0 and 1 present, asking for revision 3 makes 2 and 3, both starting at list 1's
  // current state.
  while (m_lists.size() <= revision) {
    CProjectViewState start;
    if (!m_lists.empty()) {
      const CViewLocationList& last = *m_lists.back();
      if (last.current < last.GetCount()) start = last.GetAt(last.current).state;
    }
    Append(start);
  }
  return *m_lists[revision];
}

void CViewLocationHistory::DropFront(std::uint32_t n) {
  m_lists.erase(m_lists.begin(), m_lists.begin() + std::min<std::size_t>(n, m_lists.size()));
}

void CViewLocationHistory::SetSize(std::uint32_t n) {
  if (n < m_lists.size()) m_lists.resize(n);
}

CViewLocationList& CViewLocationHistory::Append(const CProjectViewState& start) {
  m_lists.push_back(std::make_unique<CViewLocationList>(start));
  return *m_lists.back();
}
