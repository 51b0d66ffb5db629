#pragma once
// Threads of the program: each is an object with a first-in first-out queue of commands. The owner
// drives it only by commands: PostCommand queues one and returns, SendCommand queues one and waits
// for the thread's 64-bit reply. Command 1 means quit for every worker; other types are the
// subclass's own. The subclass supplies Run, the thread's body, shaped like this:
//
//   set the thread's priority;
//   loop: take a command (GetCommand) and act on it, answering it with ReplyCommand (returning 0
//   after command 1); when there is nothing to do, WaitForWork; otherwise do one unit of work.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "Shared/CritSec.h"
#include "platform/Event.h"

// Command ids every worker knows. A subclass numbers its own commands in an enum of its own; its 3,
// when it has one, is what SendStartCommand sends.
enum WorkerCommandId : std::int32_t {
  kWorkerCommandQuit = 1,
  kWorkerCommandStart = 3,
};

struct CWorkerCommand {
  std::int32_t type = 0;
  std::int64_t argument = 0;
  bool wantsReply = false;
  std::uint64_t sequence = 0;  // which SendCommand a reply belongs to
};

class CWorkerThread {
public:
  CWorkerThread() = default;
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;
  // Waits for the thread to end without sending the quit command and drops the commands still
  // queued. A subclass destructor stops its thread (StopThread) before this runs.
  virtual ~CWorkerThread();

  // Creates the thread when there is none; true only when this call created it.
  bool Start();
  void PostCommand(std::int32_t type, std::int64_t argument);
  // Waits until the thread answers the command. Returns 0 without queueing anything when the thread
  // is not running, and 0 when it ends without answering (the command then leaves the queue).
  // Concurrent senders take turns. A sender may hold a lock of its own while it waits; the receiving
  // thread must then never need that lock to answer, or both wait for ever.
  std::int64_t SendCommand(std::int32_t type, std::int64_t argument);
  // Sends the start command (3, argument 0) and returns the reply.
  static std::int64_t SendStartCommand(CWorkerThread* worker);
  // Drops every queued command without running it; a command already taken still completes. A
  // dropped command that was sent is answered with 0.
  void ClearCommands();
  // Drops the queued commands for which drop returns true, the others keep their order. A dropped
  // command that was sent is answered with 0.
  void ClearCommands(const std::function<bool(const CWorkerCommand&)>& drop);
  // Waits for the thread to end; after it a new Start may create a new thread.
  void Join();
  // Sends the quit command when the thread still runs, then joins it. Returns at once when the
  // thread was never started or its Run has already returned.
  void StopThread();

  // True from Start until Run has returned.
  bool IsRunning() const;
  // True while a thread exists that was not joined yet (it may have ended).
  bool HasThread();
  std::size_t GetQueuedCount() const;
  // Run's result of the last thread that ended.
  int GetExitCode() const;

protected:
  virtual int Run() = 0;
  // The oldest queued command, removed from the queue; false when the queue is empty.
  bool GetCommand(CWorkerCommand& command);
  // Answers a command that wants a reply; a command that wants none is not answered.
  void ReplyCommand(const CWorkerCommand& command, std::int64_t value);
  // Waits without a time limit until a command is queued.
  void WaitForWork() { m_workEvent.Wait(); }

  // Guards thread creation; subclasses use it as the lock of their own shared state.
  CCritSec m_objectLock;
  // Set whenever a command is queued.
  platform::CAutoResetEvent m_workEvent;

private:
  static int ThreadProc(CWorkerThread* worker);

  std::thread m_thread;

  mutable std::mutex m_queueLock;
  std::deque<CWorkerCommand> m_queue;
  std::uint64_t m_nextSequence = 0;

  // One sender at a time waits for a reply.
  std::mutex m_sendLock;
  // Guards the reply and the running flag; the reply waits on it.
  mutable std::mutex m_replyLock;
  std::condition_variable m_replyCv;
  std::uint64_t m_replySequence = 0;
  bool m_replied = false;
  std::int64_t m_replyValue = 0;
  bool m_running = false;
  int m_exitCode = 0;
};
