/*
 * Keeps a font as a LOGFONT description together with a text colour, and converts it to and from
 * QFont and a comma-separated text. The description can come from the system font, the font
 * dialog, another object or a saved text, and m_hasFont records whether one was set. ToString and
 * FromString must keep the same field order. A colour change also goes to the pen of the attached
 * painter, if there is one.
 */
#include "controls/ColorFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "controls/XFontDialog.h"

namespace {

// The next field: the text up to the next ",", the rest stays in text. Without a "," the field is
// empty and the text unchanged.
std::string CutField(std::string& text) {
  // From "-12,0,400" this returns "-12" and leaves "0,400".
  std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::string();
  std::string field = text.substr(0, comma);
  text.erase(0, comma + 1);
  return field;
}

// A signed decimal number: leading blanks skipped, reading stops at the first character that is not
// part of it, no number gives 0. Numbers beyond 32 bits are held at the limit.
std::int64_t ReadNumber(const std::string& field) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  // Holding the value at the limit after every digit keeps the next multiplication by ten well
  // inside 64 bits, however long the number is.
  std::int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (field[i] - '0'), std::int64_t(UINT32_MAX));
  return negative ? -value : value;
}

// The number is held to the signed range as well, so 3000000000 becomes 2147483647.
std::int32_t ReadInt32(const std::string& field) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(ReadNumber(field), INT32_MIN, INT32_MAX));
}

// Keeps the low eight bits instead of limiting the value: 300 becomes 44 and -1 becomes 255.
std::uint8_t ReadByte(const std::string& field) { return static_cast<std::uint8_t>(ReadNumber(field) & 0xFF); }

// The upper four bits select the family. The pitch in the lowest two bits counts just when the
// family is none of those listed.
QFont::StyleHint StyleHintOf(std::uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case kFamilyRoman: return QFont::Serif;
    case kFamilySwiss: return QFont::SansSerif;
    case kFamilyModern: return QFont::TypeWriter;
    case kFamilyScript: return QFont::Cursive;
    case kFamilyDecorative: return QFont::Decorative;
    default: return (pitchAndFamily & 3) == kFixedPitch ? QFont::TypeWriter : QFont::AnyStyle;
  }
}

}  // namespace

CColorFont::CColorFont() {
  m_description.height = -12;
  m_description.weight = 400;
  m_description.quality = 2;
  m_description.pitchAndFamily = 18;
  SetFaceName(m_description, "Times New Roman");
}

// Takes over the font alone: the colour goes back to black and the painter is dropped, unlike in
// Assign. Copying an object to itself changes nothing.
void CColorFont::CopyFont(const CColorFont& other) {
  if (&other == this) return;
  m_description = other.m_description;
  m_hasFont = other.m_hasFont;
  m_colour = 0;
  m_painter = nullptr;
}

// Copies the colour and the painter too, so both objects then set the pen of the same painter.
void CColorFont::Assign(const CColorFont& other) {
  if (&other == this) return;
  m_description = other.m_description;
  m_hasFont = other.m_hasFont;
  m_colour = other.m_colour;
  m_painter = other.m_painter;
}

bool CColorFont::FromStockFont(int stockObject) {
  // Qt's font database needs a running GUI application. Without one, or for another stock object,
  // the description is reset and the object counts as having no font.
  if (stockObject != kDefaultGuiFont || !QGuiApplication::instance()) {
    m_description = LOGFONT();
    m_hasFont = false;
    return false;
  }
  m_description = FromQFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  m_hasFont = true;
  return true;
}

// Enlarges the height away from zero and keeps its sign: by 2, -12 becomes -14 and 12 becomes 14.
// The height from before is returned, so a caller can put it back.
std::int32_t CColorFont::Grow(int amount) {
  std::int32_t previous = m_description.height;
  if (previous < 0)
    m_description.height = previous - amount;
  else
    m_description.height = previous + amount;
  return previous;
}

std::string CColorFont::ToString() const {
  const LOGFONT& d = m_description;
  char text[256];
  std::snprintf(text, sizeof text, "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%s,%u", d.height, d.width, d.escapement,
                d.orientation, d.weight, d.italic, d.underline, d.strikeOut, d.charSet, d.outPrecision,
                d.clipPrecision, d.quality, d.pitchAndFamily, d.faceName, m_colour);
  return text;
}

// For "-12,0,0,0,400,0,0,0,0,0,0,2,18,Arial,255" the height is -12, the weight 400, the face Arial
// and the colour 255, which is pure red. An empty text gives zeros and an empty face name, and
// still counts as a font.
void CColorFont::FromString(const std::string& source) {
  std::string text = source;
  LOGFONT d;
  d.height = ReadInt32(CutField(text));
  d.width = ReadInt32(CutField(text));
  d.escapement = ReadInt32(CutField(text));
  d.orientation = ReadInt32(CutField(text));
  d.weight = ReadInt32(CutField(text));
  d.italic = ReadByte(CutField(text));
  d.underline = ReadByte(CutField(text));
  d.strikeOut = ReadByte(CutField(text));
  d.charSet = ReadByte(CutField(text));
  d.outPrecision = ReadByte(CutField(text));
  d.clipPrecision = ReadByte(CutField(text));
  d.quality = ReadByte(CutField(text));
  d.pitchAndFamily = ReadByte(CutField(text));
  SetFaceName(d, CutField(text));
  m_description = d;
  m_hasFont = true;
  // The colour is the last field and has no comma after it, so it is read from what CutField left
  // over.
  m_colour = static_cast<std::uint32_t>(ReadNumber(text));
}

void CColorFont::SetColor(std::uint32_t colour) {
  m_colour = colour;
  if (m_painter) m_painter->setPen(GetQColor());
}

// Red is in the lowest byte, then green, then blue, so the bytes are taken apart here instead of
// being passed to QColor as one number.
QColor CColorFont::GetQColor() const { return QColor(m_colour & 0xFF, (m_colour >> 8) & 0xFF, (m_colour >> 16) & 0xFF); }

bool CColorFont::Choose(const CColorFont* sourceFont, QWidget* parent) {
  // The dialog works on a copy, so cancelling leaves this object unchanged. The colour is not
  // touched in either case.
  LOGFONT start = sourceFont ? sourceFont->m_description : m_description;
  CXFontDialog dialog(&start, CXFontDialog::kRemoveSymbolFonts, parent);
  if (dialog.DoModal() != CXFontDialog::kOk) return false;
  m_description = dialog.GetCurrentFont();
  m_hasFont = true;
  return true;
}

QFont CColorFont::ToQFont(const LOGFONT& d) {
  QFont font;
  font.setFamilies({QString::fromUtf8(d.faceName)});
  font.setStyleHint(StyleHintOf(d.pitchAndFamily));
  // The sign of the height is ignored, so -12 and 12 both give 12 pixels; a height of 0 also gives
  // 12.
  int pixels = d.height == 0 ? 12 : std::abs(d.height);
  font.setPixelSize(std::clamp(pixels, 1, 1000));
  // A weight of 0 or less leaves QFont's own default weight.
  if (d.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(d.weight, 1, 1000)));
  font.setItalic(d.italic != 0);
  font.setUnderline(d.underline != 0);
  font.setStrikeOut(d.strikeOut != 0);
  if ((d.pitchAndFamily & 3) == kFixedPitch) font.setFixedPitch(true);
  return font;
}

LOGFONT CColorFont::FromQFont(const QFont& font) {
  LOGFONT d;
  int pixels = font.pixelSize();
  // A font sized in points reports no pixel size, so the resolved font is asked for it. The height
  // is then stored as a negative number.
  if (pixels <= 0) pixels = QFontInfo(font).pixelSize();
  d.height = -pixels;
  d.weight = font.weight();
  d.italic = font.italic() ? 1 : 0;
  d.underline = font.underline() ? 1 : 0;
  d.strikeOut = font.strikeOut() ? 1 : 0;
  SetFaceName(d, font.family().toStdString());
  return d;
}

void CColorFont::SetFaceName(LOGFONT& description, const std::string& face) {
  // Clearing the whole array and copying at most kFaceSize - 1 bytes guarantees a closing zero;
  // longer names are cut.
  std::memset(description.faceName, 0, sizeof description.faceName);
  std::memcpy(description.faceName, face.data(), std::min<std::size_t>(face.size(), LOGFONT::kFaceSize - 1));
}
