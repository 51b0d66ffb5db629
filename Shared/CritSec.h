#pragma once
// Critical sections: recursive locks, entered by the scoped CCritSecLock on every way in and out.
#include <mutex>

using CCritSec = std::recursive_mutex;

class CCritSecLock {
public:
  explicit CCritSecLock(CCritSec& cs) : m_cs(cs) { m_cs.lock(); }
  ~CCritSecLock() { m_cs.unlock(); }
  CCritSecLock(const CCritSecLock&) = delete;
  CCritSecLock& operator=(const CCritSecLock&) = delete;

private:
  CCritSec& m_cs;
};

// Nothing to release for a standard mutex; kept so owners can say when a section ends its life.
inline void DeleteCritSec(CCritSec&) {}
