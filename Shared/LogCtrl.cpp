/*
 * Sends each message to the pane through AppendText and to the log file, then to the base sink,
 * which keeps it and sets its flag. A message that arrives while no operation is open first gets a
 * header of its own; Header opens an operation and FinishOperation closes it. The private helpers
 * take no lock themselves and rely on their caller holding m_lock.
 */
#include "Shared/LogCtrl.h"

#include <ctime>

#include "Shared/PassOnSink.h"
#include "platform/MessageBox.h"

CLogCtrl::~CLogCtrl() { CloseLogFile(); }

bool CLogCtrl::OpenLogFile(const std::string& path) {
  CCritSecLock lock(m_lock);
  if (m_file) std::fclose(m_file);
  // A failed open leaves m_file null, and WriteFileLine then does nothing.
  m_file = std::fopen(path.c_str(), "w");
  return m_file != nullptr;
}

void CLogCtrl::CloseLogFile() {
  CCritSecLock lock(m_lock);
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

// Flushed after every line, so the file is complete up to the last message even when the program
// ends abruptly.
void CLogCtrl::WriteFileLine(const std::string& line) {
  if (!m_file) return;
  std::fputs(line.c_str(), m_file);
  std::fputc('\n', m_file);
  std::fflush(m_file);
}

void CLogCtrl::WriteFileHeader(const std::string& text) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // When the time can't be converted, stamp stays empty and the header line starts with "[]".
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  WriteFileLine("");
  WriteFileLine(FormatText("[%s] %s", stamp, text.c_str()));
  m_operationOpen = true;
  m_nextName.clear();
}

void CLogCtrl::OpenMessageHeader() {
  if (m_operationOpen) return;
  // Header takes m_lock again, which needs the lock to be re-entrant. It also clears
  // m_messageHeader, so the flag is set only after the call.
  Header(m_nextName.empty() ? "Messages" : m_nextName);
  m_messageHeader = true;
}

void CLogCtrl::Header(const std::string& text) {
  CCritSecLock lock(m_lock);
  AppendText(("\r\n" + text + "\r\n").c_str(), kBlack, true);
  WriteFileHeader(text);
  m_messageHeader = false;
}

void CLogCtrl::NameNextMessages(const std::string& name) {
  CCritSecLock lock(m_lock);
  // Only a header that the log opened itself is closed here. During a long operation
  // m_operationOpen stays true, so its messages remain under its own header.
  if (m_messageHeader) m_operationOpen = false;
  m_messageHeader = false;
  m_nextName = name;
}

std::string CLogCtrl::ProblemsBoxText(const std::string& lines) {
  return lines.empty() ? std::string(kProblemsText) : kProblemsText + std::string("\n\n") + lines;
}

void CLogCtrl::FinishOperation(bool showBox) {
  bool problems;
  std::string lines;
  {
    CCritSecLock lock(m_lock);
    // Flags and lines are copied out before they are cleared, because the box is built after the
    // lock is released.
    problems = m_error || m_warning;
    lines = m_problems.GetLines();
    m_problems.Clear();
    // Qualified on purpose: the virtual Reset would call FinishOperation again.
    CMessageSink::Reset();
    m_operationOpen = false;
    m_nextName.clear();
  }
  // The box waits for the user; a thread that logs meanwhile must not wait for the box.
  if (showBox && problems)
    platform::ShowMessageBox("Quillmoor Pro", ProblemsBoxText(lines), platform::MessageBoxIcon::Warning);
}

void CLogCtrl::FinishOperation(const CPassOnSink& own, bool showBox) {
  {
    CCritSecLock lock(m_lock);
    m_problems.Clear();
    CMessageSink::Reset();
    m_operationOpen = false;
    m_nextName.clear();
  }
  if (!showBox || !(own.m_error || own.m_warning)) return;
  platform::ShowMessageBox("Quillmoor Pro", ProblemsBoxText(own.GetProblemLines()), platform::MessageBoxIcon::Warning);
}

void CLogCtrl::Reset() { FinishOperation(true); }

void CLogCtrl::Canceled() {
  CCritSecLock lock(m_lock);
  OpenMessageHeader();
  WriteFileLine("Operation canceled");
  AppendText("Operation canceled.\n", kBlack, true);
  CMessageSink::Canceled();
}

void CLogCtrl::Problem(const char* text, const char* location, std::uint32_t colour) {
  OpenMessageHeader();
  // The pane gets the text and location in separate colours, while line gathers both for the file:
  // "Bad cell" with "12:A.cpp" is written as "Bad cell (12:A.cpp)".
  std::string line = text ? text : "";
  AppendText(line.c_str(), colour, false);
  if (location) {
    std::string where = FormatText(" (%s)", location);
    AppendText(where.c_str(), kBlack, false);
    line += where;
  }
  AppendText("\n", kBlack, false);
  WriteFileLine(line);
}

void CLogCtrl::Error(const char* text, const char* location) {
  CCritSecLock lock(m_lock);
  Problem(text, location, kErrorColour);
  m_problems.AddError(text);
  CMessageSink::Error(text, location);
}

void CLogCtrl::Warning(const char* text, const char* location) {
  CCritSecLock lock(m_lock);
  Problem(text, location, kWarningColour);
  m_problems.AddWarning(text);
  CMessageSink::Warning(text, location);
}

void CLogCtrl::Info(const char* text, const char* location) {
  CCritSecLock lock(m_lock);
  OpenMessageHeader();
  AppendText(text ? text : "", kBlack, false);
  AppendText("\n", kBlack, false);
  WriteFileLine(text ? text : "");
  CMessageSink::Info(text, location);
}
