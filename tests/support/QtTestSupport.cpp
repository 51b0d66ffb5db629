/*
 * Redirects two process-wide hooks for the life of an object, the user path of INI settings and
 * the answerer of message boxes, and puts the previous ones back on destruction. Requests are
 * recorded and answers taken under one mutex, so boxes may come from other threads than the one
 * reading the record.
 */
#include "tests/support/QtTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <fstream>
#include <sstream>

#include "platform/qt/Settings.h"

namespace testsupport {

SettingsSandbox::SettingsSandbox() {
  // QSettings does not tell its folder; a probe file's name does: <folder>/<org>/<app>.ini.
  QSettings probe(QSettings::IniFormat, QSettings::UserScope, "probe", "probe");
  // Two steps up from the probe's name: <folder>/probe/probe.ini gives <folder>/probe here, and
  // the next line gives <folder>, the level setPath expects.
  m_previousPath = QFileInfo(probe.fileName()).dir().absolutePath();
  m_previousPath = QFileInfo(m_previousPath).absolutePath();
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_dir.Path().string()));
}

SettingsSandbox::~SettingsSandbox() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_previousPath); }

std::filesystem::path SettingsSandbox::IniPath() const {
  return m_dir.Path() / platform::kSettingsOrganization / (std::string(platform::kSettingsApplication) + ".ini");
}

std::string SettingsSandbox::IniText() const {
  std::ifstream in(IniPath());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

MessageBoxAnswers::MessageBoxAnswers() {
  m_previous = CMessageBox::SetAnswerer([this](const CMessageBoxRequest& request) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_shown.push_back({request, std::this_thread::get_id()});
    // An empty queue is no error: the box gets its default answer, and the request is already
    // recorded by then.
    if (m_answers.empty()) return CMessageBox::LeastChangingAnswer(request.buttons);
    MessageBoxAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  });
}

MessageBoxAnswers::~MessageBoxAnswers() { CMessageBox::SetAnswerer(std::move(m_previous)); }

void MessageBoxAnswers::Push(MessageBoxAnswer answer) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_answers.push_back(answer);
}

// Returns a copy, so the caller can go through it while further boxes are being recorded.
std::vector<MessageBoxAnswers::Shown> MessageBoxAnswers::Boxes() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_shown;
}

std::vector<std::string> MessageBoxAnswers::Texts() const {
  std::lock_guard<std::mutex> lock(m_lock);
  std::vector<std::string> texts;
  for (const Shown& s : m_shown) texts.push_back(s.request.text);
  return texts;
}

}  // namespace testsupport
