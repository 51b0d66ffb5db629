/*
 * Carries progress reports from a worker thread to a window that is updated on the interface
 * thread. Store puts a report into fields guarded by m_lock, and ApplyUpdate takes them out in one
 * go and shows them. RunOnWorker starts the operation's thread and runs a nested event loop, so
 * that updates and clicks get through until the work has ended. g_running holds the window of the
 * innermost run, which is how a quit request finds the operation to cancel.
 */
#include "DvdGui/common/ProgressWndSink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <limits>

#include "Shared/WorkerThread.h"
#include "platform/qt/ThreadCall.h"

namespace {

bool OnInterfaceThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The thread of one operation: runs the work once and ends.
class COperationThread : public CWorkerThread {
public:
  explicit COperationThread(std::function<void()> body) : m_body(std::move(body)) {}
  // Joined here and not left to the base class: m_body is destroyed right after this destructor's
  // body, and the thread may still be running it.
  ~COperationThread() override { Join(); }

protected:
  int Run() override {
    m_body();
    return 0;
  }

private:
  std::function<void()> m_body;
};

// The window whose worker runs, for a quit request (interface thread only).
CProgressWndSink* g_running = nullptr;
std::atomic<bool> g_quitRequested{false};

}  // namespace

CProgressWndSink::CProgressWndSink() = default;

CProgressWndSink::~CProgressWndSink() = default;

void CProgressWndSink::SetTitle(const std::string& title) { m_title = title; }

int CProgressWndSink::Percent(std::uint64_t position, std::uint64_t total) {
  if (total == 0) return 100;
  // Up to this limit position * 100 fits in 64 bits. The result is cut, not rounded: 1 of 3 gives
  // 33, and 300 of 200 gives 150.
  constexpr std::uint64_t kExact = std::numeric_limits<std::uint64_t>::max() / 100;
  // Exact up to 2^64 / 100; beyond that (never a real byte count) near enough.
  const long double percent = position <= kExact ? static_cast<long double>(position * 100 / total)
                                                 : static_cast<long double>(position) * 100 / total;
  constexpr int kMax = std::numeric_limits<int>::max();
  return percent >= kMax ? kMax : static_cast<int>(percent);
}

void CProgressWndSink::SetText(const std::string& text) {
  Store(kText, [&] { m_text = text; });
}

std::uint64_t CProgressWndSink::GetTotal() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_total;
}

std::uint64_t CProgressWndSink::GetPosition() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return CProgressSink::m_position;
}

std::string CProgressWndSink::GetText() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_text;
}

void CProgressWndSink::Start(std::uint64_t total) {
  // Both values change under one lock, so an update cannot pair the new total with the old
  // position.
  Store(kRange, [&] {
    m_total = total;
    CProgressSink::m_position = 0;
  });
}

void CProgressWndSink::Advance(std::uint64_t delta) {
  Store(kPosition, [&] { CProgressSink::m_position += delta; });
  if (OnInterfaceThread()) PumpMessages(true);
}

void CProgressWndSink::SetPosition(std::uint64_t position) {
  Store(kPosition, [&] { CProgressSink::m_position = position; });
  if (OnInterfaceThread()) PumpMessages(true);
}

bool CProgressWndSink::IsCancelled() { return CProgressWnd::IsCancelled(); }

void CProgressWndSink::Store(unsigned what, const std::function<void()>& change) {
  const bool here = OnInterfaceThread();
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    change();
    m_pending |= what;
    // Only the first report since the last ApplyUpdate posts; later ones just change the stored
    // values. Positions 10, 20 and 30 of 100, set before the interface thread gets to them, cost
    // one update, which shows 30.
    if (!here && !m_updatePosted) post = m_updatePosted = true;
  }
  // m_lock must be free by now: ApplyUpdate takes it again, and std::mutex is not recursive.
  if (here)
    ApplyUpdate();
  else if (post)
    platform::PostToThread(this, [this] { ApplyUpdate(); });
}

void CProgressWndSink::ApplyUpdate() {
  unsigned what;
  std::string text;
  std::uint64_t position, total;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    what = m_pending;
    m_pending = 0;
    m_updatePosted = false;
    text = m_text;
    position = CProgressSink::m_position;
    total = m_total;
  }
  // The qualified call reaches the window; plain SetText would be this class's override, which
  // stores the text and comes back here.
  if (what & kText) CProgressWnd::SetText(text);
  if (what & kRange) CProgressWnd::SetRange(0, 100, 1);
  if (what & kPosition) SetPos(Percent(position, total));
}

bool CProgressWndSink::IsWorkerRunning() { return g_running != nullptr; }

std::string CProgressWndSink::GetRunningOperation() {
  if (!g_running) return std::string();
  // The title without the dots that stand for the work going on ("Exporting DVD ... ").
  std::string name = g_running->GetTitle();
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  return name;
}

bool CProgressWndSink::CanStopRunningOperation() { return g_running && g_running->HasCancel(); }

void CProgressWndSink::RequestQuit() {
  g_quitRequested = true;
  if (g_running && g_running->HasCancel()) g_running->OnCancel();
}

bool CProgressWndSink::IsQuitRequested() { return g_quitRequested; }

void CProgressWndSink::ClearQuitRequest() { g_quitRequested = false; }

bool CProgressWndSink::RunOnWorker(const std::function<bool()>& work) {
  QEventLoop loop;
  std::atomic<bool> result{false};
  // Declared after loop and result, which its body uses by reference, so it is destroyed, and
  // thereby joined, before them.
  COperationThread thread([&] {
    result = work();
    // The loop ends once control is back in it; a quit posted before it runs is not lost.
    platform::PostToThread(&loop, [&loop] { loop.quit(); });
  });
  // Kept so that a run started from within another run's event loop gives the place back to the
  // outer window.
  CProgressWndSink* previous = g_running;
  g_running = this;
  if (!thread.Start()) {
    g_running = previous;
    return false;
  }
  loop.exec();
  thread.Join();
  g_running = previous;
  // What the worker reported last is shown before the caller goes on.
  ApplyUpdate();
  return result;
}
