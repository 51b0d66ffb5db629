#pragma once
// SIGTERM and SIGINT as a request from the event loop: the handler only writes to a pipe, and the
// callback runs on the interface thread like any other event.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform {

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
