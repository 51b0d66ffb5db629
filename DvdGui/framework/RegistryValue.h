#pragma once
// One named value of a settings key (CRegistryKey): assigning it stores the value in the object
// and writes it through to the settings file unless the key is reading its values in.
#include <cstdint>
#include <string>
#include <vector>

class CRegistryKey;

enum RegistryValueType : std::int32_t {
  REGVAL_NONE = 0,
  REGVAL_STRING = 1,
  REGVAL_BINARY = 3,
  REGVAL_DWORD = 4,
  REGVAL_MULTI_STRING = 7,
};

class CRegistryValue {
public:
  static constexpr std::size_t kMaxNameLength = 2047;
  static constexpr std::size_t kMaxTextLength = 2047;

  explicit CRegistryValue(CRegistryKey* key) : m_key(key) {}
  virtual ~CRegistryValue() = default;
  CRegistryValue(const CRegistryValue&) = delete;
  CRegistryValue& operator=(const CRegistryValue&) = delete;

  // Keeps at most 2047 characters of the text; the file receives the whole text.
  void SetString(const std::string& text);
  void SetDword(std::uint32_t value);
  // Nothing for a count of 0.
  void SetBinary(const std::uint8_t* bytes, std::size_t count);
  // Data as the registry holds a list: zero-terminated pieces, a final zero after the last. With
  // noParse only the write happens; the object keeps its list and type.
  void SetMultiString(const char* data, std::size_t byteCount, bool noParse);

  const std::string& GetName() const { return m_name; }
  std::int32_t GetType() const { return m_type; }
  std::uint32_t GetDword() const { return m_number; }
  const std::string& GetString() const { return m_text; }
  const std::vector<std::uint8_t>& GetBinary() const { return m_bytes; }
  const std::vector<std::string>& GetMultiString() const { return m_strings; }

private:
  friend class CRegistryKey;
  static std::vector<std::string> ParseMultiString(const char* data, std::size_t byteCount);
  void WriteThrough();

  std::string m_name;
  std::int32_t m_type = REGVAL_NONE;
  CRegistryKey* m_key;
  std::uint32_t m_number = 0;
  std::string m_text;
  std::string m_fullText;  // what the file receives: the text before the cut
  std::vector<std::uint8_t> m_bytes;
  std::vector<std::string> m_strings;
};
