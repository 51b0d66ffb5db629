/*
 * Keeps ownership apart from availability: m_frames owns every frame for the pool's life, while
 * m_free lists the ones not handed out. Acquire takes from either end of that list and ReturnFrame
 * appends at the back, both under m_lock.
 */
#include "media/FramePool.h"

CFramePool::CFramePool(std::uint32_t width, std::uint32_t height, std::uint32_t format, int count) {
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<CImageBuffer>(this);
    frame->SetFormat(width, height, format, kFrameProgressive);
    m_free.push_back(frame.get());
    m_frames.push_back(std::move(frame));
  }
}

CFramePool::~CFramePool() = default;

CImageBuffer* CFramePool::AcquireFrame() { return Acquire(false); }

CImageBuffer* CFramePool::AcquireWarmFrame() { return Acquire(true); }

CImageBuffer* CFramePool::Acquire(bool warm) {
  CImageBuffer* frame = nullptr;
  {
    // The wait and the take are one step under the lock: two takers cannot both see the last frame.
    std::unique_lock<std::mutex> lock(m_lock);
    m_frameFree.wait(lock, [this] { return !m_free.empty(); });
    if (warm) {
      frame = m_free.back();
      m_free.pop_back();
    } else {
      frame = m_free.front();
      m_free.pop_front();
    }
  }
  // Needs no lock: the frame has left m_free, so no other taker can reach it.
  frame->AddRef();
  return frame;
}

void CFramePool::ReturnFrame(CImageBuffer* frame) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_free.push_back(frame);
  }
  // One returned frame can satisfy one waiter, so waking one is enough.
  m_frameFree.notify_one();
}

int CFramePool::GetFreeCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_free.size());
}
