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
  std::int64_t GetRemoved() const {
    return (std::int64_t(last) - std::int64_t(first) + 1) - std::int64_t(written);
  }
};

class CSectorMap {
public:
  static constexpr std::uint32_t kGrowStep = 1000;

  CSectorMap() { m_ranges.SetGrowStep(kGrowStep); }
  virtual ~CSectorMap() = default;
  // 16 + 12 bytes per allocated entry.
  virtual std::size_t GetAllocatedSize() const { return 16 + std::size_t(12) * m_ranges.GetCapacity(); }

  // Entries come in ascending source order; a range that continues the last one extends it.
  CSectorRange& Append(const CSectorRange& range);
  // No entries, cursor and base 0; the storage stays.
  void Reset();
  // Makes the address the base of the following translations; the cursor only moves forward.
  std::uint32_t SeekTo(std::uint32_t address);
  // Net sectors removed by the entries from the cursor to the end (kept as a running sum: a writer
  // asks it for every VOBU, however many entries lie ahead).
  std::int64_t SkippedAfterCursor() const { return m_removed - m_removedBeforeCursor; }
  // A forward distance from the base, translated into output sectors.
  std::uint32_t OldToNew(std::uint32_t distance) const;
  // A backward distance from the base, translated into output sectors.
  std::uint32_t NewToOld(std::uint32_t distance) const;
  // Whether the sector a forward (or backward) distance from the base reaches is written: false when
  // a range left out (written 0) holds it, so that a distance to it has nothing to point at.
  bool IsWrittenForward(std::uint32_t distance) const;
  bool IsWrittenBackward(std::uint32_t distance) const;

  std::uint32_t GetCount() const { return m_ranges.GetCount(); }
  const CSectorRange& GetAt(std::uint32_t i) const { return m_ranges[i]; }
  std::uint32_t GetCursor() const { return m_cursor; }
  std::uint32_t GetBase() const { return m_base; }

private:
  CDynArray<CSectorRange> m_ranges;
  std::uint32_t m_cursor = 0;
  std::uint32_t m_base = 0;
  // Net sectors removed by all entries, and by those before the cursor.
  std::int64_t m_removed = 0;
  std::int64_t m_removedBeforeCursor = 0;
};
