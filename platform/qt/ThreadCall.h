#pragma once
// Calls handed from one thread to the event loop of another. The call and what it carries travel
// through a mutex of ours, so everything the sending thread wrote before the hand-over is visible to
// the call (and to ThreadSanitizer, which cannot see the locks inside Qt's event queue); Qt's queue
// carries only a wake-up without data.
#include <functional>

class QObject;

namespace platform {

// Runs call later on the thread of receiver, from its event loop, in the order posted; dropped if
// receiver is destroyed first. The receiver must outlive this call itself.
void PostToThread(QObject* receiver, std::function<void()> call);

// Runs call on the thread of receiver and waits for it; on that thread it runs at once. The receiver
// must outlive the wait.
void CallOnThread(QObject* receiver, std::function<void()> call);

}  // namespace platform
