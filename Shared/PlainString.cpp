/*
 * Copies C strings into an owned buffer; a null text clears it on Assign and adds nothing on
 * Append.
 */
#include "Shared/PlainString.h"

void CPlainString::Assign(const char* text, int length) {
  if (!text)
    m_text.clear();
  else if (length < 0)
    m_text.assign(text);
  else
    m_text.assign(text, static_cast<std::size_t>(length));
}

void CPlainString::Append(const char* text) {
  if (!text || !*text) return;
  m_text.append(text);
}
