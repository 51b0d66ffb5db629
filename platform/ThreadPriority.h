#pragma once
// Scheduling priority of the calling thread, through its nice value. Best effort: raising the
// priority usually needs privileges, and a refusal is not an error for the caller.
namespace platform {

enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest };

// Sets the calling thread's nice value relative to the process's; true when the system accepted it.
bool SetCurrentThreadPriority(ThreadPriority priority);

}  // namespace platform
