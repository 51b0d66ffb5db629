#include "DVD/ifo/SectorMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(SectorMap, AppendJoinsAdjacentRangesAndCountsRemovedSectors) {
  CSectorMap map;
  map.Append({100, 109, 0});
  CSectorRange& joined = map.Append({110, 119, 0});
  EXPECT_EQ(map.GetCount(), 1u);
  EXPECT_EQ(joined.first, 100u);
  EXPECT_EQ(joined.last, 119u);
  EXPECT_EQ(joined.written, 0u);
  map.Append({130, 130, 0});
  map.Append({131, 133, 5});  // adjacent again: written counts add up
  EXPECT_EQ(map.GetCount(), 2u);
  EXPECT_EQ(map.GetAt(1).last, 133u);
  EXPECT_EQ(map.GetAt(1).written, 5u);
  EXPECT_EQ(map.GetAt(1).GetRemoved(), -1);

  map.Append({200, 200, 3});
  EXPECT_EQ(map.GetAt(2).GetRemoved(), -2);
  EXPECT_EQ(map.SkippedAfterCursor(), 20 - 1 - 2);
}

TEST(SectorMap, GrowsByAThousandAndResetKeepsStorage) {
  CSectorMap map;
  EXPECT_EQ(map.GetAllocatedSize(), 16u);
  map.Append({1, 1, 0});
  EXPECT_EQ(map.GetAllocatedSize(), 16u + 20u * 1001u);
  map.SeekTo(5);
  map.Reset();
  EXPECT_EQ(map.GetCount(), 0u);
  EXPECT_EQ(map.GetCursor(), 0u);
  EXPECT_EQ(map.GetBase(), 0u);
  EXPECT_EQ(map.GetAllocatedSize(), 16u + 20u * 1001u);
}

TEST(SectorMap, TranslatesDistancesAcrossRanges) {
  CSectorMap map;
  map.Append({100, 109, 0});
  EXPECT_EQ(map.SeekTo(50), 0u);
  EXPECT_EQ(map.OldToNew(100), 90u);  // target 150 past the range
  EXPECT_EQ(map.OldToNew(30), 30u);   // target 80 before it
  EXPECT_EQ(map.OldToNew(55), 49u);   // target 105 inside: counts 100..105 only
  EXPECT_EQ(map.NewToOld(20), 20u);   // nothing before the cursor
  EXPECT_EQ(map.SeekTo(200), 1u);
  EXPECT_EQ(map.NewToOld(120), 110u);  // target 80: the whole range counts
  EXPECT_EQ(map.NewToOld(96), 90u);    // target 104 inside: counts 104..109 only
  EXPECT_EQ(map.OldToNew(100), 100u);  // nothing after the cursor
  EXPECT_EQ(map.SeekTo(10), 1u);       // the cursor never moves back
  EXPECT_EQ(map.SkippedAfterCursor(), 0);

  CSectorMap expand;
  expand.Append({5, 5, 3});
  expand.SeekTo(0);
  EXPECT_EQ(expand.OldToNew(10), 12u);
  expand.SeekTo(10);
  EXPECT_EQ(expand.NewToOld(10), 12u);
}

// A distance reaches a written sector unless a range left out holds its target; a sector written
// several times over is written.
TEST(SectorMap, KnowsWhetherADistanceReachesAWrittenSector) {
  CSectorMap map;
  map.Append({20, 29, 0});
  map.Append({40, 40, 3});
  map.Append({100, 109, 0});
  map.SeekTo(50);
  struct Case {
    const char* name;
    bool forward;
    std::uint32_t distance;
    bool written;
  } cases[] = {
      {"forward before a range", true, 49, true},          {"forward at a range's first", true, 50, false},
      {"forward at a range's last", true, 59, false},      {"forward past every range", true, 60, true},
      {"backward at a range's last", false, 21, false},    {"backward at a range's first", false, 30, false},
      {"backward before a range", false, 31, true},        {"backward between ranges", false, 20, true},
      {"backward at an expanded sector", false, 10, true}, {"the base itself", true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.forward ? map.IsWrittenForward(c.distance) : map.IsWrittenBackward(c.distance), c.written);
  }
}

TEST(SectorMap, EmptyMapAndOddInputKeepDistancesInRange) {
  CSectorMap map;
  for (std::uint32_t d : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    EXPECT_EQ(map.OldToNew(d), d);
    EXPECT_EQ(map.NewToOld(d), d);
  }
  // A base beyond the end of the sector space and a base inside a removed range neither wrap
  // nor go negative.
  map.Append({0xFFFFFF00u, 0xFFFFFFFFu, 0});
  map.SeekTo(0xFFFFFFF0u);
  EXPECT_EQ(map.OldToNew(0xFFFFFFFFu), 0xFFFFFFFFu);
  CSectorMap inside;
  inside.Append({100, 109, 0});
  inside.SeekTo(100);
  EXPECT_EQ(inside.OldToNew(5), 0u);
}

// Against a sector-by-sector layout: for a base and a target outside every range, the translated
// distance is the distance of their output positions.
TEST(SectorMap, MatchesSectorBySectorLayout) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    CSectorMap map;
    std::map<std::uint32_t, CSectorRange> ranges;
    std::uint32_t s = 0;
    for (int i = 0; i < 20; ++i) {
      s += 2 + rng() % 20;  // a gap of kept sectors keeps entries apart
      std::uint32_t len = 1 + rng() % 10;
      std::uint32_t written = rng() % 3 == 0 ? len + rng() % 4 : 0;
      CSectorRange r{s, s + len - 1, written};
      map.Append(r);
      ranges[s] = r;
      s += len;
    }
    const std::uint32_t end = s + 30;
    std::vector<std::int64_t> out(end + 1, -1);  // output position of each kept source sector
    std::int64_t pos = 0;
    for (std::uint32_t x = 0; x <= end;) {
      auto it = ranges.find(x);
      if (it != ranges.end()) {
        pos += it->second.written;
        x = it->second.last + 1;
      } else {
        out[x++] = pos++;
      }
    }
    std::vector<std::uint32_t> bases;
    for (std::uint32_t x = 0; x <= end; ++x)
      if (out[x] >= 0 && rng() % 8 == 0) bases.push_back(x);
    for (std::uint32_t base : bases) {
      map.SeekTo(base);
      for (int k = 0; k < 20; ++k) {
        std::uint32_t target = rng() % (end + 1);
        if (out[target] < 0) continue;
        if (target >= base)
          ASSERT_EQ(map.OldToNew(target - base), out[target] - out[base]) << base << "->" << target;
        else
          ASSERT_EQ(map.NewToOld(base - target), out[base] - out[target]) << base << "->" << target;
      }
    }
  }
}

// The translations as a walk over every entry between the base and the target, entry by entry.
struct Walk {
  const CSectorMap& map;
  std::int64_t Base() const { return map.GetBase(); }
  std::uint32_t Clamped(std::int64_t v) const { return std::uint32_t(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFFll)); }
  std::uint32_t OldToNew(std::uint32_t d) const {
    const std::int64_t target = Base() + d;
    std::int64_t removed = 0;
    for (std::uint32_t i = map.GetCursor(); i < map.GetCount() && map.GetAt(i).first <= target; ++i)
      removed += map.GetAt(i).GetRemoved() - std::max<std::int64_t>(0, map.GetAt(i).last - target);
    return Clamped(d - removed);
  }
  std::uint32_t NewToOld(std::uint32_t d) const {
    const std::int64_t target = Base() - d;
    std::int64_t removed = 0;
    for (std::uint32_t i = map.GetCursor(); i-- > 0 && map.GetAt(i).last >= target;)
      removed += map.GetAt(i).GetRemoved() - std::max<std::int64_t>(0, target - map.GetAt(i).first);
    return Clamped(d - removed);
  }
  bool IsWrittenForward(std::uint32_t d) const {
    const std::int64_t target = Base() + d;
    for (std::uint32_t i = map.GetCursor(); i < map.GetCount() && map.GetAt(i).first <= target; ++i)
      if (map.GetAt(i).last >= target) return map.GetAt(i).written > 0;
    return true;
  }
  bool IsWrittenBackward(std::uint32_t d) const {
    const std::int64_t target = Base() - d;
    for (std::uint32_t i = map.GetCursor(); i-- > 0 && map.GetAt(i).last >= target;)
      if (map.GetAt(i).first <= target) return map.GetAt(i).written > 0;
    return true;
  }
};

// Maps built as the writer builds them (ranges left out, single sectors expanded, ranges that
// continue the last one, seeks forward between appends, also back, also at the top of the sector
// space), asked for distances to the edges of their ranges and anywhere: every answer is the walk's.
TEST(SectorMap, TranslatesAsAWalkOverEveryRangeBetween) {
  std::mt19937 rng(83);
  auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CSectorMap map;
    const Walk walk{map};
    std::uint64_t next = below(2) ? below(50) : 0xFFFFFFFFu - below(3000);
    std::uint64_t base = next;
    for (int step = 0; step < 30 && next <= 0xFFFFFFFFu; ++step) {
      const std::uint32_t kind = below(8);
      if (kind < 2) {
        base = kind == 0 ? base + below(200) : base - std::min<std::uint64_t>(base, below(40));
        map.SeekTo(static_cast<std::uint32_t>(std::min<std::uint64_t>(base, 0xFFFFFFFFu)));
      } else {
        next += below(3) == 0 ? 0 : 1 + below(30);  // 0: the last entry grows
        const std::uint32_t length = kind == 2 ? 1 + below(100) : 1;
        const std::uint32_t written = kind == 3 ? 2 + below(5) : kind == 4 ? below(3) : 0;
        const std::uint64_t last = std::min<std::uint64_t>(next + length - 1, 0xFFFFFFFFu);
        if (next > last) break;
        map.Append({static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(last), written});
        next = last + 1;
      }
      // Targets at and beside the edges of every entry, and a few anywhere.
      std::vector<std::int64_t> targets{0, 0xFFFFFFFFll, std::int64_t(map.GetBase())};
      for (std::uint32_t i = 0; i < map.GetCount(); ++i)
        for (std::int64_t edge : {std::int64_t(map.GetAt(i).first), std::int64_t(map.GetAt(i).last)})
          for (std::int64_t t : {edge - 1, edge, edge + 1})
            targets.push_back(t);
      for (int k = 0; k < 4; ++k)
        targets.push_back(std::int64_t(map.GetBase()) + below(4000) - 2000);
      for (std::int64_t t : targets) {
        if (t < 0 || t > 0xFFFFFFFFll) continue;
        const std::int64_t d = t - map.GetBase();
        const std::uint32_t forward = static_cast<std::uint32_t>(std::max<std::int64_t>(d, 0));
        const std::uint32_t backward = static_cast<std::uint32_t>(std::max<std::int64_t>(-d, 0));
        ASSERT_EQ(map.OldToNew(forward), walk.OldToNew(forward)) << "step " << step << ", forward " << forward;
        ASSERT_EQ(map.NewToOld(backward), walk.NewToOld(backward)) << "step " << step << ", backward " << backward;
        ASSERT_EQ(map.IsWrittenForward(forward), walk.IsWrittenForward(forward))
            << "step " << step << ", forward " << forward;
        ASSERT_EQ(map.IsWrittenBackward(backward), walk.IsWrittenBackward(backward))
            << "step " << step << ", backward " << backward;
      }
      // A distance that reaches outside the sector space names no sector: it is given back as it
      // stands.
      ASSERT_EQ(map.OldToNew(0xFFFFFFFFu), map.GetBase() == 0 ? walk.OldToNew(0xFFFFFFFFu) : 0xFFFFFFFFu);
      ASSERT_EQ(map.NewToOld(0xFFFFFFFFu), map.GetBase() == 0xFFFFFFFFu ? walk.NewToOld(0xFFFFFFFFu) : 0xFFFFFFFFu);
    }
  }
}

}  // namespace

// What lies ahead of the cursor, asked after every entry and seek as the writer asks it: the sum of
// the removed counts from the cursor on, also where an entry before the cursor grows.
TEST(SectorMap, SkippedAfterCursorFollowsAppendsAndSeeks) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    CSectorMap map;
    std::uint32_t next = 0, base = 0;
    for (int step = 0; step < 60; ++step) {
      if (rng() % 3 == 0) {
        base += static_cast<std::uint32_t>(rng() % 30);
        map.SeekTo(base);
      } else {
        next += rng() % 2 == 0 ? 0 : 1 + static_cast<std::uint32_t>(rng() % 5);  // 0: the entry before grows
        const std::uint32_t len = 1 + static_cast<std::uint32_t>(rng() % 6);
        const std::uint32_t written = rng() % 3 == 0 ? len + static_cast<std::uint32_t>(rng() % 3) : 0;
        map.Append({next, next + len - 1, written});
        next += len;
      }
      std::int64_t ahead = 0;
      for (std::uint32_t i = map.GetCursor(); i < map.GetCount(); ++i) ahead += map.GetAt(i).GetRemoved();
      ASSERT_EQ(map.SkippedAfterCursor(), ahead) << "round " << round << ", step " << step;
    }
  }
}
