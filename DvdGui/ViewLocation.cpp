/*
 * Lists sit behind unique_ptr, so references stay valid while the vector grows; asking an empty
 * history for revision 2 makes lists 0 to 2.
 */
#include "DvdGui/ViewLocation.h"

CViewLocationList::CViewLocationList() { Add({{}, kStartLabel}); }

void CViewLocationList::Add(const CViewLocation& location) {
  m_entries.push_back(std::make_unique<CViewLocation>(location));
}

CViewLocationList& CViewLocationHistory::GetLocationList(std::uint32_t revision) {
  while (m_lists.size() <= revision) m_lists.push_back(std::make_unique<CViewLocationList>());
  return *m_lists[revision];
}
