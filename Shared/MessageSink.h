#pragma once
// The reporting interface of every model operation. Reports are formatted texts, so the string
// helpers (FormatText and the rest) come with it.
#include <atomic>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>

#include "Shared/DynArray.h"
#include "Shared/StringHelpers.h"

class CProgressSink;

enum LogMessageType : std::uint32_t {
  LOG_ERROR = 1,
  LOG_WARNING = 2,
  LOG_CANCELED = 3,
  LOG_INFO = 4,
};

struct CLogMessage {
  std::uint32_t type = LOG_INFO;
  std::optional<std::string> text;
  std::optional<std::string> location;
};

// Keeps every message received since the last Reset; derived sinks (the log pane) show each message
// and then call the base operation. Callers read the flags directly.
//
// The base sink is not thread-safe: its list of kept messages has no lock, so a sink is used by one
// thread at a time (an operation and the sink passed into it). Only the three flags may be read from
// another thread while it reports. A sink that several threads report into serialises its own
// overrides before calling the base (CLogCtrl does).
class CMessageSink {
public:
  CMessageSink() = default;
  CMessageSink(const CMessageSink&) = delete;
  CMessageSink& operator=(const CMessageSink&) = delete;
  virtual ~CMessageSink() = default;

  virtual void Reset();
  virtual void Canceled();
  virtual void Error(const char* text, const char* location);
  virtual void Warning(const char* text, const char* location);
  virtual void Info(const char* text, const char* location);

  void Error(const std::string& text, const std::string& location) { Error(text.c_str(), location.c_str()); }
  void Warning(const std::string& text, const std::string& location) { Warning(text.c_str(), location.c_str()); }
  void Info(const std::string& text, const std::string& location) { Info(text.c_str(), location.c_str()); }
  // The location is the line that calls, as MakeSourceLocation gives it.
  void Error(const std::string& text, std::source_location where = std::source_location::current());
  void Warning(const std::string& text, std::source_location where = std::source_location::current());
  void Info(const std::string& text, std::source_location where = std::source_location::current());

  const COwningArray<CLogMessage>& GetMessages() const { return m_messages; }
  // Texts of the kept messages of one type, in arrival order (for callers without a log window).
  bool HasMessage(std::uint32_t type, const std::string& text) const;

  // Read by the interface thread while any thread may log through a derived sink.
  std::atomic<bool> m_canceled{false};
  std::atomic<bool> m_error{false};
  std::atomic<bool> m_warning{false};

private:
  void Keep(std::uint32_t type, const char* text, const char* location);
  COwningArray<CLogMessage> m_messages;
};

// "%d:%s": source line and the file name without its folders.
std::string MakeSourceLocation(const char* fileName, int line);
std::string MakeSourceLocation(std::source_location where);

// Sends the messages a sink kept to another sink, in their order (messages kept aside while an
// attempt may still be retried).
void ForwardMessages(const CMessageSink& from, CMessageSink& to);
