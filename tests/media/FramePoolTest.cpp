// The frame pool: frames go out oldest first, come back on their last release, and a taker waits
// while none is free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "media/FramePool.h"

TEST(FramePoolTest, FramesAreMadeOnceInTheirFormat) {
  CFramePool pool(720, 576, kFormatYuv420, 3);
  EXPECT_EQ(pool.GetFrameCount(), 3);
  EXPECT_EQ(pool.GetFreeCount(), 3);
  CImageBuffer* frame = pool.AcquireFrame();
  EXPECT_EQ(frame->GetOwner(), &pool);
  EXPECT_TRUE(frame->IsValid());
  EXPECT_EQ(frame->GetImageSize(), 720u * 576 * 3 / 2);
  EXPECT_EQ(frame->GetKind(), kFrameProgressive);
  EXPECT_EQ(frame->GetRefCount(), 1);
  frame->Release();
  EXPECT_EQ(pool.GetFreeCount(), 3);
}

TEST(FramePoolTest, LastReleaseReturnsTheFrameAndTheOldestFreeGoesFirst) {
  CFramePool pool(16, 16, kFormatRgb32, 3);
  CImageBuffer* a = pool.AcquireFrame();
  CImageBuffer* b = pool.AcquireFrame();
  a->AddRef();
  a->Release();
  EXPECT_EQ(pool.GetFreeCount(), 1);
  a->Release();
  EXPECT_EQ(pool.GetFreeCount(), 2);
  // A release past zero does nothing: the frame is not returned twice.
  a->Release();
  EXPECT_EQ(pool.GetFreeCount(), 2);
  CImageBuffer* c = pool.AcquireFrame();
  EXPECT_NE(c, a);  // the third frame was free before a came back
  EXPECT_EQ(pool.AcquireFrame(), a);
  b->Release();
  c->Release();
  a->Release();
  EXPECT_EQ(pool.GetFreeCount(), 3);
}

TEST(FramePoolTest, WarmAcquireTakesTheFrameReturnedLast) {
  CFramePool pool(16, 16, kFormatRgb32, 3);
  CImageBuffer* a = pool.AcquireFrame();
  CImageBuffer* b = pool.AcquireFrame();
  CImageBuffer* c = pool.AcquireFrame();
  b->Release();
  a->Release();
  EXPECT_EQ(pool.AcquireWarmFrame(), a);
  EXPECT_EQ(pool.AcquireWarmFrame(), b);
  EXPECT_EQ(pool.GetFreeCount(), 0);
  // The oldest-first order of the plain acquire is kept beside it.
  c->Release();
  a->Release();
  EXPECT_EQ(pool.AcquireFrame(), c);
  b->Release();
  c->Release();
  EXPECT_EQ(pool.GetFreeCount(), 3);
}

TEST(FramePoolTest, FourthAcquireOfAPoolOfThreeWaitsForARelease) {
  CFramePool pool(16, 16, kFormatYuv420, 3);
  CImageBuffer* held[3] = {pool.AcquireFrame(), pool.AcquireFrame(), pool.AcquireFrame()};
  std::atomic<CImageBuffer*> fourth{nullptr};
  std::thread taker([&] { fourth = pool.AcquireFrame(); });
  // However long this takes, a taker of an empty pool cannot have a frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(fourth.load(), nullptr);
  held[1]->Release();
  taker.join();
  EXPECT_EQ(fourth.load(), held[1]);
  fourth.load()->Release();
  held[0]->Release();
  held[2]->Release();
  EXPECT_EQ(pool.GetFreeCount(), 3);
}

TEST(FramePoolTest, FramesPassBetweenThreads) {
  CFramePool pool(8, 8, kFormatYuv420, 3);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&pool] {
      for (int i = 0; i < 300; ++i) {
        CImageBuffer* frame = pool.AcquireFrame();
        frame->GetData()[0] = static_cast<std::uint8_t>(i);
        // Released by another thread than the one that took it.
        std::thread([frame] { frame->Release(); }).join();
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(pool.GetFreeCount(), 3);
}
