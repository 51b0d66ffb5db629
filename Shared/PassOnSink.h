#pragma once
// An operation's own message sink in front of a shared one (the log).
#include "Shared/MessageSink.h"
#include "Shared/ProblemSummary.h"

// Each message is passed on at once, and the flags say only what this operation reported: an error
// another thread logged before or meanwhile (a thumbnail that does not decode) is no failure of the
// operation. Keeps no messages but the lines that explain its problems, which the operation's
// summary gives as its reason; the thread of the operation reports into it, and the interface
// thread reads it once the operation is over.
class CPassOnSink : public CMessageSink {
public:
  explicit CPassOnSink(CMessageSink* to) : m_to(to) {}

  // What explains this operation's problems (CProblemSummary); empty when there was none.
  std::string GetProblemLines() const { return m_problems.GetLines(); }
  // The first error this operation reported; empty when there was none.
  std::string GetFirstError() const { return m_problems.GetFirstError(); }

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
  CProblemSummary m_problems;
};
