#pragma once
// The number field of the command editors: a signed or unsigned decimal number typed by the user,
// checked against the width of the command field it is stored in.
#include <QLineEdit>

#include <cstdint>
#include <string>

class CCmdValueEdit : public QLineEdit {
public:
  // name: how a refusal names the field; bits: the width of the field the value is stored in.
  CCmdValueEdit(const std::string& name, int bits, QWidget* parent);

  void SetFieldName(const std::string& name) { m_name = name; }
  const std::string& GetFieldName() const { return m_name; }
  void SetBits(int bits) { m_bits = bits; }
  int GetBits() const { return m_bits; }

  // Shows the value as an unsigned number without announcing a change.
  void SetNumber(std::uint16_t value);
  // The typed number in 16 bits (a negative number in two's complement); 0 when it is none.
  std::uint16_t GetNumber() const;
  // True when the text is a number the field holds: 0 up to 2^bits - 1, and for a 16-bit field also
  // -32768 up to -1; else false with a message naming the field.
  bool Check(std::string* message) const;

private:
  std::string m_name;
  int m_bits;
};
