/*
 * Keeps each message as a heap object in m_messages, in arrival order, and raises a flag for
 * errors, warnings and cancellations. The std::string overloads go through the virtual const char*
 * ones, so a derived sink's overrides receive those messages too.
 */
#include "Shared/MessageSink.h"

#include <cstring>

void CMessageSink::Keep(std::uint32_t type, const char* text, const char* location) {
  auto* m = new CLogMessage;
  m->type = type;
  // A null text leaves the optional empty, which differs from an empty string: HasMessage never
  // matches it.
  if (text) m->text = text;
  if (location) m->location = location;
  m_messages.Add(m);
}

void CMessageSink::Reset() {
  m_canceled = m_error = m_warning = false;
  // Deletes the messages, so pointers taken from GetMessages() dangle afterwards.
  m_messages.Clear();
}

void CMessageSink::Canceled() {
  Keep(LOG_CANCELED, nullptr, nullptr);
  m_canceled = true;
}

void CMessageSink::Error(const char* text, const char* location) {
  Keep(LOG_ERROR, text, location);
  m_error = true;
}

void CMessageSink::Warning(const char* text, const char* location) {
  Keep(LOG_WARNING, text, location);
  m_warning = true;
}

void CMessageSink::Info(const char* text, const char* location) { Keep(LOG_INFO, text, location); }

void CMessageSink::Error(const std::string& text, std::source_location where) {
  // The temporary location string lives until the call returns; an override that needs it longer
  // must copy it, as Keep does.
  Error(text.c_str(), MakeSourceLocation(where).c_str());
}

void CMessageSink::Warning(const std::string& text, std::source_location where) {
  Warning(text.c_str(), MakeSourceLocation(where).c_str());
}

void CMessageSink::Info(const std::string& text, std::source_location where) {
  Info(text.c_str(), MakeSourceLocation(where).c_str());
}

bool CMessageSink::HasMessage(std::uint32_t type, const std::string& text) const {
  for (const CLogMessage* m : m_messages)
    if (m && m->type == type && m->text && *m->text == text) return true;
  return false;
}

std::string MakeSourceLocation(const char* fileName, int line) {
  const char* name = fileName ? fileName : "";
  if (const char* slash = std::strrchr(name, '/'))
    name = slash + 1;
  else if (const char* back = std::strrchr(name, '\\'))
    name = back + 1;
  return std::to_string(line) + ":" + name;
}

std::string MakeSourceLocation(std::source_location where) {
  return MakeSourceLocation(where.file_name(), static_cast<int>(where.line()));
}

void ForwardMessages(const CMessageSink& from, CMessageSink& to) {
  // The target must be a different sink, since replaying into the same one would grow the array
  // during this walk.
  for (const CLogMessage* m : from.GetMessages()) {
    if (!m) continue;
    const char* text = m->text ? m->text->c_str() : "";
    // A missing location stays null, so that CLogCtrl adds no empty brackets.
    const char* location = m->location ? m->location->c_str() : nullptr;
    switch (m->type) {
      case LOG_ERROR: to.Error(text, location); break;
      case LOG_WARNING: to.Warning(text, location); break;
      case LOG_CANCELED: to.Canceled(); break;
      default: to.Info(text, location); break;
    }
  }
}
