/*
 * Runs a worker on its own thread and feeds it commands through a queue. PostCommand queues and
 * returns; SendCommand queues and blocks until ReplyCommand answers its sequence number or the
 * thread ends. m_objectLock guards the thread handle, m_queueLock the queue, and m_replyLock the
 * running flag, the exit code and the single reply slot. The queue and reply locks are never held
 * together.
 */
#include "Shared/WorkerThread.h"

#include <system_error>

// Join only waits and asks nothing of the worker, so Run must be about to return by itself or have
// been ended through StopThread.
CWorkerThread::~CWorkerThread() {
  Join();
  ClearCommands();
  DeleteCritSec(m_objectLock);
}

bool CWorkerThread::Start() {
  CCritSecLock lock(m_objectLock);
  // A thread that has finished stays joinable until Join, so a restart needs a Join first.
  if (m_thread.joinable()) return false;
  {
    std::lock_guard<std::mutex> reply(m_replyLock);
    // Set before the thread exists: set later, it could overwrite the false of a Run that returns
    // at once, and senders would wait for good.
    m_running = true;
  }
  try {
    m_thread = std::thread(&CWorkerThread::ThreadProc, this);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> reply(m_replyLock);
    m_running = false;
    return false;
  }
  return true;
}

int CWorkerThread::ThreadProc(CWorkerThread* worker) {
  int exitCode = worker->Run();
  {
    std::lock_guard<std::mutex> reply(worker->m_replyLock);
    worker->m_running = false;
    worker->m_exitCode = exitCode;
  }
  // A sender still waiting learns that no answer will come.
  worker->m_replyCv.notify_all();
  return exitCode;
}

void CWorkerThread::PostCommand(std::int32_t type, std::int64_t argument) {
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(CWorkerCommand{type, argument, false, 0});
  }
  m_workEvent.Set();
}

std::int64_t CWorkerThread::SendCommand(std::int32_t type, std::int64_t argument) {
  // Held until the answer is in, as the one reply slot serves one sender at a time.
  std::lock_guard<std::mutex> send(m_sendLock);
  {
    std::lock_guard<std::mutex> reply(m_replyLock);
    if (!m_running) return 0;
  }
  std::uint64_t sequence;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    sequence = ++m_nextSequence;
    m_queue.push_back(CWorkerCommand{type, argument, true, sequence});
  }
  m_workEvent.Set();
  std::unique_lock<std::mutex> reply(m_replyLock);
  // The sequence ties the answer to this command: a reply to command 3 does not wake the sender of
  // command 4 for good.
  m_replyCv.wait(reply, [&] { return (m_replied && m_replySequence == sequence) || !m_running; });
  if (m_replied && m_replySequence == sequence) {
    m_replied = false;
    return m_replyValue;
  }
  reply.unlock();
  // The thread ended without taking the command: it must not reach a thread started later.
  std::lock_guard<std::mutex> lock(m_queueLock);
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if (it->wantsReply && it->sequence == sequence) {
      m_queue.erase(it);
      break;
    }
  }
  return 0;
}

std::int64_t CWorkerThread::SendStartCommand(CWorkerThread* worker) {
  return worker->SendCommand(kWorkerCommandStart, 0);
}

// Does not wait: false means that the queue is empty right now.
bool CWorkerThread::GetCommand(CWorkerCommand& command) {
  std::lock_guard<std::mutex> lock(m_queueLock);
  if (m_queue.empty()) return false;
  command = m_queue.front();
  m_queue.pop_front();
  return true;
}

void CWorkerThread::ReplyCommand(const CWorkerCommand& command, std::int64_t value) {
  if (!command.wantsReply) return;
  {
    std::lock_guard<std::mutex> reply(m_replyLock);
    m_replySequence = command.sequence;
    m_replyValue = value;
    m_replied = true;
  }
  m_replyCv.notify_all();
}

void CWorkerThread::ClearCommands() {
  // Taken out under the lock and answered after it is released, as ReplyCommand takes the reply
  // lock.
  std::deque<CWorkerCommand> dropped;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    dropped.swap(m_queue);
  }
  // A sender waiting for a dropped command gets 0; it would otherwise wait until the thread ends.
  for (const CWorkerCommand& command : dropped)
    if (command.wantsReply) ReplyCommand(command, 0);
}

void CWorkerThread::ClearCommands(const std::function<bool(const CWorkerCommand&)>& drop) {
  std::deque<CWorkerCommand> dropped;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    std::deque<CWorkerCommand> kept;
    // drop runs with m_queueLock held, so it must not call back into the queue's methods. Kept
    // commands stay in order.
    for (const CWorkerCommand& command : m_queue) (drop(command) ? dropped : kept).push_back(command);
    m_queue.swap(kept);
  }
  for (const CWorkerCommand& command : dropped)
    if (command.wantsReply) ReplyCommand(command, 0);
}

void CWorkerThread::Join() {
  // Moved out under the lock so that the wait happens without it; a second Join finds no thread
  // and returns.
  std::thread thread;
  {
    CCritSecLock lock(m_objectLock);
    thread.swap(m_thread);
  }
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();  // a worker that joins itself cannot wait for its own end
  else
    thread.join();
}

void CWorkerThread::StopThread() {
  // Returns from SendCommand once the quit is answered or the thread has ended; Join then waits
  // for the thread itself.
  if (HasThread() && IsRunning()) SendCommand(kWorkerCommandQuit, 0);
  Join();
}

bool CWorkerThread::IsRunning() const {
  std::lock_guard<std::mutex> reply(m_replyLock);
  return m_running;
}

bool CWorkerThread::HasThread() {
  CCritSecLock lock(m_objectLock);
  return m_thread.joinable();
}

std::size_t CWorkerThread::GetQueuedCount() const {
  std::lock_guard<std::mutex> lock(m_queueLock);
  return m_queue.size();
}

int CWorkerThread::GetExitCode() const {
  std::lock_guard<std::mutex> reply(m_replyLock);
  return m_exitCode;
}
