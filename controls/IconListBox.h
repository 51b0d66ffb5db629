#pragma once
// A list whose entries look like the theme's push buttons: each shows an icon and a line of text on
// a button face, pressed while selected. The list owns its entries; an empty list still shows one
// button face over its whole area. Every text starts at the same place, right of the widest icon.
#include <QListWidget>
#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

class CIconListBox : public QListWidget {
public:
  struct CIconItem {
    QString text;
    QPixmap icon;
  };

  explicit CIconListBox(QWidget* parent = nullptr);
  ~CIconListBox() override;

  int AddItem(const QString& text, const QPixmap& icon);
  void RemoveItem(int index);
  void RenameItem(int index, const QString& text);
  const CIconItem* GetIconItem(int index) const;
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  // Where the texts start, from the entry's left edge: the widest icon plus 14.
  int GetTextLeft() const;
  int GetWidestIcon() const;
  // The entry's height: the larger of its icon and its text (wrapped to the list's width) plus 8.
  int MeasureItem(int index) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  std::vector<std::unique_ptr<CIconItem>> m_items;
};
