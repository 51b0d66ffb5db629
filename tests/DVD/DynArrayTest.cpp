/*
 * Checks how the dynamic arrays size their storage and who owns the elements. The plain array is
 * probed through capacity and leftover values, the owning one through a live-object counter that
 * constructors raise and the destructor lowers.
 */
#include "DVD/source/DynArray.h"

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
  // The third element needs room for 3, and the grow step adds 1000 on top.
  EXPECT_EQ(a.GetCapacity(), 1003u);
  EXPECT_EQ(a.GetAllocatedSize(), 1003u * 4 + 16);
}

TEST(DynArray, ValueShrinkThenGrowKeepsOldValuesUnlessCleared) {
  CDynArray<std::uint16_t> a;
  for (std::uint16_t i = 0; i < 5; ++i) a.Add(static_cast<std::uint16_t>(i + 10));
  a.SetSize(2);
  a.SetSize(5, false);
  // Shrinking to 2 left the old slot untouched, so 4 + 10 shows again.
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
    b = b;  // self-assignment keeps everything
    EXPECT_EQ(b[0]->value, 42);
    // Deletes the element a held and copies b's, so two objects live at different addresses with
    // the same value.
    a = b;
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[0]->value, 42);

    a.SetSize(0, true);
    a.FreeExtra();
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0u);
    // Only b's element is left.
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
