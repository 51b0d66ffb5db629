/*
 * Records an operation's errors, warnings and cancel in its own flags and summary, then hands each
 * on to the shared sink if there is one; an info message leaves no trace here.
 */
#include "Shared/PassOnSink.h"

void CPassOnSink::Reset() {
  m_canceled = m_error = m_warning = false;
  m_problems.Clear();
}

void CPassOnSink::Canceled() {
  m_canceled = true;
  if (m_to) m_to->Canceled();
}

void CPassOnSink::Error(const char* text, const char* location) {
  m_problems.AddError(text);
  m_error = true;
  if (m_to) m_to->Error(text, location);
}

void CPassOnSink::Warning(const char* text, const char* location) {
  m_problems.AddWarning(text);
  m_warning = true;
  if (m_to) m_to->Warning(text, location);
}

void CPassOnSink::Info(const char* text, const char* location) {
  if (m_to) m_to->Info(text, location);
}
