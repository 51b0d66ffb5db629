#pragma once
// SIGTERM and SIGINT as a request from the event loop: the handler only writes to a pipe, and the
// callback runs on the interface thread like any other event.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform {

// A write into a pipe or socket whose reader has gone fails with EPIPE instead of ending the process
// by SIGPIPE (with every open project's unsaved changes). For the whole process, from its start.
void IgnoreBrokenPipes();

class CTerminationSignals : public QObject {
public:
  // Installs the signal handlers; the callback runs once per signal received.
  explicit CTerminationSignals(std::function<void()> onSignal);
  // Restores the default handling.
  ~CTerminationSignals() override;
  CTerminationSignals(const CTerminationSignals&) = delete;
  CTerminationSignals& operator=(const CTerminationSignals&) = delete;

private:
  std::function<void()> m_onSignal;
  QSocketNotifier* m_notifier = nullptr;
};

}  // namespace platform
