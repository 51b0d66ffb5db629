#pragma once
// The progress window as the disc model's progress sink. A long operation runs its one model call
// on a worker (RunOnWorker) while the window's modal loop keeps the interface thread responsive:
// the worker's reports are stored under a lock and shown by one coalesced update on the interface
// thread; its cancel polls read the window's flag and wait there while the user has paused. Called
// on the interface thread itself, every report shows at once and pumps the queued events.
//
// The bar shows position × 100 / total (100 while the total is 0; a position beyond the total is
// passed on above 100, the title shows it).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "Shared/ProgressSink.h"
#include "controls/ProgressWnd.h"

class CProgressWndSink : public CProgressWnd, public CProgressSink {
public:
  CProgressWndSink();
  ~CProgressWndSink() override;

  // The operation's name before the percentage.
  virtual void SetTitle(const std::string& title);

  void SetText(const std::string& text) override;
  std::uint64_t GetTotal() const override;
  std::uint64_t GetPosition() const override;
  std::string GetText() const override;
  void Start(std::uint64_t total) override;
  void Advance(std::uint64_t delta) override;
  void SetPosition(std::uint64_t position) override;
  bool IsCancelled() override;

  // The percentage of position in total as the bar shows it.
  static int Percent(std::uint64_t position, std::uint64_t total);

  // Runs work on a worker thread and returns its result once it ended; meanwhile the interface
  // thread runs its event loop (the window repaints, Cancel, Pause and Esc act, boxes the worker
  // asks for show). When quit is asked while the work runs (RequestQuit), the work is cancelled
  // where the window has Cancel, and still waited for.
  bool RunOnWorker(const std::function<bool()>& work);
  // True while some window runs a worker.
  static bool IsWorkerRunning();
  // The name of the operation whose worker runs ("Exporting DVD"), and whether the user may stop it
  // (its window has Cancel); empty and false while none runs.
  static std::string GetRunningOperation();
  static bool CanStopRunningOperation();
  // A request to end the program: the running operation is cancelled where it can be, and the
  // operations that end after it show no boxes of their own.
  static void RequestQuit();
  static bool IsQuitRequested();
  // A new start of the application forgets an earlier request.
  static void ClearQuitRequest();

private:
  enum Pending : unsigned { kText = 1, kRange = 2, kPosition = 4 };
  // Makes the change under the lock; shows it at once on the interface thread, else posts one
  // update unless one is on its way.
  void Store(unsigned what, const std::function<void()>& change);
  // On the interface thread: shows what was stored.
  void ApplyUpdate();

  mutable std::mutex m_lock;
  unsigned m_pending = 0;
  bool m_updatePosted = false;
};
