#include "platform/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool SetCurrentThreadPriority(ThreadPriority priority) {
  int delta = 0;
  switch (priority) {
    case ThreadPriority::Lowest: delta = 10; break;
    case ThreadPriority::BelowNormal: delta = 5; break;
    case ThreadPriority::Normal: delta = 0; break;
    case ThreadPriority::AboveNormal: delta = -5; break;
    case ThreadPriority::Highest: delta = -10; break;
  }
  const int savedErrno = errno;
  errno = 0;
  // The process's nice value is the main thread's: on Linux PRIO_PROCESS with 0 would name the
  // calling thread, and a thread starts with its creator's value, so priorities would pile up.
  int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (base == -1 && errno != 0) base = 0;
  int nice = base + delta;
  if (nice > 19) nice = 19;
  if (nice < -20) nice = -20;
  // On Linux a thread id names one thread for setpriority.
  const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
  const bool ok = setpriority(PRIO_PROCESS, tid, nice) == 0;
  errno = savedErrno;
  return ok;
}

}  // namespace platform
