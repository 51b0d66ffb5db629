/*
 * Turns each event into a line that is shown, written to the log file if one is open, and then
 * recorded by the base sink. One lock spans these steps, so lines from different threads do not
 * mix and Reset sees flags that match them.
 */
#include "DVD/source/LogCtrl.h"

#include "platform/MessageBox.h"

CMessageSink* g_logSink = nullptr;

CLogCtrl::~CLogCtrl() { CloseLogFile(); }

bool CLogCtrl::OpenLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_file) std::fclose(m_file);
  m_file = std::fopen(path.c_str(), "w");
  return m_file != nullptr;
}

void CLogCtrl::CloseLogFile() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

// The caller holds m_lock. It is not recursive, so a ShowLine override must not log through this
// object.
void CLogCtrl::Append(std::uint32_t type, const std::string& line) {
  ShowLine(type, line);
  if (m_file) {
    std::fputs(line.c_str(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
  }
}

void CLogCtrl::Reset() {
  // The flags are read under the lock, but the box is shown without it, so that other threads can
  // log meanwhile.
  bool problems;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    problems = m_error || m_warning;
  }
  if (problems)
    platform::ShowMessageBox("Quillmoor Pro", kProblemsText, platform::MessageBoxIcon::Warning);
  std::lock_guard<std::mutex> lock(m_lock);
  CMessageSink::Reset();
}

void CLogCtrl::Canceled() {
  std::lock_guard<std::mutex> lock(m_lock);
  Append(LOG_CANCELED, "Operation canceled.");
  CMessageSink::Canceled();
}

void CLogCtrl::Error(const char* text, const char* location) {
  std::lock_guard<std::mutex> lock(m_lock);
  std::string line = text ? text : "";
  if (location) line += FormatText(" (%s)", location);
  Append(LOG_ERROR, line);
  CMessageSink::Error(text, location);
}

void CLogCtrl::Warning(const char* text, const char* location) {
  std::lock_guard<std::mutex> lock(m_lock);
  Append(LOG_WARNING, text ? text : "");
  CMessageSink::Warning(text, location);
}

void CLogCtrl::Info(const char* text, const char* location) {
  std::lock_guard<std::mutex> lock(m_lock);
  Append(LOG_INFO, text ? text : "");
  CMessageSink::Info(text, location);
}
