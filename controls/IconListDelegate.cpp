/*
 * Paints each row of the icon list as a button face with icon and text, and reports its size; the
 * content comes from the list by row number, not from the model, whose rows are empty.
 */
#include "controls/IconListDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

#include "controls/IconListBox.h"

CIconListDelegate::CIconListDelegate(CIconListBox* list) : QStyledItemDelegate(list), m_list(list) {}

QSize CIconListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  return QSize(m_list->viewport()->width(), m_list->MeasureItem(index.row()));
}

void CIconListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const CIconListBox::CIconItem* item = m_list->GetIconItem(index.row());
  if (!item) return;
  const bool selected = option.state & QStyle::State_Selected;
  QStyleOptionButton face;
  face.initFrom(m_list);
  face.rect = option.rect;
  face.state = (face.state & ~QStyle::State_HasFocus) | (selected ? QStyle::State_Sunken | QStyle::State_On : QStyle::State_Raised);
  m_list->style()->drawControl(QStyle::CE_PushButtonBevel, &face, painter, m_list);
  const QRect r = option.rect;
  painter->drawPixmap(r.left() + 5, r.top() + (r.height() - item->icon.height()) / 2, item->icon);

  QFont font = m_list->font();
  font.setBold(selected);
  // The painter is shared with the rows that follow, so font and pen must not leak out.
  painter->save();
  painter->setFont(font);
  painter->setPen(m_list->palette().color(QPalette::ButtonText));
  // With a widest icon of 32 the text starts at 46: 5 pixels of margin, the icon column and a gap
  // of 9.
  const QRect textRect(r.left() + m_list->GetTextLeft(), r.top(), r.width() - m_list->GetTextLeft(), r.height());
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->text);
  painter->restore();
}
