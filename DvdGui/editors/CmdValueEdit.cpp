/*
 * A line edit whose text is the only store of the number: GetNumber converts it leniently at any
 * moment, while Check is the separate step that refuses text outside the field's range.
 */
#include "DvdGui/editors/CmdValueEdit.h"

#include <QSignalBlocker>

#include "Shared/StringHelpers.h"

CCmdValueEdit::CCmdValueEdit(const std::string& name, int bits, QWidget* parent)
    : QLineEdit(parent), m_name(name), m_bits(bits) {
  setText("0");
}

void CCmdValueEdit::SetNumber(std::uint16_t value) {
  QSignalBlocker blocker(this);
  setText(QString::number(value));
}

// Does not check the range but keeps the low 16 bits: -1 gives 65535 and 70000 gives 4464.
std::uint16_t CCmdValueEdit::GetNumber() const {
  bool ok = false;
  const qlonglong value = text().trimmed().toLongLong(&ok);
  return ok ? static_cast<std::uint16_t>(value & 0xFFFF) : 0;
}

bool CCmdValueEdit::Check(std::string* message) const {
  // Eight bits give 255; a width outside 1 to 16 falls back to 65535.
  const long long maximum = m_bits >= 1 && m_bits <= 16 ? (1LL << m_bits) - 1 : 0xFFFF;
  // A 16-bit value may be typed as a signed number: -1 is stored as 65535.
  const long long minimum = m_bits == 16 ? -32768 : 0;
  bool ok = false;
  const QString typed = text().trimmed();
  const qlonglong value = typed.toLongLong(&ok);
  if (ok && value >= minimum && value <= maximum) return true;
  if (message)
    *message = FormatText("\"%s\" holds a number from %lld to %lld; \"%s\" does not fit.", m_name.c_str(), minimum,
                          maximum, typed.toStdString().c_str());
  return false;
}
