#pragma once
// Draws and measures the entries of an icon list box.
#include <QStyledItemDelegate>

class CIconListBox;

class CIconListDelegate : public QStyledItemDelegate {
public:
  explicit CIconListDelegate(CIconListBox* list);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  CIconListBox* m_list;
};
