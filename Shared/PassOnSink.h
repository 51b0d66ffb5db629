#pragma once
// An operation's own message sink in front of a shared one (the log).
#include "Shared/MessageSink.h"

// Each message is passed on at once, and the flags say only what this operation reported: an error
// another thread logged before or meanwhile (a thumbnail that does not decode) is no failure of the
// operation. Keeps no messages but the text of its first problem (the first error, else the first
// warning), which the operation's summary gives as its reason; the thread of the operation reports
// into it, and the interface thread reads it once the operation is over.
class CPassOnSink : public CMessageSink {
public:
  explicit CPassOnSink(CMessageSink* to) : m_to(to) {}

  // The first error this operation reported, else its first warning; empty when there was none.
  const std::string& GetFirstProblem() const { return m_firstError.empty() ? m_firstWarning : m_firstError; }
  // The first error this operation reported; empty when there was none.
  const std::string& GetFirstError() const { return m_firstError; }

  void Reset() override;
  void Canceled() override;
  void Error(const char* text, const char* location) override;
  void Warning(const char* text, const char* location) override;
  void Info(const char* text, const char* location) override;
  using CMessageSink::Error;
  using CMessageSink::Info;
  using CMessageSink::Warning;

private:
  CMessageSink* m_to;
  std::string m_firstError;
  std::string m_firstWarning;
};
