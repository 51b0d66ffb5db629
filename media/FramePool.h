#pragma once
// A fixed number of frames, allocated once, handed out and taken back: the decoders take their
// output frames from one, and a frame returns when its last holder releases it, on any thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/FramePoolBase.h"
#include "media/ImageBuffer.h"

class CFramePool : public CFramePoolBase {
public:
  // count frames of that size and format (progressive kind), all free.
  CFramePool(std::uint32_t width, std::uint32_t height, std::uint32_t format, int count);
  CFramePool(const CFramePool&) = delete;
  CFramePool& operator=(const CFramePool&) = delete;
  // Every frame should be back; the pool deletes all of its frames.
  ~CFramePool() override;

  // The oldest free frame with one reference; waits without a time limit until one is free.
  CImageBuffer* AcquireFrame() override;
  // The same, but the free frame returned last: its pixels are the likeliest to be still in the
  // processor's caches. A decoder that writes whole frames in turn takes these, and then cycles
  // through as few frames as its holders allow instead of through the whole pool.
  CImageBuffer* AcquireWarmFrame();
  void ReturnFrame(CImageBuffer* frame) override;

  int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
  int GetFreeCount() const;

private:
  std::vector<std::unique_ptr<CImageBuffer>> m_frames;
  mutable std::mutex m_lock;
  std::condition_variable m_frameFree;
  std::deque<CImageBuffer*> m_free;

  CImageBuffer* Acquire(bool warm);
};
