#pragma once
// The lines that explain an operation's problems, as its summary box gives them after the fixed text.
#include <cstdint>
#include <string>
#include <vector>

// Gathers an operation's errors and warnings as they are reported. The lines that explain are the
// operation's errors when it reported any, else its warnings: an error says why the operation
// failed, and the warnings before it are what it got past. The first kShownLines of them are kept,
// in their order; how many more there were is counted.
class CProblemSummary {
public:
  static constexpr std::uint32_t kShownLines = 5;

  void AddError(const char* text) { Add(m_errors, text); }
  void AddWarning(const char* text) { Add(m_warnings, text); }
  void Clear();

  // The explaining lines, one a line, then "... and N more." when there were more; empty when the
  // operation reported no problem.
  std::string GetLines() const;
  // The first error; empty when there was none.
  std::string GetFirstError() const { return m_errors.shown.empty() ? std::string() : m_errors.shown.front(); }

private:
  struct CKind {
    std::vector<std::string> shown;
    std::uint32_t count = 0;
  };
  static void Add(CKind& kind, const char* text);
  CKind m_errors;
  CKind m_warnings;
};
