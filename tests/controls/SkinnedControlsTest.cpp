// The skinned controls: glyphs chosen by the box state code, glyphs that follow the skin style,
// and image buttons.
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/ImageButton.h"
#include "controls/SkinCheckBox.h"
#include "controls/SkinImageList.h"
#include "controls/SkinRadioButton.h"
#include "controls/SkinStyle.h"

namespace {

// Puts the global skin style back when the test ends, even after a failed assertion, so that later
// tests do not inherit the style set here.
class SkinStyleGuard {
public:
  SkinStyleGuard() : m_previous(g_skinStyle) {}
  ~SkinStyleGuard() { g_skinStyle = m_previous; }

private:
  int m_previous;
};

TEST(SkinnedControls, GlyphSheetsHaveTheirCellsAndCodesPickGlyphs) {
  for (int id : CSkinImageList::kCheckBoxSheets) EXPECT_EQ(CSkinImageList::Load(id, 13).size(), 12u);
  for (int id : CSkinImageList::kRadioSheets) EXPECT_EQ(CSkinImageList::Load(id, 13).size(), 8u);
  EXPECT_TRUE(CSkinImageList::Load(12345, 13).empty());
  EXPECT_EQ(CSkinImageList::CheckBoxSheet(0), 0);
  EXPECT_EQ(CSkinImageList::CheckBoxSheet(1), 18057);

  // A radio button has no partly checked state, so it has two glyphs for each group of three
  // codes. Code 4 is the checked state of the second group and picks glyph 3; codes 2, 5, 8 and 11
  // have no glyph of their own and fall back to 0.
  const int radioGlyphs[12] = {0, 1, 0, 2, 3, 0, 4, 5, 0, 6, 7, 0};
  for (int code = 0; code < 12; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(CSkinCheckBox::GlyphOf(code), code);
    EXPECT_EQ(CSkinRadioButton::GlyphOf(code), radioGlyphs[code]);
  }
  // Codes outside 0 to 11 fall back to the first glyph, which keeps the index within the sheet.
  EXPECT_EQ(CSkinCheckBox::GlyphOf(12), 0);
  EXPECT_EQ(CSkinCheckBox::GlyphOf(-1), 0);

  // The mask colour is transparent.
  const QImage glyph = CSkinImageList::Load(18060, 13)[0].toImage();
  EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0);
}

TEST(SkinnedControls, CheckBoxStateCodesAndGlyphsFollowTheSkin) {
  SkinStyleGuard guard;
  CSkinCheckBox box("Show sizes");
  box.resize(120, 20);
  EXPECT_EQ(box.BoxStateCode(), 0);
  box.setChecked(true);
  EXPECT_EQ(box.BoxStateCode(), 1);
  box.setTristate(true);
  box.setCheckState(Qt::PartiallyChecked);
  EXPECT_EQ(box.BoxStateCode(), 2);
  box.setEnabled(false);
  // The check state is the code's remainder by 3, and the disabled group starts at 9: partly
  // checked is 2 while enabled and 9 + 2 = 11 while disabled.
  EXPECT_EQ(box.BoxStateCode(), 11);
  box.setEnabled(true);
  box.setCheckState(Qt::Checked);

  std::vector<QImage> shots;
  // The same box in the same state is drawn three times and only the global style changes, so the
  // glyphs must be chosen when painting and not when the box is made.
  for (int style : {0, 1, 2}) {
    g_skinStyle = style;
    shots.push_back(box.grab().toImage());
  }
  EXPECT_NE(shots[0], shots[1]);
  EXPECT_NE(shots[1], shots[2]);
}

TEST(SkinnedControls, ImageButtonDrawsItsStateImage) {
  // Four cells of 10 by 10 pixels with red values 0, 60, 120 and 180, so that one pixel tells
  // which cell was drawn: 120 is cell 2, the one for a pressed button.
  QImage sheet(40, 10, QImage::Format_RGB888);
  for (int i = 0; i < 4; ++i)
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 10; ++y) sheet.setPixelColor(i * 10 + x, y, QColor(60 * i, 0, 0));
  CImageButton button;
  ASSERT_TRUE(button.SetImages(sheet, 10, 0xFF00FF, 0, 1, 2, 3));
  button.SizeToContent();
  EXPECT_EQ(button.size(), QSize(10, 10));
  EXPECT_EQ(button.CurrentImage(), 0);
  button.setDown(true);
  EXPECT_EQ(button.CurrentImage(), 2);
  EXPECT_EQ(button.grab().toImage().pixelColor(5, 5), QColor(120, 0, 0));
  button.setEnabled(false);
  EXPECT_EQ(button.CurrentImage(), 3);

  CImageButton same;
  ASSERT_TRUE(same.SetImages(sheet, 10, 0xFF00FF, 1, 1, 1, 3));
  same.setDown(true);
  EXPECT_EQ(same.CurrentImage(), 1);  // no press feedback
  // An empty sheet has no cells to draw, so it is refused.
  EXPECT_FALSE(same.SetImages(QImage(), 10, 0, 0, 0, 0, 0));
}

}  // namespace
