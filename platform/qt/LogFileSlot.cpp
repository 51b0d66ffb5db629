#include "platform/qt/LogFileSlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>

namespace platform {

std::string CLogFileSlot::GetFolder() {
  // Only an absolute XDG_STATE_HOME counts; a relative one is ignored as the XDG rules say.
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.local/state";
  return (base + "/QuillmoorPro").toStdString();
}

CLogFileSlot::CLogFileSlot() {
  QString folder = QString::fromStdString(GetFolder());
  if (!QDir().mkpath(folder)) return;
  auto lock = std::make_unique<QLockFile>(folder + "/" + kFileName + ".lock");
  // A lock left by a crashed instance is stale (its process is gone) and taken over.
  if (lock->tryLock(0)) {
    m_lock = std::move(lock);
    QString path = folder + "/" + kFileName;
    QString previous = path + ".1";
    if (QFile::exists(path)) {
      QFile::remove(previous);
      QFile::rename(path, previous);
    }
    m_path = path.toStdString();
    return;
  }
  m_path = QString("%1/quillmoor-%2.log").arg(folder).arg(QCoreApplication::applicationPid()).toStdString();
}

CLogFileSlot::~CLogFileSlot() = default;

}  // namespace platform
