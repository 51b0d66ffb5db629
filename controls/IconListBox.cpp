/*
 * Keeps each entry's text and icon in m_items, while the base list holds an empty row at the same
 * index for selection and scrolling. CIconListDelegate comes back with a row number to
 * GetIconItem, MeasureItem and GetTextLeft, so the two lists have to change together. Adding,
 * removing, renaming and resizing end in a new layout, since row heights may differ afterwards.
 */
#include "controls/IconListBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>

#include "controls/IconListDelegate.h"

CIconListBox::CIconListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new CIconListDelegate(this));
  setUniformItemSizes(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

CIconListBox::~CIconListBox() {
  clear();
  m_items.clear();
}

int CIconListBox::AddItem(const QString& text, const QPixmap& icon) {
  // The entry goes in before its row, so a size request for the new row already finds it.
  m_items.push_back(std::make_unique<CIconItem>(CIconItem{text, icon}));
  addItem(QString());
  doItemsLayout();  // the widest icon may have changed the others' text place
  return GetItemCount() - 1;
}

void CIconListBox::RemoveItem(int index) {
  if (index < 0 || index >= GetItemCount()) return;
  m_items.erase(m_items.begin() + index);
  // takeItem hands the row over to the caller, who has to delete it.
  delete takeItem(index);
  doItemsLayout();
}

void CIconListBox::RenameItem(int index, const QString& text) {
  if (index < 0 || index >= GetItemCount()) return;
  m_items[static_cast<std::size_t>(index)]->text = text;
  doItemsLayout();
  viewport()->update();
}

const CIconListBox::CIconItem* CIconListBox::GetIconItem(int index) const {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return m_items[static_cast<std::size_t>(index)].get();
}

int CIconListBox::GetWidestIcon() const {
  int widest = 0;
  for (const auto& item : m_items) widest = std::max(widest, item->icon.width());
  return widest;
}

int CIconListBox::GetTextLeft() const { return GetWidestIcon() + 14; }

int CIconListBox::MeasureItem(int index) const {
  const CIconItem* item = GetIconItem(index);
  if (!item) return 0;
  // Text wraps at the viewport width; the height of 100000 merely leaves room. An icon 32 high
  // beside text 16 high gives 32 + 8 = 40.
  const QRect room(0, 0, std::max(1, viewport()->width()), 100000);
  const int textHeight = QFontMetrics(font()).boundingRect(room, Qt::TextWordWrap, item->text).height();
  return std::max(item->icon.height(), textHeight) + 8;
}

// The inner block ends the first painter before the base class opens its own on the same viewport;
// two at once are not allowed.
void CIconListBox::paintEvent(QPaintEvent* event) {
  {
    // One empty, unpressed button face under the entries.
    QPainter painter(viewport());
    QStyleOptionButton face;
    face.initFrom(this);
    face.rect = viewport()->rect();
    face.state = (face.state & ~QStyle::State_HasFocus) | QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &face, &painter, this);
  }
  QListWidget::paintEvent(event);
}

void CIconListBox::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  viewport()->update();
}

void CIconListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  viewport()->update();
}

void CIconListBox::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  doItemsLayout();
}
