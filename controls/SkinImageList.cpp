/*
 * Draws the glyphs of the skinned check boxes and radio buttons and paints the buttons with them.
 * A skin style is turned into a sheet id, GlyphSheet draws that sheet as one row of cells, and
 * Load cuts it into pixmaps whose mask-coloured pixels are transparent. The button picks a cell by
 * its state and passes it to PaintGlyphButton. Sheets are not cached: each Load by id draws its
 * sheet again.
 */
#include "controls/SkinImageList.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The look of a skin: frame, face per visual state (normal, hot, pressed, disabled), mark.
struct CSkinLook {
  QColor frame;
  QColor faces[4];
  QColor mark;
  bool rounded;
};

CSkinLook LookOf(int skin) {
  switch (skin) {
    case 1:  // flat: dark frame, white face, navy hover
      return {QColor(0, 0, 128), {Qt::white, QColor(182, 189, 210), QColor(133, 146, 181), QColor(238, 238, 238)},
              QColor(0, 0, 0), false};
    case 2:  // blue: steel frame, gradient-like faces
      return {QColor(28, 81, 128), {QColor(244, 244, 240), QColor(255, 238, 194), QColor(254, 128, 62),
                                    QColor(226, 226, 220)},
              QColor(33, 161, 33), true};
    // Serves skin 3; GlyphSheet passes nothing outside 1 to 3.
    default:  // dark blue frame, pale faces
      return {QColor(51, 94, 168), {Qt::white, QColor(194, 209, 238), QColor(152, 181, 226), QColor(236, 236, 236)},
              QColor(49, 106, 197), true};
  }
}

// One glyph at x: visual state 0-3, check state 0 unchecked, 1 checked, 2 indeterminate.
void DrawGlyph(QPainter& p, int x, const CSkinLook& look, int visual, int check, bool radio) {
  const QColor mark = visual == 3 ? QColor(160, 160, 160) : look.mark;
  const QColor frame = visual == 3 ? QColor(160, 160, 160) : look.frame;
  p.setRenderHint(QPainter::Antialiasing, radio);
  if (radio) {
    p.setPen(frame);
    p.setBrush(look.faces[visual]);
    // The half-pixel offset puts the one-pixel outline on whole pixels: 0.5 to 12.5 plus half the
    // pen on both sides fills the 13-pixel cell.
    p.drawEllipse(QRectF(x + 0.5, 0.5, 12, 12));
    if (check == 1) {
      p.setPen(Qt::NoPen);
      p.setBrush(mark);
      p.drawEllipse(QRectF(x + 4, 4, 5, 5));
    }
    return;
  }
  p.fillRect(x, 0, 13, 13, look.faces[visual]);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  // Size 12 with a one-pixel pen covers pixels 0 to 12, the full cell and no part of the next.
  p.drawRect(x, 0, 12, 12);
  if (check == 1) {
    p.setPen(QPen(mark, 2));
    p.drawPolyline(QPolygon({QPoint(x + 3, 6), QPoint(x + 5, 9), QPoint(x + 10, 3)}));
  } else if (check == 2) {
    p.fillRect(x + 3, 3, 7, 7, mark);
  }
}

}  // namespace

QImage CSkinImageList::GlyphSheet(int resourceId) {
  int skin = -1;
  bool radio = false;
  for (int i = 0; i < 3; ++i) {
    // The position in the id table gives the skin number, so both tables must keep the order of
    // the skin styles.
    if (resourceId == kCheckBoxSheets[i]) skin = i + 1;
    if (resourceId == kRadioSheets[i]) skin = i + 1, radio = true;
  }
  if (skin < 0) return QImage();
  const int count = radio ? 8 : 12;
  QImage sheet(count * kGlyphSize, kGlyphSize, QImage::Format_RGB888);
  // The format has no alpha. What no glyph covers, such as the corners around a radio circle,
  // keeps the mask colour until Load clears it.
  sheet.fill(QColor::fromRgb(kMaskColour));
  QPainter p(&sheet);
  const CSkinLook look = LookOf(skin);
  // Glyph 7 is pressed and checked in a check-box sheet (7 / 3 = 2, rest 1), but disabled and
  // checked in a radio sheet (7 / 2 = 3, rest 1).
  for (int glyph = 0; glyph < count; ++glyph) {
    // Check boxes: glyph = 3 x visual + check; radio buttons: 2 x visual + check (no third state).
    const int visual = radio ? glyph / 2 : glyph / 3;
    const int check = radio ? glyph % 2 : glyph % 3;
    DrawGlyph(p, glyph * kGlyphSize, look, visual, check, radio);
  }
  return sheet;
}

std::vector<QPixmap> CSkinImageList::Load(const QImage& image, int cellWidth, std::uint32_t maskColour) {
  std::vector<QPixmap> cells;
  // A cell width of 0 would keep the cutting loop below from ever advancing.
  if (image.isNull() || cellWidth <= 0 || image.width() < cellWidth) return cells;
  QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb mask = QColor::fromRgb(maskColour).rgb();
  for (int y = 0; y < rgb.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(rgb.scanLine(y));
    // Both sides are compared as opaque, so alpha plays no part in the match; 0 is a fully
    // transparent pixel.
    for (int x = 0; x < rgb.width(); ++x)
      if ((line[x] | 0xFF000000u) == (mask | 0xFF000000u)) line[x] = 0;
  }
  // Columns left over at the right are dropped: a width of 30 with 13-pixel cells gives two cells
  // and loses 4 pixels.
  for (int x = 0; x + cellWidth <= rgb.width(); x += cellWidth)
    cells.push_back(QPixmap::fromImage(rgb.copy(x, 0, cellWidth, rgb.height())));
  return cells;
}

int CSkinImageList::CheckBoxSheet(int skinStyle) {
  // Id 0 matches no sheet, so Load returns an empty list and the controls paint the standard way.
  return skinStyle >= 1 && skinStyle <= 3 ? kCheckBoxSheets[skinStyle - 1] : 0;
}

int CSkinImageList::RadioSheet(int skinStyle) { return skinStyle >= 1 && skinStyle <= 3 ? kRadioSheets[skinStyle - 1] : 0; }

void CSkinImageList::PaintGlyphButton(QAbstractButton* button, QStyleOptionButton option, const QPixmap& glyph,
                                      const CButtonParts& parts) {
  QStylePainter painter(button);
  QStyle* style = button->style();
  // Both rectangles are taken before option.rect is narrowed to the contents, because the style
  // works them out from it.
  const QRect indicator = style->subElementRect(parts.indicator, &option, button);
  const QRect focus = style->subElementRect(parts.focus, &option, button);
  option.rect = style->subElementRect(parts.contents, &option, button);
  painter.drawControl(parts.label, option);
  // An indicator 17 high moves a 13-pixel glyph down by 2.
  painter.drawPixmap(QPoint(indicator.left(), indicator.top() + (indicator.height() - glyph.height()) / 2), glyph);
  if (button->hasFocus()) {
    QStyleOptionFocusRect frame;
    // initFrom sets the rectangle to the whole button, so the focus rectangle must be assigned
    // after it.
    frame.initFrom(button);
    frame.rect = focus;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
  }
}
