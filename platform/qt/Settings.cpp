/*
 * Opens the settings file and converts between typed values and the forms QSettings stores. The
 * kind of a value is not stored beside it: DecodeSettingsValue recognises it from the form,
 * testing for no value, a list, the "hex:" prefix and a number in that order, and taking the rest
 * as text. A change to a form in EncodeSettingsValue therefore needs the matching change in the
 * decoder.
 */
#include "platform/qt/Settings.h"

#include <QStringList>

namespace platform {
namespace {
constexpr const char* kBytesPrefix = "hex:";
}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
  // The caller owns the object; QSettings writes pending changes out at the latest when it is
  // destroyed.
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kSettingsOrganization,
                                     kSettingsApplication);
}

QString SettingsGroupPath(const std::string& keyPath) {
  QString path = QString::fromStdString(keyPath);
  path.replace(QChar('\\'), QChar('/'));
  // A path of separators alone comes out empty, which callers test for before they build a key or
  // remove a group.
  return path.split(QChar('/'), Qt::SkipEmptyParts).join(QChar('/'));
}

bool ParseSettingsNumber(const QString& text, std::uint32_t* number) {
  bool ok = false;
  // Negative numbers go through a signed parse and keep their 32-bit pattern: "-1" gives
  // 4294967295, while "-2147483649" is below the range and refused. On failure the output is left
  // untouched.
  if (text.startsWith(QChar('-'))) {
    qint64 value = text.toLongLong(&ok);
    if (!ok || value < -2147483648LL) return false;
    *number = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    return true;
  }
  qulonglong value = text.toULongLong(&ok);
  // The digit test refuses forms Qt's parser would accept, such as "+5" or a leading blank. The
  // empty test has to come before front(), which needs at least one character.
  if (!ok || value > 0xFFFFFFFFull || text.isEmpty() || !text.front().isDigit()) return false;
  *number = static_cast<std::uint32_t>(value);
  return true;
}

QVariant EncodeSettingsValue(const CSettingsValue& value) {
  switch (value.type) {
    case SettingsValueType::None: break;
    // Written unsigned, so the pattern of -1 is stored as "4294967295"; ParseSettingsNumber reads
    // that and "-1" as the same number.
    case SettingsValueType::Number: return QString::number(value.number);
    case SettingsValueType::Text: return QString::fromStdString(value.text);
    case SettingsValueType::Bytes: {
      QByteArray raw(reinterpret_cast<const char*>(value.bytes.data()), static_cast<qsizetype>(value.bytes.size()));
      return QString(kBytesPrefix) + QString::fromLatin1(raw.toHex());
    }
    case SettingsValueType::TextList: {
      QStringList list;
      for (const std::string& s : value.texts)
        if (!s.empty()) list << QString::fromStdString(s);
      // A one-entry list would be stored as a plain text; the empty entry after it keeps it a
      // list and is dropped again on reading.
      if (list.size() == 1) list << QString();
      return list;
    }
  }
  // None becomes an invalid QVariant, which the decoder reads as an empty list; it never returns
  // None.
  return QVariant();
}

CSettingsValue DecodeSettingsValue(const QVariant& stored) {
  CSettingsValue value;
  if (!stored.isValid()) {
    value.type = SettingsValueType::TextList;  // an empty list is stored as no value at all
    return value;
  }
  if (stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QVariantList) {
    value.type = SettingsValueType::TextList;
    for (const QString& s : stored.toStringList())
      if (!s.isEmpty()) value.texts.push_back(s.toStdString());
    return value;
  }
  QString text = stored.toString();
  if (text.startsWith(QLatin1String(kBytesPrefix))) {
    // The 4 is the length of kBytesPrefix and must change with it. Characters outside Latin-1
    // become '?' and fail the digit test below.
    QByteArray hex = text.mid(4).toLatin1();
    bool isHex = hex.size() % 2 == 0;
    // QByteArray::fromHex skips characters that are not hex digits, so the text is checked first.
    // "hex:0g" or an odd count of digits falls through and stays text.
    for (char c : hex) isHex = isHex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (isHex) {
      QByteArray raw = QByteArray::fromHex(hex);
      value.type = SettingsValueType::Bytes;
      value.bytes.assign(raw.begin(), raw.end());
      return value;
    }
  }
  if (ParseSettingsNumber(text, &value.number)) {
    value.type = SettingsValueType::Number;
    return value;
  }
  value.type = SettingsValueType::Text;
  value.text = text.toStdString();
  return value;
}

}  // namespace platform
