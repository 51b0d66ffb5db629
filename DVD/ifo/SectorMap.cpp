#include "DVD/ifo/SectorMap.h"

#include <algorithm>
#include <limits>

namespace {
// Distances stay unsigned 32-bit sector counts; a map that does not fit the distance cannot make
// one negative or wrap it.
std::uint32_t ToDistance(std::int64_t value) {
  if (value < 0) return 0;
  if (value > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}
}  // namespace

CSectorRange& CSectorMap::Append(const CSectorRange& range) {
  const std::uint32_t count = m_ranges.GetCount();
  if (count > 0) {
    CSectorRange& lastRange = m_ranges[count - 1];
    if (std::uint64_t(lastRange.last) + 1 == range.first) {
      lastRange.last = range.last;
      lastRange.written += range.written;
      return lastRange;
    }
  }
  m_removedBefore.Add(RemovedBefore(count));
  return m_ranges[m_ranges.Add(range)];
}

void CSectorMap::Reset() {
  m_ranges.RemoveAll();
  m_removedBefore.RemoveAll();
  m_cursor = 0;
  m_base = 0;
  m_materialSectors = kAllSectors;
}

std::uint32_t CSectorMap::SeekTo(std::uint32_t address) {
  m_base = address;
  while (m_cursor < m_ranges.GetCount() && m_ranges[m_cursor].first < address)
    ++m_cursor;
  return m_cursor;
}

std::int64_t CSectorMap::RemovedBefore(std::uint32_t i) const {
  if (i < m_ranges.GetCount()) return m_removedBefore[i];
  if (i == 0) return 0;
  // The last entry may still grow: its own count is taken as it stands.
  return m_removedBefore[i - 1] + m_ranges[i - 1].GetRemoved();
}

std::uint32_t CSectorMap::FirstStartingAfter(std::int64_t target) const {
  const CSectorRange* found =
      std::partition_point(m_ranges.begin() + m_cursor, m_ranges.end(),
                           [&](const CSectorRange& r) { return std::int64_t(r.first) <= target; });
  return static_cast<std::uint32_t>(found - m_ranges.begin());
}

std::uint32_t CSectorMap::FirstEndingFrom(std::int64_t target) const {
  const CSectorRange* found =
      std::partition_point(m_ranges.begin(), m_ranges.begin() + m_cursor,
                           [&](const CSectorRange& r) { return std::int64_t(r.last) < target; });
  return static_cast<std::uint32_t>(found - m_ranges.begin());
}

std::uint32_t CSectorMap::OldToNew(std::uint32_t distance) const {
  if (!IsInMaterialForward(distance)) return distance;
  const std::int64_t target = std::int64_t(m_base) + distance;
  // The entries from the cursor up to the one the target lies in or after.
  const std::uint32_t end = FirstStartingAfter(target);
  if (end == m_cursor) return distance;
  std::int64_t removed = RemovedBefore(end) - RemovedBefore(m_cursor);
  // Only the part of the last one up to the target counts.
  const CSectorRange& r = m_ranges[end - 1];
  if (std::int64_t(r.last) > target) removed -= std::int64_t(r.last) - target;
  return ToDistance(std::int64_t(distance) - removed);
}

std::uint32_t CSectorMap::NewToOld(std::uint32_t distance) const {
  if (!IsInMaterialBackward(distance)) return distance;
  const std::int64_t target = std::int64_t(m_base) - distance;
  // The entries before the cursor back to the one the target lies in or before.
  const std::uint32_t begin = FirstEndingFrom(target);
  if (begin == m_cursor) return distance;
  std::int64_t removed = RemovedBefore(m_cursor) - RemovedBefore(begin);
  // Only the part of the first one from the target on counts.
  const CSectorRange& r = m_ranges[begin];
  if (std::int64_t(r.first) < target) removed -= target - std::int64_t(r.first);
  return ToDistance(std::int64_t(distance) - removed);
}

bool CSectorMap::IsWrittenForward(std::uint32_t distance) const {
  if (!IsInMaterialForward(distance)) return false;
  const std::int64_t target = std::int64_t(m_base) + distance;
  const std::uint32_t end = FirstStartingAfter(target);
  if (end == m_cursor || std::int64_t(m_ranges[end - 1].last) < target) return true;
  return m_ranges[end - 1].written > 0;
}

bool CSectorMap::IsWrittenBackward(std::uint32_t distance) const {
  if (!IsInMaterialBackward(distance)) return false;
  const std::int64_t target = std::int64_t(m_base) - distance;
  const std::uint32_t begin = FirstEndingFrom(target);
  if (begin == m_cursor || std::int64_t(m_ranges[begin].first) > target) return true;
  return m_ranges[begin].written > 0;
}
