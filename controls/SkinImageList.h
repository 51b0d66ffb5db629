#pragma once
// Cells cut from one image: the check-box and radio-button glyphs of the skinned controls (drawn by
// the program, 13-pixel cells) and the images of image buttons. A mask colour marks the pixels that
// stay transparent.
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QStyleOptionButton;

class CSkinImageList {
public:
  // Glyph sheets: check boxes 156 x 13 (twelve glyphs), radio buttons 104 x 13 (eight glyphs).
  static constexpr int kCheckBoxSheets[3] = {18057, 18058, 18059};
  static constexpr int kRadioSheets[3] = {18060, 18061, 18062};
  static constexpr int kGlyphSize = 13;
  static constexpr std::uint32_t kMaskColour = 0xFF00FF;  // 0xRRGGBB

  // The sheet of a glyph resource, or a null image for another id.
  static QImage GlyphSheet(int resourceId);
  // Cuts the image into cells of cellWidth and the image's height; pixels of maskColour become
  // transparent. Empty when the image is null or narrower than a cell.
  static std::vector<QPixmap> Load(const QImage& image, int cellWidth, std::uint32_t maskColour);
  static std::vector<QPixmap> Load(int resourceId, int cellWidth, std::uint32_t maskColour = kMaskColour) {
    return Load(GlyphSheet(resourceId), cellWidth, maskColour);
  }
  // The sheet for the current skin style, or 0 when the style draws the standard glyphs.
  static int CheckBoxSheet(int skinStyle);
  static int RadioSheet(int skinStyle);

  // Paints a check box or radio button with a skin glyph in place of the standard indicator: the
  // label in the contents area, the glyph at the indicator's left, vertically centred, and the focus
  // frame.
  struct CButtonParts {
    QStyle::SubElement indicator;
    QStyle::SubElement contents;
    QStyle::SubElement focus;
    QStyle::ControlElement label;
  };
  static void PaintGlyphButton(QAbstractButton* button, QStyleOptionButton option, const QPixmap& glyph,
                               const CButtonParts& parts);
};
