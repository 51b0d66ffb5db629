// The cell tip: shown only for texts that do not fit, placed over the cell by its alignment, kept on
// screen, fading in 26 steps.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "controls/DrawText.h"
#include "controls/TreeListTipWnd.h"

namespace {

// A shown owner at a known size with a tip that uses a 13-pixel font, so that the expected widths
// can be measured with the same font.
struct TipFixture {
  QWidget owner;
  CTreeListTipWnd tip;
  QFont font;
  TipFixture() {
    owner.setGeometry(0, 0, 600, 400);
    owner.show();
    tip.Create(&owner);
    font = owner.font();
    font.setPixelSize(13);
    tip.SetFont(&font);
  }
  // Measured rather than written down, because the width of a text differs with the fonts
  // installed.
  int TextWidth(const std::string& text) const { return MeasureText(font, QString::fromStdString(text)).width(); }
};

}  // namespace

TEST(TreeListTipWnd, ShownOnlyWhenTheTextDoesNotFit) {
  TipFixture f;
  const std::string text = "a cell text";
  const int w = f.TextWidth(text);
  struct Case {
    const char* name;
    int width;
    // A text fits when the cell is at least 5 pixels wider than it, so w + 5 and w + 4 stand on
    // either side of the limit.
    bool shown;
  } cases[] = {{"five pixels to spare: fits", w + 5, false}, {"one pixel less: tip", w + 4, true}, {"narrow", 10, true}};
  int y = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Moving y gives each case a rectangle of its own, since showing the same one again may change
    // nothing.
    EXPECT_EQ(f.tip.Show(QRect(20, y += 30, c.width, 18), text, 0, false), c.shown);
    EXPECT_EQ(f.tip.isVisible(), c.shown);
    f.tip.hide();
  }
  EXPECT_FALSE(f.tip.Show(QRect(), text, 0, false));
}

TEST(TreeListTipWnd, PlacedByTheAlignment) {
  TipFixture f;
  const std::string text = "a rather long cell text";
  const int w = f.TextWidth(text);
  const QPoint origin = f.owner.mapToGlobal(QPoint(100, 50));
  ASSERT_TRUE(f.tip.Show(QRect(100, 50, 40, 18), text, textformat::kRight, false));
  // Right-aligned: ends one pixel (the frame) right of the cell and grows to the left.
  EXPECT_EQ(f.tip.GetWindowRect().right() + 1, origin.x() + 40 + 1);
  // The tip spans from origin + 34 - w to origin + 41, which is w + 7 pixels, one more than the
  // left-aligned tip below.
  EXPECT_EQ(f.tip.GetWindowRect().left(), origin.x() + 40 - w - 6);
  ASSERT_TRUE(f.tip.Show(QRect(100, 80, 40, 18), text, textformat::kLeft, false));
  EXPECT_EQ(f.tip.GetWindowRect().left(), origin.x() - 1);
  EXPECT_EQ(f.tip.GetWindowRect().width(), w + 6);
}

TEST(TreeListTipWnd, KeptOnScreen) {
  TipFixture f;
  const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
  const std::string text(60, 'x');
  const QPoint inOwner = f.owner.mapFromGlobal(QPoint(screenWidth - 30, 100));
  // The cell starts 30 pixels before the screen's right edge and the text is far wider. With the
  // last argument true the tip is pushed back to end at the edge; with false it runs past it.
  ASSERT_TRUE(f.tip.Show(QRect(inOwner.x(), inOwner.y(), 20, 18), text, 0, true));
  EXPECT_EQ(f.tip.GetWindowRect().right() + 1, screenWidth);
  ASSERT_TRUE(f.tip.Show(QRect(inOwner.x(), inOwner.y() + 40, 20, 18), text, 0, false));
  EXPECT_GT(f.tip.GetWindowRect().right() + 1, screenWidth);
}

TEST(TreeListTipWnd, FadesInIn26StepsAndOut) {
  TipFixture f;
  ASSERT_TRUE(f.tip.Show(QRect(10, 10, 5, 18), "text that does not fit", 0, false));
  EXPECT_TRUE(f.tip.IsFadingIn());
  int ticks = 0;
  // The timer is called by hand, so the count does not depend on real time. The limit of 100 ends
  // the loop if the fade never finishes.
  while (f.tip.IsFadingIn() && ticks < 100) {
    f.tip.OnTimer(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 26);
  EXPECT_EQ(f.tip.GetAlpha(), 255);
  // The same rectangle again changes nothing.
  EXPECT_TRUE(f.tip.Show(QRect(10, 10, 5, 18), "text that does not fit", 0, false));
  EXPECT_FALSE(f.tip.IsFadingIn());
  // Hide only starts the fade, and the tip stays on screen until the last tick, unlike the plain
  // hide() used in the first test.
  f.tip.Hide();
  EXPECT_TRUE(f.tip.IsFadingOut());
  ticks = 0;
  while (f.tip.IsFadingOut() && ticks < 100) {
    f.tip.OnTimer(2);
    ++ticks;
  }
  EXPECT_EQ(ticks, 26);
  EXPECT_FALSE(f.tip.isVisible());
  f.tip.Hide();  // hiding a hidden tip changes nothing
  EXPECT_FALSE(f.tip.IsFadingOut());
  // After hiding, the same rectangle shows the tip again.
  EXPECT_TRUE(f.tip.Show(QRect(10, 10, 5, 18), "text that does not fit", 0, false));
  EXPECT_TRUE(f.tip.isVisible());
}
