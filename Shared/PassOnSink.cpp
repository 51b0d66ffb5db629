#include "Shared/PassOnSink.h"

void CPassOnSink::Reset() {
  m_canceled = m_error = m_warning = false;
  m_firstError.clear();
  m_firstWarning.clear();
}

void CPassOnSink::Canceled() {
  m_canceled = true;
  if (m_to) m_to->Canceled();
}

void CPassOnSink::Error(const char* text, const char* location) {
  if (!m_error && text) m_firstError = text;
  m_error = true;
  if (m_to) m_to->Error(text, location);
}

void CPassOnSink::Warning(const char* text, const char* location) {
  if (!m_warning && text) m_firstWarning = text;
  m_warning = true;
  if (m_to) m_to->Warning(text, location);
}

void CPassOnSink::Info(const char* text, const char* location) {
  if (m_to) m_to->Info(text, location);
}
