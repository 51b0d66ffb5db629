/*
 * Paints a radio button with the skin glyph for its state, or the standard way when the style has
 * no sheet.
 */
#include "controls/SkinRadioButton.h"

#include <QStyleOptionButton>

#include "controls/SkinImageList.h"
#include "controls/SkinStyle.h"

CSkinRadioButton::CSkinRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  // Needed for a repaint when the mouse enters or leaves.
  setAttribute(Qt::WA_Hover);
}

int CSkinRadioButton::BoxStateCode() const {
  const int visual = !isEnabled() ? 3 : isDown() ? 2 : underMouse() ? 1 : 0;
  // Uses the check box's spacing of 3 per visual state, so codes 2, 5 and 8 do not occur.
  return 3 * visual + (isChecked() ? 1 : 0);
}

// Closes those gaps, as the radio sheet has two glyphs per visual state: code 10, disabled and
// checked, stands at index 6 and gives glyph 7. Code 0 and codes not listed give glyph 0.
int CSkinRadioButton::GlyphOf(int stateCode) {
  constexpr int kCodes[] = {1, 3, 4, 6, 7, 9, 10};
  for (int i = 0; i < 7; ++i)
    if (kCodes[i] == stateCode) return i + 1;
  return 0;
}

void CSkinRadioButton::paintEvent(QPaintEvent* event) {
  const std::vector<QPixmap> glyphs = CSkinImageList::Load(CSkinImageList::RadioSheet(g_skinStyle), CSkinImageList::kGlyphSize);
  if (glyphs.empty()) return QRadioButton::paintEvent(event);
  QStyleOptionButton option;
  initStyleOption(&option);
  CSkinImageList::PaintGlyphButton(this, option, glyphs[static_cast<std::size_t>(GlyphOf(BoxStateCode()))],
                                   {QStyle::SE_RadioButtonIndicator, QStyle::SE_RadioButtonContents,
                                    QStyle::SE_RadioButtonFocusRect, QStyle::CE_RadioButtonLabel});
}
