#include "platform/qt/ThreadCall.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct CPostedCall {
  QPointer<QObject> receiver;
  QThread* thread;
  std::function<void()> call;
};

std::mutex g_lock;
std::deque<CPostedCall> g_calls;

// One wake-up runs the oldest live call waiting for this thread; calls whose receiver is gone (their
// wake-up went with it) are dropped on the way.
void RunNextCall() {
  std::function<void()> call;
  std::deque<CPostedCall> dropped;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    QThread* here = QThread::currentThread();
    for (auto it = g_calls.begin(); it != g_calls.end();) {
      if (it->thread != here) {
        ++it;
        continue;
      }
      const bool live = !it->receiver.isNull();
      if (live) call = std::move(it->call);
      else dropped.push_back(std::move(*it));
      it = g_calls.erase(it);
      if (live) break;
    }
  }
  // Dropped calls are destroyed outside the lock: a waiting caller is released by that.
  dropped.clear();
  if (call) call();
}

}  // namespace

void PostToThread(QObject* receiver, std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back({QPointer<QObject>(receiver), receiver->thread(), std::move(call)});
  }
  // The wake-up captures nothing: no data of ours crosses through Qt's queue.
  QMetaObject::invokeMethod(receiver, [] { RunNextCall(); }, Qt::QueuedConnection);
}

void CallOnThread(QObject* receiver, std::function<void()> call) {
  if (QThread::currentThread() == receiver->thread()) {
    call();
    return;
  }
  struct CState {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
  };
  auto state = std::make_shared<CState>();
  // The guard lives as long as the posted call's copy: run or dropped, its end releases the caller.
  struct CGuard {
    std::shared_ptr<CState> state;
    ~CGuard() {
      std::lock_guard<std::mutex> lock(state->lock);
      state->done = true;
      state->changed.notify_all();
    }
  };
  auto guard = std::shared_ptr<CGuard>(new CGuard{state});
  PostToThread(receiver, [call = std::move(call), guard = std::move(guard)] { call(); });
  std::unique_lock<std::mutex> lock(state->lock);
  state->changed.wait(lock, [&] { return state->done; });
}

}  // namespace platform
