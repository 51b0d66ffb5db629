#include "DVD/ifo/SectorMap.h"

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
  std::uint32_t count = m_ranges.GetCount();
  if (count > 0) {
    CSectorRange& lastRange = m_ranges[count - 1];
    if (std::uint64_t(lastRange.last) + 1 == range.first) {
      lastRange.last = range.last;
      lastRange.written += range.written;
      m_removed += range.GetRemoved();
      if (m_cursor >= count) m_removedBeforeCursor += range.GetRemoved();
      return lastRange;
    }
  }
  m_removed += range.GetRemoved();
  std::uint32_t index = m_ranges.Add(range);
  return m_ranges[index];
}

void CSectorMap::Reset() {
  m_ranges.RemoveAll();
  m_cursor = 0;
  m_base = 0;
  m_removed = 0;
  m_removedBeforeCursor = 0;
}

std::uint32_t CSectorMap::SeekTo(std::uint32_t address) {
  m_base = address;
  while (m_cursor < m_ranges.GetCount() && m_ranges[m_cursor].first < address)
    m_removedBeforeCursor += m_ranges[m_cursor++].GetRemoved();
  return m_cursor;
}

std::uint32_t CSectorMap::OldToNew(std::uint32_t distance) const {
  const std::int64_t target = std::int64_t(m_base) + distance;
  std::int64_t removed = 0;
  for (std::uint32_t i = m_cursor; i < m_ranges.GetCount(); ++i) {
    const CSectorRange& r = m_ranges[i];
    if (std::int64_t(r.first) > target) break;
    removed += r.GetRemoved();
    // Only the part up to the target counts.
    if (std::int64_t(r.last) > target) removed -= std::int64_t(r.last) - target;
  }
  return ToDistance(std::int64_t(distance) - removed);
}

std::uint32_t CSectorMap::NewToOld(std::uint32_t distance) const {
  const std::int64_t target = std::int64_t(m_base) - distance;
  std::int64_t removed = 0;
  for (std::uint32_t i = m_cursor; i-- > 0;) {
    const CSectorRange& r = m_ranges[i];
    if (std::int64_t(r.last) < target) break;
    removed += r.GetRemoved();
    // Only the part from the target on counts.
    if (std::int64_t(r.first) < target) removed -= target - std::int64_t(r.first);
  }
  return ToDistance(std::int64_t(distance) - removed);
}

bool CSectorMap::IsWrittenForward(std::uint32_t distance) const {
  const std::int64_t target = std::int64_t(m_base) + distance;
  for (std::uint32_t i = m_cursor; i < m_ranges.GetCount() && std::int64_t(m_ranges[i].first) <= target; ++i)
    if (std::int64_t(m_ranges[i].last) >= target) return m_ranges[i].written > 0;
  return true;
}

bool CSectorMap::IsWrittenBackward(std::uint32_t distance) const {
  const std::int64_t target = std::int64_t(m_base) - distance;
  for (std::uint32_t i = m_cursor; i-- > 0 && std::int64_t(m_ranges[i].last) >= target;)
    if (std::int64_t(m_ranges[i].first) <= target) return m_ranges[i].written > 0;
  return true;
}
