#include "controls/SkinCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "controls/SkinImageList.h"
#include "controls/SkinStyle.h"

CSkinCheckBox::CSkinCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setAttribute(Qt::WA_Hover);
}

int CSkinCheckBox::BoxStateCode() const {
  const int check = checkState() == Qt::Checked ? 1 : checkState() == Qt::PartiallyChecked ? 2 : 0;
  const int visual = !isEnabled() ? 3 : isDown() ? 2 : underMouse() ? 1 : 0;
  return 3 * visual + check;
}

void CSkinCheckBox::paintEvent(QPaintEvent* event) {
  const std::vector<QPixmap> glyphs = CSkinImageList::Load(CSkinImageList::CheckBoxSheet(g_skinStyle), CSkinImageList::kGlyphSize);
  if (glyphs.empty()) return QCheckBox::paintEvent(event);
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
  option.rect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
  painter.drawControl(QStyle::CE_CheckBoxLabel, option);
  const QPoint at(indicator.left(), indicator.top() + (indicator.height() - CSkinImageList::kGlyphSize) / 2);
  painter.drawPixmap(at, glyphs[static_cast<std::size_t>(GlyphOf(BoxStateCode()))]);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}
