#pragma once
// Source-to-output sector translation of a VOB file being written: which source sector ranges were
// left out or replaced by a different number of output sectors, and how the forward and backward
// sector distances in the NAV packs change because of that.
#include <cstdint>

#include "Shared/DynArray.h"

// One range of source sectors and the number of output sectors written in its place
// (0 when the range was left out, more than its length when sectors were inserted).
struct CSectorRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t written = 0;

  // Sectors the range takes out of the output; negative when it adds some.
  std::int64_t GetRemoved() const { return (std::int64_t(last) - std::int64_t(first) + 1) - std::int64_t(written); }
};

// Every translation is the distance less the net sectors that the entries between the base and the
// target take out, a partly covered entry counted up to the target. Each entry keeps the running
// sum of the removed counts before it, so that a translation finds the entries at both ends by
// binary search and takes the difference of their sums: a NAV pack that points across the whole
// of a long cell costs no more than one that points at the next VOBU.
class CSectorMap {
public:
  static constexpr std::uint32_t kGrowStep = 1000;
  // Every sector a 32-bit sector number names.
  static constexpr std::uint64_t kAllSectors = std::uint64_t(1) << 32;

  CSectorMap() {
    m_ranges.SetGrowStep(kGrowStep);
    m_removedBefore.SetGrowStep(kGrowStep);
  }
  virtual ~CSectorMap() = default;
  // 16 + 20 bytes per allocated entry: the range and the running sum before it.
  virtual std::size_t GetAllocatedSize() const {
    return 16 + std::size_t(12) * m_ranges.GetCapacity() + sizeof(std::int64_t) * m_removedBefore.GetCapacity();
  }

  // Entries come in ascending source order and do not overlap; a range that continues the last one
  // extends it.
  CSectorRange& Append(const CSectorRange& range);
  // No entries, cursor and base 0; the storage stays.
  void Reset();
  // Makes the address the base of the following translations; the cursor only moves forward.
  std::uint32_t SeekTo(std::uint32_t address);
  // Net sectors removed by the entries from the cursor to the end (a writer asks it for every VOBU,
  // however many entries lie ahead).
  std::int64_t SkippedAfterCursor() const { return RemovedBefore(m_ranges.GetCount()) - RemovedBefore(m_cursor); }
  // A forward distance from the base, translated into output sectors.
  std::uint32_t OldToNew(std::uint32_t distance) const;
  // A backward distance from the base, translated into output sectors.
  std::uint32_t NewToOld(std::uint32_t distance) const;
  // The material the source sectors are numbered in holds sectors [0, count); until it is set (and
  // after Reset) every 32-bit sector number lies in it. A distance whose target lies outside (a
  // damaged NAV pack's, such as an all-ones unit end) names no sector of any output: the
  // translations give it back as it stands, and no sector there counts as written.
  void SetMaterialSectors(std::uint64_t count) { m_materialSectors = count; }
  bool IsInMaterialForward(std::uint32_t distance) const {
    return std::uint64_t(m_base) + distance < m_materialSectors;
  }
  bool IsInMaterialBackward(std::uint32_t distance) const { return distance <= m_base; }
  // Whether the sector a forward (or backward) distance from the base reaches is written: false when
  // a range left out (written 0) holds it, or it lies outside the material, so that a distance to it
  // has nothing to point at.
  bool IsWrittenForward(std::uint32_t distance) const;
  bool IsWrittenBackward(std::uint32_t distance) const;

  std::uint32_t GetCount() const { return m_ranges.GetCount(); }
  const CSectorRange& GetAt(std::uint32_t i) const { return m_ranges[i]; }
  std::uint32_t GetCursor() const { return m_cursor; }
  std::uint32_t GetBase() const { return m_base; }

private:
  // Net sectors removed by the entries before entry i (i up to the count).
  std::int64_t RemovedBefore(std::uint32_t i) const;
  // The first entry from the cursor on that starts past target (the count when none does).
  std::uint32_t FirstStartingAfter(std::int64_t target) const;
  // The first entry before the cursor that ends at or past target (the cursor when none does).
  std::uint32_t FirstEndingFrom(std::int64_t target) const;

  CDynArray<CSectorRange> m_ranges;
  // For each entry, the removed counts of the entries before it added up; an entry's own count only
  // changes while it is the last one, so the sums never change once written.
  CDynArray<std::int64_t> m_removedBefore;
  std::uint32_t m_cursor = 0;
  std::uint32_t m_base = 0;
  std::uint64_t m_materialSectors = kAllSectors;
};
