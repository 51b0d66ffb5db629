/*
 * Turns the box's state into a glyph index and has CSkinImageList paint that glyph with the label.
 */
#include "controls/SkinCheckBox.h"

#include <QStyleOptionButton>

#include "controls/SkinImageList.h"
#include "controls/SkinStyle.h"

CSkinCheckBox::CSkinCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  // Makes Qt repaint when the mouse enters or leaves, so the hot glyph comes and goes.
  setAttribute(Qt::WA_Hover);
}

int CSkinCheckBox::BoxStateCode() const {
  const int check = checkState() == Qt::Checked ? 1 : checkState() == Qt::PartiallyChecked ? 2 : 0;
  // Disabled wins over pressed, pressed over hot: a checked box held down gives 3 * 2 + 1 = 7.
  const int visual = !isEnabled() ? 3 : isDown() ? 2 : underMouse() ? 1 : 0;
  return 3 * visual + check;
}

void CSkinCheckBox::paintEvent(QPaintEvent* event) {
  const std::vector<QPixmap> glyphs = CSkinImageList::Load(CSkinImageList::CheckBoxSheet(g_skinStyle), CSkinImageList::kGlyphSize);
  // Style 0 has no sheet, so the list is empty.
  if (glyphs.empty()) return QCheckBox::paintEvent(event);
  QStyleOptionButton option;
  initStyleOption(&option);
  CSkinImageList::PaintGlyphButton(this, option, glyphs[static_cast<std::size_t>(GlyphOf(BoxStateCode()))],
                                   {QStyle::SE_CheckBoxIndicator, QStyle::SE_CheckBoxContents,
                                    QStyle::SE_CheckBoxFocusRect, QStyle::CE_CheckBoxLabel});
}
