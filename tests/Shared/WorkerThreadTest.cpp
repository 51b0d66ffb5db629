#include "Shared/WorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/ThreadPriority.h"

namespace {

enum : std::int32_t { CMD_BLOCK = 10, CMD_TRY_REPLY = 20 };

// Records the commands it takes; answers with argument x 2. CMD_BLOCK stops until the gate opens;
// CMD_TRY_REPLY answers a command that wants no reply.
class CRecordingWorker : public CWorkerThread {
public:
  explicit CRecordingWorker(bool start = true) {
    if (start) Start();
  }
  ~CRecordingWorker() override { StopThread(); }

  std::vector<std::int32_t> Taken() {
    CCritSecLock lock(m_objectLock);
    return m_taken;
  }

  platform::CAutoResetEvent entered;
  platform::CAutoResetEvent gate;
  std::atomic<int> nice{-100};

protected:
  int Run() override {
    platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    for (;;) {
      CWorkerCommand c;
      if (!GetCommand(c)) {
        WaitForWork();
        continue;
      }
      {
        CCritSecLock lock(m_objectLock);
        m_taken.push_back(c.type);
      }
      if (c.type == CMD_BLOCK) {
        entered.Set();
        gate.Wait();
      }
      if (c.type == CMD_TRY_REPLY) ReplyCommand(c, 999);
      ReplyCommand(c, c.argument * 2);
      if (c.type == kWorkerCommandQuit) return 7;
    }
  }

private:
  std::vector<std::int32_t> m_taken;
};

// A body that ends on its own without waiting for any command.
class CShortWorker : public CWorkerThread {
public:
  ~CShortWorker() override { StopThread(); }

protected:
  int Run() override { return 3; }
};

TEST(WorkerThread, CommandsAreTakenInQueueOrder) {
  CRecordingWorker w;
  w.PostCommand(2, 0);
  w.PostCommand(3, 0);
  EXPECT_EQ(w.SendCommand(4, 21), 42);
  EXPECT_EQ(w.Taken(), (std::vector<std::int32_t>{2, 3, 4}));
  EXPECT_EQ(w.SendCommand(5, -8), -16);
  w.StopThread();
  EXPECT_FALSE(w.IsRunning());
  EXPECT_EQ(w.GetExitCode(), 7);
  EXPECT_EQ(w.Taken(), (std::vector<std::int32_t>{2, 3, 4, 5, 1}));
}

TEST(WorkerThread, StartAndStopTwice) {
  CRecordingWorker never(false);
  never.StopThread();  // never started: returns at once
  never.StopThread();
  EXPECT_FALSE(never.HasThread());

  CRecordingWorker w(false);
  EXPECT_TRUE(w.Start());
  EXPECT_FALSE(w.Start());  // one thread only
  EXPECT_EQ(w.SendCommand(4, 1), 2);
  w.StopThread();
  w.StopThread();
  EXPECT_FALSE(w.HasThread());
  EXPECT_EQ(w.Taken(), (std::vector<std::int32_t>{4, 1}));

  // After the join a new thread can be started.
  EXPECT_TRUE(w.Start());
  EXPECT_EQ(w.SendCommand(6, 5), 10);
  w.StopThread();
  EXPECT_EQ(w.Taken(), (std::vector<std::int32_t>{4, 1, 6, 1}));
}

TEST(WorkerThread, StoppingAWorkerThatHasEndedReturnsAtOnce) {
  CShortWorker w;
  ASSERT_TRUE(w.Start());
  while (w.IsRunning()) std::this_thread::yield();
  EXPECT_TRUE(w.HasThread());
  EXPECT_EQ(w.SendCommand(9, 1), 0);  // nobody answers: no wait, nothing queued
  EXPECT_EQ(w.GetQueuedCount(), 0u);
  w.StopThread();
  EXPECT_FALSE(w.HasThread());
  EXPECT_EQ(w.GetExitCode(), 3);

  // Stopping right after the start races with the body's own end: never hangs either way.
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(w.Start());
    w.StopThread();
    ASSERT_FALSE(w.HasThread());
  }
  EXPECT_EQ(w.GetQueuedCount(), 0u);  // unanswered quit commands do not stay behind
}

TEST(WorkerThread, ClearCommandsDropsWaitingOnes) {
  CRecordingWorker w;
  w.PostCommand(CMD_BLOCK, 0);
  w.entered.Wait();  // the block command was taken and is running
  w.PostCommand(11, 0);
  w.PostCommand(12, 0);
  EXPECT_EQ(w.GetQueuedCount(), 2u);
  w.ClearCommands();
  EXPECT_EQ(w.GetQueuedCount(), 0u);
  w.gate.Set();
  EXPECT_EQ(w.SendCommand(13, 4), 8);
  EXPECT_EQ(w.Taken(), (std::vector<std::int32_t>{CMD_BLOCK, 13}));
}

TEST(WorkerThread, ClearCommandsByKindKeepsTheOthersInOrder) {
  CRecordingWorker w;
  w.PostCommand(CMD_BLOCK, 0);
  w.entered.Wait();
  for (std::int32_t type : {11, 8, 12, 9, 13}) w.PostCommand(type, 0);
  w.ClearCommands([](const CWorkerCommand& c) { return c.type >= 11; });
  EXPECT_EQ(w.GetQueuedCount(), 2u);
  w.gate.Set();
  EXPECT_EQ(w.SendCommand(14, 1), 2);
  EXPECT_EQ(w.Taken(), (std::vector<std::int32_t>{CMD_BLOCK, 8, 9, 14}));
}

TEST(WorkerThread, ClearingASentCommandReleasesItsSender) {
  CRecordingWorker w;
  w.PostCommand(CMD_BLOCK, 0);
  w.entered.Wait();
  std::atomic<bool> returned{false};
  std::int64_t answer = -1;
  std::thread sender([&] {
    answer = w.SendCommand(21, 50);
    returned = true;
  });
  while (w.GetQueuedCount() < 1) std::this_thread::yield();  // the sender's command is queued
  w.ClearCommands();
  for (int i = 0; i < 1000 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool releasedWhileBusy = returned;
  if (!releasedWhileBusy) w.PostCommand(kWorkerCommandQuit, 0);  // end the thread so the test can end
  w.gate.Set();
  sender.join();
  EXPECT_TRUE(releasedWhileBusy);
  EXPECT_EQ(answer, 0);
  w.StopThread();
  const std::vector<std::int32_t> taken = w.Taken();
  EXPECT_EQ(taken.front(), CMD_BLOCK);
  EXPECT_EQ(std::count(taken.begin(), taken.end(), 21), 0);  // dropped, never run
}

TEST(WorkerThread, ReplyToAPostedCommandDoesNotWakeASender) {
  CRecordingWorker w;
  w.PostCommand(CMD_BLOCK, 0);
  w.entered.Wait();
  w.PostCommand(CMD_TRY_REPLY, 0);
  std::int64_t answer = 0;
  std::thread sender([&] { answer = w.SendCommand(21, 50); });
  while (w.GetQueuedCount() < 2) std::this_thread::yield();  // the sender's command is queued
  w.gate.Set();
  sender.join();
  EXPECT_EQ(answer, 100);
  EXPECT_EQ(w.Taken(), (std::vector<std::int32_t>{CMD_BLOCK, CMD_TRY_REPLY, 21}));
}

TEST(WorkerThread, ConcurrentSendersAndPostersEachGetTheirOwnReply) {
  CRecordingWorker w;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::int64_t arg = t * 1000 + i;
        if (w.SendCommand(30 + t, arg) != arg * 2) ++wrong;
        w.PostCommand(40 + t, arg);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  w.StopThread();
  EXPECT_EQ(w.Taken().size(), 4u * 400u + 1u);
}

TEST(WorkerThread, DestructorDropsQueuedCommands) {
  auto* w = new CRecordingWorker(false);
  w->PostCommand(2, 0);
  w->PostCommand(3, 0);
  delete w;  // no thread: nothing to wait for, the commands go (AddressSanitizer sees no leak)
  auto* running = new CRecordingWorker;
  running->PostCommand(CMD_BLOCK, 0);
  running->entered.Wait();
  running->PostCommand(4, 0);
  running->gate.Set();
  delete running;  // the subclass stops the thread, the base joins it
}

TEST(WorkerThread, BelowNormalPriorityRaisesTheNiceValue) {
  errno = 0;
  int base = getpriority(PRIO_PROCESS, 0);
  CRecordingWorker w;
  EXPECT_EQ(w.SendCommand(2, 0), 0);  // Run has set its priority before taking commands
  EXPECT_EQ(w.nice.load(), std::min(base + 5, 19));
  // The calling thread keeps its own.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), base);
  // Raising the priority may be refused; that is never an error.
  std::thread([] { platform::SetCurrentThreadPriority(platform::ThreadPriority::Highest); }).join();
}

}  // namespace

namespace {

int ThreadNice() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Below normal is below the process, not below whichever thread asked last: setting it twice, or in
// a thread started by a below-normal thread, gives the same value.
TEST(WorkerThread, BelowNormalPriorityDoesNotPileUp) {
  errno = 0;
  const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  const int expected = std::min(process + 5, 19);
  int twice = 0, child = 0;
  std::thread([&] {
    platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
    platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
    twice = ThreadNice();
    std::thread([&] {
      platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
      child = ThreadNice();
    }).join();
  }).join();
  EXPECT_EQ(twice, expected);
  EXPECT_EQ(child, expected);
}

}  // namespace
