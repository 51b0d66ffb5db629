#pragma once
// A radio button whose glyph follows the interface theme, as the skinned check box; radio buttons
// have no third check state, so the codes 1, 3, 4, 6, 7, 9 and 10 give glyphs 1 to 7 and every
// other code glyph 0.
#include <QRadioButton>

class CSkinRadioButton : public QRadioButton {
public:
  explicit CSkinRadioButton(const QString& text = QString(), QWidget* parent = nullptr);

  int BoxStateCode() const;
  static int GlyphOf(int stateCode);

protected:
  void paintEvent(QPaintEvent* event) override;
};
