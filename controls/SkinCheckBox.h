#pragma once
// A check box whose glyph follows the interface theme: from the skin's glyph sheet, or the standard
// glyph when the skin has none (style 0). The glyph is chosen by the box state code: the check
// state (0 unchecked, 1 checked, 2 indeterminate) plus 3 for hot, 6 for pressed, 9 for disabled.
#include <QCheckBox>

class CSkinCheckBox : public QCheckBox {
public:
  explicit CSkinCheckBox(const QString& text = QString(), QWidget* parent = nullptr);

  int BoxStateCode() const;
  // Glyph index in a check-box sheet: the code when it is 1 to 11, else 0.
  static int GlyphOf(int stateCode) { return stateCode >= 1 && stateCode <= 11 ? stateCode : 0; }

protected:
  void paintEvent(QPaintEvent* event) override;
};
