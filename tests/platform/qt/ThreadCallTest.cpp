#include "platform/qt/ThreadCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs the interface thread's event loop until done() holds.
template <typename Done>
void SpinUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A worker's plain writes before each post are what the call reads, and the calls run in the order
// posted, on the receiver's thread.
TEST(ThreadCall, PostedCallsSeeTheWorkersDataInOrder) {
  QObject receiver;
  std::vector<int> seen;
  std::vector<int> written(200);
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      written[static_cast<std::size_t>(i)] = i * 3;
      platform::PostToThread(&receiver, [&, i] {
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        seen.push_back(written[static_cast<std::size_t>(i)]);
      });
    }
  });
  worker.join();
  SpinUntil([&] { return seen.size() == 200; });
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i * 3);
}

// A call whose receiver is gone before its turn never runs, and what it held is let go; the calls of
// other receivers still run.
TEST(ThreadCall, AGoneReceiversCallsAreDropped) {
  auto doomed = std::make_unique<QObject>();
  QObject kept;
  auto held = std::make_shared<int>(0);
  bool ranDoomed = false, ranKept = false;
  std::thread worker([&] {
    platform::PostToThread(doomed.get(), [&ranDoomed, held] { ranDoomed = true; });
    platform::PostToThread(&kept, [&] { ranKept = true; });
  });
  worker.join();
  doomed.reset();
  SpinUntil([&] { return ranKept; });
  EXPECT_FALSE(ranDoomed);
  EXPECT_EQ(held.use_count(), 1);
}

// A worker that waits for a call gets what the call wrote; on the receiver's own thread the call
// runs at once.
TEST(ThreadCall, AWaitedCallReturnsItsResult) {
  QObject receiver;
  int result = 0;
  bool finished = false;
  std::thread worker([&] {
    int local = 0;
    platform::CallOnThread(&receiver, [&] { local = 42; });
    result = local;
    platform::PostToThread(&receiver, [&] { finished = true; });
  });
  SpinUntil([&] { return finished; });
  worker.join();
  EXPECT_EQ(result, 42);

  int here = 0;
  platform::CallOnThread(&receiver, [&] { here = 7; });
  EXPECT_EQ(here, 7);
}

}  // namespace
