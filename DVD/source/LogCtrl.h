#pragma once
// The log behind the process-wide message sink: shows each message as it arrives (the log pane of
// the application overrides ShowLine), appends it to the log file and keeps it like the base sink.
// Appends are serialised because any thread may log.
#include <cstdio>
#include <mutex>
#include <string>

#include "DVD/source/MessageSink.h"

class CLogCtrl : public CMessageSink {
public:
  CLogCtrl() = default;
  ~CLogCtrl() override;

  // Empties (creates) the log file; lines are appended to it from now on.
  bool OpenLogFile(const std::string& path);
  void CloseLogFile();

  // Ends the current operation: shows the problem box when errors or warnings were logged since the
  // last reset, then clears the flags and the kept messages.
  void Reset() override;
  void Canceled() override;
  void Error(const char* text, const char* location) override;
  void Warning(const char* text, const char* location) override;
  void Info(const char* text, const char* location) override;
  using CMessageSink::Error;
  using CMessageSink::Info;
  using CMessageSink::Warning;

  static constexpr const char* kProblemsText =
      "There were problems performing the operation. Please examine the log for details.";

protected:
  // Shows one line; type is a LogMessageType. The base shows nothing.
  virtual void ShowLine(std::uint32_t type, const std::string& line) {}

private:
  void Append(std::uint32_t type, const std::string& line);
  std::mutex m_lock;
  std::FILE* m_file = nullptr;
};

// The process-wide sink of the log; null while there is no log.
extern CMessageSink* g_logSink;
