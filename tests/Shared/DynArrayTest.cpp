#include "Shared/DynArray.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Counted {
  static int alive;
  int value;
  explicit Counted(int v) : value(v) { ++alive; }
  Counted(const Counted& o) : value(o.value) { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(DynArray, GrowthAllocatesExactlyWithoutGrowStep) {
  CDynArray<std::uint32_t> a;
  a.Add(7);
  EXPECT_EQ(a.GetCapacity(), 1u);
  a.Add(8);
  EXPECT_EQ(a.GetCapacity(), 2u);
  a.SetGrowStep(1000);
  a.Add(9);
  EXPECT_EQ(a.GetCapacity(), 1003u);
  EXPECT_EQ(a.GetAllocatedSize(), 1003u * 4 + 16);
}

// Room made at once holds the elements it was made for without moving them, keeps what was there
// and the grow step, and is never taken back.
TEST(DynArray, ReservedRoomHoldsTheListWithoutMovingIt) {
  CDynArray<std::uint32_t> a;
  a.SetGrowStep(256);
  a.Add(1);
  a.Reserve(65535);
  EXPECT_EQ(a.GetCapacity(), 65535u);
  const std::uint32_t* data = a.GetData();
  for (std::uint32_t v = 2; v <= 65535; ++v) a.Add(v);
  EXPECT_EQ(a.GetData(), data);
  EXPECT_EQ(a[0], 1u);
  a.Reserve(10);
  EXPECT_EQ(a.GetCapacity(), 65535u);
  a.Add(0);
  EXPECT_EQ(a.GetCapacity(), 2u * 65535u);  // growth as before
}

// Zeroed storage in place of what the array held, the grow step still kept in reserve.
TEST(DynArray, SetSizeZeroedReplacesTheElementsWithZeros) {
  CDynArray<std::uint64_t> a;
  a.SetGrowStep(10);
  for (std::uint64_t v = 1; v <= 5; ++v) a.Add(v);
  a.SetSizeZeroed(300000);  // a block the allocator maps of its own
  ASSERT_EQ(a.GetCount(), 300000u);
  EXPECT_EQ(a.GetCapacity(), 300010u);
  for (std::uint64_t v : a) ASSERT_EQ(v, 0u);
  a.SetSizeZeroed(0);
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_EQ(a.GetCapacity(), 0u);
}

// A list built one element at a time (the blocks of a title set of thousands of cells) keeps every
// element at its index while its storage grows geometrically: a handful of growths, not one per append.
TEST(DynArray, AppendsKeepOrderAndGrowGeometrically) {
  struct Case {
    const char* name;
    std::uint32_t growStep;
    std::uint32_t appends;
    bool atFront;  // InsertAt(0) instead of Add
    std::uint32_t maxGrowths;
  };
  const Case cases[] = {
      {"100,000 appends without grow step", 0, 100000, false, 18},
      {"100,000 appends with grow step 1000", 1000, 100000, false, 8},
      {"5,000 inserts at the front", 0, 5000, true, 14},
      {"one append", 0, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDynArray<std::uint32_t> a;
    a.SetGrowStep(c.growStep);
    std::uint32_t growths = 0;
    std::uint32_t capacity = 0;
    for (std::uint32_t i = 0; i < c.appends; ++i) {
      if (c.atFront)
        a.InsertAt(0, i);
      else
        EXPECT_EQ(a.Add(i), i);
      if (a.GetCapacity() != capacity) ++growths;
      capacity = a.GetCapacity();
      ASSERT_GE(capacity, a.GetCount());
    }
    EXPECT_LE(growths, c.maxGrowths);
    ASSERT_EQ(a.GetCount(), c.appends);
    for (std::uint32_t i = 0; i < c.appends; ++i) ASSERT_EQ(a[i], c.atFront ? c.appends - 1 - i : i);
    // A copy holds the elements and no more room than the source's count plus its grow step.
    const CDynArray<std::uint32_t> copy(a);
    EXPECT_EQ(copy.GetCapacity(), c.appends + c.growStep);
    EXPECT_EQ(std::memcmp(copy.GetData(), a.GetData(), c.appends * sizeof(std::uint32_t)), 0);
  }
}

// SetSize with clear zeroes all storage that comes into use, however far the capacity grew past n.
TEST(DynArray, ClearedGrowthZeroesEveryNewElement) {
  CDynArray<std::uint8_t> a;
  for (int i = 0; i < 4; ++i) a.Add(0xAB);
  ASSERT_EQ(a.GetCapacity(), 4u);
  a.SetSize(5, true);  // grows to twice the old capacity
  ASSERT_EQ(a.GetCapacity(), 8u);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(a[i], 0) << i;
  a.SetSize(static_cast<std::int32_t>(a.GetCapacity()), false);
  for (std::uint32_t i = 0; i < a.GetCount(); ++i) EXPECT_EQ(a[i], 0) << i;
}

TEST(DynArray, OwningArrayOfManyAppendsKeepsEachObjectAtItsIndex) {
  Counted::alive = 0;
  {
    COwningArray<Counted> a;
    for (int i = 0; i < 10000; ++i) EXPECT_EQ(a.Add(std::make_unique<Counted>(i)), static_cast<std::uint32_t>(i));
    EXPECT_EQ(Counted::alive, 10000);
    for (std::uint32_t i = 0; i < a.GetCount(); ++i) ASSERT_EQ(a[i]->value, static_cast<int>(i));
    a.RemoveAt(0);
    EXPECT_EQ(a[0]->value, 1);
    EXPECT_EQ(Counted::alive, 9999);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(DynArray, ValueShrinkThenGrowKeepsOldValuesUnlessCleared) {
  CDynArray<std::uint16_t> a;
  for (std::uint16_t i = 0; i < 5; ++i) a.Add(static_cast<std::uint16_t>(i + 10));
  a.SetSize(2);
  a.SetSize(5, false);
  EXPECT_EQ(a[4], 14);
  a.SetSize(5, true);
  EXPECT_EQ(a[4], 0);
  a.InsertAt(0, 99);
  EXPECT_EQ(a[0], 99);
  EXPECT_EQ(a.GetCount(), 6u);
}

TEST(DynArray, OwningArrayDeletesWhatLeaves) {
  Counted::alive = 0;
  {
    COwningArray<Counted> a;
    for (int i = 0; i < 4; ++i) a.Add(new Counted(i));
    a.RemoveAt(1);
    EXPECT_EQ(Counted::alive, 3);
    EXPECT_EQ(a[0]->value, 0);
    EXPECT_EQ(a[1]->value, 2);
    EXPECT_EQ(a[2]->value, 3);
    a.SetSize(1);
    EXPECT_EQ(Counted::alive, 1);

    COwningArray<Counted> b;
    b.Add(new Counted(42));
    const COwningArray<Counted>& same = b;
    b = same;  // self-assignment keeps everything
    EXPECT_EQ(b[0]->value, 42);
    a = b;
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[0]->value, 42);

    a.SetSize(0, true);
    a.FreeExtra();
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

// A list of at most a pointer's size keeps its elements in the array object; every way in and out of
// that storage (growth past it, a shrink back into it, a grow step set later, a move, a swap with a
// heap list, a copy) keeps every element, and an array of such lists costs no more than before.
TEST(DynArray, SmallListsKeepTheirElementsThroughEveryChangeOfStorage) {
  static_assert(sizeof(CDynArray<std::uint32_t>) == 24 && sizeof(CDynArray<void*>) == 24);
  static_assert(sizeof(CDynArray<std::uint64_t[4]>) == 24 && sizeof(COwningArray<Counted>) == 24);
  using List = CDynArray<std::uint32_t>;
  auto values = [](const List& a) {
    std::vector<std::uint32_t> v(a.begin(), a.end());
    return v;
  };
  auto filled = [](std::uint32_t n) {
    List a;
    for (std::uint32_t i = 0; i < n; ++i) a.Add(100 + i);
    return a;
  };
  const auto expected = [](std::uint32_t n) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < n; ++i) v.push_back(100 + i);
    return v;
  };
  struct Case {
    const char* name;
    std::function<List()> make;
    std::vector<std::uint32_t> want;
    std::uint32_t growStep;
  };
  const Case cases[] = {
      {"two elements", [&] { return filled(2); }, expected(2), 0},
      {"grown past the small storage", [&] { return filled(3); }, expected(3), 0},
      {"shrunk back into it",
       [&] {
         List a = filled(5);
         a.SetSize(2);
         a.FreeExtra();
         return a;
       },
       expected(2), 0},
      {"a grow step set while small",
       [&] {
         List a = filled(1);
         a.SetGrowStep(10);
         a.Add(101);
         return a;
       },
       expected(2), 10},
      {"a grow step set before the first element",
       [&] {
         List a;
         a.SetGrowStep(1);  // two elements of room: still on the heap
         a.Add(100);
         return a;
       },
       expected(1), 1},
      {"zeroed",
       [&] {
         List a = filled(2);
         a.SetSizeZeroed(2);
         a[1] = 101;
         a[0] = 100;
         return a;
       },
       expected(2), 0},
      {"inserted at the front",
       [&] {
         List a;
         a.InsertAt(0, 101);
         a.InsertAt(0, 100);
         a.InsertAt(2, 102);
         return a;
       },
       expected(3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List a = c.make();
    EXPECT_EQ(values(a), c.want);
    EXPECT_EQ(a.GetGrowStep(), c.growStep);
    const List copy(a);
    EXPECT_EQ(values(copy), c.want);
    List moved(std::move(a));
    EXPECT_EQ(values(moved), c.want);
    EXPECT_TRUE(a.IsEmpty());
    a = moved;
    EXPECT_EQ(values(a), c.want);
    // Swapped with a heap list and with a small one, and back.
    for (std::uint32_t other : {1000u, 1u}) {
      SCOPED_TRACE(other);
      List b = filled(other);
      a.Swap(b);
      EXPECT_EQ(values(a), expected(other));
      EXPECT_EQ(values(b), c.want);
      a.Swap(b);
      EXPECT_EQ(values(a), c.want);
      EXPECT_EQ(values(b), expected(other));
      b.Add(7);  // each still owns storage it can grow
      a.Add(7);
      a.SetSize(static_cast<std::int32_t>(c.want.size()));
    }
    // A list of lists moves them as its storage grows.
    std::vector<List> lists;
    for (int i = 0; i < 20; ++i) lists.push_back(a);
    for (const List& l : lists) EXPECT_EQ(values(l), c.want);
  }
}

// Elements past the count keep what they held when the storage grows out of the small storage.
TEST(DynArray, StorageLeavingTheSmallStorageKeepsElementsPastTheCount) {
  CDynArray<std::uint16_t> a;
  for (std::uint16_t i = 0; i < 4; ++i) a.Add(static_cast<std::uint16_t>(i + 10));
  a.SetSize(1);
  a.SetSize(6, false);
  EXPECT_EQ(a[3], 13);
  a.SetSizeZeroed(0);
  EXPECT_EQ(a.GetData(), nullptr);
  a.SetSizeZeroed(3);
  for (std::uint16_t v : a) EXPECT_EQ(v, 0);
}

}  // namespace
