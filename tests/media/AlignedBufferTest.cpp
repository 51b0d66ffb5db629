// The aligned byte store: alignment, growth only, zero-filled capacity, freeing on size 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "media/AlignedBuffer.h"

// Every address satisfies alignment 1, so only 16 and 256 can expose a misplaced block. 1000 is a
// multiple of neither, so a capacity rounded up to the alignment would fail.
TEST(AlignedBufferTest, DataIsAlignedAndZeroFilled) {
  for (std::uint16_t alignment : {1, 16, 256}) {
    SCOPED_TRACE(alignment);
    CAlignedBuffer buffer(alignment, 1000);
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.GetData()) % alignment, 0u);
    EXPECT_EQ(buffer.GetCapacity(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(buffer.GetData()[i], 0) << i;
  }
}

TEST(AlignedBufferTest, ResizeGrowsOnlyAndZeroFillsTheWholeCapacity) {
  CAlignedBuffer buffer(256);
  EXPECT_EQ(buffer.GetData(), nullptr);
  std::uint8_t* data = buffer.Resize(100);
  ASSERT_NE(data, nullptr);
  // Dirties all 100 bytes, so the later zero check covers bytes 10 to 99 as well as the ten
  // requested.
  std::memset(data, 0xAB, 100);
  // Smaller: same block, capacity kept, all of it zeroed again.
  EXPECT_EQ(buffer.Resize(10), data);
  EXPECT_EQ(buffer.GetCapacity(), 100u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(data[i], 0) << i;
  // Growing may move the block, so data must not be read after this call.
  std::uint8_t* grown = buffer.Resize(5000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 5000u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % 256, 0u);
}

TEST(AlignedBufferTest, ResizeToZeroFreesAndALaterResizeAllocatesAgain) {
  CAlignedBuffer buffer(16, 64);
  EXPECT_EQ(buffer.Resize(0), nullptr);
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  ASSERT_NE(buffer.Resize(32), nullptr);
  // The earlier capacity of 64 is not remembered after the free.
  EXPECT_EQ(buffer.GetCapacity(), 32u);
}

TEST(AlignedBufferTest, ImpossibleSizeFailsCleanly) {
  CAlignedBuffer buffer(256, 64);
  // Adding 255 bytes of alignment padding to this size would wrap to 244. Failure also gives up
  // the 64-byte block already held.
  EXPECT_EQ(buffer.Resize(SIZE_MAX - 10), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_EQ(buffer.GetData(), nullptr);
}
