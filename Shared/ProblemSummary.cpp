/*
 * Keeps the first few error and warning texts apart while counting all of them, then joins those
 * of the kind that explains the outcome.
 */
#include "Shared/ProblemSummary.h"

#include "Shared/StringHelpers.h"

void CProblemSummary::Add(CKind& kind, const char* text) {
  ++kind.count;
  if (kind.shown.size() < kShownLines) kind.shown.emplace_back(text ? text : "");
}

void CProblemSummary::Clear() {
  m_errors = CKind();
  m_warnings = CKind();
}

std::string CProblemSummary::GetLines() const {
  const CKind& kind = m_errors.count > 0 ? m_errors : m_warnings;
  std::string lines;
  for (const std::string& line : kind.shown) lines += (lines.empty() ? "" : "\n") + line;
  // With 7 errors shown holds 5, so the last line reads "... and 2 more."
  if (kind.count > kind.shown.size())
    lines += FormatText("\n... and %u more.", kind.count - static_cast<std::uint32_t>(kind.shown.size()));
  return lines;
}
