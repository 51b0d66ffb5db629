#pragma once
// An arrow button of a folder tab bar: first (1), previous (2), next (3) or last (4). Held down it
// repeats: the first step after 500 ms, then one every 150 ms, and one more on release.
#include <QToolButton>

class CFolderButton : public QToolButton {
public:
  static constexpr int kFirstDelayMs = 500;
  static constexpr int kRepeatMs = 150;

  CFolderButton(int id, bool horizontal, QWidget* parent);
  int GetId() const { return m_id; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int m_id;
  bool m_horizontal;
};
