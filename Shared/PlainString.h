#pragma once
// The model's own small string.
#include <cstddef>
#include <string>

// Always owns a zero-terminated buffer.
class CPlainString {
public:
  CPlainString() = default;
  CPlainString(const char* text) { Assign(text, -1); }
  CPlainString(const CPlainString&) = default;
  CPlainString& operator=(const CPlainString&) = default;
  CPlainString& operator=(const char* text) {
    Assign(text, -1);
    return *this;
  }
  // A negative length takes the whole text; a null text gives an empty string.
  void Assign(const char* text, int length);
  void Append(const char* text);
  const char* GetText() const { return m_text.c_str(); }
  std::size_t GetLength() const { return m_text.size(); }
  const std::string& Str() const { return m_text; }

private:
  std::string m_text;
};
