#include "DvdGui/ViewLocation.h"

#include <algorithm>

CViewLocationList::CViewLocationList() { Add({{}, kStartLabel}); }

void CViewLocationList::Add(const CViewLocation& location) {
  m_entries.push_back(std::make_unique<CViewLocation>(location));
}

void CViewLocationList::SetSize(std::uint32_t count) {
  if (count < m_entries.size()) m_entries.resize(count);
  if (!m_entries.empty()) current = std::min(current, GetCount() - 1);
}

CViewLocationList& CViewLocationHistory::GetLocationList(std::uint32_t revision) {
  while (m_lists.size() <= revision) m_lists.push_back(std::make_unique<CViewLocationList>());
  return *m_lists[revision];
}

void CViewLocationHistory::SetSize(std::uint32_t count) {
  if (count < m_lists.size()) m_lists.resize(count);
}
