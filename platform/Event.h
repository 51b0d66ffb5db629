#pragma once
// An auto-reset event: Set wakes one waiter (or the next one to wait) once.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class CAutoResetEvent {
public:
  CAutoResetEvent() = default;
  CAutoResetEvent(const CAutoResetEvent&) = delete;
  CAutoResetEvent& operator=(const CAutoResetEvent&) = delete;

  void Set() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_signalled = true;
    }
    m_cv.notify_one();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
  }
  // Waits without a time limit; the event is not signalled afterwards.
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
  }
  // True when the event was set within the time; false on time-out.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return m_signalled; })) return false;
    m_signalled = false;
    return true;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_signalled = false;
};

}  // namespace platform
