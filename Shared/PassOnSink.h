#pragma once
// An operation's own message sink in front of a shared one (the log).
#include "Shared/MessageSink.h"

// Each message is passed on at once, and the flags say only what this operation reported: an error
// another thread logged before or meanwhile (a thumbnail that does not decode) is no failure of the
// operation. Keeps no messages, so the thread of the operation may report into it while the shared
// sink serialises its own.
class CPassOnSink : public CMessageSink {
public:
  explicit CPassOnSink(CMessageSink* to) : m_to(to) {}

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
};
