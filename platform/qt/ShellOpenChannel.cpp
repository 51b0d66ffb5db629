/*
 * Passes a path from a newly started instance to the one already running, over a local socket. The
 * sender writes the path and a newline, and the listener replies with kAnswer before its handler
 * runs. HandOver has to be tried before Listen, because Listen removes a socket of the same name
 * when it cannot take the name at once.
 */
#include "platform/qt/ShellOpenChannel.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

#include "platform/qt/Settings.h"

namespace platform {
namespace {
constexpr char kAnswer[] = "ok\n";
// Limits a line whose newline has not arrived yet, so a sender that never ends its line cannot
// make the buffer grow without end.
constexpr int kMaxPathBytes = 64 * 1024;
}  // namespace

// Defined here, where QLocalServer is a complete type, as the unique_ptr member needs for deleting
// it.
CShellOpenChannel::CShellOpenChannel() = default;
CShellOpenChannel::~CShellOpenChannel() = default;

QString CShellOpenChannel::Name() {
  QByteArray file = OpenSettings()->fileName().toUtf8();
  // Sixteen hex digits keep the name short and free of the slashes in the file path, while another
  // settings file gives another name.
  QByteArray hash = QCryptographicHash::hash(file, QCryptographicHash::Sha1).toHex().left(16);
  return QString("quillmoor-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

bool CShellOpenChannel::HandOver(const std::string& path, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(Name());
  // The timeout applies to each wait separately, so the whole exchange can take longer than
  // timeoutMs.
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(QByteArray::fromStdString(path) + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QByteArray answer;
  // The answer may arrive in pieces; reading goes on until its newline is there.
  while (!answer.contains('\n')) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    answer += socket.readAll();
  }
  return answer == kAnswer;
}

bool CShellOpenChannel::Listen(OpenHandler handler) {
  m_handler = std::move(handler);
  m_server = std::make_unique<QLocalServer>();
  // The access option only affects a later listen(), so it is set first.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(Name())) {
    // A socket file without an instance behind it (HandOver failed before we got here).
    QLocalServer::removeServer(Name());
    if (!m_server->listen(Name())) return false;
  }
  connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
    // Several connections may be waiting when the signal is handled, so all of them are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // One read may hold only part of a line; the rest waits in a property of the socket,
        // separately for each sender.
        QByteArray data = socket->property("pending").toByteArray() + socket->readAll();
        int end = data.indexOf('\n');
        if (end < 0) {
          if (data.size() > kMaxPathBytes) socket->abort();
          else socket->setProperty("pending", data);
          return;
        }
        std::string path = data.left(end).toStdString();
        socket->setProperty("pending", QByteArray());
        socket->write(kAnswer);
        socket->flush();
        // The sender is answered first; the open (maybe a long import) runs from the event loop.
        QTimer::singleShot(0, this, [this, path] {
          // An empty path is still answered with kAnswer but does not reach the handler.
          if (m_handler && !path.empty()) m_handler(path);
        });
      });
    }
  });
  return true;
}

}  // namespace platform
