#pragma once
// A font that remembers its full description and a text colour: it can be copied, made larger or
// smaller, chosen in the font dialog and kept as one line of text. The options font and the views'
// fonts are of this kind.
//
// Text form: the thirteen numeric fields of the description (the first five signed, the other eight
// as unsigned byte values), the face name and the colour, separated by ",". Example:
// "-12,0,0,0,400,0,0,0,0,0,0,2,18,Times New Roman,0".
#include <QColor>
#include <QFont>
#include <cstdint>
#include <string>

#include "controls/LogFont.h"

class QPainter;
class QWidget;

class CColorFont {
public:
  // The stock fonts FromStockFont knows.
  static constexpr int kDefaultGuiFont = 17;

  // Height -12, weight 400, proof quality, roman variable pitch, "Times New Roman", colour 0.
  CColorFont();
  CColorFont(const CColorFont& other) { Assign(other); }
  CColorFont& operator=(const CColorFont& other) {
    Assign(other);
    return *this;
  }

  // Takes the other's description only: colour 0, no painter attached.
  void CopyFont(const CColorFont& other);
  // Takes the other's description, colour and painter.
  void Assign(const CColorFont& other);
  // The description of a stock font; the colour stays. False for an unknown stock font, which
  // leaves the object without a font (an empty description).
  bool FromStockFont(int stockObject);
  // Moves the height away from zero by amount (a negative amount shrinks); returns the old height.
  std::int32_t Grow(int amount);

  std::string ToString() const;
  // Reads the text form; missing fields read as 0 and as an empty face, a face longer than 31
  // characters is cut to 31.
  void FromString(const std::string& text);

  // Colour as 0x00BBGGRR; an attached painter takes it as its pen at once.
  void SetColor(std::uint32_t colour);
  std::uint32_t GetColor() const { return m_colour; }
  QColor GetQColor() const;
  void AttachPainter(QPainter* painter) { m_painter = painter; }

  // The font dialog on sourceFont's description (or this object's), with symbol fonts removed. On
  // OK the description takes the chosen face and size and true is returned; the colour stays.
  bool Choose(const CColorFont* sourceFont, QWidget* parent);

  const LOGFONT& GetLogFont() const { return m_description; }
  void SetLogFont(const LOGFONT& description) { m_description = description; }
  bool HasFont() const { return m_hasFont; }
  // The font for painting: a negative height is a pixel size, the family gives the style hint.
  QFont GetFont() const { return ToQFont(m_description); }

  static QFont ToQFont(const LOGFONT& description);
  static LOGFONT FromQFont(const QFont& font);
  static void SetFaceName(LOGFONT& description, const std::string& face);

private:
  LOGFONT m_description;
  std::uint32_t m_colour = 0;
  QPainter* m_painter = nullptr;
  bool m_hasFont = true;
};
