/*
 * Holds one typed value and passes each assignment on to its key. A setter records the type and
 * the data, then WriteThrough packs the member that belongs to the type into a CSettingsValue for
 * CRegistryKey::Write, which drops it while the key is loading.
 */
#include "DvdGui/framework/RegistryValue.h"

#include "DvdGui/framework/RegistryKey.h"
#include "platform/qt/Settings.h"

std::vector<std::string> CRegistryValue::ParseMultiString(const char* data, std::size_t byteCount) {
  std::vector<std::string> strings;
  if (byteCount <= 2) return strings;
  // The list's final zero is left out, so it adds no empty piece: the five bytes a, 0, b, 0, 0
  // count as four and give "a" and "b".
  std::size_t counted = data[byteCount - 1] == '\0' ? byteCount - 1 : byteCount;
  std::size_t start = 0;
  for (std::size_t i = 0; i < counted; ++i) {
    if (data[i] != '\0') continue;
    // Only pieces whose terminating zero lies within the counted bytes.
    strings.emplace_back(data + start, i - start);
    start = i + 1;
  }
  return strings;
}

void CRegistryValue::SetString(const std::string& text) {
  m_type = REGVAL_STRING;
  m_fullText = text;
  // Readers get the cut text; m_fullText keeps the rest so that the write loses nothing.
  m_text = text.substr(0, kMaxTextLength);
  WriteThrough();
}

void CRegistryValue::SetDword(std::uint32_t value) {
  m_type = REGVAL_DWORD;
  m_number = value;
  WriteThrough();
}

void CRegistryValue::SetBinary(const std::uint8_t* bytes, std::size_t count) {
  // An empty block leaves the former type and bytes in place and writes nothing.
  if (count == 0) return;
  m_type = REGVAL_BINARY;
  m_bytes.assign(bytes, bytes + count);
  WriteThrough();
}

void CRegistryValue::SetMultiString(const char* data, std::size_t byteCount, bool noParse) {
  if (noParse) {
    platform::CSettingsValue stored;
    stored.type = platform::SettingsValueType::TextList;
    stored.texts = ParseMultiString(data, byteCount);
    if (m_key) m_key->Write(*this, stored);
    return;
  }
  m_type = REGVAL_MULTI_STRING;
  m_strings = ParseMultiString(data, byteCount);
  WriteThrough();
}

void CRegistryValue::WriteThrough() {
  if (!m_key) return;
  platform::CSettingsValue stored;
  switch (m_type) {
    case REGVAL_STRING:
      stored.type = platform::SettingsValueType::Text;
      stored.text = m_fullText;
      break;
    case REGVAL_DWORD:
      stored.type = platform::SettingsValueType::Number;
      stored.number = m_number;
      break;
    case REGVAL_BINARY:
      stored.type = platform::SettingsValueType::Bytes;
      stored.bytes = m_bytes;
      break;
    case REGVAL_MULTI_STRING:
      stored.type = platform::SettingsValueType::TextList;
      stored.texts = m_strings;
      break;
    // A value never assigned has no type yet, so there is nothing to write.
    default: return;
  }
  m_key->Write(*this, stored);
}
