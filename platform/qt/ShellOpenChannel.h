#pragma once
// How a second start of the program hands its path to the instance already running: the running
// instance listens on a local socket named after the user and the settings file; a start with
// "--shell-open PATH" sends PATH there and, once the instance confirms, ends.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace platform {

class CShellOpenChannel : public QObject {
public:
  using OpenHandler = std::function<void(const std::string& path)>;

  CShellOpenChannel();
  ~CShellOpenChannel() override;

  // The socket name: one per user and settings file.
  static QString Name();
  // Sends the path to a running instance; true once that instance took it.
  static bool HandOver(const std::string& path, int timeoutMs);

  // Takes over the name (a stale socket left by a crash is removed) and calls the handler with
  // each path handed over, from the event loop. False when the name cannot be taken.
  bool Listen(OpenHandler handler);

private:
  std::unique_ptr<QLocalServer> m_server;
  OpenHandler m_handler;
};

}  // namespace platform
